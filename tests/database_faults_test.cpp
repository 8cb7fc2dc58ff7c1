// The program over a database it cannot fully trust or use: a file at
// 32,767 records, a database that may only be read, journals it must not
// apply, damaged records, odd things at the store's names, a data path
// with a NUL byte, and --init on a disk that fills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/startup.h"
#include "family/family.h"
#include "family/main_screen_internal.h"
#include "foundation/data/link_check.h"
#include "foundation/store/store_internal.h"
#include "support/fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using family::MainState;

// Every file under `dir` and its bytes.
std::map<std::string, std::vector<uint8_t>> contents(const std::string& dir) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = test::readBytes(e.path().string());
  return out;
}

void makeDatabase(const std::string& dir, bool demo = true) {
  std::ostringstream out, err;
  ASSERT_EQ(createDatabase(dir, demo, out, err), 0) << err.str();
}

struct Check {
  int status;
  std::string out;
};
Check check(const std::string& dir) {
  std::ostringstream out;
  const int status = checkDatabase(dir, out);
  return {status, out.str()};
}

// A run of the program started in `dir` on scripted keys, to where the
// script ends. `refused` holds the message of a start that was refused.
struct ProgramRun {
  HeadlessTerminal term;
  Program p{term};
  std::string refused;

  ProgramRun(const std::string& dir, std::initializer_list<int> keys) {
    p.db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
      throw std::runtime_error("fatal: " + file + " " + std::to_string(code) + " " + std::string(text));
    });
    const fs::path keep = fs::current_path();
    fs::current_path(dir);
    term.press(keys);
    try {
      GENELOGY(p);
    } catch (const ScriptEnded&) {
    } catch (const StartupRefused& e) {
      refused = e.what();
    }
    fs::current_path(keep);
  }
  bool shows(std::string_view text) const {
    for (int r = 1; r <= 25; ++r)
      if (term.rowText(r).find(text) != std::string::npos) return true;
    return false;
  }
};

// ---- a file at 32,767 records ------------------------------------------------------------

TEST(FullFiles, TheCommandIsUndoneWholeAndTheFullFileNamed) {
  struct Case {
    const char* what;
    StoreFile* (*file)(Database&);
    int row;                 // table row the command is given on
    std::vector<int> keys;   // the keys of the command's windows
    const char* message;
  };
  const Case cases[] = {
      {"a new spouse, individuals full", [](Database& db) { return &db.INDIVID; }, 2, {'N', kEnter},
       "The individual file is full: 32,767 records."},
      {"a new birth place, places full", [](Database& db) { return &db.PLACE; }, 1,
       {kEnter, kEnter, 'X', kEnter, kEnter, 'S', 'a', 'l', 'e', 'm', kEnter, kEsc},
       "The place file is full: 32,767 records."},
      {"a new father, marriages full", [](Database& db) { return &db.MARRIAGE; }, 3,
       {'N', kEnter, 'm', kEnter, 'D', 'A', 'D', kEnter, kEsc}, "The marriage file is full: 32,767 records."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Fixture f;
    const int16_t me = f.person("SMITH^Ann", "F");
    StoreFile& full = *c.file(f.p.db);
    std::vector<uint8_t> blank(full.recordLength(), 0);
    std::memset(blank.data(), 'Z', 8);  // live names and places, nothing to reuse
    while (full.records() < 32767) {
      std::memcpy(full.buffer(), blank.data(), blank.size());
      ASSERT_TRUE(full.add());
    }
    ASSERT_TRUE(f.p.db.store.commit());
    const auto before = contents(f.dir.path());
    const int32_t people = f.p.db.INDIVID.records();

    MainState st;
    {
      Window window(f.p.scr, family::kFamilyScreen);
      window.bind(family::kTableField, st.barRow);
      f.p.CUR_RIN = me;
      f.p.CUR_MARR = 1;
      family::refresh(f.p, st, window);
      for (int k : c.keys) f.term.press(k);
      st.barRow = c.row;
      // The message waits for a key; the script ends there.
      EXPECT_THROW(family::commandStep(f.p, st, kEnter), ScriptEnded);
      bool told = false;
      for (int r = 1; r <= 25; ++r) told = told || f.row(r).find(c.message) != std::string::npos;
      EXPECT_TRUE(told) << f.row(12);
    }
    EXPECT_FALSE(f.p.db.store.dirty());
    EXPECT_EQ(f.p.db.INDIVID.records(), people);
    EXPECT_EQ(f.ind(me).NAME.clip(), "SMITH^Ann");
    EXPECT_EQ(f.ind(me).BIRTHPLACE, 0);
    f.p.db.store.detach();
    auto after = contents(f.dir.path());
    for (const char* key : {"/individ.key", "/place.key"}) {  // saved at close: derived data
      after.erase(f.dir.path() + key);
    }
    auto was = before;
    for (const char* key : {"/individ.key", "/place.key"}) was.erase(f.dir.path() + key);
    EXPECT_TRUE(after == was) << "a data file changed";
  }
}

// ---- a database that may only be read ------------------------------------------------------

// Runs `body` in a child process that may not write `dir`: as the user
// nobody when this process is root, else with the write bits taken away.
// Returns what the child wrote to its pipe, or "" with `skip` set.
std::string asReader(const std::string& dir, const std::function<std::string()>& body, std::string* skip) {
  const bool root = geteuid() == 0;
  std::error_code ec;
  if (root) {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec, ec);
  } else {
    for (const auto& e : fs::directory_iterator(dir))
      fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove, ec);
    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove, ec);
    if (access(dir.c_str(), W_OK) == 0) {
      *skip = "the file system lets this user write where the bits say no";
      return "";
    }
  }
  int fds[2];
  if (pipe(fds) != 0) return *skip = "no pipe", "";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The child must not depend on where this process runs from (a checkout
    // in a private directory): it starts from "/", which anyone may enter.
    if (root && chdir("/") != 0) _exit(3);
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (access(dir.c_str(), R_OK | X_OK) != 0) _exit(5);
    const std::string result = body();
    const ssize_t n = write(fds[1], result.data(), result.size());
    _exit(n == static_cast<ssize_t>(result.size()) ? 0 : 4);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) *skip = "cannot become the user nobody";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 5) *skip = "the reader may not enter " + dir;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  return out;
}

