// Fuzz targets for every reader of outside input (the manual's printer
// where it is built). Each takes arbitrary bytes
// and returns "" or what went wrong; a crash or a sanitizer report is a
// fault too. tests/fuzz_test.cpp replays the seed corpus and seeded
// mutations in the test run; tests/fuzz/libfuzzer.cpp wraps one target for
// libFuzzer (tests/reliability.sh builds it with clang).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/data/link_check.h"
#include "foundation/host/host.h"
#include "foundation/screen/help.h"
#include "foundation/screen/screen.h"
#include "foundation/screen/terminal_headless.h"
#include "tests/support/monkey.h"
#include "interchange/gedcom.h"
#include "utilities/setup_strings.h"
#if __has_include("reports/manual_text.h")
#include "reports/manual_text.h"
#define KL_FUZZ_MANUAL_TEXT 1
#endif

namespace kl::fuzz {

namespace fs = std::filesystem;

// A scratch directory for the whole process, removed at its end.
inline const std::string& scratch() {
  struct Scratch {
    std::string dir;
    Scratch() {
      std::string tmpl = (fs::temp_directory_path() / "kinledger-fuzz-XXXXXX").string();
      if (mkdtemp(tmpl.data())) dir = tmpl;
    }
    ~Scratch() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  };
  static const Scratch s;
  return s.dir;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The printer setup strings: both directions stay within 80, and a stored
// string whose display text was not cut comes back from it unchanged (up to
// trailing blanks).
inline std::string setupStrings(const uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string decoded = decodeSetupString(in);
  if (decoded.size() > 80) return "decoded " + std::to_string(decoded.size()) + " bytes";
  const std::string stored(in.substr(0, 80));
  const std::string shown = encodeSetupString(stored);
  if (shown.size() > 80) return "encoded " + std::to_string(shown.size()) + " characters";
  auto clip = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  if (shown.size() < 80 && clip(decodeSetupString(shown)) != clip(stored))
    return "stored bytes do not come back from their display text \"" + shown + "\"";
  return "";
}

// The help file: any text, any topic named in its first line, the window
// scrolled and closed with Esc.
inline std::string helpFile(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string topic(text.substr(0, std::min<std::size_t>(text.find('\n'), 12)));
  if (auto t = help::findTopic(text, topic)) {
    for (int width : {1, 7, 58}) {
      for (const auto& line : help::wrap(t->lines, width))
        if (static_cast<int>(line.size()) > width) return "a wrapped line is wider than " + std::to_string(width);
    }
  }
  const std::string path = scratch() + "/kinldg.hlp";
  writeFile(path, text);
  HeadlessTerminal term;
  Screen scr(term);
  scr.setHelpFile(path);
  term.press({kPgDn, kPgDn, kDown, kDown, kPgUp, kUp, kEsc});
  try {
    scr.showHelp(topic);
  } catch (const ScriptEnded&) {
    return "the help window did not close on Esc";
  }
  return "";
}

// The manual's line reader: the lines, joined by LF, are the file again.
inline std::string textReader(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = scratch() + "/manual.txt";
  writeFile(path, bytes);
  TextReader r;
  if (!r.open(path)) return "cannot open the file just written";
  std::string joined, line;
  int lines = 0;
  while (r.next(line)) {
    joined += line;
    joined += '\n';
    if (++lines > static_cast<int>(size) + 1) return "more lines than bytes";
  }
  if (!bytes.empty() && bytes.back() != '\n') joined.pop_back();
  if (joined != bytes) return "the lines are not the file";
  return "";
}

// A data directory whose files are arbitrary bytes. The first byte chooses:
// even, the rest are the five data files and the two key files, split by
// 2-byte lengths; odd, the demonstration's files with the rest applied as
// patches (3 bytes: position, byte), a last byte cutting one file. The check
// must answer 0, 1 or 2; when it can read the files the program runs 30
// random steps on them, in which only a clear refusal may end it.
inline std::string dataDirectory(const uint8_t* data, std::size_t size) {
  static const char* kFiles[] = {"individ.dat", "marriage.dat", "place.dat", "history.dat",
                                 "userid.dat",  "individ.key",  "place.key"};
  static const std::string base = [] {
    const std::string dir = scratch() + "/base";
    fs::remove_all(dir);
    test::makeDemoDatabase(dir);
    return dir;
  }();
  const std::string dir = scratch() + "/db";
  fs::remove_all(dir);
  fs::copy(base, dir, fs::copy_options::recursive);
  if (size == 0) return "";
  std::vector<std::string> files;
  for (const char* name : kFiles) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files.push_back(s.str());
  }
  if (data[0] % 2 == 0) {
    std::size_t at = 1;
    for (auto& f : files) {
      if (at + 2 > size) {
        f.clear();
        continue;
      }
      const std::size_t n = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
      f.assign(reinterpret_cast<const char*>(data + at + 2), n);
      at += 2 + n;
    }
  } else {
    std::size_t total = 0;
    for (const auto& f : files) total += f.size();
    std::size_t at = 1;
    for (; at + 3 <= size; at += 3) {
      std::size_t pos = (data[at] | (data[at + 1] << 8)) % total;
      for (auto& f : files) {
        if (pos < f.size()) {
          f[pos] = static_cast<char>(data[at + 2]);
          break;
        }
        pos -= f.size();
      }
    }
    if (at < size) {
      auto& f = files[data[at] % files.size()];
      f.resize(f.size() * data[at] / 256);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) writeFile(dir + "/" + kFiles[i], files[i]);

  std::ostringstream out;
  const int verdict = checkDatabase(dir, out);
  if (verdict < 0 || verdict > 2) return "the check answered " + std::to_string(verdict);
  if (verdict == 2) return "";
  try {
    test::MonkeyWorld w(dir, size, nullptr, false);
    w.checks = false;
    for (const auto& v : test::runMonkey(w, size, 30).violations)
      if (v.find("fatal store error") == std::string::npos) return v;
  } catch (const std::exception& e) {
    if (std::string_view(e.what()).find("fatal store error") == std::string_view::npos &&
        std::string_view(e.what()).find("cannot") == std::string_view::npos)
      return std::string("opening it threw: ") + e.what();
  }
  return "";
}

#ifdef KL_FUZZ_MANUAL_TEXT
// The manual as it is printed: every line 80 characters, never more lines
// than the file has line ends (and one for a last unended line).
inline std::string manualText(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = manualLines(bytes);
  std::size_t ends = 0;
  for (char c : bytes) ends += c == '\n';
  if (lines.size() > ends + 1) return "more lines than line ends";
  for (const auto& l : lines)
    if (l.size() != kManualLineWidth) return "a line of " + std::to_string(l.size()) + " characters";
  return "";
}
#endif

// The GEDCOM importer: a file it takes must become a plan whose numbers all
// name records of the plan, and, written into empty data files, a database
// whose links are sound; a file it refuses must say why.
inline std::string gedcomImport(const uint8_t* data, std::size_t size) {
  gedcom::ImportPlan plan;
  std::string error;
  if (!gedcom::readGedcom(std::string(reinterpret_cast<const char*>(data), size), plan, error))
    return error.empty() ? "a file refused without a reason" : "";
  const auto people = static_cast<long>(plan.individuals.size());
  const auto marriages = static_cast<long>(plan.marriages.size());
  const auto places = static_cast<long>(plan.places.size());
  const auto notes = static_cast<long>(plan.notes.size());
  if (people > gedcom::kMaxRecords || marriages > gedcom::kMaxRecords) return "more records than a file holds";
  auto in = [](long n, long count) { return n >= 0 && n <= count; };
  for (const IndRecord& r : plan.individuals) {
    if (!in(r.PAR_MRIN, marriages) || !in(r.HISTORY, notes)) return "an individual names a record past the end";
    for (int k = 1; k <= 8; ++k)
      if (!in(r.MRIN[k], marriages)) return "an individual names a marriage past the end";
    for (Short p : {r.BIRTHPLACE, r.CHRPLACE, r.DEATHPLACE, r.BURPLACE})
      if (!in(p, places)) return "an individual names a place past the end";
  }
  for (const MarRecord& m : plan.marriages) {
    if (!in(m.HUSBAND, people) || !in(m.WIFE, people) || !in(m.MARPLACE, places))
      return "a marriage names a record past the end";
    for (int k = 1; k <= 20; ++k)
      if (!in(m.CHILD[k], people)) return "a marriage names a child past the end";
  }

  const std::string dir = scratch() + "/gedcom";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    throw std::runtime_error("cannot open " + file + ": error " + std::to_string(code));
  });
  db.nameFilesIn(dir);
  if (!db.store.attach(dir)) return "cannot use a scratch directory";
  for (StoreFile* f : db.dataFiles())
    if (!f->create()) return "cannot make scratch data files";
  if (!gedcom::writePlan(db, plan)) return "the plan could not be written: " + db.error();
  if (!db.store.commit()) return "the import could not be committed: " + db.error();
  const auto broken = checkLinks(db);
  db.store.detach();
  return broken.empty() ? "" : "the imported links are broken: " + broken.front();
}

struct Target {
  const char* name;   // also the corpus folder under tests/fuzz/corpus
  std::string (*run)(const uint8_t*, std::size_t);
};
inline constexpr Target kTargets[] = {
    {"setup_strings", setupStrings},
    {"help_file", helpFile},
    {"text_reader", textReader},
    {"data_directory", dataDirectory},
    {"gedcom_import", gedcomImport},
#ifdef KL_FUZZ_MANUAL_TEXT
    {"manual_text", manualText},
#endif
};

}  // namespace kl::fuzz
