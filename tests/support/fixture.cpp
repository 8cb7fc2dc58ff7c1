/*
 * Sets up a program on its own temporary database and fills it with records for tests. The
 * builders write through the program's shared record buffers: they set the fields, add or put the
 * record, and commit, so the buffer holds the last record written afterwards. The read-back
 * methods put the buffer's contents back instead. People must exist before a marriage or a note
 * chain can be hung on them. The row helpers at the end build expected screen rows and touch no
 * database.
 */
#include "fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "foundation/base/cp437.h"
#include "foundation/base/keys.h"

namespace kl::test {

Fixture::Fixture() : Fixture(true) {}

// The files get their names before the store is attached, and are created only after that. With
// createFiles false the store is attached but no data file is created.
Fixture::Fixture(bool createFiles) {
  // The family screen alerts these once for every window opened above it.
  p.scr.alert(kF1, kF9);
  p.scr.alert(kEsc, kEsc);
  p.db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    throw std::runtime_error("fatal store error: " + file + " " + std::to_string(code) + " " +
                             std::string(text));
  });
  p.START_PATH = dir.path();
  p.db.nameFilesIn(dir.path());
  p.takeFileNames();
  if (!p.db.store.attach(dir.path())) throw std::runtime_error("attach failed");
  if (createFiles) {
    for (StoreFile* f : {&p.db.INDIVID, &p.db.MARRIAGE, &p.db.PLACE, &p.db.HISTORY, &p.db.USERID})
      if (!f->create()) throw std::runtime_error("create failed: " + f->name());
    if (!p.db.store.commit()) throw std::runtime_error("commit failed");
  }
}

int16_t Fixture::person(std::string_view name, std::string_view sex, std::string_view birth,
                        std::string_view death) {
  clearRecord(p.db.IND);
  p.db.IND.NAME = name;
  p.db.IND.SEX = sex;
  p.db.IND.BIRTHDATE = birth;
  p.db.IND.DEATHDATE = death;
  p.db.INDIVID.add();
  // add() leaves the file on the new record, so pointer() is the number given back as the RIN.
  auto rin = static_cast<int16_t>(p.db.INDIVID.pointer());
  p.db.store.commit();
  return rin;
}

int16_t Fixture::marriage(int16_t husband, int16_t wife, std::initializer_list<int16_t> children) {
  clearRecord(p.db.MAR);
  p.db.MAR.HUSBAND = husband;
  p.db.MAR.WIFE = wife;
  int k = 1;
  for (int16_t c : children) p.db.MAR.CHILD[k++] = c;
  p.db.MARRIAGE.add();
  auto mrin = static_cast<int16_t>(p.db.MARRIAGE.pointer());
  // A partner of 0 is unknown and has no record to link: marriage(0, 6) updates individual 6
  // alone. The number goes into the first zero entry from 1 to 8, so a first marriage lands in
  // MRIN[1] and a second in MRIN[2].
  for (int16_t partner : {husband, wife}) {
    if (partner == 0 || !p.db.INDIVID.get(partner)) continue;
    for (int e = 1; e <= 8; ++e)
      if (p.db.IND.MRIN[e] == 0) {
        p.db.IND.MRIN[e] = mrin;
        break;
      }
    p.db.INDIVID.put();
  }
  for (int16_t c : children) {
    if (!p.db.INDIVID.get(c)) continue;
    // There is one parents' entry per person, so a later marriage naming the same child replaces
    // the earlier link.
    p.db.IND.PAR_MRIN = mrin;
    p.db.INDIVID.put();
  }
  p.db.store.commit();
  return mrin;
}

int16_t Fixture::place(std::string_view name) {
  p.db.PLA.NAME = name;
  p.db.PLACE.add();
  auto n = static_cast<int16_t>(p.db.PLACE.pointer());
  p.db.store.commit();
  return n;
}

void Fixture::user(std::string_view name, std::string_view title) {
  // Must come before the buffer is cleared, because a successful get loads record 1 into USR. It
  // also makes record 1 the current one, which put() then rewrites.
  bool exists = p.db.USERID.get(1);
  clearRecord(p.db.USR);
  p.db.USR.UNAME = name;
  p.db.USR.RTITLE = title;
  if (exists)
    p.db.USERID.put();
  else
    p.db.USERID.add();
  p.db.store.commit();
}

