// Units of work survive crashes and failing writes: a child process killed
// at random moments, a failing write or sync at every point of a commit,
// and a recovery that is itself interrupted. After each, the store reopens
// in the state after some completed unit, with keys agreeing with the data.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/store/env.h"
#include "tests/support/store_env_doubles.h"
#include "tests/support/store_support.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

void nameFiles(Database& db, const std::string& dir) {
  db.nameFilesIn(dir);
  db.store.setFatalHandler([](const std::string& f, int c, std::string_view t) {
    throw std::runtime_error("fatal: " + f + " " + std::to_string(c) + " " + std::string(t));
  });
}

// The first state: four empty files (USERID comes later, made by unit 5).
void makeInitial(const std::string& dir) {
  Database db;
  nameFiles(db, dir);
  if (!db.store.attach(dir)) throw std::runtime_error("attach");
  for (StoreFile* f : {&db.INDIVID, &db.MARRIAGE, &db.PLACE, &db.HISTORY}) f->create();
  if (!db.store.commit()) throw std::runtime_error("commit");
}

// Unit k: adds and rewrites (key changes included) across the files; every
// fifth unit empties HISTORY; unit 5 makes USERID. Deterministic in k.
void runUnit(Database& db, int k) {
  clearRecord(db.IND);
  db.IND.NAME = "P" + std::to_string((k * 7919) % 100) + "^" + std::to_string(k);
  db.IND.MRIN[1] = k;
  db.INDIVID.add();
  if (k % 3 == 0) {
    db.INDIVID.get((k * 31) % db.INDIVID.records() + 1);
    db.IND.NAME = "R" + std::to_string(k % 17) + "^" + std::to_string(k);
    db.INDIVID.put();
  }
  clearRecord(db.MAR);
  db.MAR.HUSBAND = k;
  db.MARRIAGE.add();
  if (k % 2 == 0 && db.MARRIAGE.get(1)) {
    db.MAR.CHILD[k % 20 + 1] = k;
    db.MARRIAGE.put();
  }
  db.PLA.NAME = "Town" + std::to_string((k * 13) % 50);
  db.PLACE.add();
  if (k % 4 == 0) {
    db.PLACE.get(k / 4);
    db.PLA.NAME = DELETED_PLACE;
    db.PLACE.put();
  }
  if (k % 5 == 0) db.HISTORY.create();
  clearRecord(db.HIS);
  db.HIS.INDIV = k;
  db.HIS.NOTE = "note of unit " + std::to_string(k);
  db.HISTORY.add();
  if (k == 5) db.USERID.create();
  if (k >= 5 && db.USERID.open()) {  // absent when unit 5 failed
    clearRecord(db.USR);
    db.USR.UNAME = "user " + std::to_string(k);
    if (db.USERID.get(1))
      db.USERID.put();
    else
      db.USERID.add();
  }
}

// Everything the files hold, with a check that each key walks its records
// in (key bytes, record number) order. Attaching first recovers.
std::string snapshot(const std::string& dir, std::string* problem) {
  Database db;
  nameFiles(db, dir);
  if (!db.store.attach(dir)) return *problem = "attach failed: " + std::string(db.store.error()), "";
  if (fs::exists(dir + "/journal.kjl")) *problem = "journal left after recovery";
  std::string out;
  for (StoreFile* f : {&db.INDIVID, &db.MARRIAGE, &db.PLACE, &db.HISTORY, &db.USERID}) {
    out += f->label() + ":";
    if (!fs::exists(f->name())) {
      out += "absent;";
      continue;
    }
    if (!f->open()) {
      *problem = f->label() + " does not open: " + std::string(db.store.error());
      return "";
    }
    std::vector<std::string> recs;
    for (int32_t r = 1; r <= f->records(); ++r) {
      f->get(r);
      recs.emplace_back(static_cast<const char*>(f->buffer()), f->recordLength());
      out += recs.back();
    }
    out += ";";
    if (f != &db.INDIVID && f != &db.PLACE) continue;
    std::vector<int32_t> expect(recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) expect[i] = static_cast<int32_t>(i + 1);
    std::stable_sort(expect.begin(), expect.end(), [&](int32_t a, int32_t b) {
      return std::memcmp(recs[a - 1].data(), recs[b - 1].data(), 32) < 0;
    });
    std::vector<int32_t> walked;
    for (int32_t n = 1; n <= f->key().records(); ++n) {
      f->key().get(n);
      walked.push_back(f->pointer());
    }
    if (walked != expect) *problem = f->label() + ": key disagrees with data";
  }
  return out;
}

