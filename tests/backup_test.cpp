// kinledger --backup: a checked copy of a database as last committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::kinledger;
using test::slurp;
using Result = test::RunResult;

TEST(Backup, ACheckedCopyOfEveryFile) {
  TempDir t;
  const std::string db = t.file("family"), copy = t.file("copy/nested");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  const Result r = kinledger(t, {"--backup", db, copy});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("the copy checks out"), std::string::npos) << r.out;
  for (const char* name : {"individ.dat", "marriage.dat", "place.dat", "history.dat", "userid.dat",
                           "config.kld", "manual.txt"})
    EXPECT_EQ(slurp(fs::path(copy) / name), slurp(fs::path(db) / name)) << name;
  EXPECT_FALSE(fs::exists(fs::path(copy) / "journal.kjl"));
  EXPECT_EQ(kinledger(t, {"--check", copy}).status, 0);
}

TEST(Backup, RefusalsLeaveEverythingAsItWas) {
  TempDir t;
  const std::string db = t.file("family"), other = t.file("other");
  ASSERT_EQ(kinledger(t, {"--init", db}).status, 0);
  ASSERT_EQ(kinledger(t, {"--init", other}).status, 0);
  const std::string before = slurp(fs::path(other) / "individ.dat");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"--backup", db, other}, 1, "already holds a family database"},
      {{"--backup", t.file("nothing"), t.file("x")}, 1, "holds no family database"},
      {{"--backup", db, db}, 1, "already holds"},
      {{"--backup", db}, 2, "requires a directory and a destination"},
  };
  for (const auto& c : cases) {
    const Result r = kinledger(t, c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(slurp(fs::path(other) / "individ.dat"), before);
  EXPECT_FALSE(fs::exists(t.file("x")));
}

// The program keeps its lock; the backup copies what it last committed.
TEST(Backup, ADatabaseInUseIsCopiedAsLastCommitted) {
  TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  Database open;   // the program, running on it, in the middle of a change
  ASSERT_TRUE(open.store.attach(db));
  open.nameFilesIn(db);
  clearRecord(open.IND);
  open.IND.NAME = "UNSAVED^Not yet";
  ASSERT_TRUE(open.INDIVID.add());
  const Result r = kinledger(t, {"--backup", db, t.file("copy")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(fs::path(t.file("copy")) / "individ.dat"), slurp(fs::path(db) / "individ.dat"));
  EXPECT_FALSE(fs::exists(fs::path(t.file("copy")) / "commit.klk"));
  EXPECT_TRUE(open.store.commit());
}

}  // namespace
}  // namespace kl
