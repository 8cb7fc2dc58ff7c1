// Checking that every two-way link of the database agrees: marriage partners
// and their marriage lists, children and their parents' marriage, note
// chains and their owners, place numbers. Reads only; the record buffers and
// current records are put back as they were.
#include "foundation/data/link_check.h"
#include "foundation/data/record_rules.h"
#include "foundation/store/env.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace kl {
namespace {

// Keeps a file's buffer and current record across the check.
class Keep {
 public:
  // Takes a copy of the whole buffer, not just the record number, since a procedure may have
  // changed the buffer without storing it.
  explicit Keep(StoreFile& f)
      : f_(f),
        bytes_(static_cast<const char*>(f.buffer()),
               static_cast<const char*>(f.buffer()) + f.recordLength()),
        current_(f.pointer()) {}
  // The order matters: get() loads the record into the buffer, so the saved bytes go back after
  // it. Nothing may escape from here, as this also runs while a CannotRead is unwinding, and a
  // second exception would end the program.
  ~Keep() {
    try {
      if (f_.isOpen()) f_.get(current_);  // current_ 0 leaves no current record, as before
    } catch (...) {
      // A store failure while putting things back: the buffer is still restored.
    }
    std::copy(bytes_.begin(), bytes_.end(), static_cast<char*>(f_.buffer()));
  }
  // A copy would put the same state back a second time, at a later moment.
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  StoreFile& f_;
  std::vector<char> bytes_;
  int32_t current_;
};

// `buffer` must be the record buffer that f was set up with, because get(k) loads into it and the
// copy is taken from there. Record k ends up at index k - 1.
template <typename R>
std::vector<R> readAll(StoreFile& f, const R& buffer) {
  std::vector<R> all;
  const int32_t n = f.records();
  all.reserve(static_cast<std::size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    f.get(k);
    all.push_back(buffer);
  }
  return all;
}

std::string num(int n) { return std::to_string(n); }

// Works on copies of the four files held in memory, so following a link is an array access and
// moves no current record. The check methods return nothing; each finding is a sentence added to
// `found`.
struct Checker {
  std::vector<IndRecord> ind;
  std::vector<MarRecord> mar;
  std::vector<PlaRecord> pla;
  std::vector<HisRecord> his;
  std::vector<std::string> found;

  int inds() const { return static_cast<int>(ind.size()); }
  int mars() const { return static_cast<int>(mar.size()); }
  int plas() const { return static_cast<int>(pla.size()); }
  int hiss() const { return static_cast<int>(his.size()); }
  // Record numbers count from 1 and are not checked here or in M and H, so a number read from a
  // record must pass inRange first.
  const IndRecord& I(int rin) const { return ind[static_cast<std::size_t>(rin - 1)]; }
  const MarRecord& M(int mrin) const { return mar[static_cast<std::size_t>(mrin - 1)]; }
  const HisRecord& H(int n) const { return his[static_cast<std::size_t>(n - 1)]; }
  bool deleted(int rin) const { return isDeleted(I(rin)); }

  void add(std::string s) { found.push_back(std::move(s)); }

  // "but the <file> file has N records" when a number points past the end.
  bool inRange(const std::string& who, int value, int count, const char* file) {
    // 0 would fail here too, so the callers drop it beforehand as "no link". Negative numbers,
    // which a Short can hold, are reported like those past the end.
    if (value >= 1 && value <= count) return true;
    add(who + ", but the " + file + " file has " + num(count) + (count == 1 ? " record" : " records"));
    return false;
  }

  // An individual named by a marriage or a note line: present and not deleted.
  bool liveIndividual(const std::string& who, int rin) {
    // The range comes first because deleted() indexes the array. False means the finding is
    // already added, so the caller must not follow the link.
    if (!inRange(who, rin, inds(), "individual")) return false;
    if (deleted(rin)) {
      add(who + ", but individual " + num(rin) + " is deleted");
      return false;
    }
    return true;
  }

  void checkPlace(const std::string& owner, const char* what, int place) {
    if (place == 0) return;
    const std::string who = owner + " names " + what + " " + num(place);
    if (!inRange(who, place, plas(), "place")) return;
    if (isDeletedPlace(pla[static_cast<std::size_t>(place - 1)].NAME))
      add(who + ", but place " + num(place) + " is deleted");
  }

