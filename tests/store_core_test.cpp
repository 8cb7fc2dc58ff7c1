// The record store's operations: key order, reading by number, key and
// position, sequential reading, add and put, create, close, error codes,
// the lock, damaged files and key files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/store/env.h"
#include "foundation/store/store_internal.h"
#include "tests/support/store_support.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// what() returns the file name, so an uncaught report still says which file was concerned.
struct FatalError : std::runtime_error {
  FatalError(const std::string& f, int c) : std::runtime_error(f), file(f), code(c) {}
  std::string file;
  int code;
};

// A database on a temp directory; the fatal handler throws.
struct Db {
  // The handler goes in first, so that a failed implicit open throws from then on. Pass `attach`
  // as false when the test makes the attachment itself or the directory does not exist, because a
  // failed attach throws here. The configuration file is named separately from the data files.
  explicit Db(const std::string& d, Env* env = nullptr, bool attach = true) : dir(d), db(env) {
    db.store.setFatalHandler([](const std::string& f, int c, std::string_view) { throw FatalError(f, c); });
    if (attach && !db.store.attach(dir)) throw std::runtime_error("attach");
    db.nameFilesIn(dir);
    db.CONFIG.setName(dir + "/config.kld");
  }
  // Commits at the end, so a test starts with existing empty files and no pending changes. CONFIG
  // is not created here.
  void createAll() {
    for (StoreFile* f : {&db.INDIVID, &db.MARRIAGE, &db.PLACE, &db.HISTORY, &db.USERID})
      ASSERT_TRUE(f->create());
    ASSERT_TRUE(db.store.commit());
  }
  // Clears the buffer first, so no field of the record read before slips into the new one. The add
  // becomes part of the open unit, and committing is left to the test. Returns the new record's
  // number.
  int32_t person(std::string_view name) {
    clearRecord(db.IND);
    db.IND.NAME = name;
    EXPECT_TRUE(db.INDIVID.add());
    return db.INDIVID.pointer();
  }
  // Sets only the name and leaves the rest of the buffer as it was, unlike person().
  int32_t place(std::string_view name) {
    db.PLA.NAME = name;
    EXPECT_TRUE(db.PLACE.add());
    return db.PLACE.pointer();
  }
  std::string name() const { return db.IND.NAME.clip(); }

  std::string dir;
  Database db;
};

class StoreTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir + "/" + name; }
  // Must be declared before `dir`, which is initialised from it. Both outlive the Db objects local
  // to a test body, so these can still write their key files when they are destroyed.
  test::TempDir tmp;
  std::string dir = tmp.path();
};

// The names of NAME_KEY from first to last entry, read by position.
std::vector<std::string> namesByKey(Db& d) {
  // Moves the current record and overwrites the buffer, so a test must read again before it calls
  // put(). An entry reads like "A^2#2", name and record number, which tells duplicates apart.
  std::vector<std::string> out;
  for (int32_t n = 1; n <= d.db.NAME_KEY.records(); ++n) {
    EXPECT_TRUE(d.db.NAME_KEY.get(n));
    EXPECT_EQ(d.db.NAME_KEY.pointer(), n);
    out.push_back(d.name() + "#" + std::to_string(d.db.INDIVID.pointer()));
  }
  return out;
}

// ---- key order ---------------------------------------------------------------------

TEST_F(StoreTest, NameKeyOrdersByUnsignedBytesThenRecordNumber) {
  Db d(dir);
  d.createAll();
  // Byte 142 would be -114 as a signed char and would sort before "@", so this name catches a
  // signed comparison. Its literal is split because "b" and "e" are hexadecimal digits.
  for (const char* n : {"Young^Ann", "van Dyke^Jan", "SMITH^John", "@^@", "SMITHSON^Al", "Adams^Bob",
                        "@^@", "Adams^Bob", "\x8E" "berg^Ola", "ADAMS^Bob"})
    d.person(n);
  // Capitals before small letters ("van" after "Young"), "@" before capitals,
  // "^" after every capital (SMITHSON before SMITH^), code 142 after ASCII,
  // duplicates by record number.
  const std::vector<std::string> expect = {
      "@^@#4",        "@^@#7",      "ADAMS^Bob#10", "Adams^Bob#6",       "Adams^Bob#8",
      "SMITHSON^Al#5", "SMITH^John#3", "Young^Ann#1", "van Dyke^Jan#2", "\x8E" "berg^Ola#9"};
  EXPECT_EQ(namesByKey(d), expect);
  ASSERT_TRUE(d.db.store.commit());
  // Detaching saves the key file and frees the lock. Without it the next Db on this directory
  // could not attach.
  d.db.store.detach();

  // The same order from the saved key file, and from a rebuilt one.
  Db again(dir);
  EXPECT_EQ(namesByKey(again), expect);
  again.db.store.detach();
  // Removed while no store is attached, so the next Db has only the data file to build the order
  // from.
  fs::remove(path("individ.key"));
  Db rebuilt(dir);
  EXPECT_EQ(namesByKey(rebuilt), expect);
}