// The states after units 0, 1, 2, ... as made by a clean run.
class Reference {
 public:
  Reference() {
    makeInitial(dir_);
    nameFiles(db_, dir_);
    db_.store.attach(dir_);
    record();
  }
  ~Reference() {
    db_.store.detach();
  }
  const std::string& after(int k) {
    while (static_cast<int>(states_.size()) <= k) {
      runUnit(db_, static_cast<int>(states_.size()));
      if (!db_.store.commit()) throw std::runtime_error("reference commit");
      record();
    }
    return states_[static_cast<std::size_t>(k)];
  }

 private:
  void record() {
    std::string s;
    for (StoreFile* f : {&db_.INDIVID, &db_.MARRIAGE, &db_.PLACE, &db_.HISTORY, &db_.USERID}) {
      s += f->label() + ":";
      if (!fs::exists(f->name()) && !f->isOpen()) {
        s += "absent;";
        continue;
      }
      for (int32_t r = 1; r <= f->records(); ++r) {
        f->get(r);
        s.append(static_cast<const char*>(f->buffer()), f->recordLength());
      }
      s += ";";
    }
    states_.push_back(std::move(s));
  }
  test::TempDir tmp_;
  std::string dir_ = tmp_.path();
  Database db_;
  std::vector<std::string> states_;
};

// ---- failing writes and syncs ------------------------------------------------------------

TEST(StoreFaults, EveryFailingWriteOrSyncInACommitLeavesOneStateOrTheOther) {
  Reference ref;
  test::TempDir tmp_base;
  const std::string base = tmp_base.path();
  makeInitial(base);
  {
    Database db;
    nameFiles(db, base);
    db.store.attach(base);
    for (int k = 1; k <= 4; ++k) runUnit(db, k);
    ASSERT_TRUE(db.store.commit());
  }
  // The unit under test is unit 5 (touches all five files, makes USERID,
  // empties HISTORY); unit 6 follows on the same store once the faults stop.
  const std::string before = ref.after(4), after = ref.after(5);
  std::string beforeThen6, afterThen6;
  {  // unit 6 straight after unit 4 (what follows a failed unit 5)
    test::TempDir tmp_d;
    const std::string d = tmp_d.path();
    test::copyDirectory(base, d);
    Database db;
    nameFiles(db, d);
    db.store.attach(d);
    runUnit(db, 6);
    ASSERT_TRUE(db.store.commit());
    db.store.detach();
    std::string problem;
    beforeThen6 = snapshot(d, &problem);
  }
  afterThen6 = ref.after(6);

  struct Mode {
    const char* what;
    bool sync;
    bool persistent;
    int err;
    int code;
  };
  const Mode modes[] = {{"write once", false, false, EIO, kWriteFault},
                        {"write from then on", false, true, EIO, kWriteFault},
                        {"disk full once", false, false, ENOSPC, kDiskFull},
                        {"disk full from then on", false, true, ENOSPC, kDiskFull},
                        {"sync once", true, false, EIO, kWriteFault},
                        {"sync from then on", true, true, EIO, kWriteFault}};
  test::TempDir tmp_dir;
  const std::string dir = tmp_dir.path();
  for (const Mode& m : modes) {
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(m.what) + ", call " + std::to_string(n));
      ASSERT_LT(n, 200) << "the unit never completes";
      test::copyDirectory(base, dir);
      // Whatever was never synced is gone before each reopen.
      auto disk = std::make_unique<ForgetfulEnv>();
      FaultEnv env(disk.get());
      bool ok, fired;
      {
        Database db(&env);
        nameFiles(db, dir);
        ASSERT_TRUE(db.store.attach(dir));
        runUnit(db, 5);
        if (m.sync)
          env.failSync(n, m.persistent, m.err);
        else
          env.failWrite(n, m.persistent, m.err);
        ok = db.store.commit();
        fired = env.fired();
        if (!ok) {
          ++failures;
          EXPECT_EQ(db.store.errorCode(), m.code);
          EXPECT_FALSE(db.store.dirty());
        }
        // Memory agrees with the outcome, and the store carries on.
        env.clear();
        runUnit(db, 6);
        ASSERT_TRUE(db.store.commit()) << db.store.error();
      }
      disk->crash();
      std::string problem;
      const std::string got = snapshot(dir, &problem);
      EXPECT_EQ(problem, "");
      EXPECT_TRUE(got == (ok ? afterThen6 : beforeThen6)) << (ok ? "committed" : "failed");

      // The same fault, this time without a second unit: a reopen sees the
      // state before or after, never a mix; a reported success is after.
      test::copyDirectory(base, dir);
      env.clear();
      disk = std::make_unique<ForgetfulEnv>();
      FaultEnv env2(disk.get());
      {
        Database db(&env2);
        nameFiles(db, dir);
        ASSERT_TRUE(db.store.attach(dir));
        runUnit(db, 5);
        if (m.sync)
          env2.failSync(n, m.persistent, m.err);
        else
          env2.failWrite(n, m.persistent, m.err);
        ok = db.store.commit();
      }  // closing with faults still in force
      disk->crash();
      const std::string reopened = snapshot(dir, &problem);
      EXPECT_EQ(problem, "");
      EXPECT_TRUE(reopened == after || (!ok && reopened == before)) << (ok ? "committed" : "failed");
      if (!fired) break;
    }
    EXPECT_GT(failures, 3) << m.what;
  }
}