  // Looks at each link from the individual's side; checkMarriage looks at the same links from the
  // other side. A link held at one end only is thus reported by the check of the record that holds
  // it.
  void checkIndividual(int rin) {
    const IndRecord& r = I(rin);
    const std::string me = "Individual " + num(rin);
    if (deleted(rin)) {
      // Deletion leaves the record with no links at all.
      for (int k = 1; k <= 8; ++k)
        if (r.MRIN[k] != 0) add(me + " is deleted but still lists marriage " + num(r.MRIN[k]));
      if (r.PAR_MRIN != 0) add(me + " is deleted but still names parents' marriage " + num(r.PAR_MRIN));
      if (r.HISTORY != 0) add(me + " is deleted but still has notes from line " + num(r.HISTORY));
      // The places of a deleted individual are not looked at.
      return;
    }
    for (int k = 1; k <= 8; ++k) {
      const int m = r.MRIN[k];
      if (m == 0) continue;
      // Compares with the earlier entries only, so a pair is reported once. A number in three
      // entries gives three lines: one at the second entry, two at the third.
      for (int j = 1; j < k; ++j)
        if (r.MRIN[j] == m) add(me + " lists marriage " + num(m) + " twice");
      const std::string who = me + " lists marriage " + num(m);
      if (!inRange(who, m, mars(), "marriage")) continue;
      if (M(m).HUSBAND != rin && M(m).WIFE != rin)
        add(who + ", but marriage " + num(m) + " names neither husband nor wife " + num(rin));
    }
    if (r.PAR_MRIN != 0) {
      const int m = r.PAR_MRIN;
      const std::string who = me + " names parents' marriage " + num(m);
      if (inRange(who, m, mars(), "marriage")) {
        // Listed in any of the 20 entries will do; the position is not judged here.
        bool listed = false;
        for (int k = 1; k <= 20; ++k) listed = listed || M(m).CHILD[k] == rin;
        if (!listed) add(who + ", but marriage " + num(m) + " does not list individual " + num(rin) + " as a child");
      }
    }
    checkPlace(me, "birth place", r.BIRTHPLACE);
    checkPlace(me, "christening place", r.CHRPLACE);
    checkPlace(me, "death place", r.DEATHPLACE);
    checkPlace(me, "burial place", r.BURPLACE);
  }

  void checkPartner(int mrin, const char* role, int rin) {
    // A marriage may lack either partner.
    if (rin == 0) return;
    const std::string who = "Marriage " + num(mrin) + " names " + role + " " + num(rin);
    if (!liveIndividual(who, rin)) return;
    // The counterpart of the husband and wife test in checkIndividual: the partner's own list must
    // lead back to this marriage.
    bool listed = false;
    for (int k = 1; k <= 8; ++k) listed = listed || I(rin).MRIN[k] == mrin;
    if (!listed) add(who + ", but individual " + num(rin) + " does not list marriage " + num(mrin));
  }

  void checkMarriage(int mrin) {
    const MarRecord& m = M(mrin);
    const std::string me = "Marriage " + num(mrin);
    checkPartner(mrin, "husband", m.HUSBAND);
    checkPartner(mrin, "wife", m.WIFE);
    // Two empty partners are equal as well, hence the test for 0.
    if (m.HUSBAND != 0 && m.HUSBAND == m.WIFE)
      add(me + " names individual " + num(m.HUSBAND) + " as both husband and wife");
    // Remembers the first empty entry and is never reset. With entries 1, 3 and 4 filled, both 3
    // and 4 are reported against the gap at 2; empty entries after the last child report nothing.
    int firstGap = 0;
    for (int k = 1; k <= 20; ++k) {
      const int c = m.CHILD[k];
      if (c == 0) {
        if (firstGap == 0) firstGap = k;
        continue;
      }
      if (firstGap != 0)
        add(me + " has a gap in its children: entry " + num(firstGap) + " is empty but entry " + num(k) +
            " holds individual " + num(c));
      for (int j = 1; j < k; ++j)
        if (m.CHILD[j] == c) add(me + " lists child " + num(c) + " twice");
      // c is not 0 here, so an empty partner cannot match.
      if (c == m.HUSBAND || c == m.WIFE)
        add(me + " lists individual " + num(c) + " both as a partner and as a child");
      const std::string who = me + " lists child " + num(c);
      if (!liveIndividual(who, c)) continue;
      // An individual names one parents' marriage, so when two marriages list the same child, at
      // least one of them is reported here.
      if (I(c).PAR_MRIN != mrin)
        add(who + ", but individual " + num(c) +
            (I(c).PAR_MRIN == 0 ? std::string(" names no parents' marriage")
                                : " names parents' marriage " + num(I(c).PAR_MRIN)));
    }
    checkPlace(me, "marriage place", m.MARPLACE);
  }

