// Crashes and failing disks at every command: a seeded monkey run over the
// demonstration database (it gives every command of the family screen) is
// killed at each write or sync it makes, and, apart from that, has its Nth
// write or sync fail, once or from then on. Afterwards the database is one
// that the run committed, the links are sound, the keys agree with the
// records and a second recovery changes nothing. tests/reliability.sh runs
// the long version (KL_CRASH_STEPS, KL_CRASH_EVERY=1).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data/link_check.h"
#include "foundation/base/keys.h"
#include "foundation/store/env.h"
#include "tests/support/store_env_doubles.h"
#include "utilities/utilities.h"
#include "app/startup.h"
#include "foundation/host/host.h"
#include "support/fixture.h"
#include "support/monkey.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::MonkeyWorld;
using test::TempDir;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

const uint64_t kSeed = static_cast<uint64_t>(envNumber("KL_CRASH_SEED", 3));
const long kSteps = envNumber("KL_CRASH_STEPS", 80);

// Tells when a state became durable: the journal removed (a unit's commit
// point) or the configuration renamed into place.
class CommitWatch : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  std::function<void()> committed;
  int remove(const std::string& path) override {
    const int r = EnvWrapper::remove(path);
    if (r == 0 && path.ends_with("journal.kjl") && committed) committed();
    return r;
  }
  int rename(const std::string& from, const std::string& to) override {
    const int r = EnvWrapper::rename(from, to);
    if (r == 0 && to.ends_with("config.kld") && committed) committed();
    return r;
  }
};

struct Committed {
  long step;           // the step during which it became durable; 0 start-up
  std::string image;
};

// The reference run: every committed state, and how many writes and syncs
// the run makes.
struct Reference {
  std::vector<Committed> states;
  int writes = 0, syncs = 0, ops = 0;
};

void copyDatabase(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

Reference reference(const std::string& base, const std::string& dir) {
  Reference ref;
  copyDatabase(base, dir);
  FaultEnv faults;
  CommitWatch watch(&faults);
  long step = 0;
  ref.states.push_back({0, test::databaseImage(dir)});
  watch.committed = [&] { ref.states.push_back({step, test::databaseImage(dir)}); };
  faults.beforeOp = [&](FaultEnv::Op) { ++ref.ops; };
  MonkeyWorld w(dir, kSeed, &watch, false);
  step = 1;
  const auto f = test::runMonkey(w, kSeed, kSteps, [&](long s) { step = s + 1; });
  EXPECT_TRUE(f.violations.empty()) << f.violations.front();
  ref.writes = faults.writes();
  ref.syncs = faults.syncs();
  return ref;
}

// The states acceptable after a crash with `completed` steps done: the one
// the last completed step left, or any the next step committed.
// The data files of an image, without config.kld (its last entry). The
// configuration is written the moment a form saves it, outside the unit of
// work (it lives in the start directory, beyond the data directory's
// journal), so only the data files are held to "before or after the step".
std::string dataPart(const std::string& image) {
  const std::string tag = "config.kld ";
  for (std::size_t at = image.rfind(tag); at != std::string::npos;
       at = at == 0 ? std::string::npos : image.rfind(tag, at - 1)) {
    const std::size_t eol = image.find('\n', at);
    if (eol == std::string::npos) continue;
    const std::string size = image.substr(at + tag.size(), eol - at - tag.size());
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos) continue;
    if (eol + 1 + std::stoul(size) == image.size()) return image.substr(0, at);
  }
  return image;
}

bool acceptable(const Reference& ref, long completed, const std::string& image) {
  std::string last;
  const std::string data = dataPart(image);
  for (const auto& c : ref.states) {
    if (c.step <= completed) last = c.image;
    if (c.step == completed + 1 && dataPart(c.image) == data) return true;
  }
  return data == dataPart(last);
}

// The state the last completed step left.
std::string lastState(const Reference& ref, long completed) {
  std::string last;
  for (const auto& c : ref.states)
    if (c.step <= completed) last = c.image;
  return last;
}

// Recovers `dir` as the next start would, twice; the second changes nothing.
// Returns what is wrong ("" when all is well); `image` is the recovered state.
std::string recoverAndCheck(const std::string& dir, std::string& image) {
  for (int round = 0; round < 2; ++round) {
    Database db;
    if (!db.store.attach(dir)) return "recovery failed: " + db.error();
    db.store.detach();
    const std::string now = test::databaseImage(dir);
    if (round == 1 && now != image) return "a second recovery changed the files";
    image = now;
  }
  if (fs::exists(fs::path(dir) / "journal.kjl")) return "the journal is still there after recovery";
  std::ostringstream out;
  if (checkDatabase(dir, out) != 0) return "the link check fails: " + out.str();
  // The keys as the program loads them agree with the records.
  MonkeyWorld w(dir, kSeed, nullptr, false);
  std::string wrong;
  for (const auto& v : test::checkBetweenSteps(w.p)) wrong += v + "; ";
  return wrong;
}