TEST(ReadOnlyDatabase, IsBrowsedAndCheckedAndRefusesChanges) {
  test::TempDir tmp;
  makeDatabase(tmp.path());
  const auto before = contents(tmp.path());
  std::string skip;
  const std::string got = asReader(tmp.path(), [&] {
    std::string r;
    const Check c = check(tmp.path());
    r += "check " + std::to_string(c.status) + ": " + c.out;
    // Enter on the individual's row would open the form, U and Ctrl-R the
    // undo question: refused first.
    for (int key : {int{kEnter}, int{'U'}, int{kCtrlR}}) {
      ProgramRun run(tmp.path(), {' ', key});
      r += run.refused;
      r += run.shows("The last change could not be saved:") ? "box;" : "no box;";
      r += run.shows("ACCESS DENIED") ? "denied;" : "not denied;";
      r += run.p.db.store.readOnly() ? "read-only;" : "writable;";
      r += run.p.db.INDIVID.get(1) ? run.p.db.IND.NAME.clip() : "no record 1";
      r += "\n";
    }
    return r;
  }, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_TRUE(contents(tmp.path()) == before) << "a file changed";
  Database db;
  db.nameFilesIn(tmp.path());
  ASSERT_TRUE(db.store.attach(tmp.path()));
  ASSERT_TRUE(db.INDIVID.get(1));
  const std::string refused = "box;denied;read-only;" + db.IND.NAME.clip() + "\n";
  EXPECT_EQ(got, "check 0: No broken links.\n" + refused + refused + refused);
}

// ---- journals, damaged records, odd names -----------------------------------------------

TEST(Journals, AnInvalidJournalStopsTheProgramAndTheCheckAndIsKept) {
  test::TempDir top;
  const std::string dir = top.file("db");
  makeDatabase(dir);
  fs::create_directory(top.file("victims"));
  test::writeBytes(top.file("victims/keepme.txt"), {'k'});
  detail::JournalEntry e;
  e.name = "../victims/keepme.txt";
  test::writeBytes(dir + "/journal.kjl", detail::encodeJournal({e}));
  const auto before = contents(top.path());

  const Check c = check(dir);
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.out, "Cannot check " + dir + ": " + dir +
                       "/journal.kjl cannot be used: it names a file that is not one of the database's: "
                       "\"../victims/keepme.txt\". Nothing was changed; see \"An invalid journal\" in the "
                       "manual.\n");
  ProgramRun run(dir, {' '});
  EXPECT_EQ(run.refused, dir +
                             "/journal.kjl cannot be used: it names a file that is not one of the database's: "
                             "\"../victims/keepme.txt\". Nothing was changed; see \"An invalid journal\" in the "
                             "manual");
  EXPECT_TRUE(contents(top.path()) == before);
}

