// kinledger --backup: a checked copy of a database, taken under its lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "foundation/data/database.h"
#include "support/fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Result {
  int status = -1;
  std::string out, err;
};

Result kinledger(const TempDir& scratch, std::vector<std::string> args) {
  std::string cmd = std::string("'") + KL_BINARY + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >" + scratch.file("stdout") + " 2>" + scratch.file("stderr") + " </dev/null";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(scratch.file("stdout")),
          slurp(scratch.file("stderr"))};
}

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

TEST(Backup, ADatabaseInUseIsNotCopiedHalfway) {
  TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(kinledger(t, {"--init", db}).status, 0);
  Database open;   // the program, running on it
  ASSERT_TRUE(open.store.attach(db));
  const Result r = kinledger(t, {"--backup", db, t.file("copy")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot back up"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t.file("copy")));
}

}  // namespace
}  // namespace kl