// The machine stops at every call of three units in turn, and what was
// never synced is lost: the store reopens in the state after the last unit
// whose commit said yes. Each fsync of the commit is needed for this.
TEST(StoreCrash, AStopAtEveryCallLosingUnsyncedDataKeepsEveryCommittedUnit) {
  Reference ref;
  test::TempDir tmpBase, tmpDir;
  const std::string base = tmpBase.path(), dir = tmpDir.path();
  makeInitial(base);
  {
    Database db;
    nameFiles(db, base);
    db.store.attach(base);
    for (int k = 1; k <= 4; ++k) runUnit(db, k);
    ASSERT_TRUE(db.store.commit());
  }
  int stops = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at call " + std::to_string(n));
    ASSERT_LT(n, 500);
    test::copyDirectory(base, dir);
    ForgetfulEnv disk;
    FaultEnv env(&disk);
    int calls = 0;
    env.beforeOp = [&](FaultEnv::Op) {
      if (++calls == n) disk.kill();
    };
    int reported = 4;
    {
      Database db(&env);
      nameFiles(db, dir);
      ASSERT_TRUE(db.store.attach(dir));
      for (int k = 5; k <= 7; ++k) {
        runUnit(db, k);
        if (db.store.commit() && !disk.dead()) reported = k;
      }
    }
    const bool stopped = disk.dead();
    disk.crash();
    std::string problem;
    const std::string got = snapshot(dir, &problem);
    ASSERT_EQ(problem, "");
    ASSERT_TRUE(got == ref.after(reported)) << "not the state after unit " << reported;
    if (!stopped) break;
    ++stops;
  }
  EXPECT_GT(stops, 30);
}

// A fresh directory `dir` holding a configuration whose report port is `port`.
void makeConfig(const std::string& dir, const char* port) {
  fs::remove_all(dir);
  fs::create_directory(dir);
  Database db;
  db.CONFIG.setName(dir + "/config.kld");
  ASSERT_TRUE(db.CONFIG.create());
  db.DR.PORT = port;
  ASSERT_TRUE(db.CONFIG.add());
}

// The report port of the configuration in `dir` as it is on disk.
std::string storedPort(const std::string& dir) {
  Database db;
  db.CONFIG.setName(dir + "/config.kld");
  EXPECT_TRUE(db.CONFIG.open()) << db.store.error();
  EXPECT_TRUE(db.CONFIG.get(1));
  return db.DR.PORT.clip();
}