TEST_F(StoreTest, DeletedPlacesSortFirstAndAStartFromBlanksSkipsThem) {
  Db d(dir);
  d.createAll();
  // The records become 1 Zurich, 2 and 4 deleted, 3 Aarau and 5 indented; the key order is 2, 4,
  // 5, 3, 1.
  d.place("Zurich");
  d.place(DELETED_PLACE.view());
  d.place("Aarau");
  d.place(DELETED_PLACE.view());
  d.place("  indented");
  auto firstFrom = [&](std::string_view start) {
    d.db.PLA.NAME = start;
    // Takes its start from the name now in the buffer, so the assignment has to come first. next()
    // then reads the first entry not below it: from "B" that passes Aarau and gives Zurich, record
    // 1.
    d.db.PLACE_KEY.set();
    EXPECT_TRUE(d.db.PLACE.next());
    return d.db.PLACE.pointer();
  };
  EXPECT_EQ(firstFrom(DELETED_PLACE.view()), 2);        // the first deleted one
  EXPECT_EQ(firstFrom(std::string_view("\x02\x02", 2)), 5);  // blanks sort after code 2
  EXPECT_EQ(firstFrom("  "), 5);
  EXPECT_EQ(firstFrom("B"), 1);
  ASSERT_TRUE(d.db.PLACE_KEY.get(1));
  EXPECT_EQ(d.db.PLACE.pointer(), 2);
  ASSERT_TRUE(d.db.PLACE_KEY.get(2));
  EXPECT_EQ(d.db.PLACE.pointer(), 4);
  // Position 4 is Aarau, behind the two deleted places and the indented name.
  ASSERT_TRUE(d.db.PLACE_KEY.get(4));
  EXPECT_EQ(d.db.PLA.NAME.clip(), "Aarau");
}

