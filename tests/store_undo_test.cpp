// Writing committed units back: every data file byte for byte as before,
// records appended by the unit cut off again, the inverse that redoes it,
// and a write-back that fails at any write or sync changing nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/store/store_undo.h"
#include "tests/support/store_env_doubles.h"
#include "tests/support/store_support.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Files = test::DataFileBytes;

#define EXPECT_SAME_FILES(a, b) EXPECT_EQ(test::differingFiles(a, b), std::vector<std::string>{})

struct Db {
  explicit Db(const std::string& dir, Env* env = nullptr) : db(env) {
    db.store.setFatalHandler([](const std::string& f, int c, std::string_view) {
      throw std::runtime_error(f + " " + std::to_string(c));
    });
    db.nameFilesIn(dir);
    if (!db.store.attach(dir)) throw std::runtime_error("attach");
  }
  void add(const char* name) {
    clearRecord(db.IND);
    db.IND.NAME = name;
    db.INDIVID.add();
  }
  void rename(int32_t rin, const char* name) {
    db.INDIVID.get(rin);
    db.IND.NAME = name;
    db.INDIVID.put();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int32_t n = 1; n <= db.NAME_KEY.records(); ++n)
      if (db.NAME_KEY.get(n)) out.push_back(db.IND.NAME.clip());
    return out;
  }
  Database db;
};

// Two individuals and a marriage, committed; the key file saved, so the
// next change moves the generation in the header on.
void makeDatabase(const std::string& dir) {
  Db d(dir);
  for (StoreFile* f : d.db.dataFiles()) f->create();
  d.add("B^2");
  d.add("D^4");
  clearRecord(d.db.MAR);
  d.db.MAR.HUSBAND = 1;
  d.db.MARRIAGE.add();
  if (!d.db.store.commit()) throw std::runtime_error("commit");
}

TEST(StoreUndo, WritesBackRewrittenAndAppendedRecordsByteForByte) {
  test::TempDir t;
  makeDatabase(t.path());
  const Files before = test::dataFileBytes(t.path());

  Db d(t.path());
  keepUnitImages(d.db.store, true);
  // Two units, undone as one: a rewrite and two appends, then a rewrite of
  // an appended record and of one rewritten already.
  d.rename(1, "Z^1");
  d.add("A^3");
  d.add("C^5");
  ASSERT_TRUE(d.db.store.commit());
  d.rename(3, "E^3");
  d.rename(1, "Y^1");
  ASSERT_TRUE(d.db.store.commit());
  const Files after = test::dataFileBytes(t.path());
  ASSERT_NE(after, before);
  UnitImages images = takeUnitImages(d.db.store);
  EXPECT_TRUE(takeUnitImages(d.db.store).empty());

  UnitImages redo;
  ASSERT_TRUE(restoreUnitImages(d.db.store, images, &redo)) << d.db.store.error();
  EXPECT_SAME_FILES(test::dataFileBytes(t.path()), before);
  EXPECT_EQ(d.db.INDIVID.records(), 2);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"B^2", "D^4"}));
  EXPECT_TRUE(takeUnitImages(d.db.store).empty());   // the write-back keeps nothing for undo

  UnitImages undo;
  ASSERT_TRUE(restoreUnitImages(d.db.store, redo, &undo));
  EXPECT_SAME_FILES(test::dataFileBytes(t.path()), after);
  EXPECT_EQ(d.names(), (std::vector<std::string>{"C^5", "D^4", "E^3", "Y^1"}));
  ASSERT_TRUE(restoreUnitImages(d.db.store, undo, nullptr));
  EXPECT_SAME_FILES(test::dataFileBytes(t.path()), before);

  // Reopened, the key (made anew from the records) agrees with them.
  d.db.store.detach();
  Db again(t.path());
  EXPECT_EQ(again.names(), (std::vector<std::string>{"B^2", "D^4"}));
}

TEST(StoreUndo, RefusedWhenItCannotBeWrittenBack) {
  test::TempDir t;
  makeDatabase(t.path());
  Db d(t.path());
  keepUnitImages(d.db.store, true);
  // Emptying a file is kept, but a file the unit made is not undoable.
  d.db.HISTORY.create();
  ASSERT_TRUE(d.db.store.commit());
  EXPECT_TRUE(takeUnitImages(d.db.store).madeAnew());
  fs::remove(t.file("history.dat"));
  d.db.HISTORY.close();
  d.db.HISTORY.create();
  ASSERT_TRUE(d.db.store.commit());
  UnitImages made = takeUnitImages(d.db.store);
  EXPECT_FALSE(made.undoable);
  EXPECT_FALSE(restoreUnitImages(d.db.store, made, nullptr));
  EXPECT_EQ(d.db.store.errorCode(), kFileDamaged);

  // Images whose records to append were never kept do not fit the file.
  d.add("X^9");
  ASSERT_TRUE(d.db.store.commit());
  UnitImages added = takeUnitImages(d.db.store);
  UnitImages wrong = added;
  wrong.files[0].size += 2 * wrong.files[0].slot;
  const Files now = test::dataFileBytes(t.path());
  EXPECT_FALSE(restoreUnitImages(d.db.store, wrong, nullptr));
  EXPECT_EQ(d.db.store.errorCode(), kFileDamaged);
  EXPECT_SAME_FILES(test::dataFileBytes(t.path()), now);
  EXPECT_FALSE(d.db.store.dirty());
}

// The write-back is a unit of work: whichever write or sync fails, the
// files are as the command left them (at once, or once the store has rolled
// its journal back on the next attach when the disk kept failing), and the
// same images still work.
TEST(StoreUndo, AFailedWriteBackChangesNothing) {
  struct Mode {
    bool sync;
    bool persistent;
  } modes[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Mode& m : modes) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(m.sync ? "sync " : "write ") + std::to_string(n) +
                   (m.persistent ? " and on" : ""));
      test::TempDir t;
      makeDatabase(t.path());
      const Files before = test::dataFileBytes(t.path());
      FaultEnv env;
      Db d(t.path(), &env);
      keepUnitImages(d.db.store, true);
      d.rename(2, "A^2");
      d.add("C^3");
      ASSERT_TRUE(d.db.store.commit());
      const Files after = test::dataFileBytes(t.path());
      const UnitImages images = takeUnitImages(d.db.store);

      if (m.sync) env.failSync(n, m.persistent);
      else env.failWrite(n, m.persistent);
      const bool ok = restoreUnitImages(d.db.store, images, nullptr);
      const bool fired = env.fired();
      env.clear();
      if (ok) {
        EXPECT_SAME_FILES(test::dataFileBytes(t.path()), before);
        if (!fired) break;   // every call of the write-back has been failed once
        continue;
      }
      d.db.store.detach();
      EXPECT_SAME_FILES(test::dataFileBytes(t.path()), after);
      ASSERT_TRUE(d.db.store.attach(t.path()));
      EXPECT_EQ(d.names(), (std::vector<std::string>{"A^2", "B^2", "C^3"}));
      ASSERT_TRUE(restoreUnitImages(d.db.store, images, nullptr)) << d.db.store.error();
      EXPECT_SAME_FILES(test::dataFileBytes(t.path()), before);
      EXPECT_EQ(d.names(), (std::vector<std::string>{"B^2", "D^4"}));
    }
  }
}

}  // namespace
}  // namespace kl