void Fixture::edit(int16_t rin, const std::function<void(IndRecord&)>& change) {
  if (!p.db.INDIVID.get(rin)) throw std::runtime_error("no individual " + std::to_string(rin));
  change(p.db.IND);
  if (!p.db.INDIVID.put() || !p.db.store.commit())
    throw std::runtime_error("cannot rewrite individual " + std::to_string(rin));
}

int16_t Fixture::notes(int16_t rin, const std::vector<std::string>& lines) {
  // A line's number is known only after add(), so each line is appended first and its predecessor
  // is then read again and pointed to it. Three lines in an empty file become 1 to 2 to 3, with
  // NEXTPTR of 3 left at 0. An empty list sets IND.HISTORY to 0.
  int16_t first = 0, previous = 0;
  for (const std::string& text : lines) {
    clearRecord(p.db.HIS);
    p.db.HIS.INDIV = rin;
    p.db.HIS.NOTE = text;
    p.db.HISTORY.add();
    const auto n = static_cast<int16_t>(p.db.HISTORY.pointer());
    if (previous != 0) {
      p.db.HISTORY.get(previous);
      p.db.HIS.NEXTPTR = n;
      p.db.HISTORY.put();
    } else {
      first = n;
    }
    previous = n;
  }
  p.db.INDIVID.get(rin);
  p.db.IND.HISTORY = first;
  p.db.INDIVID.put();
  p.db.store.commit();
  return first;
}

void Fixture::configure(std::string_view dataPath) {
  if (!p.db.CONFIG.create()) throw std::runtime_error("cannot create config.kld");
  clearRecord(p.db.DR);
  p.db.DR.DATAPATH = dataPath;
  p.db.CONFIG.add();
  if (!p.db.store.commit()) throw std::runtime_error("cannot write config.kld");
  if (::chdir(dir.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir.path());
}

IndRecord Fixture::ind(int16_t rin) {
  IndRecord keep = p.db.IND;
  // Stays value-initialized when the number cannot be read, so the caller gets a blank record and
  // no error.
  IndRecord out{};
  if (p.db.INDIVID.get(rin)) out = p.db.IND;
  p.db.IND = keep;
  return out;
}

MarRecord Fixture::mar(int16_t mrin) {
  MarRecord keep = p.db.MAR;
  MarRecord out{};
  if (p.db.MARRIAGE.get(mrin)) out = p.db.MAR;
  p.db.MAR = keep;
  return out;
}

PlaRecord Fixture::pla(int16_t n) {
  PlaRecord keep = p.db.PLA;
  PlaRecord out{};
  if (p.db.PLACE.get(n)) out = p.db.PLA;
  p.db.PLA = keep;
  return out;
}

std::string attrRow(std::initializer_list<Span> spans) { return attrRow("07", spans); }

std::string attrRow(const char* base, std::initializer_list<Span> spans) {
  std::string out;
  for (int c = 1; c <= 80; ++c) {
    const char* a = base;
    // The loop runs on after a match, which lets a later span win over an earlier one.
    for (const Span& s : spans)
      if (c >= s.from && c <= s.to) a = s.attr;
    out += a;
  }
  return out;
}

std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string at(std::string base, int col, std::string_view text) {
  // Work in code points so that box characters count as one column.
  std::u32string b, t;
  auto decode = [](std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
      // The lead byte gives the length of the UTF-8 sequence, and the mask below keeps its payload
      // bits. The bytes E2 96 80 give 2, then 0x96, then 0x2580, one column for the half block.
      auto u = static_cast<unsigned char>(s[i]);
      int n = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? u : n == 2 ? (u & 0x1F) : n == 3 ? (u & 0x0F) : (u & 0x07);
      for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
      out += c;
      i += n;
    }
    return out;
  };
  b = decode(base);
  t = decode(text);
  b.resize(80, U' ');
  for (std::size_t i = 0; i < t.size() && col - 1 + i < 80; ++i) b[col - 1 + i] = t[i];
  std::string out;
  for (char32_t c : b) {
    // A character with no code page 437 byte shows up as a question mark.
    int byte = unicodeToCp437(c);
    out += byte < 0 ? "?" : cp437ToUtf8(std::string(1, static_cast<char>(byte)));
  }
  return out;
}

}  // namespace kl::test