// The configuration is rewritten whole and renamed into place, outside any
// unit. The machine stops at every call of one rewrite, losing what was never
// synced: a rewrite that said yes must last (the rename is only durable once
// its directory is synced); one that said no leaves the old record or the new.
TEST(StoreCrash, AConfigRewriteThatSaidYesLastsAStopAtEveryCall) {
  test::TempDir tmpDir;
  const std::string dir = tmpDir.path();
  int stops = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at call " + std::to_string(n));
    ASSERT_LT(n, 50);
    ASSERT_NO_FATAL_FAILURE(makeConfig(dir, "OLD"));
    ForgetfulEnv disk;
    FaultEnv env(&disk);
    int calls = 0;
    env.beforeOp = [&](FaultEnv::Op) {
      if (++calls == n) disk.kill();
    };
    bool said = false;
    {
      Database db(&env);
      db.CONFIG.setName(dir + "/config.kld");
      ASSERT_TRUE(db.CONFIG.get(1));
      db.DR.PORT = "NEW";
      said = db.CONFIG.put() && !disk.dead();
    }
    const bool stopped = disk.dead();
    disk.crash();
    const std::string port = storedPort(dir);
    EXPECT_TRUE(port == "NEW" || (!said && port == "OLD")) << port;
    if (!stopped) {
      EXPECT_TRUE(said);
      break;
    }
    ++stops;
  }
  EXPECT_GE(stops, 3);   // the write, its sync, the rename, the directory's sync
}

TEST(StoreFaults, AFailingConfigRewriteKeepsTheOldRecordOrTheNew) {
  test::TempDir tmp_dir;
  const std::string dir = tmp_dir.path();
  for (bool sync : {false, true}) {
    for (bool persistent : {false, true}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(sync ? "sync " : "write ") + std::to_string(n) +
                     (persistent ? " from then on" : " once"));
        ASSERT_LT(n, 50);
        ASSERT_NO_FATAL_FAILURE(makeConfig(dir, "OLD"));
        FaultEnv env;
        bool ok;
        {
          Database db(&env);
          db.CONFIG.setName(dir + "/config.kld");
          ASSERT_TRUE(db.CONFIG.get(1));
          db.DR.PORT = "NEW";
          if (sync)
            env.failSync(n, persistent);
          else
            env.failWrite(n, persistent);
          ok = db.CONFIG.put();
          if (!ok) {
            EXPECT_EQ(db.store.errorCode(), kWriteFault);
            env.clear();
            ASSERT_TRUE(db.CONFIG.get(1));
            EXPECT_EQ(db.DR.PORT.clip(), "OLD");  // memory as before
          }
        }
        const std::string port = storedPort(dir);
        EXPECT_TRUE(port == "NEW" || (!ok && port == "OLD")) << port;
        if (!env.fired()) break;
      }
    }
  }
}

// ---- crashes -------------------------------------------------------------------------------

// Runs units from `first` on, reporting each commit on `fd`; with
// `killAt` > 0 the process kills itself before that write or sync.
[[noreturn]] void child(const std::string& dir, int first, int fd, int killAt) {
  FaultEnv env;
  int ops = 0;
  env.beforeOp = [&](FaultEnv::Op) {
    if (killAt > 0 && ++ops == killAt) raise(SIGKILL);
  };
  {
    Database db(&env);
    nameFiles(db, dir);
    if (!db.store.attach(dir)) _exit(3);
    for (int k = first;; ++k) {
      runUnit(db, k);
      if (!db.store.commit()) _exit(4);
      if (write(fd, &k, sizeof k) != sizeof k) _exit(5);
    }
  }
}

// The last unit the child reported before it died.
int lastReported(int fd, int fallback) {
  int k, last = fallback;
  while (read(fd, &k, sizeof k) == sizeof k) last = k;
  return last;
}

