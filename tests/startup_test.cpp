// Start-up through GENELOGY on temp directories, and the host services it
// stands on. The family screen after the start-up key is left with Esc, "y",
// Enter; a family screen that wants more keys ends the script, which is fine:
// everything checked here is settled before it starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "foundation/host/host.h"
#include "foundation/program/program.h"
#include "app/startup.h"
#include "foundation/screen/terminal_headless.h"
#include "support/fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::rep;

// The fatal handler's report, thrown instead of ending the test.
struct FatalReport {
  std::string file;
  int code;
};

// A directory with a short absolute name, so that data paths fit the 30
// characters of DR.DATAPATH.
class ShortDir {
 public:
  // mkdtemp replaces the six X's in place, so it needs a writable buffer. The finished name has 14
  // characters, which leaves 16 of the 30 for what a test appends.
  ShortDir() {
    std::string t = "/tmp/klsXXXXXX";
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    path_ = t;
  }
  // The error_code overloads keep the destructor from throwing, which would end the process if it
  // ran while a FatalReport was passing through.
  ~ShortDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // Returns the path without a closing "/", so a test decides for itself whether the configured
  // path carries one. Asking for a directory that exists is no error.
  std::string sub(const std::string& name) const {
    fs::create_directories(path_ + "/" + name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

// Puts the process's current directory back.
class KeepCwd {
 public:
  // Declare it after the ShortDir of the same scope: destructors run in reverse, so the process
  // leaves the temp directory before that is removed.
  KeepCwd() : saved_(fs::current_path()) {}
  ~KeepCwd() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// Returns void because ASSERT_EQ can only return from a void function. A failure leaves this
// helper alone, and the calling test runs on.
void makeDatabase(const std::string& dir, bool demo = false) {
  std::ostringstream out, err;
  ASSERT_EQ(createDatabase(dir, demo, out, err), 0) << err.str();
}

// Binary mode keeps the bytes unchanged for before-and-after comparisons. A file that cannot be
// opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Install it before the first store operation that may fail. The throw carries control out of that
// operation, and StartupRun lets it through to the test.
void throwOnFatal(Database& db) {
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    throw FatalReport{file, code};
  });
}

// Configuration record 1 of `dir`, read or written through the store.
DrRecord readConfig(const std::string& dir) {
  // This second Database attaches to the same directory, so the Database of an earlier run must be
  // gone by then or the lock refuses it. That is why the tests keep their StartupRun in an inner
  // block. The record is returned by value because the buffer dies with `db`.
  Database db;
  throwOnFatal(db);
  EXPECT_TRUE(db.store.attach(dir));
  db.CONFIG.setName(dir + "/config.kld");
  EXPECT_TRUE(db.CONFIG.get(1));
  return db.DR;
}

void writeDataPath(const std::string& dir, const std::string& dataPath) {
  Database db;
  throwOnFatal(db);
  ASSERT_TRUE(db.store.attach(dir));
  db.CONFIG.setName(dir + "/config.kld");
  ASSERT_TRUE(db.CONFIG.get(1));
  // Only this field changes in the buffer filled by get(1), so put() writes the other
  // configuration fields back as they were read.
  db.DR.DATAPATH = dataPath;
  ASSERT_TRUE(db.CONFIG.put());
  ASSERT_TRUE(db.store.commit());
}

// One program run started in `startDir`; the family screen is left at once.
struct StartupRun {
  // Must stay ahead of `p`, which is constructed from it; members are built in the order of
  // declaration and destroyed in reverse.
  HeadlessTerminal term;
  Program p{term};

  // The whole run happens inside the constructor, and `keep` puts the old directory back when it
  // ends. Checks made afterwards therefore see the settled Program but no longer the start
  // directory as current. The blank answers the start-up window. If anything but ScriptEnded is
  // thrown, the members are destroyed on the way out and the test receives the exception.
  explicit StartupRun(const std::string& startDir, bool keys = true) {
    throwOnFatal(p.db);
    KeepCwd keep;
    fs::current_path(startDir);
    if (keys) term.press({' ', kEsc, 'y', kEnter});
    try {
      GENELOGY(p);
    } catch (const ScriptEnded&) {
    }
  }
};

// The order must match expectedNames(), since the two lists are compared element by element.
std::vector<std::string> fileNames(const Program& p) {
  return {p.INDIVID_FN, p.MARRIAGE_FN, p.PLACE_FN, p.HISTORY_FN, p.USERID_FN};
}

// Plain joining: `dataPath` must bring its own separator, as in "./" giving "./individ.dat".
std::vector<std::string> expectedNames(const std::string& dataPath) {
  return {dataPath + "individ.dat", dataPath + "marriage.dat", dataPath + "place.dat",
          dataPath + "history.dat", dataPath + "userid.dat"};
}

// ----- host services --------------------------------------------------------

TEST(Host, ChangeDirectoryMapsFailuresToStoreCodes) {
  ShortDir d;
  KeepCwd keep;
  const std::string file = d.path() + "/plain";
  std::ofstream(file) << "x";
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {"", kPathNotFound},
      {"    ", kPathNotFound},
      {d.path() + "/missing/", kPathNotFound},
      {file, kPathNotFound},
      {d.path() + "/", kOk},
      {d.path() + "   ", kOk},   // trailing blanks of a fixed field
  };
  for (const auto& c : cases) {
    Store store;
    // An old error is planted first, so the kOk rows prove that success overwrites the code and
    // does not merely leave it alone.
    store.setError(kRecordNotFound);
    EXPECT_EQ(changeDirectory(c.path, &store), c.code) << "'" << c.path << "'";
    EXPECT_EQ(store.errorCode(), c.code) << "'" << c.path << "'";
    EXPECT_EQ(store.error(), errorText(c.code)) << "'" << c.path << "'";
  }
  // The last row of the table selected the directory with blanks after its name, so this also
  // shows that the blanks were dropped and no "/" was added.
  EXPECT_EQ(currentDirectory(), d.path());
  EXPECT_EQ(changeDirectory("/"), kOk);
  EXPECT_EQ(currentDirectory(), "/");
}

TEST(Host, ChangeDirectoryWithoutPermissionIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root passes every permission check";
  ShortDir d;
  KeepCwd keep;
  const std::string locked = d.sub("locked");
  // Mode 0 takes away the search permission that entering a directory requires, while the
  // directory itself still exists.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(changeDirectory(locked), kAccessDenied);
}

TEST(Host, TextReaderSplitsAtLineFeedsOnly) {
  ShortDir d;
  const std::string path = d.path() + "/m.txt";
  // Holds a carriage return, a tab, an empty line and a last line without a line feed, ending in
  // code 26. All of them must come through as data.
  const std::string text = "one\r\n\ttwo\n\nlast\x1A";
  ASSERT_EQ(writeTextFile(path, text), kOk);
  EXPECT_EQ(slurp(path), text);

  TextReader r;
  ASSERT_TRUE(r.open(path));
  std::vector<std::string> lines;
  for (std::string line; r.next(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one\r", "\ttwo", "", "last\x1A"}));

  EXPECT_FALSE(r.open(d.path() + "/none.txt"));
  std::string line = "kept?";
  // The failed open leaves the reader with nothing to read, even though the same object had a file
  // open before.
  EXPECT_FALSE(r.next(line));
  EXPECT_EQ(writeTextFile(d.path() + "/no/such/dir.txt", "x"), kPathNotFound);
}

TEST(Host, IsoDatesAreReadExactly) {
  const struct {
    const char* text;
    // 2024 is a leap year, while 1900 is not, being a century not divisible by 400. "1851-3-05"
    // fails for its one-digit month, although the day it means exists.
    bool valid;
  } cases[] = {{"1851-03-05", true}, {"2024-02-29", true}, {"1851-02-30", false},
               {"1900-02-29", false}, {"1851-3-05", false}, {"18510305", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(parseIsoDate(c.text).has_value(), c.valid) << c.text;
  const Date d = *parseIsoDate("1851-03-05");
  // Packs the three fields into one number, 1851 * 10000 + 3 * 100 + 5, so a single comparison
  // checks them all.
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 18510305);
}

TEST(Host, TodayIsTheLocalDateUnlessFixed) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const Date real = PosixHost().today();
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  EXPECT_EQ(real.year, local.tm_year + 1900);
  EXPECT_EQ(real.month, local.tm_mon + 1);
  EXPECT_EQ(real.day, local.tm_mday);
  EXPECT_EQ(PosixHost(Date{1851, 3, 5}).today().year, 1851);
}

// ----- the data path --------------------------------------------------------

TEST(Startup, FallbackDataPath) {
  const std::string p29 = "/" + std::string(28, 'a');   // + "/" = 30
  const struct {
    std::string start, expected;
  } cases[] = {
      {"/home/ann", "/home/ann/"},
      {"/", "/"},             // the root keeps its single "/"
      {p29, p29 + "/"},
      {p29 + "b", "./"},      // 31 characters would be cut: the start directory as "./"
      {"", "./"},
  };
  for (const auto& c : cases) EXPECT_EQ(fallbackDataPath(c.start), c.expected) << c.start;
}

TEST(Startup, UnselectableDataPathFallsBackToTheStartDirectory) {
  ShortDir d;
  makeDatabase(d.path());
  const std::string start = d.path() + "/";
  // Functions rather than strings, because two of the paths depend on the temp directory. Each
  // round must write its path anew, since the run before it has replaced the stored one with the
  // start directory.
  const std::function<std::string()> paths[] = {
      [] { return std::string(); },                           // a new configuration
      [&] { return d.path() + "/gone/"; },                    // a missing directory
      [&] { return d.path() + "/config.kld"; },               // a file, not a directory
      [] { return std::string("/proc/self/nonexistent/"); },
  };
  for (const auto& path : paths) {
    const std::string configured = path();
    writeDataPath(d.path(), configured);
    {
      StartupRun run(d.path());
      EXPECT_EQ(run.p.START_PATH, d.path()) << configured;
      EXPECT_EQ(fileNames(run.p), expectedNames(start)) << configured;
      EXPECT_EQ(run.p.db.INDIVID.name(), start + "individ.dat");
    }
    // The fallback is not only used for the run but also written back to the configuration.
    EXPECT_EQ(readConfig(d.path()).DATAPATH.clip(), start) << configured;
  }
}

TEST(Startup, SelectableDataPathIsKeptAndNamesTheFiles) {
  ShortDir d;
  makeDatabase(d.path());
  const std::string data = d.sub("data");
  makeDatabase(data, true);   // the demonstration family lives only here
  const struct {
    std::string configured, stored;
  } cases[] = {
      {data + "/", data + "/"},
      {"data/", "data/"},        // relative to the start directory
      {data, data + "/"},        // the separator the file names need is added
  };
  for (const auto& c : cases) {
    writeDataPath(d.path(), c.configured);
    {
      StartupRun run(d.path());
      EXPECT_EQ(fileNames(run.p), expectedNames(c.stored)) << c.configured;
      // The 30 individuals show that the files under data/ were really opened, not those of the
      // same names in the start directory.
      EXPECT_EQ(run.p.db.INDIVID.records(), 30) << c.configured;
    }
    EXPECT_EQ(readConfig(d.path()).DATAPATH.clip(), c.stored) << c.configured;
  }
}

TEST(Startup, StartDirectoryStaysCurrentForTheRun) {
  ShortDir d;
  makeDatabase(d.path());
  makeDatabase(d.sub("data"));
  writeDataPath(d.path(), "data/");
  // StartupRun does not serve here: it restores the old directory before a test can look. This
  // test sets the directory itself and checks it after GENELOGY returns.
  KeepCwd keep;
  fs::current_path(d.path());
  HeadlessTerminal term;
  Program p(term);
  throwOnFatal(p.db);
  term.press({' ', kEsc, 'y', kEnter});
  try {
    GENELOGY(p);
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(currentDirectory(), d.path());
}

TEST(Startup, LongestDataPathGivesNamesWithinFortyFiveCharacters) {
  ShortDir d;
  makeDatabase(d.path());
  // With the 14-character temp name `pad` is 14, so `with` is 14 + 1 + 14 + 1 = 30 characters and
  // `without` is 14 + 1 + 15 = 30.
  const std::size_t pad = 30 - d.path().size() - 2;   // "/" before, "/" after
  const std::string with = d.sub(std::string(pad, 'x')) + "/";
  const std::string without = d.sub(std::string(pad + 1, 'y'));   // no room for the "/"
  ASSERT_EQ(with.size(), 30u);
  ASSERT_EQ(without.size(), 30u);
  const struct {
    std::string configured, names;
    // The longest file name is "marriage.dat" with 12 characters: 30 + 12 = 42, or 43 when a
    // separator has to be put between.
    std::size_t longest;
  } cases[] = {
      {with, with, 42},
      {without, without + "/", 43},   // kept as it is; the names still get their "/"
  };
  for (const auto& c : cases) {
    makeDatabase(c.names);
    writeDataPath(d.path(), c.configured);
    {
      StartupRun run(d.path());
      EXPECT_EQ(fileNames(run.p), expectedNames(c.names));
      for (const auto& name : fileNames(run.p)) EXPECT_LE(name.size(), c.longest) << name;
    }
    EXPECT_EQ(readConfig(d.path()).DATAPATH.clip(), c.configured);
  }
}

TEST(Startup, StartDirectoryTooLongForTheConfigurationIsStoredAsDot) {
  ShortDir d;
  // 14 + 1 + 40 = 55 characters, far beyond the field even before a "/" is added.
  const std::string start = d.sub(std::string(40, 's'));
  makeDatabase(start, true);
  {
    StartupRun run(start);
    EXPECT_EQ(fileNames(run.p), expectedNames("./"));
    EXPECT_EQ(run.p.db.INDIVID.records(), 30);
  }
  EXPECT_EQ(readConfig(start).DATAPATH.clip(), "./");
  {
    StartupRun again(start);   // "./" is selectable: kept
    EXPECT_EQ(again.p.db.INDIVID.records(), 30);
  }
  EXPECT_EQ(readConfig(start).DATAPATH.clip(), "./");
}

TEST(Startup, WindowWaitsForAKeyAfterTheConfigurationIsSettled) {
  ShortDir d;
  makeDatabase(d.path());
  {
    // With no key queued, the first request for one throws ScriptEnded, so the terminal still
    // shows the start-up window when the checks run.
    StartupRun run(d.path(), false);   // no key: the run stops at the start-up window
    const std::string blank(80, ' ');
    EXPECT_EQ(run.term.rowText(1), rep("▀", 80));
    EXPECT_EQ(run.term.rowText(2), at(blank, 19, "KINLEDGER   The Yaro Family Tree Program"));
    EXPECT_EQ(run.term.rowText(25), at(blank, 28, "Press any key to continue"));
    EXPECT_EQ(run.term.rowAttrs(1), rep("0C", 80));
    EXPECT_EQ(run.term.rowAttrs(2), rep("0E", 80));
    EXPECT_EQ(run.term.rowAttrs(25), rep("03", 80));
    EXPECT_EQ(run.p.INDIVID_FN, d.path() + "/individ.dat");
  }
  // The fallback path is on disk although the run never got past the window.
  EXPECT_EQ(readConfig(d.path()).DATAPATH.clip(), d.path() + "/");
}

TEST(Startup, OtherConfigurationFieldsPassThrough) {
  ShortDir d;
  makeDatabase(d.path());
  {
    Database db;
    ASSERT_TRUE(db.store.attach(d.path()));
    db.CONFIG.setName(d.path() + "/config.kld");
    ASSERT_TRUE(db.CONFIG.get(1));
    db.DR.PORT = "report.txt";
    // The literal is split after the escape because "E" is a hexadecimal digit and would otherwise
    // be read as part of it.
    db.DR.SETUP1 = std::string("\x1B" "E\x1B(s12H", 9);
    db.DR.SETUP3 = "<27>&l8D";
    ASSERT_TRUE(db.CONFIG.put());
    ASSERT_TRUE(db.store.commit());
  }
  { StartupRun run(d.path()); }
  const DrRecord dr = readConfig(d.path());
  EXPECT_EQ(dr.PORT.clip(), "report.txt");
  EXPECT_EQ(dr.SETUP1.clip(), std::string("\x1B" "E\x1B(s12H", 9));
  EXPECT_TRUE(dr.SETUP2.blank());
  EXPECT_EQ(dr.SETUP3.clip(), "<27>&l8D");
}

// ----- refusals ---------------------------------------------------------------

TEST(Startup, MissingFilesEndTheRunWithTheStoreReport) {
  const struct {
    const char* removed;
  } cases[] = {{"config.kld"}, {"individ.dat"}, {"marriage.dat"}, {"place.dat"}, {"history.dat"}};
  for (const auto& c : cases) {
    // A fresh database for each round, so exactly one file is missing each time.
    ShortDir d;
    makeDatabase(d.path());
    fs::remove(d.path() + "/" + c.removed);
    try {
      StartupRun run(d.path());
      ADD_FAILURE() << c.removed << ": no fatal report";
    } catch (const FatalReport& r) {
      EXPECT_EQ(r.file, d.path() + "/" + c.removed);
      EXPECT_EQ(r.code, kFileNotFound) << c.removed;
    }
  }
}

TEST(Startup, ConfigurationWithoutRecordOneIsRefusedUntouched) {
  ShortDir d;
  makeDatabase(d.path());
  const std::string config = d.path() + "/config.kld";
  fs::remove(config);
  {
    Database db;
    ASSERT_TRUE(db.store.attach(d.path()));
    db.CONFIG.setName(config);
    // Creates the configuration file but adds no record, so the file opens normally and only the
    // read of record 1 can fail.
    ASSERT_TRUE(db.CONFIG.create());
    ASSERT_TRUE(db.store.commit());
  }
  const std::string before = slurp(config);
  try {
    StartupRun run(d.path());
    ADD_FAILURE() << "started without a configuration record";
  } catch (const StartupRefused& e) {
    EXPECT_NE(std::string(e.what()).find("config.kld"), std::string::npos) << e.what();
  }
  EXPECT_EQ(slurp(config), before);
}

TEST(Startup, SecondProgramOnTheSameDataDirectoryIsRefused) {
  ShortDir d;
  makeDatabase(d.path());
  // A new configuration: a run that got this far would store the full path.
  const std::string config = d.path() + "/config.kld";
  const std::string before = slurp(config);
  // slurp() gives an empty string for a missing file too; without this check the comparison at the
  // end could pass on two empty strings.
  ASSERT_FALSE(before.empty());

  Database running;   // holds the data directory as a running copy does
  ASSERT_TRUE(running.store.attach(d.path()));
  try {
    StartupRun second(d.path());
    ADD_FAILURE() << "a second copy started";
  } catch (const StartupRefused& e) {
    EXPECT_EQ(std::string(e.what()), "KINLEDGER is already running on " + d.path());
  }
  EXPECT_EQ(slurp(config), before);
}

}  // namespace
}  // namespace kl