TEST(OddNames, TheCheckNamesTheFileAtFaultAndNeverHangs) {
  struct Case {
    const char* name;
    bool fifo;
    const char* expect;  // after "Cannot ... DIR"
  };
  const Case cases[] = {
      {"journal.kjl", false, "Cannot check DIR: DIR/journal.kjl: NOT A REGULAR FILE\n"},
      {"journal.kjl", true, "Cannot check DIR: DIR/journal.kjl: NOT A REGULAR FILE\n"},
      {"individ.dat", true, "Cannot open DIR/individ.dat: NOT A REGULAR FILE\n"},
      {"individ.key", true, "Cannot open DIR/individ.key: NOT A REGULAR FILE\n"},
      {"place.key", true, "Cannot open DIR/place.key: NOT A REGULAR FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " FIFO" : " directory"));
    test::TempDir tmp;
    makeDatabase(tmp.path());
    const std::string at = tmp.file(c.name);
    fs::remove(at);
    if (c.fifo)
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    else
      fs::create_directory(at);
    std::string expect = c.expect;
    for (std::size_t p; (p = expect.find("DIR")) != std::string::npos;) expect.replace(p, 3, tmp.path());
    const Check got = check(tmp.path());
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, expect);
  }
}

TEST(DamagedRecords, AreListedByTheCheckAndToldOnceAtStart) {
  test::TempDir tmp;
  makeDatabase(tmp.path());
  test::flipByte(tmp.file("individ.dat"), 32 + 151 + 40);  // inside record 2
  test::flipByte(tmp.file("place.dat"), 32 + 36 + 5);       // inside record 2
  const Check c = check(tmp.path());
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out,
            "Record 2 of individ.dat is damaged (its checksum fails)\n"
            "Record 2 of place.dat is damaged (its checksum fails)\n"
            "No broken links.\n"
            "2 damaged records or keys.\n");
  // The start-up key, then the message; its key, then the family screen.
  {
    ProgramRun told(tmp.path(), {' '});
    EXPECT_TRUE(told.shows("The file individ.dat has damaged records."));
    EXPECT_TRUE(told.shows("The file place.dat has damaged records."));
    EXPECT_TRUE(told.shows("Run kinledger --check to list them."));
  }
  // Its key, then the family screen, left as usual: the program still runs.
  ProgramRun runs(tmp.path(), {' ', ' ', kEsc, 'y', kEnter});
  EXPECT_EQ(runs.term.pending(), 0u);
  EXPECT_EQ(runs.refused, "");
}

// The configuration's record has the same checksum: a damaged one is told
// at start and by the check, and left as it is rather than rewritten.
TEST(DamagedRecords, ADamagedConfigurationIsToldAtStartAndByTheCheck) {
  const struct {
    const char* where;
    uint64_t offset;
  } flips[] = {{"in the data path", 32 + 3}, {"in the printer settings", 32 + 150}, {"in the checksum", 32 + 282 + 1}};
  for (const auto& flip : flips) {
    SCOPED_TRACE(flip.where);
    test::TempDir tmp;
    makeDatabase(tmp.path());
    test::flipByte(tmp.file("config.kld"), flip.offset);
    const std::vector<uint8_t> damaged = test::readBytes(tmp.file("config.kld"));
    const Check c = check(tmp.path());
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out,
              "Record 1 of config.kld is damaged (its checksum fails)\n"
              "No broken links.\n"
              "1 damaged record or key.\n");
    {
      ProgramRun told(tmp.path(), {' '});
      EXPECT_EQ(told.refused, "");
      EXPECT_TRUE(told.shows("The file config.kld has damaged records."));
    }
    ProgramRun runs(tmp.path(), {' ', ' ', kEsc, 'y', kEnter});
    EXPECT_EQ(runs.term.pending(), 0u);
    EXPECT_EQ(test::readBytes(tmp.file("config.kld")), damaged);
  }
}

TEST(DataPath, ANulByteEndsThePathAndTheMessageShowsWhatWasTried) {
  test::TempDir tmp;
  makeDatabase(tmp.path(), false);
  fs::create_directory(tmp.file("sub"));
  {
    Database db;
    db.store.attach(tmp.path());
    db.CONFIG.setName(tmp.file("config.kld"));
    ASSERT_TRUE(db.CONFIG.get(1));
    db.DR.DATAPATH = std::string_view("sub\0zzzz", 8);
    ASSERT_TRUE(db.CONFIG.put());
  }
  std::string fatal;
  try {
    ProgramRun run(tmp.path(), {' '});
  } catch (const std::runtime_error& e) {
    fatal = e.what();
  }
  EXPECT_EQ(fatal, "fatal: sub/individ.dat 2 FILE NOT FOUND");
}

// ---- --init on a disk that fills ------------------------------------------------------------

TEST(MakeDatabase, ADiskThatFillsEndsInFailureAndLeavesNothing) {
  test::TempDir tmp;
  const std::string dir = tmp.file("new");
  const pid_t pid = fork();
  if (pid == 0) {
    // Room for the data files and the configuration, not for the manual.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::ostringstream out, err;
    const int status = createDatabase(dir, false, out, err);
    _exit(status == 1 && err.str().find("cannot copy manual.txt") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not a failure naming the manual";
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace kl