TEST(StoreCrash, KilledAtRandomMomentsTheStoreReopensAfterACompletedUnit) {
  Reference ref;
  test::TempDir tmp_dir;
  const std::string dir = tmp_dir.path();
  makeInitial(dir);
  std::mt19937 rng(20240611);
  int state = 0;  // the unit whose state the directory holds
  const auto start = std::chrono::steady_clock::now();
  int kills = 0, journals = 0;
  for (int round = 0; round < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(4);
       ++round) {
    // Odd rounds stop at a chosen write or sync (inside commit, mostly);
    // even rounds at a random time.
    const int killAt = round % 2 ? std::uniform_int_distribution<int>(1, 120)(rng) : 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      child(dir, state + 1, fds[1], killAt);
    }
    close(fds[1]);
    if (killAt == 0) {
      usleep(std::uniform_int_distribution<int>(0, 20000)(rng));
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    ++kills;
    const int reported = lastReported(fds[0], state);
    close(fds[0]);

    journals += fs::exists(dir + "/journal.kjl");
    std::string problem;
    const std::string got = snapshot(dir, &problem);
    ASSERT_EQ(problem, "") << "round " << round;
    // The unit in flight may have passed its commit point before it was reported.
    if (got == ref.after(reported)) {
      state = reported;
    } else if (got == ref.after(reported + 1)) {
      state = reported + 1;
    } else {
      FAIL() << "round " << round << ": state matches neither unit " << reported << " nor the next";
    }
  }
  EXPECT_GT(kills, 20);
  EXPECT_GT(journals, 5) << "too few kills inside a commit";
  EXPECT_GT(state, 10) << "the children made no progress";
}

TEST(StoreCrash, DamagedFilesAfterACrashGiveAClearErrorNotACrash) {
  test::TempDir tmp_dir;
  const std::string dir = tmp_dir.path();
  makeInitial(dir);
  {
    Database db;
    nameFiles(db, dir);
    db.store.attach(dir);
    for (int k = 1; k <= 3; ++k) runUnit(db, k);
    ASSERT_TRUE(db.store.commit());
  }
  test::shrinkFile(dir + "/marriage.dat", 1);
  test::overwrite(dir + "/place.key", 40, "garbage");
  Database db;
  nameFiles(db, dir);
  ASSERT_TRUE(db.store.attach(dir));
  EXPECT_FALSE(db.MARRIAGE.open());
  EXPECT_EQ(db.store.errorCode(), kFileDamaged);
  ASSERT_TRUE(db.PLACE.open());  // the key is rebuilt without a word
  std::string last;
  for (int32_t n = 1; n <= db.PLACE_KEY.records(); ++n) {
    ASSERT_TRUE(db.PLACE_KEY.get(n));
    EXPECT_LE(last, db.PLA.NAME.str());
    last = db.PLA.NAME.str();
  }
  EXPECT_EQ(db.PLACE_KEY.records(), 3);
  db.store.detach();
}

TEST(StoreCrash, ARecoveryKilledAtAnyPointIsDoneAgainAtTheNextOpen) {
  Reference ref;
  test::TempDir tmpBase, tmpDir;
  const std::string base = tmpBase.path(), dir = tmpDir.path();
  makeInitial(base);
  {
    Database db;
    nameFiles(db, base);
    db.store.attach(base);
    for (int k = 1; k <= 4; ++k) runUnit(db, k);
    ASSERT_TRUE(db.store.commit());
  }
  // Crash unit 5 just before its journal is removed: every data file
  // written, the journal still there.
  {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultEnv env;
      int removes = 0;  // the first clears the way for the journal, the second is the commit point
      env.beforeOp = [&removes](FaultEnv::Op op) {
        if (op == FaultEnv::Op::kRemove && ++removes == 2) raise(SIGKILL);
      };
      Database db(&env);
      nameFiles(db, base);
      if (!db.store.attach(base)) _exit(3);
      runUnit(db, 5);
      db.store.commit();
      _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(base + "/journal.kjl"));
  }
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100);
    test::copyDirectory(base, dir);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultEnv env;
      int ops = 0;
      env.beforeOp = [&](FaultEnv::Op) {
        if (++ops == n) raise(SIGKILL);
      };
      Database db(&env);
      nameFiles(db, dir);
      _exit(db.store.attach(dir) ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string problem;
    EXPECT_EQ(snapshot(dir, &problem), ref.after(4)) << "killed at call " << n;
    EXPECT_EQ(problem, "");
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
  }
}

}  // namespace
}  // namespace kl