// Read in place by key position: the records in key order, the buffer and
// the current record left as they were, nothing beyond the ends.
TEST_F(StoreTest, AViewReadsByKeyPositionWithoutTouchingTheBuffer) {
  Db d(dir);
  d.createAll();
  for (const char* n : {"C^1", "A^2", "B^3"}) d.person(n);
  // Loads C^1, which is last in key order. If view() disturbed the buffer or the current record,
  // the checks below would find another name or number.
  ASSERT_TRUE(d.db.INDIVID.get(1));
  std::vector<std::string> seen;
  for (int32_t n = 1; n <= 3; ++n) {
    int32_t r = 0;
    const auto* rec = static_cast<const IndRecord*>(d.db.NAME_KEY.view(n, &r));
    ASSERT_NE(rec, nullptr);
    seen.push_back(rec->NAME.clip() + "#" + std::to_string(r));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A^2#2", "B^3#3", "C^1#1"}));
  EXPECT_EQ(d.name(), "C^1");
  EXPECT_EQ(d.db.INDIVID.pointer(), 1);
  // The positions just outside 1 to 3. A failed view() sets the error code but, unlike a failed
  // get(), does not blank the buffer.
  for (int32_t n : {0, 4}) {
    EXPECT_EQ(d.db.NAME_KEY.view(n), nullptr);
    EXPECT_EQ(d.db.errorCode(), kRecordNotFound);
  }
  EXPECT_EQ(d.name(), "C^1");
}

TEST_F(StoreTest, PutMovesTheKeyEntryAtOnce) {
  Db d(dir);
  d.createAll();
  d.person("B^1");
  d.person("D^2");
  d.person("F^3");
  ASSERT_TRUE(d.db.INDIVID.get(3));
  d.db.IND.NAME = "A^3";
  ASSERT_TRUE(d.db.INDIVID.put());
  // The key position follows the record: A^3 was the third entry and is the first after the
  // rewrite.
  EXPECT_EQ(d.db.NAME_KEY.pointer(), 1);
  ASSERT_TRUE(d.db.INDIVID.get(1));
  d.db.IND.NAME = "E^1";
  ASSERT_TRUE(d.db.INDIVID.put());
  EXPECT_EQ(namesByKey(d), (std::vector<std::string>{"A^3#3", "D^2#2", "E^1#1"}));
  // The new individual of the deleted-record rule: "@^@" is found by key.
  d.db.IND.NAME = DELETED_NAME;
  EXPECT_FALSE(d.db.INDIVID.get(d.db.NAME_KEY));
  // Needed before the put: the failed read by key above left no current record to rewrite.
  ASSERT_TRUE(d.db.INDIVID.get(2));
  d.db.IND.NAME = DELETED_NAME;
  ASSERT_TRUE(d.db.INDIVID.put());
  // With the rest of the buffer cleared, the read must find the record by its name alone.
  clearRecord(d.db.IND);
  d.db.IND.NAME = DELETED_NAME;
  ASSERT_TRUE(d.db.INDIVID.get(d.db.NAME_KEY));
  EXPECT_EQ(d.db.INDIVID.pointer(), 2);
}

// ---- reading -------------------------------------------------------------------------

TEST_F(StoreTest, GetByKeyFindsTheFirstDuplicateAndFailsBlank) {
  Db d(dir);
  d.createAll();
  const IndRecord blank{};
  d.person("SMITH^Ann");
  d.person("JONES^Bo");
  d.person("SMITH^Ann");
  d.db.IND.NAME = "SMITH^Ann";
  ASSERT_TRUE(d.db.INDIVID.get(d.db.NAME_KEY));
  EXPECT_EQ(d.db.INDIVID.pointer(), 1);
  // The key order is JONES (record 2), then SMITH with records 1 and 3, so the first duplicate
  // stands at position 2.
  EXPECT_EQ(d.db.NAME_KEY.pointer(), 2);

  d.db.IND.NAME = "SMITH";  // a prefix is no match
  // A value outside the key, so the comparison below shows that the failed read blanks the whole
  // buffer and not just the name.
  d.db.IND.SEX = "M";
  EXPECT_FALSE(d.db.INDIVID.get(d.db.NAME_KEY));
  EXPECT_EQ(d.db.errorCode(), kRecordNotFound);
  EXPECT_EQ(d.db.error(), "RECORD NOT FOUND");
  EXPECT_EQ(d.db.INDIVID.pointer(), 0);
  EXPECT_EQ(std::memcmp(&d.db.IND, &blank, sizeof blank), 0);
}

TEST_F(StoreTest, EveryFailedReadBlanksTheBufferAndLeavesNoCurrentRecord) {
  Db d(dir);
  d.createAll();
  d.person("A^1");
  MarRecord image{};
  // A mark that an ordinary cleared record would not have, so the last check can tell which image
  // was used for blanking.
  image.SEALPLACE = "???";
  d.db.MARRIAGE.setBlankImage(&image);
  clearRecord(d.db.MAR);
  d.db.MAR.HUSBAND = 1;
  ASSERT_TRUE(d.db.MARRIAGE.add());

  struct Case {
    // The reads are stored as functions, so each one runs only after record 1 has been loaded
    // again.
    const char* what;
    std::function<bool()> read;
    int code;
  };
  // The file holds a single record, so 2 is the first number past the end. Reads by number or
  // position fail with kRecordNotFound, while stepping off either end gives kRecordNotAvailable.
  const Case cases[] = {
      {"get 0", [&] { return d.db.INDIVID.get(0); }, kRecordNotFound},
      {"get past the end", [&] { return d.db.INDIVID.get(2); }, kRecordNotFound},
      {"get negative", [&] { return d.db.INDIVID.get(-1); }, kRecordNotFound},
      {"key get 0", [&] { return d.db.NAME_KEY.get(0); }, kRecordNotFound},
      {"key get past the end", [&] { return d.db.NAME_KEY.get(2); }, kRecordNotFound},
      {"next past the end", [&] { d.db.INDIVID.set(); d.db.INDIVID.next(); return d.db.INDIVID.next(); },
       kRecordNotAvailable},
      {"previous before the start", [&] { d.db.INDIVID.set(); return d.db.INDIVID.previous(); },
       kRecordNotAvailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fills the buffer and sets a current record before each failing read; otherwise the state
    // left by the previous case would satisfy the checks.
    ASSERT_TRUE(d.db.INDIVID.get(1));
    EXPECT_FALSE(c.read());
    EXPECT_EQ(d.db.errorCode(), c.code);
    EXPECT_EQ(d.db.INDIVID.pointer(), 0);
    EXPECT_TRUE(d.db.IND.NAME.blank());
    EXPECT_EQ(d.db.IND.MRIN[1], 0);
    EXPECT_FALSE(d.db.INDIVID.put());  // nothing to rewrite now
    EXPECT_EQ(d.db.errorCode(), kRecordNotAvailable);
  }
  // The blank image is the file's own.
  EXPECT_FALSE(d.db.MARRIAGE.get(5));
  EXPECT_EQ(d.db.MAR.SEALPLACE.str(), "???");
  // The 1 stored in the added record is gone as well: the image replaces the whole buffer, not
  // only the field it sets.
  EXPECT_EQ(d.db.MAR.HUSBAND, 0);
}

TEST_F(StoreTest, SequentialReadingInKeyAndRecordOrder) {
  Db d(dir);
  d.createAll();
  d.person("C^1");
  d.person("A^2");
  d.person("E^3");
  d.person("C^4");

  // key.set: before the first entry not below the buffer's key.
  d.db.IND.NAME = "C";
  // The key order is A^2, C^1, C^4, E^3. "C" padded with blanks sorts before "C^1", so the walk
  // starts there.
  d.db.NAME_KEY.set();
  ASSERT_TRUE(d.db.INDIVID.next());
  EXPECT_EQ(d.name(), "C^1");
  EXPECT_FALSE(d.db.INDIVID.eof());
  ASSERT_TRUE(d.db.INDIVID.next());
  EXPECT_EQ(d.name(), "C^4");
  ASSERT_TRUE(d.db.INDIVID.next());
  EXPECT_EQ(d.name(), "E^3");
  // eof() is already true once the last entry has been read, not only after a next() that fails.
  EXPECT_TRUE(d.db.INDIVID.eof());
  EXPECT_FALSE(d.db.INDIVID.next());
  EXPECT_EQ(d.db.errorCode(), kRecordNotAvailable);
  EXPECT_EQ(d.db.error(), "RECORD NOT AVAILABLE");
  EXPECT_TRUE(d.db.INDIVID.eof());
  ASSERT_TRUE(d.db.INDIVID.previous());  // back from the end: the last entry
  EXPECT_EQ(d.name(), "E^3");
  ASSERT_TRUE(d.db.INDIVID.previous());
  EXPECT_EQ(d.name(), "C^4");

  // previous after set: the last entry below the key.
  d.db.IND.NAME = "C^4";
  d.db.NAME_KEY.set();
  // set() places the walk in front of C^4, so stepping back gives C^1 and not C^4 itself.
  ASSERT_TRUE(d.db.INDIVID.previous());
  EXPECT_EQ(d.name(), "C^1");
  ASSERT_TRUE(d.db.INDIVID.previous());
  EXPECT_EQ(d.name(), "A^2");
  EXPECT_FALSE(d.db.INDIVID.previous());

  // A rewrite during the walk does not lose the place.
  d.db.IND.NAME = "";
  d.db.NAME_KEY.set();
  ASSERT_TRUE(d.db.INDIVID.next());  // A^2
  ASSERT_TRUE(d.db.INDIVID.next());  // C^1
  d.db.IND.NAME = "Z^1";
  // This moves the entry from second place to the end of the key. The walk goes on from the old
  // place and reads C^4; going on from Z^1 would hit the end at once.
  ASSERT_TRUE(d.db.INDIVID.put());
  ASSERT_TRUE(d.db.INDIVID.next());
  EXPECT_EQ(d.name(), "C^4");

  // Record order.
  d.db.INDIVID.set();
  std::string seen;
  // eof() is tested before each read, which also makes this loop form right for an empty file.
  while (!d.db.INDIVID.eof()) {
    ASSERT_TRUE(d.db.INDIVID.next());
    seen += d.name().substr(0, 1);
  }
  // Record order ignores the key: record 1 is now Z^1, followed by A^2, E^3 and C^4.
  EXPECT_EQ(seen, "ZAEC");
  EXPECT_FALSE(d.db.INDIVID.next());
  EXPECT_EQ(d.db.errorCode(), kRecordNotAvailable);

  // An empty file is at its end at once.
  d.db.HISTORY.set();
  EXPECT_TRUE(d.db.HISTORY.eof());
  EXPECT_FALSE(d.db.HISTORY.next());
  d.db.HISTORY.close();
  EXPECT_TRUE(d.db.HISTORY.eof());
}

// ---- writing ---------------------------------------------------------------------------

TEST_F(StoreTest, AddNumbersFromCountPlusOneAndStopsAtTheLimit) {
  Db d(dir);
  d.createAll();
  EXPECT_EQ(d.db.PLACE.records(), 0);
  // 32767 is the largest signed 16-bit number and the last record number a file accepts. Each name
  // is its own number, so later reads can tell which record they got.
  for (int i = 1; i <= 32767; ++i) {
    d.db.PLA.NAME = std::to_string(i);
    ASSERT_TRUE(d.db.PLACE.add()) << i;
    ASSERT_EQ(d.db.PLACE.pointer(), i);
  }
  // Commits the full file first, so the rollback below can only take back what comes after it.
  ASSERT_TRUE(d.db.store.commit());
  // A unit that finds a file full is rolled back whole: the change made
  // before the add that failed goes too.
  ASSERT_TRUE(d.db.PLACE.get(1));
  d.db.PLA.NAME = "changed";
  ASSERT_TRUE(d.db.PLACE.put());
  // The failed add leaves both the record count and the key count unchanged, and it marks the unit
  // as one that cannot commit.
  EXPECT_FALSE(d.db.PLACE.add());
  EXPECT_EQ(d.db.errorCode(), kFileFull);
  EXPECT_EQ(d.db.error(), "FILE FULL");
  EXPECT_EQ(d.db.PLACE.records(), 32767);
  EXPECT_EQ(d.db.PLACE_KEY.records(), 32767);
  d.db.PLA.NAME = "another";
  EXPECT_TRUE(d.db.PLACE.get(2));   // later operations carry on ...
  EXPECT_FALSE(d.db.store.commit());  // ... but the unit never commits
  EXPECT_EQ(d.db.errorCode(), kFileFull);
  // The error names the file that was full, without its directory. The get(2) in between
  // succeeded, yet commit() still reports the failure of the add.
  EXPECT_EQ(d.db.store.errorFile(), "place.dat");
  EXPECT_FALSE(d.db.store.dirty());
  ASSERT_TRUE(d.db.PLACE.get(1));
  // Back to "1": the rewrite made before the failed add was undone with it.
  EXPECT_EQ(d.db.PLA.NAME.clip(), "1");
  d.db.store.detach();
  Db again(dir);
  ASSERT_TRUE(again.db.PLACE.get(32767));
  EXPECT_EQ(again.db.PLA.NAME.clip(), "32767");
  again.db.PLA.NAME = "1";
  // Names such as "10" and "100" start with the same character, but only the exact key matches.
  ASSERT_TRUE(again.db.PLACE.get(again.db.PLACE_KEY));
  EXPECT_EQ(again.db.PLACE.pointer(), 1);
}

TEST_F(StoreTest, PutWithoutCurrentRecordWritesNothing) {
  Db d(dir);
  d.createAll();
  d.person("A^1");
  ASSERT_TRUE(d.db.store.commit());
  // Closing gives up the current record, so the changed buffer below has no record it could be
  // written to.
  d.db.INDIVID.close();
  d.db.IND.NAME = "B^2";
  EXPECT_FALSE(d.db.INDIVID.put());  // reopened by put: no current record
  EXPECT_EQ(d.db.errorCode(), kRecordNotAvailable);
  EXPECT_FALSE(d.db.store.dirty());
  ASSERT_TRUE(d.db.INDIVID.get(1));
  EXPECT_EQ(d.name(), "A^1");
}

TEST_F(StoreTest, ErrorIsClearedByTheNextSuccess) {
  Db d(dir);
  d.createAll();
  d.person("A^1");
  EXPECT_FALSE(d.db.INDIVID.get(9));
  ASSERT_TRUE(d.db.INDIVID.get(1));
  EXPECT_EQ(d.db.errorCode(), 0);
  EXPECT_EQ(d.db.error(), "");
  // An error set from outside behaves like one of the store's own: the next successful operation,
  // here a commit, clears it.
  d.db.store.setError(kPathNotFound);
  EXPECT_EQ(d.db.error(), "PATH NOT FOUND");
  ASSERT_TRUE(d.db.store.commit());
  EXPECT_EQ(d.db.error(), "");
}

TEST_F(StoreTest, UncommittedChangesAreSeenThenRolledBack) {
  Db d(dir);
  d.createAll();
  d.person("KEEP^1");
  ASSERT_TRUE(d.db.store.commit());

  // The unit now holds both an added record and, further down, a rewritten one, so the rollback
  // has to undo each kind.
  d.person("GONE^2");
  ASSERT_TRUE(d.db.INDIVID.get(1));
  d.db.IND.NAME = "CHANGED^1";
  ASSERT_TRUE(d.db.INDIVID.put());
  d.db.INDIVID.close();  // changes of a closed file stay in the unit
  EXPECT_EQ(d.db.INDIVID.records(), 2);
  d.db.IND.NAME = "CHANGED^1";
  // Finds record 1 under its uncommitted name, which shows that the key also reflects pending
  // changes.
  EXPECT_TRUE(d.db.INDIVID.get(d.db.NAME_KEY));
  EXPECT_TRUE(d.db.store.dirty());
  d.db.store.rollback();
  EXPECT_FALSE(d.db.store.dirty());
  EXPECT_EQ(d.db.INDIVID.records(), 1);
  // The current record survives the rollback, since record 1 still exists; only its contents go
  // back.
  EXPECT_EQ(d.db.INDIVID.pointer(), 1);
  EXPECT_EQ(namesByKey(d), (std::vector<std::string>{"KEEP^1#1"}));
  d.db.store.detach();
  Db again(dir);
  EXPECT_EQ(namesByKey(again), (std::vector<std::string>{"KEEP^1#1"}));
}

TEST_F(StoreTest, DetachWithoutCommitKeepsTheDiskAsItWas) {
  {
    Db d(dir);
    d.createAll();
    d.person("A^1");
    ASSERT_TRUE(d.db.store.commit());
    // Left uncommitted on purpose. The Db is destroyed at the end of this block, and the pending
    // record is dropped rather than written.
    d.person("B^2");
  }
  Db again(dir);
  EXPECT_EQ(namesByKey(again), (std::vector<std::string>{"A^1#1"}));
}

TEST_F(StoreTest, CreateEmptiesAFileAsPartOfTheUnit) {
  Db d(dir);
  d.createAll();
  d.person("A^1");
  d.person("B^2");
  ASSERT_TRUE(d.db.store.commit());

  ASSERT_TRUE(d.db.INDIVID.create());
  EXPECT_EQ(d.db.INDIVID.records(), 0);
  EXPECT_EQ(d.db.INDIVID.pointer(), 0);
  // Until the commit the old records can be brought back, although the file already counted as
  // empty.
  d.db.store.rollback();
  EXPECT_EQ(namesByKey(d), (std::vector<std::string>{"A^1#1", "B^2#2"}));

  d.db.INDIVID.close();
  // This time the file is closed when it is emptied, so create() has to work without an open file.
  ASSERT_TRUE(d.db.INDIVID.create());
  EXPECT_EQ(d.person("C^3"), 1);  // numbering starts over
  ASSERT_TRUE(d.db.store.commit());
  d.db.store.detach();
  Db again(dir);
  EXPECT_EQ(namesByKey(again), (std::vector<std::string>{"C^3#1"}));
  EXPECT_EQ(fs::file_size(path("individ.dat")), 32u + 147u + 4u);  // header, record, checksum
}

TEST_F(StoreTest, CreateMakesTheFileOnlyAtCommit) {
  Db d(dir);
  ASSERT_TRUE(d.db.HISTORY.create());
  EXPECT_FALSE(fs::exists(path("history.dat")));
  d.db.store.rollback();
  // Nothing is left behind by the creation that was rolled back, not even an empty file.
  EXPECT_FALSE(fs::exists(path("history.dat")));
  ASSERT_TRUE(d.db.HISTORY.create());
  ASSERT_TRUE(d.db.store.commit());
  // A file without records is just its 32-byte header.
  EXPECT_EQ(fs::file_size(path("history.dat")), 32u);

  // Built without attaching, since attaching to a missing directory would throw in the
  // constructor. The failure shows at create() and not only at a commit.
  Db bad(dir + "/no/such", nullptr, false);
  EXPECT_FALSE(bad.db.HISTORY.create());
  EXPECT_EQ(bad.db.errorCode(), kPathNotFound);
}

TEST_F(StoreTest, ConfigIsRewrittenWholeAtEveryPut) {
  Db d(dir);
  ASSERT_TRUE(d.db.CONFIG.create());
  // Still clean after create() and later after add(): configuration changes go to disk by
  // themselves and need no commit.
  EXPECT_FALSE(d.db.store.dirty());
  d.db.DR.DATAPATH = "/data/";
  ASSERT_TRUE(d.db.CONFIG.add());
  EXPECT_FALSE(d.db.store.dirty());
  d.db.DR.PORT = "LPT1";
  ASSERT_TRUE(d.db.CONFIG.put());
  d.db.store.rollback();  // not part of the unit
  // Neither the temporary file of the rewrite nor a journal may remain once put() has returned.
  EXPECT_FALSE(fs::exists(path("config.tmp")));
  EXPECT_FALSE(fs::exists(path("journal.kjl")));
  d.db.store.detach();

  Db again(dir);
  ASSERT_TRUE(again.db.CONFIG.get(1));
  EXPECT_EQ(again.db.DR.DATAPATH.clip(), "/data/");
  EXPECT_EQ(again.db.DR.PORT.clip(), "LPT1");
  EXPECT_EQ(again.db.CONFIG.records(), 1);
}

TEST_F(StoreTest, TwoFilesOnOnePathShareTheirRecords) {
  Db d(dir);
  d.createAll();
  IndRecord other{};
  // Has a record buffer of its own but the same path and key. It sees the person added through
  // INDIVID before any commit, so a change made through one object is visible in the other.
  StoreFile second(d.db.store, "individ.dat", &other, sizeof other, &kNameKeySpec);
  second.setName(path("individ.dat"));
  d.person("A^1");
  ASSERT_TRUE(second.get(1));
  EXPECT_EQ(other.NAME.clip(), "A^1");
}

// ---- errors from real situations ----------------------------------------------------------

TEST_F(StoreTest, OpenErrorsNameTheSituation) {
  // A directory and a plain file, for the cases where the name leads to something that is no data
  // file, or where a path goes through a file as if it were a directory.
  fs::create_directory(path("sub"));
  std::ofstream(path("plain")) << "x";
  struct Case {
    std::string file;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {path("individ.dat"), kFileNotFound, "FILE NOT FOUND"},
      {path("missing/individ.dat"), kPathNotFound, "PATH NOT FOUND"},
      {path("plain/individ.dat"), kPathNotFound, "PATH NOT FOUND"},
      {path("sub"), kNotRegularFile, "NOT A REGULAR FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Db d(dir);
    d.db.INDIVID.setName(c.file);
    // open() returns false and leaves the decision to the caller. The get() below opens the file
    // implicitly, and there the same failure goes to the fatal handler with the full path and the
    // same code.
    EXPECT_FALSE(d.db.INDIVID.open());
    EXPECT_EQ(d.db.errorCode(), c.code);
    EXPECT_EQ(d.db.error(), c.text);
    EXPECT_FALSE(d.db.INDIVID.isOpen());
    try {
      d.db.INDIVID.get(1);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file, c.file);
      EXPECT_EQ(e.code, c.code);
    }
  }
}

// An Env whose opens fail with a chosen errno.
struct RefusingEnv : EnvWrapper {
  // Only open() is replaced; everything else goes on to the real environment.
  RefusingEnv() : EnvWrapper(Env::posix()) {}
  int open(const std::string&, OpenMode, std::unique_ptr<EnvFile>*) override { return err; }
  int err = 0;
};

TEST_F(StoreTest, SystemErrorsMapToTheirCodes) {
  const std::pair<int, int> cases[] = {{EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
                                       {EACCES, kAccessDenied},     {EPERM, kAccessDenied},
                                       {EROFS, kAccessDenied},      {ENODEV, kInvalidDrive},
                                       {ENXIO, kInvalidDrive},      {EIO, kReadFault}};
  // Declared outside the loop because each Db uses it through a pointer; only its errno changes
  // between rounds.
  RefusingEnv env;
  for (auto [err, code] : cases) {
    SCOPED_TRACE(err);
    env.err = err;
    Db d(dir, &env, false);
    EXPECT_FALSE(d.db.USERID.open());
    // Different system errors may share one code: EMFILE and ENFILE both mean too many open files,
    // and EACCES, EPERM and EROFS all mean access denied.
    EXPECT_EQ(d.db.errorCode(), code);
  }
  EXPECT_EQ(errorText(kTooManyOpenFiles), "TOO MANY OPEN FILES");
  EXPECT_EQ(errorText(kInvalidDrive), "INVALID DRIVE");
  EXPECT_EQ(errorText(kDiskFull), "DISK FULL");
  EXPECT_EQ(errorText(kWriteFault), "WRITE FAULT");
  EXPECT_EQ(errorText(kFileDamaged), "FILE DAMAGED");
  EXPECT_EQ(errorText(0), "");
}

TEST_F(StoreTest, ASecondStoreOnTheDirectoryIsLockedOut) {
  Db first(dir);
  Db second(dir, nullptr, false);
  // The lock works between two stores of the same process too, so no second process is needed for
  // this test.
  EXPECT_FALSE(second.db.store.attach(dir));
  EXPECT_EQ(second.db.errorCode(), kFileLocked);
  EXPECT_EQ(second.db.error(), "DATABASE IN USE");
  EXPECT_TRUE(first.db.store.attach(dir));  // the holder may attach again
  // Detaching releases the lock without destroying the store, and the refused store can then
  // attach with a second try.
  first.db.store.detach();
  EXPECT_TRUE(second.db.store.attach(dir));

  Db third(dir, nullptr, false);
  // A missing directory is reported as such and must not be mistaken for a locked one.
  EXPECT_FALSE(third.db.store.attach(path("nowhere")));
  EXPECT_EQ(third.db.errorCode(), kPathNotFound);
}

TEST_F(StoreTest, DefaultFatalHandlerReportsAndExits) {
  // The block runs in a child process, because the default handler ends it. Exit code 2 is fixed
  // by the test and the pattern is matched against standard error. records() is enough to cause
  // the implicit open.
  EXPECT_EXIT(
      {
        Database db;
        db.INDIVID.setName(path("individ.dat"));
        db.INDIVID.records();
      },
      ::testing::ExitedWithCode(2), "KINLEDGER: cannot open .*/individ.dat: error 2 FILE NOT FOUND");
  // A handler that returns does not let the program carry on: the process must die even so. The
  // empty pattern accepts whatever is printed.
  EXPECT_DEATH(
      {
        Database db;
        db.store.setFatalHandler([](const std::string&, int, std::string_view) {});
        db.PLACE.setName(path("place.dat"));
        db.PLACE.get(1);
      },
      "");
}

// ---- damaged files and key files ---------------------------------------------------------

TEST_F(StoreTest, DamagedDataFilesAreRefusedByName) {
  {
    Db d(dir);
    d.createAll();
    d.person("A^1");
    d.person("B^2");
    // Gives place.dat a record, so that it can serve below as a well-formed file with the wrong
    // record length.
    d.db.PLA.NAME = "X";
    ASSERT_TRUE(d.db.PLACE.add());
    ASSERT_TRUE(d.db.store.commit());
  }
  const std::vector<uint8_t> good = test::readBytes(path("individ.dat"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Two records take 32 + 2 * 151 = 334 bytes; cutting 10 leaves the second one incomplete.
  std::vector<uint8_t> torn(good.begin(), good.end() - 10);
  std::vector<uint8_t> flipped = good;
  flipped[12] ^= 1;  // the generation, under the header checksum
  const std::string line = "SMITH^John M 05 MAR 1851\n";
  std::vector<uint8_t> text(line.begin(), line.end());
  const Case cases[] = {{"torn record", torn},
                        {"header only half there", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
                        {"empty", {}},
                        {"header bit flipped", flipped},
                        {"foreign text", text},
                        {"place file (other record length)", test::readBytes(path("place.dat"))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written while no store is attached: the Db of the previous round has been destroyed by now.
    test::writeBytes(path("individ.dat"), c.bytes);
    Db d(dir);
    EXPECT_FALSE(d.db.INDIVID.open());
    EXPECT_EQ(d.db.errorCode(), kFileDamaged);
    try {
      // Reading through the key opens the data file implicitly, so the report names the data file
      // and not the key file.
      d.db.NAME_KEY.get(1);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file, path("individ.dat"));
      EXPECT_EQ(e.code, kFileDamaged);
    }
    // Emptying it works, and can be undone.
    ASSERT_TRUE(d.db.INDIVID.create());
    d.db.store.rollback();
    // The damaged bytes are still on disk exactly as written, so emptying a file destroys nothing
    // before the commit.
    EXPECT_EQ(test::readBytes(path("individ.dat")), c.bytes);
    EXPECT_FALSE(d.db.INDIVID.open());
  }
  test::writeBytes(path("individ.dat"), good);
  Db d(dir);
  EXPECT_EQ(namesByKey(d), (std::vector<std::string>{"A^1#1", "B^2#2"}));
}

TEST_F(StoreTest, KeyFilesThatDoNotMatchAreRebuiltSilently) {
  const std::vector<std::string> expect = {"A^2#2", "B^3#3", "C^1#1"};
  {
    Db d(dir);
    d.createAll();
    d.person("C^1");
    d.person("A^2");
    ASSERT_TRUE(d.db.store.commit());
  }  // saves individ.key
  // A 32-byte header, 2 bytes for each of the 2 records and a 4-byte checksum, 40 bytes in all.
  ASSERT_EQ(fs::file_size(path("individ.key")), 32u + 2 * 2 + 4);
  // Kept from the two-record state, to be put beside the three-record data file further down.
  const std::vector<uint8_t> oldKey = test::readBytes(path("individ.key"));
  {
    Db d(dir);
    d.person("B^3");
    ASSERT_TRUE(d.db.store.commit());
    // A crash now would leave the key file of before the commit.
    fs::create_directory(path("copy"));
    // Copied between the commit and the closing of the Db, when the data file is new but its key
    // file has not been saved again.
    fs::copy_file(path("individ.dat"), path("copy/individ.dat"));
    test::writeBytes(path("copy/individ.key"), oldKey);
  }
  Db stale(path("copy"));
  EXPECT_EQ(namesByKey(stale), expect);
  // Frees the lock on the copy, which is opened again below to be filled with other records.
  stale.db.store.detach();

  std::vector<uint8_t> garbage = test::readBytes(path("individ.key"));
  // Starts at 32 so that header and length stay right and only the contents are nonsense.
  for (std::size_t i = 32; i < garbage.size(); ++i) garbage[i] = static_cast<char>(0x11 * i);
  // After the garbage come an empty file, one cut inside its 32-byte header, and a long file that
  // does not even begin with a proper header.
  const std::vector<std::vector<uint8_t>> bad = {
      garbage, {}, std::vector<uint8_t>(garbage.begin(), garbage.begin() + 30), std::vector<uint8_t>(4000, 'k')};
  for (const auto& bytes : bad) {
    test::writeBytes(path("individ.key"), bytes);
    Db d(dir);
    EXPECT_EQ(namesByKey(d), expect);
    d.db.store.detach();
  }
  // A key file of another database at the same generation is not taken.
  {
    // Ends with three records like the main database, so the record count alone cannot give the
    // foreign key file away.
    Db d(path("copy"));
    ASSERT_TRUE(d.db.INDIVID.create());
    d.person("Z^1");
    d.person("Y^2");
    d.person("X^3");
    ASSERT_TRUE(d.db.store.commit());
  }
  fs::copy_file(path("copy/individ.key"), path("individ.key"), fs::copy_options::overwrite_existing);
  Db d(dir);
  EXPECT_EQ(namesByKey(d), expect);
}

TEST_F(StoreTest, AKeyFileThatDisagreesWithTheRecordsIsRebuilt) {
  {
    Db d(dir);
    d.createAll();
    for (const char* n : {"D^1", "B^2", "C^3", "A^4", "E^5"}) d.person(n);
    ASSERT_TRUE(d.db.store.commit());
  }
  // Swap the names of records 2 and 4 behind the store's back, as a key
  // file taken from a copy of the database would find them: its identity
  // matches, its order (record 4, A^4 when saved, first) does not.
  std::vector<uint8_t> bytes = test::readBytes(path("individ.dat"));
  // Record n starts at 32 + (n - 1) * 151, the 151 being 147 bytes of data and a 4-byte checksum.
  // That puts record 2 at 183 and record 4 at 485.
  const std::size_t rec2 = 32 + 151, rec4 = 32 + 3 * 151;
  std::swap_ranges(bytes.begin() + rec2, bytes.begin() + rec2 + 32, bytes.begin() + rec4);
  test::writeBytes(path("individ.dat"), bytes);
  // Still the order saved before the swap, 4, 2, 3, 1, 5, which would now give B^2 before A^4.
  const std::vector<uint8_t> keyFile = test::readBytes(path("individ.key"));
  Db d(dir);
  // Read in place first (which finds the damage and rebuilds), then by copy.
  std::vector<int32_t> viewed, order;
  for (int32_t n = 1; n <= 5; ++n) {
    int32_t r = 0;
    ASSERT_NE(d.db.NAME_KEY.view(n, &r), nullptr);
    viewed.push_back(r);
  }
  for (int32_t n = 1; n <= 5; ++n) {
    ASSERT_TRUE(d.db.NAME_KEY.get(n));
    order.push_back(d.db.INDIVID.pointer());
  }
  EXPECT_EQ(viewed, (std::vector<int32_t>{2, 4, 3, 1, 5}));  // A^4 B^2 C^3 D^1 E^5
  // Both ways of reading must agree, so the rebuild started by view() also holds for the get()
  // calls after it.
  EXPECT_EQ(order, viewed);
  d.db.store.detach();
  EXPECT_NE(test::readBytes(path("individ.key")), keyFile) << "the rebuilt key is saved at close";
}

// Two copies of one database that each change a record their own way (same
// count, same generation) never take each other's key files, though no
// record is read to compare them.
TEST_F(StoreTest, CopiesThatChangedApartNeverShareAKeyFile) {
  {
    Db d(dir);
    d.createAll();
    for (const char* n : {"C^1", "A^2", "B^3"}) d.person(n);
    ASSERT_TRUE(d.db.store.commit());
  }
  fs::create_directory(path("copy"));
  for (const char* name : {"individ.dat", "individ.key"}) fs::copy_file(path(name), path("copy/") + name);
  // One complete change with its own commit. Each copy gets exactly one, which keeps their
  // generations equal.
  auto rename = [](Db& d, int32_t r, const char* to) {
    ASSERT_TRUE(d.db.INDIVID.get(r));
    d.db.IND.NAME = to;
    ASSERT_TRUE(d.db.INDIVID.put());
    ASSERT_TRUE(d.db.store.commit());
  };
  {
    // Both can be open together because the lock belongs to the directory.
    Db here(dir), there(path("copy"));
    rename(here, 1, "Z^1");    // here: A B Z
    rename(there, 2, "Y^2");   // there: B C Y
  }  // both save their key files
  // The key files are exchanged, so each database finds one that fits in size and count but was
  // saved for the other's change.
  const std::vector<uint8_t> hereKey = test::readBytes(path("individ.key"));
  test::writeBytes(path("individ.key"), test::readBytes(path("copy/individ.key")));
  test::writeBytes(path("copy/individ.key"), hereKey);
  Db here(dir), there(path("copy"));
  // The right order here is records 2, 3, 1. The other copy's key holds 3, 1, 2, which would give
  // B^3, Z^1, A^2.
  EXPECT_EQ(namesByKey(here), (std::vector<std::string>{"A^2#2", "B^3#3", "Z^1#1"}));
  EXPECT_EQ(namesByKey(there), (std::vector<std::string>{"B^3#3", "C^1#1", "Y^2#2"}));
}

TEST(StoreChecksum, IsCrc32c) {
  const std::string s = "123456789";
  // 0xE3069283 is the published check value of CRC-32C for the digits 1 to 9. The portable version
  // must give it too, since files must stay readable whichever version computed their checksums.
  EXPECT_EQ(detail::crc32(s.data(), s.size()), 0xE3069283u);
  EXPECT_EQ(detail::crc32Portable(s.data(), s.size()), 0xE3069283u);
  std::vector<uint8_t> big(1000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  const uint32_t whole = detail::crc32(big.data(), big.size());
  EXPECT_EQ(detail::crc32Portable(big.data(), big.size()), whole);
  // A checksum can be continued: the result for the first 333 bytes is passed in as the start for
  // the other 667, and the outcome equals that of all 1000 at once.
  EXPECT_EQ(detail::crc32(big.data() + 333, 667, detail::crc32(big.data(), 333)), whole);
}

}  // namespace
}  // namespace kl