class Crash : public ::testing::Test {
 protected:
  void SetUp() override {
    base = tmp.file("base");
    ASSERT_TRUE(test::makeDemoDatabase(base));
    ref = reference(base, tmp.file("ref"));
  }
  TempDir tmp;
  std::string base;
  Reference ref;
};

TEST_F(Crash, KilledAtEveryWriteOrSyncTheDatabaseIsOneThatWasCommitted) {
  const long every = envNumber("KL_CRASH_EVERY", std::max(1, ref.ops / 60));
  const std::string dir = tmp.file("run");
  long kills = 0, bad = 0;
  for (int n = 1; n <= ref.ops; n += static_cast<int>(every)) {
    copyDatabase(base, dir);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      int ops = 0;
      FaultEnv faults;
      faults.beforeOp = [&](FaultEnv::Op) {
        if (++ops == n) raise(SIGKILL);
      };
      try {
        MonkeyWorld w(dir, kSeed, &faults, false);
        test::runMonkey(w, kSeed, kSteps, [&](long s) {
          const long done = s;
          (void)!write(fds[1], &done, sizeof done);
        });
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    close(fds[1]);
    long completed = 0, got = 0;
    while (read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) completed = got;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "op " << n << " status " << status;
    ++kills;
    std::string image;
    const std::string wrong = recoverAndCheck(dir, image);
    EXPECT_EQ(wrong, "") << "killed at op " << n << " in step " << completed + 1;
    if (!wrong.empty() || !acceptable(ref, completed, image)) {
      ++bad;
      ADD_FAILURE() << "killed at op " << n << " in step " << completed + 1
                    << ": the database is not a state the run committed";
    }
  }
  std::printf("crash: %ld kills over %d writes and syncs of %ld steps (seed %llu), %ld violations\n", kills,
              ref.ops, kSteps, static_cast<unsigned long long>(kSeed), bad);
}

// A child runs the monkey and is killed at a random moment of its run (the
// moments drawn from a fixed seed over the time a whole run takes).
TEST_F(Crash, KilledAtRandomMomentsTheDatabaseIsOneThatWasCommitted) {
  const long count = envNumber("KL_CRASH_RANDOM", 8);
  const std::string dir = tmp.file("run");
  // Forks a child that runs the monkey, telling each completed step.
  auto start = [&](int* readEnd) {
    copyDatabase(base, dir);
    int fds[2];
    if (pipe(fds) != 0) return pid_t{-1};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      try {
        MonkeyWorld w(dir, kSeed, nullptr, false);
        test::runMonkey(w, kSeed, kSteps, [&](long s) { (void)!write(fds[1], &s, sizeof s); });
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    close(fds[1]);
    *readEnd = fds[0];
    return pid;
  };
  auto finish = [&](pid_t pid, int readEnd) {
    long completed = 0, got = 0;
    while (read(readEnd, &got, sizeof got) == static_cast<ssize_t>(sizeof got)) completed = got;
    close(readEnd);
    int status = 0;
    waitpid(pid, &status, 0);
    return completed;
  };
  int fd = -1;
  const auto t0 = std::chrono::steady_clock::now();
  finish(start(&fd), fd);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  uint64_t rng = 99;
  long bad = 0;
  for (long i = 0; i < count; ++i) {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    const auto delay = static_cast<useconds_t>((rng >> 33) % static_cast<uint64_t>(std::max<long long>(1, whole)));
    const pid_t pid = start(&fd);
    ASSERT_GT(pid, 0);
    usleep(delay);
    kill(pid, SIGKILL);
    const long completed = finish(pid, fd);
    std::string image;
    const std::string wrong = recoverAndCheck(dir, image);
    EXPECT_EQ(wrong, "") << "killed after " << delay << " us";
    if (!wrong.empty() || !acceptable(ref, completed, image)) {
      ++bad;
      ADD_FAILURE() << "killed after " << delay << " us in step " << completed + 1
                    << ": the database is not a state the run committed";
    }
  }
  std::printf("crash: %ld kills at random moments of a %lld us run, %ld violations\n", count,
              static_cast<long long>(whole), bad);
}

// The Nth write or sync fails, once or from then on: the step that met it is
// rolled back (or, for a key file, kept), later steps go on, and the database
// stays sound throughout.
TEST_F(Crash, AFailingWriteOrSyncRollsTheStepBackAndLosesNothing) {
  const std::string dir = tmp.file("run");
  long faults = 0, bad = 0;
  struct Kind {
    const char* name;
    int count;
    bool sync;
    bool persistent;
  } kinds[] = {
      {"write once", ref.writes, false, false},
      {"write from then on", ref.writes, false, true},
      {"sync once", ref.syncs, true, false},
      {"sync from then on", ref.syncs, true, true},
  };
  for (const Kind& k : kinds) {
    const long every = envNumber("KL_CRASH_EVERY", std::max(1, k.count / 12));
    for (int n = 1; n <= k.count; n += static_cast<int>(every)) {
      copyDatabase(base, dir);
      std::string image;
      long firedIn = 0;
      bool sound = false;
      {
        FaultEnv env;
        MonkeyWorld w(dir, kSeed, &env, false);
        // Counted from the first step on.
        if (k.sync)
          env.failSync(n, k.persistent);
        else
          env.failWrite(n, k.persistent);
        const auto f = test::runMonkey(w, kSeed, kSteps, [&](long s) {
          if (env.fired() && firedIn == 0) {
            firedIn = s;
            image = test::databaseImage(dir);
          }
        });
        sound = f.violations.empty();
        for (const auto& v : f.violations) ADD_FAILURE() << k.name << " " << n << ": " << v;
      }
      ++faults;
      std::string recovered;
      const std::string wrong = recoverAndCheck(dir, recovered);
      EXPECT_EQ(wrong, "") << k.name << " " << n;
      // Once: the step is undone on disk at once. From then on: putting back
      // fails too, so the journal stays and the next start puts it back.
      if (k.persistent) image = recovered;
      if (firedIn > 0 && !acceptable(ref, firedIn - 1, image)) {
        ADD_FAILURE() << k.name << " " << n << ": after step " << firedIn
                      << " the database is neither the state before it nor after it; differs from before in "
                      << test::imageDifference(image, lastState(ref, firedIn - 1));
        sound = false;
      }
      if (!sound || !wrong.empty()) ++bad;
    }
  }
  std::printf("faults: %ld runs with a failing write or sync (of %d writes, %d syncs), %ld violations\n", faults,
              ref.writes, ref.syncs, bad);
}

// The configuration is written at once, not in the unit: a printer setup
// that cannot be written is told, and the file keeps the old settings.
TEST(CrashConfig, APrinterSetupThatCannotBeWrittenIsTold) {
  TempDir tmp;
  FaultEnv env;
  MonkeyWorld w(tmp.file("db"), 1, &env);
  const std::string before = test::databaseImage(w.dir);
  env.failWrite(1, true, ENOSPC);
  bool told = false;
  w.term.onKey = [&] {
    for (int r = 1; r <= 25; ++r) told = told || w.term.rowText(r).find("could not be saved") != std::string::npos;
  };
  w.term.script = {'o', 'u', 't', '.', 't', 'x', 't', kEnter, kEsc, kEsc};
  PRINTCON(w.p);
  EXPECT_TRUE(told);
  EXPECT_TRUE(test::databaseImage(w.dir) == before);
}

// Drive and directory: the data files of the other directory are taken
// into use, but a configuration that cannot be written is told.
TEST(CrashConfig, ADirectoryChangeThatCannotBeSavedIsTold) {
  TempDir tmp;
  ASSERT_TRUE(test::makeDemoDatabase(tmp.file("o")));
  // Typed relative to the start directory, so that it fits the field
  // wherever the temporary directory lies.
  const std::string other = "../o/";
  FaultEnv env;
  MonkeyWorld w(tmp.file("db"), 1, &env);
  env.failWrite(1, true, ENOSPC);
  bool told = false;
  w.term.onKey = [&] {
    for (int r = 1; r <= 25; ++r) told = told || w.term.rowText(r).find("NOT SAVED: DISK FULL") != std::string::npos;
  };
  for (char c : other) w.term.script.push_back(static_cast<unsigned char>(c));
  w.term.script.insert(w.term.script.end(), {kF9, kEsc, kEsc});
  EXPECT_EQ(DRIVE(w.p, 0), DirectoryChange::kTried);
  EXPECT_TRUE(told);
}

// Start-up rewrites the configuration before anything else: when that
// fails the disk is failing, and the run ends with the file named.
TEST(CrashConfig, AStartUpThatCannotWriteTheConfigurationEnds) {
  TempDir tmp;
  const std::string dir = tmp.file("db");
  ASSERT_TRUE(test::makeDemoDatabase(dir));
  const std::string before = test::databaseImage(dir);
  const std::string cwd = currentDirectory();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  FaultEnv env;
  env.failSync(1, true);
  HeadlessTerminal term;
  term.press({' ', kEsc, 'Y', kEnter});
  test::RecordingHost host;
  Program p(term, &env, &host);
  std::string ended;
  p.db.store.setFatalHandler([&](const std::string& file, int code, std::string_view) {
    throw std::runtime_error(file + " " + std::to_string(code));
  });
  try {
    GENELOGY(p);
  } catch (const std::runtime_error& e) {
    ended = e.what();
  }
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_NE(ended.find("config.kld"), std::string::npos) << ended;
  EXPECT_TRUE(test::databaseImage(dir) == before);
}

}  // namespace
}  // namespace kl
