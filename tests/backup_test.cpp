// kinledger --backup: a checked copy of a database as last committed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/monkey.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::kinledger;
using test::slurp;
using Result = test::RunResult;

// The records of a database, without the files' headers.
std::string records(const std::string& dir) { return test::databaseImage(dir, false); }

TEST(Backup, ACheckedCopyOfEveryFile) {
  TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  fs::create_directory(t.file("empty"));
  for (const std::string& copy : {t.file("copy/nested"), t.file("empty")}) {
    SCOPED_TRACE(copy);
    const Result r = kinledger(t, {"--backup", db, copy});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Backed up 9 files of " + db + " to " + copy + "; the copy checks out.\n");
    for (const char* name : {"individ.dat", "marriage.dat", "place.dat", "history.dat", "userid.dat",
                             "config.kld", "manual.txt"})
      EXPECT_EQ(slurp(fs::path(copy) / name), slurp(fs::path(db) / name)) << name;
    EXPECT_FALSE(fs::exists(fs::path(copy) / "journal.kjl"));
    EXPECT_FALSE(fs::exists(copy + ".part"));
    EXPECT_EQ(kinledger(t, {"--check", copy}).status, 0);
  }
}

// Starts the real program in `dir`, runs `keys` on the family screen and
// leaves it; true when it ended normally.
bool runProgramIn(const std::string& dir, const std::vector<int>& keys) {
  test::PtyProgram prog({KL_BINARY}, dir);
  if (!prog.waitFor("Press any key", 20000)) return false;
  prog.send(" ");
  if (!prog.waitFor("Individ:", 10000)) return false;
  std::vector<int> all = keys;
  all.insert(all.end(), {kEsc, 'Y', kEnter});
  for (int k : all) prog.send(test::xtermKey(k));
  const int status = prog.wait(20000);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Restoring is starting the program in the copy: it opens the copy's files,
// never the original's, even while the original is in use.
TEST(Backup, TheCopyOpensItselfNotTheOriginal) {
  TempDir t;
  const std::string db = t.file("family"), copy = t.file("copy");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  {
    // The data path as a program in use has it: one that names the original
    // from the copy too (a sibling), as the absolute path that the first
    // start writes where it fits in the field does.
    Database config;
    ASSERT_TRUE(config.store.attach(db));
    config.CONFIG.setName(db + "/config.kld");
    ASSERT_TRUE(config.CONFIG.get(1));
    config.DR.DATAPATH = "../family/";
    ASSERT_TRUE(config.CONFIG.put());
    config.store.detach();
  }
  ASSERT_TRUE(runProgramIn(db, {}));
  ASSERT_EQ(kinledger(t, {"--backup", db, copy}).status, 0);
  const std::string original = test::databaseImage(db);

  Database running;   // the program, still at work on the original
  ASSERT_TRUE(running.store.attach(db));
  ASSERT_TRUE(runProgramIn(copy, {kF5, 'A', ' ', 'n', 'o', 't', 'e', kEsc}));
  running.store.detach();
  EXPECT_EQ(test::databaseImage(db), original);
  EXPECT_NE(records(copy), records(db));
  EXPECT_NE(slurp(copy + "/history.dat").find("A note"), std::string::npos);
}

// Killed at any moment, a backup leaves either no copy or a whole one that
// checks out; a half copy of the killed run is cleared away by the next.
TEST(Backup, KilledAtRandomMomentsLeavesNoHalfCopy) {
  TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(kinledger(t, {"--backup", db, t.file("timed")}).status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(20261225);
  const char* more = std::getenv("KL_BACKUP_KILLS");   // the long reliability run kills more
  const int runs = more && *more ? std::max(1, std::atoi(more)) : 12;
  int whole = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string copy = t.file("copy" + std::to_string(run));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)!freopen("/dev/null", "w", stdout);
      execl(KL_BINARY, KL_BINARY, "--backup", db.c_str(), copy.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (took.count() + 1)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (fs::exists(copy)) {
      ++whole;
      EXPECT_EQ(kinledger(t, {"--check", copy}).status, 0);
      EXPECT_EQ(records(copy), records(db));
      EXPECT_EQ(kinledger(t, {"--backup", db, copy}).status, 1);   // already holds one
    } else {
      const Result again = kinledger(t, {"--backup", db, copy});
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(records(copy), records(db));
    }
    EXPECT_FALSE(fs::exists(copy + ".part"));
    fs::remove_all(copy);
  }
  std::printf("backup kills: %d runs, %d left a whole copy, the others none\n", runs, whole);
}

// A half copy left by a killed run, or a link planted at the temporary
// name, is cleared away; one that another backup is still making is not.
TEST(Backup, WhatStandsAtTheTemporaryNameIsClearedOrWaitedFor) {
  TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  fs::create_directory(t.file("victim"));
  std::ofstream(t.file("victim/keep.txt")) << "keep";
  {
    const std::string copy = t.file("killed");
    fs::create_directory(copy + ".part");
    std::ofstream(copy + ".part/individ.dat") << "half";
    const Result r = kinledger(t, {"--backup", db, copy});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records(copy), records(db));
  }
  {
    const std::string copy = t.file("planted");
    fs::create_directory_symlink(t.file("victim"), copy + ".part");
    const Result r = kinledger(t, {"--backup", db, copy});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records(copy), records(db));
    EXPECT_EQ(slurp(t.file("victim/keep.txt")), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.file("victim")), fs::directory_iterator()), 1);
  }
  {
    const std::string copy = t.file("busy");
    fs::create_directory(copy + ".part");
    const std::string mark = copy + ".part/.kinledger-building";
    std::ofstream(mark) << "";
    const int held = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC);   // the other backup, still running
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Result r = kinledger(t, {"--backup", db, copy});
    ::close(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kinledger: cannot back up to " + copy + ": another run is making " + copy + " at the same time\n");
    EXPECT_TRUE(fs::exists(mark));
    EXPECT_FALSE(fs::exists(copy));
  }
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
    std::string err;
  } cases[] = {
      {{"--backup", db, other}, 1, "already holds a family database"},
      {{"--backup", t.file("nothing"), t.file("x")}, 1, "holds no family database"},
      {{"--backup", db, db}, 1, "already holds"},
      {{"--backup", db, t.path()}, 1, t.path() + " is not empty; a backup goes to a new or empty directory"},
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