  // Each individual's chain of note lines: in range, owned by him, no circle.
  void checkNotes() {
    // Indexed by line number, with slot 0 unused. The value 0 can mean "not reached" because
    // individuals count from 1.
    std::vector<int> owner(static_cast<std::size_t>(hiss()) + 1, 0);  // who reached each line
    for (int rin = 1; rin <= inds(); ++rin) {
      if (deleted(rin)) continue;
      int line = I(rin).HISTORY;
      std::string who = "Individual " + num(rin) + " names note line " + num(line);
      std::set<int> seen;
      while (line != 0) {
        if (!inRange(who, line, hiss(), "notes")) break;
        if (!seen.insert(line).second) {
          add("The notes of individual " + num(rin) + " run in a circle at line " + num(line));
          break;
        }
        const HisRecord& h = H(line);
        if (h.INDIV != rin)
          add("Note line " + num(line) + " is in the notes of individual " + num(rin) +
              ", but names individual " + num(h.INDIV));
        if (owner[static_cast<std::size_t>(line)] != 0 && owner[static_cast<std::size_t>(line)] != rin)
          add("Note line " + num(line) + " is in the notes of both individual " +
              num(owner[static_cast<std::size_t>(line)]) + " and individual " + num(rin));
        // The latest individual replaces the earlier one, so a line reached by 3, 7 and 9 is
        // reported for 3 and 7, then for 7 and 9.
        owner[static_cast<std::size_t>(line)] = rin;
        // From the second step on, a number out of range is blamed on the line that names it, not
        // on the individual.
        who = "Note line " + num(line) + " names next line " + num(h.NEXTPTR);
        line = h.NEXTPTR;
      }
    }
    // Second pass, for lines that no chain reached. It needs the finished owner table, so it
    // cannot join the loop above. Lines naming individual 0 are passed over.
    for (int line = 1; line <= hiss(); ++line) {
      const HisRecord& h = H(line);
      if (h.INDIV == 0 || owner[static_cast<std::size_t>(line)] != 0) continue;
      const std::string who = "Note line " + num(line) + " names individual " + num(h.INDIV);
      // When the named individual is missing or deleted, that is the finding, and the line is not
      // reported again as left out of his notes.
      if (!liveIndividual(who, h.INDIV)) continue;
      add(who + ", but is not among the notes of individual " + num(h.INDIV));
    }
  }
};

}  // namespace

// The four files must be open. All reading happens inside the inner block; the checks afterwards
// touch only the copies.
std::vector<std::string> checkLinks(Database& db) {
  Checker c;
  const int code = db.errorCode();
  {
    Keep keepInd(db.INDIVID), keepMar(db.MARRIAGE), keepPla(db.PLACE), keepHis(db.HISTORY);
    c.ind = readAll(db.INDIVID, db.IND);
    c.mar = readAll(db.MARRIAGE, db.MAR);
    c.pla = readAll(db.PLACE, db.PLA);
    c.his = readAll(db.HISTORY, db.HIS);
  }
  // Comes after the block because the reads, and the get() calls as each Keep ends, may change the
  // store's error code. The caller finds the code it had before.
  db.store.setError(code);
  for (int rin = 1; rin <= c.inds(); ++rin) c.checkIndividual(rin);
  for (int mrin = 1; mrin <= c.mars(); ++mrin) c.checkMarriage(mrin);
  c.checkNotes();
  return c.found;
}

// Checks the stored bytes and the two keys, not what the records say about each other. The files
// must be named and the data files open.
std::vector<std::string> checkRecords(Database& db) {
  std::vector<std::string> found;
  const auto files = db.dataFiles();
  for (std::size_t i = 0; i < files.size(); ++i)
    for (int32_t r : files[i]->damagedRecords())
      found.push_back(std::string("Record ") + num(r) + " of " + kDataFileNames[i] +
                      " is damaged (its checksum fails)");
  // The configuration beside them, when there is one (a database made by
  // --init keeps it in the data directory).
  const int code = db.errorCode();
  if (!db.store.dataDirectory().empty() && db.store.env().exists(db.CONFIG.name()) == 0) {
    if (!db.CONFIG.open())
      found.push_back(std::string(kConfigFileName) + " cannot be read: error " + num(db.errorCode()) + " " +
                      std::string(db.store.error()));
    else
      for (int32_t r : db.CONFIG.damagedRecords())
        found.push_back(std::string("Record ") + num(r) + " of " + kConfigFileName + " is damaged (its checksum fails)");
    // Reached whether or not the file opened.
    db.CONFIG.close();
  }
  // Each key lists every record once, in order of its key field.
  for (StoreFile* f : {&db.INDIVID, &db.PLACE}) {
    // Ends with each turn of the loop, so one file is put back before the next is walked.
    Keep keep(*f);
    StoreKey& key = f->key();
    const KeySpec field = f == &db.INDIVID ? kNameKeySpec : kPlaceKeySpec;
    const std::size_t len = field.length;
    std::vector<char> prev;
    int32_t prevRec = 0;
    std::vector<bool> seen(static_cast<std::size_t>(f->records()) + 1, false);
    // With equal counts and no record seen twice, every record must be listed, so no separate
    // search for missing ones is needed.
    bool sound = key.records() == f->records();
    for (int32_t n = 1; sound && n <= key.records(); ++n) {
      // key.get(n) makes the n-th record in key order current, so pointer() then gives its record
      // number.
      sound = key.get(n) && !seen[static_cast<std::size_t>(f->pointer())];
      if (!sound) break;
      seen[static_cast<std::size_t>(f->pointer())] = true;
      const char* k = static_cast<const char*>(f->buffer()) + field.offset;
      // Copied out, since the next key.get overwrites the buffer.
      std::vector<char> cur(k, k + len);
      if (n > 1) {
        const int c = std::memcmp(prev.data(), cur.data(), len);
        // Equal keys must follow in rising record number: of two records with the same name, 4
        // before 9 is sound, 9 before 4 is not.
        sound = c < 0 || (c == 0 && prevRec < f->pointer());
      }
      prev = std::move(cur);
      prevRec = f->pointer();
    }
    // One line per key, as the walk stops at the first disagreement.
    if (!sound) found.push_back("The key of " + f->label() + " does not agree with its records");
  }
  db.store.setError(code);
  return found;
}

namespace {
// Carries a store failure from the fatal handler up to checkDatabase.
struct CannotRead {
  std::string file;
  int code;
};
}  // namespace

// Returns 0 when nothing was found, 1 when there are findings, and 2 when the check could not be
// done.
int checkDatabase(const std::string& directory, std::ostream& out) {
  // Trailing slashes are dropped: "data//" becomes "data", while "/" keeps its single character
  // and stays the root.
  std::string dir = directory;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Database db;
  // Throwing leaves the read under way at once, so no check runs on half-read files.
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    throw CannotRead{file, code};
  });
  if (!db.store.attachSnapshot(dir)) {
    if (db.errorCode() == kJournalInvalid) {
      out << "Cannot check " << dir << ": " << db.store.errorFile() << " cannot be used: "
          << db.store.errorDetail() << ". Nothing was changed; see \"An invalid journal\" in the manual.\n";
    } else if (!db.store.errorFile().empty()) {
      out << "Cannot check " << dir << ": " << db.store.errorFile() << ": " << db.error() << "\n";
    } else {
      out << "Cannot check " << dir << ": " << db.error() << "\n";
    }
    return 2;
  }
  if (db.store.running())
    out << "KINLEDGER is running on " << dir << "; checked its last committed state.\n";
  db.nameFilesIn(dir);
  if (const StoreFile* file = db.openDataFiles()) {
    // The store may hold the name of the file at fault; when it has none, the file that did not
    // open is named.
    const std::string& at = db.store.errorFile();
    out << "Cannot open " << (at.empty() ? file->name() : at) << ": " << db.error() << "\n";
    db.store.detach();
    return 2;
  }
  std::vector<std::string> records, found;
  try {
    // Both lists are filled before any is printed, so a failure in checkLinks prints only the
    // "Cannot read" line and drops what checkRecords found.
    records = checkRecords(db);
    found = checkLinks(db);
  } catch (const CannotRead& e) {
    out << "Cannot read " << e.file << ": " << errorText(e.code) << "\n";
    db.store.detach();
    return 2;
  }
  for (const std::string& s : records) out << s << "\n";
  for (const std::string& s : found) out << s << "\n";
  // Speaks of links alone: with a damaged record and sound links this line is still printed, and
  // the result is 1.
  if (found.empty())
    out << "No broken links.\n";
  else
    out << found.size() << (found.size() == 1 ? " broken link.\n" : " broken links.\n");
  if (!records.empty())
    out << records.size() << (records.size() == 1 ? " damaged record or key.\n" : " damaged records or keys.\n");
  db.store.detach();
  return found.empty() && records.empty() ? 0 : 1;
}

}  // namespace kl
