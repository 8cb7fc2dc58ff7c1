// Emptying the data files, deleting a place name, and moving to another data
// directory with its backup batch file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editing/places.h"
#include "foundation/data/record_rules.h"
#include "foundation/data/link_check.h"
#include "foundation/screen/terminal_headless.h"
#include "foundation/store/env.h"
#include "tests/support/store_env_doubles.h"
#include "support/fixture.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

// One screen row of 80 blanks. Expected rows are made by laying text over a copy with at(), whose
// columns count from 1, while substr() on a row counts from 0: column 48 is index 47.
const std::string kBlank(80, ' ');

// A fixture with configuration record 1, whose data path is `path`, and the
// process in the start directory, as the program runs.
struct Configured : Fixture {
  explicit Configured(std::string_view path = "") { configure(path); }
  // Reads record 1 again instead of trusting what DR holds, and so overwrites p.db.DR. The caller
  // gets its own copy.
  DrRecord config() {
    p.db.CONFIG.get(1);
    return p.db.DR;
  }
  // Binary mode keeps CR LF as written, which the byte counts of the batch file depend on. A file
  // that is not there gives an empty string.
  std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// ----- Empty data files ------------------------------------------------------

// 11 x 49 centred: rows 8 to 18, columns 16 to 64.
TEST(EmptyDataFiles, YesEmptiesAllFiveAndTheScreenStartsOver) {
  Configured f;
  f.user("Me", "Title");
  f.marriage(f.person("A^a"), f.person("B^b", "F"));
  f.place("Boston");
  // Any number but 1 will do here: the check for 1 at the end then shows that the current person
  // was reset.
  f.p.CUR_RIN = 2;
  // Keys are queued before the screen runs. The "y" fills the answer, Enter accepts it, and "x" is
  // the key that the closing message waits for; pending() at 0 shows that all three were read.
  f.term.type("y");
  f.term.press({kEnter, 'x'});
  DATAFILE(f.p);
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_EQ(f.row(9), at(kBlank, 25, "CREATE EMPTY KINLEDGER DATA FILES"));
  EXPECT_EQ(f.row(10), at(kBlank, 26, "--Default-Subdirectory--"));
  EXPECT_EQ(f.row(11), at(kBlank, 19, "WARNING! This utility will erase all data in"));
  // The second range lies over the first: the 44 characters of the warning, columns 19 to 62, are
  // light red on the cyan (3) of the box.
  EXPECT_EQ(f.attrs(11), attrRow("07", {{17, 64, "30"}, {19, 62, "3C"}}));
  EXPECT_EQ(f.row(12), at(at(kBlank, 19, "the KINLEDGER database."), 43, "Undo ends with it."));
  EXPECT_EQ(f.row(13), at(kBlank, 17, rep("─", 48)));
  EXPECT_EQ(f.row(14), at(at(kBlank, 19, "Do you want to Empty the data files (Y/N):"), 62, "y"));
  EXPECT_EQ(f.row(15), at(kBlank, 19, "Files are empty - Press a key to continue"));
  EXPECT_EQ(f.row(17), at(kBlank, 31, "F1-Help  Esc-Abort"));
  for (StoreFile* file : f.p.db.dataFiles()) EXPECT_EQ(file->records(), 0) << file->name();
  EXPECT_EQ(f.p.CUR_RIN, 1);
  EXPECT_EQ(f.p.CUR_MARR, 1);
  EXPECT_TRUE(f.p.db.USR.UNAME.blank());
}

TEST(EmptyDataFiles, AnythingButYesKeepsTheFiles) {
  const struct {
    const char* name;
    std::vector<int> keys;
  } cases[] = {{"N", {'N', kEnter}}, {"blank", {kEnter}}, {"Esc", {kEsc}}, {"y then Esc", {'y', kEsc}}};
  // Each case needs its own fixture, as both the key script and the files carry state. "y then
  // Esc" shows that a typed yes counts for nothing until Enter accepts it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A path is set here, so row 10 shows it in the place where a blank path shows
    // --Default-Subdirectory--.
    Configured f("data/");
    f.person("A^a");
    for (int k : c.keys) f.term.press(k);
    DATAFILE(f.p);
    EXPECT_EQ(f.row(10), at(kBlank, 26, "data/"));
    EXPECT_EQ(f.p.db.INDIVID.records(), 1);
  }
}

// A write or sync that fails anywhere in the emptying leaves every file as it
// was; the user is told, and a run that nothing fails empties them all.
TEST(EmptyDataFiles, AllOrNothingUnderFailingWritesAndSyncs) {
  for (const bool syncs : {false, true}) {
    // Has no upper limit: n names the write or sync that is to fail, and it rises until a run ends
    // before reaching the nth one. That run must empty the files, and it leaves the loop. This way
    // every failing point is tried without the test knowing how many there are.
    for (int n = 1;; ++n) {
      SCOPED_TRACE((syncs ? "sync " : "write ") + std::to_string(n));
      test::TempDir dir;
      // The program keeps using env and term, so both are declared before it and outlive it.
      FaultEnv env;
      HeadlessTerminal term;
      Program p(term, &env);
      p.scr.alert(kF1, kF9);
      p.scr.alert(kEsc, kEsc);
      // Throwing turns a fatal store error into a failure of this test.
      p.db.store.setFatalHandler([](const std::string&, int, std::string_view) { throw std::runtime_error("fatal"); });
      p.db.nameFilesIn(dir.path());
      ASSERT_TRUE(p.db.store.attach(dir.path()));
      for (StoreFile* file : p.db.dataFiles()) ASSERT_TRUE(file->create());
      ASSERT_TRUE(p.db.CONFIG.create());
      ASSERT_TRUE(p.db.CONFIG.add());
      p.db.IND.NAME = "KEEP^Me";
      ASSERT_TRUE(p.db.INDIVID.add());
      p.db.PLA.NAME = "Boston";
      ASSERT_TRUE(p.db.PLACE.add());
      // One person and one place are on disk before the fault is armed, so the setup can neither
      // fail nor use up any of the n operations.
      ASSERT_TRUE(p.db.store.commit());

      if (syncs) env.failSync(n); else env.failWrite(n);
      term.press({'y', kEnter, 'x'});
      DATAFILE(p);
      // Columns 19 to 37 of the message row, exactly the 19 characters of the prefix; the reason
      // that may follow is not compared.
      const bool told = term.rowText(15).substr(18, 19) == "Files not emptied: ";
      const bool committed = p.db.store.commit();   // as the command step does
      const bool fired = env.fired();
      // A fault must show in one of two ways, as the message on the screen or as a failed commit,
      // and neither may appear without a fault. A fault that went unnoticed would fail here.
      EXPECT_EQ(fired, told || !committed);
      // The fault is lifted first, so that it cannot strike in detach() or in the check below.
      // Detaching then frees the files for the second database.
      env.clear();
      p.db.store.detach();

      // A separate Database sees only what reached the files, not what the program still holds in
      // memory.
      Database db;   // what is on disk now
      db.nameFilesIn(dir.path());
      ASSERT_TRUE(db.store.attach(dir.path()));
      // Two files are counted, because emptying one and not the other is the half-done state that
      // must not occur.
      const int32_t people = db.INDIVID.records(), places = db.PLACE.records();
      if (fired) {
        EXPECT_EQ(people, 1);
        EXPECT_EQ(places, 1);
      } else {
        EXPECT_EQ(people, 0);
        EXPECT_EQ(places, 0);
        break;
      }
    }
  }
}

// ----- Delete place name -----------------------------------------------------

// The list is 16 x 34 at row 7, column 45: list rows 1-10 are screen rows
// 10-19, numbers at columns 48-51, names from column 53.
struct TwentyThreePlaces : Configured {
  TwentyThreePlaces() {
    // The zero in P01 to P09 makes the order by name the same as the order by number, so list
    // position n holds place n.
    for (int i = 1; i <= 23; ++i) place((i < 10 ? "P0" : "P") + std::to_string(i));
  }
  // Builds the expected row for a place number, set flush right in columns 48 to 51: 7 starts at
  // column 51, 23 at column 50. Number 0 gives a blank row.
  std::string listRow(int number) {
    if (number == 0) return at(kBlank, 45, "");
    std::string n = std::to_string(number);
    return at(at(kBlank, 48 + 4 - static_cast<int>(n.size()), n), 53,
              (number < 10 ? "P0" : "P") + n);
  }
};

TEST(DeletePlace, PagesOfTen) {
  const struct {
    const char* name;
    std::vector<int> keys;
    int firstShown;   // number on row 1
  } cases[] = {
      {"first page", {}, 1},
      {"PgDn", {kPgDn}, 11},
      {"last page", {kPgDn, kPgDn}, 21},
      {"no further", {kPgDn, kPgDn, kPgDn}, 21},
      {"back", {kPgDn, kPgDn, kPgUp}, 11},
      {"not before the first", {kPgUp}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwentyThreePlaces f;
    for (int k : c.keys) f.term.press(k);
    // Esc leaves the list without choosing, and the last page drawn stays on the screen for the
    // checks.
    f.term.press(kEsc);
    DELPLACE(f.p);
    for (int r = 1; r <= 10; ++r) {
      // On the last page firstShown is 21, so rows 1 to 3 want places 21 to 23, and row 4 would be
      // 24, past the end: it and the rows below must be blank.
      const int n = c.firstShown + r - 1;
      const std::string want = n <= 23 ? f.listRow(n) : std::string();
      if (n <= 23) {
        EXPECT_EQ(f.row(9 + r).substr(47, 31), want.substr(47, 31)) << r;
      } else {
        EXPECT_EQ(f.row(9 + r).substr(47, 31), std::string(31, ' ')) << r;
      }
    }
    // attrs() gives two hex digits for each column, hence the doubled offsets: 31 columns from
    // column 47. After paging the bar is on the first row again.
    EXPECT_EQ(f.attrs(10).substr(2 * 46, 2 * 31), rep("03", 31));   // the bar on row 1
  }
}

TEST(DeletePlace, BlankRowsCannotBeChosen) {
  // On the last page the bar moves over 21-23 only: however far it is moved
  // down, Enter deletes one of those, never a blank row's nothing.
  for (int downs = 2; downs <= 5; ++downs) {
    SCOPED_TRACE(downs);
    TwentyThreePlaces f;
    f.term.press({kPgDn, kPgDn});
    for (int i = 0; i < downs; ++i) f.term.press(kDown);
    f.term.press(kEnter);
    f.term.type("y");
    f.term.press(kEnter);
    DELPLACE(f.p);
    EXPECT_EQ(f.term.pending(), 0u);
    // Where the bar stops after more than two steps is left open; what counts is that exactly one
    // of the three places is gone. Two steps from 21 must reach 23, so that case is checked by
    // number.
    int deleted = 0;
    for (int16_t n = 21; n <= 23; ++n) deleted += isDeletedPlace(f.pla(n).NAME) ? 1 : 0;
    EXPECT_EQ(deleted, 1);
    if (downs == 2) {
      EXPECT_TRUE(isDeletedPlace(f.pla(23).NAME));
    }
  }
}

TEST(DeletePlace, EveryReferenceGoesAndTheNumberIsReusedClean) {
  Configured f;
  const int16_t boston = f.place("Boston");
  const int16_t salem = f.place("Salem");
  const int16_t john = f.person("SMITH^John");
  // Boston is put in three of John's four place fields and in the marriage, and Salem in the
  // fourth, so the test can tell clearing one place's references from clearing them all.
  f.p.db.INDIVID.get(john);
  f.p.db.IND.BIRTHPLACE = boston;
  f.p.db.IND.CHRPLACE = boston;
  f.p.db.IND.DEATHPLACE = salem;
  f.p.db.IND.BURPLACE = boston;
  f.p.db.INDIVID.put();
  const int16_t m = f.marriage(john, f.person("DOE^Jane", "F"));
  f.p.db.MARRIAGE.get(m);
  f.p.db.MAR.MARPLACE = boston;
  f.p.db.MARRIAGE.put();
  f.p.db.store.commit();

  // "N" first: nothing changes.
  f.term.press({kEnter, 'N', kEnter});
  // Enter takes the row under the bar, which is Boston as the first name, and "N" with Enter turns
  // the deletion down.
  DELPLACE(f.p);
  EXPECT_EQ(f.pla(boston).NAME.clip(), "Boston");

  f.term.press({kEnter});
  f.term.type("y");
  f.term.press(kEnter);
  DELPLACE(f.p);
  ASSERT_TRUE(f.p.db.store.commit());
  EXPECT_TRUE(isDeletedPlace(f.pla(boston).NAME));
  const IndRecord ind = f.ind(john);
  EXPECT_EQ(ind.BIRTHPLACE, 0);
  EXPECT_EQ(ind.CHRPLACE, 0);
  EXPECT_EQ(ind.DEATHPLACE, salem);
  EXPECT_EQ(ind.BURPLACE, 0);
  EXPECT_EQ(f.mar(m).MARPLACE, 0);
  // The link check looks over the whole database, beyond the two records read above.
  EXPECT_TRUE(checkLinks(f.p.db).empty());

  // The list no longer shows it; a new name takes its number, unreferenced.
  f.term.press(kEsc);
  DELPLACE(f.p);
  // The first 47 columns are compared with themselves, so only the list part counts: number 2 with
  // Salem on the first row, where Boston stood.
  EXPECT_EQ(f.row(10), f.row(10).substr(0, 47) + "   2 Salem" + std::string(23, ' '));
  EXPECT_EQ(addPlaceName(f.p, "Quincy"), boston);
  // Had John's record kept the old number, he would now appear to be born in Quincy.
  EXPECT_EQ(f.ind(john).BIRTHPLACE, 0);
}

TEST(DeletePlace, NoPlaceNames) {
  Configured f;
  f.term.press('x');
  DELPLACE(f.p);
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_EQ(f.row(13).substr(49, 23), "No Place Name Available");   // 4 x 28 at row 12, column 47
}

// ----- Drive and directory ---------------------------------------------------

// The 13 lines of the batch file, worked out from the layout: each made 78
// characters long, then CR LF.
std::string expectedBatch(const std::string& path, const std::string& copyDat,
                          const std::string& copyKeys) {
  // The path is padded to 30 characters, the width of its field. A longer one would make the
  // unsigned subtraction wrap round, so callers must keep within 30; likewise no line may pass 78.
  const std::string lines[] = {
      "echo off",
      "echo .  ",
      "echo .     INSERT A BLANK FORMATTED DISKETTE IN DRIVE A:",
      "echo .     FOR KINLEDGER DATA FILE BACKUP FROM " + path + std::string(30 - path.size(), ' '),
      "echo .  ",
      "echo .     To skip backup procedure press Ctrl-C now.",
      "echo .  ",
      "pause   ",
      copyDat,
      copyKeys,
      "echo .  ",
      "echo .     KINLEDGER DATA FILES ARE NOW COPIED TO DRIVE A:",
      "echo .  ",
  };
  std::string out;
  for (const std::string& l : lines) out += l + std::string(78 - l.size(), ' ') + "\r\n";
  return out;
}

TEST(Drive, ADirectoryWithoutDataFilesGetsNewOnes) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"sub", "sub/"}, {"sub/", "sub/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Configured f;
    // A person in the old directory makes the later count of 0 prove that the program moved to the
    // new files.
    f.person("OLD^One");
    fs::create_directory(f.dir.file("sub"));
    f.term.type(c.typed);
    f.term.press(kF9);
    EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);
    EXPECT_EQ(f.config().DATAPATH.clip(), c.stored);
    // The name is relative, which works because the process stays in the start directory.
    // backup.bat is also written there and not in "sub".
    EXPECT_EQ(f.p.INDIVID_FN, "sub/individ.dat");
    for (const char* name : kDataFileNames) EXPECT_TRUE(fs::exists(f.dir.file("sub/") + name)) << name;
    EXPECT_EQ(f.p.db.INDIVID.records(), 0);
    // New files are not quite empty: the user file starts with one record, whose name is blank.
    EXPECT_EQ(f.p.db.USERID.records(), 1);
    ASSERT_TRUE(f.p.db.USERID.get(1));
    EXPECT_TRUE(f.p.db.USR.UNAME.blank());
    const std::string batch = f.slurp(f.dir.file("backup.bat"));
    // 13 lines of 78 characters plus CR LF: 13 x 80 = 1040.
    EXPECT_EQ(batch.size(), 1040u);
    EXPECT_EQ(batch, expectedBatch("sub/", "copy sub/*.dat a:", "copy sub/*.k?? a:"));
  }
}

// 9 x 35 centred: rows 9 to 17, columns 23 to 57; the message row says at
// first that a change ends the undo history.
TEST(Drive, TheBoxSaysThatAChangeEndsTheUndoHistory) {
  Configured f;
  // No keys are queued, so the script ends at the first read and the screen is left as first
  // drawn.
  EXPECT_THROW(DRIVE(f.p, 0), ScriptEnded);
  EXPECT_EQ(f.row(14), at(kBlank, 26, "A change ends undo history."));
}

TEST(Drive, ADirectoryWithDataKeepsIt) {
  Configured f;
  fs::create_directory(f.dir.file("other"));
  {
    Fixture g;   // a database elsewhere, one person in it
    g.person("KEPT^Me");
    // The other database is detached before its files are copied, so that no open store stands
    // behind them.
    g.p.db.store.detach();
    for (const char* name : kDataFileNames) fs::copy_file(g.dir.file(name), f.dir.file("other/") + name);
  }
  f.term.type("other");
  f.term.press(kF9);
  EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);
  ASSERT_TRUE(f.p.db.INDIVID.get(1));
  EXPECT_EQ(f.p.db.IND.NAME.clip(), "KEPT^Me");
}

TEST(Drive, ABlankPathIsTheStartDirectory) {
  Configured f("elsewhere/");
  // F9 goes ahead with the path as it is shown. That directory does not exist, so the form stays
  // up with its message until Esc leaves it, and the configuration keeps the old path.
  f.term.press({kF9});   // the path shows "elsewhere/": blank it first
  f.term.press(kEsc);
  EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);   // a failed try (no such directory) still counts
  EXPECT_EQ(f.row(14).substr(25, 14), "PATH NOT FOUND");
  EXPECT_EQ(f.p.CUR_RIN, 1);
  EXPECT_EQ(f.config().DATAPATH.clip(), "elsewhere/");

  Configured g;
  // The stored path gets a closing slash, so a start directory of 29 characters just fits the
  // field and one of 30 does not.
  if (g.dir.path().size() + 1 > 30)
    GTEST_SKIP() << "the start directory " << g.dir.path() << " is longer than the 30 characters of the field";
  g.person("HERE^I");
  g.p.CUR_RIN = 5;
  g.term.press(kF9);
  EXPECT_EQ(DRIVE(g.p, 0), DirectoryChange::kTried);
  // The blank is not stored as such: the configuration gets the full path of the start directory.
  EXPECT_EQ(g.config().DATAPATH.clip(), g.dir.path() + "/");
  ASSERT_TRUE(g.p.db.INDIVID.get(1));   // the same data
  EXPECT_EQ(g.p.db.IND.NAME.clip(), "HERE^I");
}

TEST(Drive, RefusedPathsChangeNothing) {
  const struct {
    const char* name;
    std::string typed;
    // Gets the start directory and sets up what the typed path will meet. Where the directory is
    // created, the refusal can only come from the rule being tested, not from a missing path.
    std::function<void(const std::string&)> prepare;
    const char* message;
  } cases[] = {
      {"missing", "nosuch", [](const std::string&) {}, "PATH NOT FOUND"},
      {"batch characters", "a&b", [](const std::string& d) { fs::create_directory(d + "/a&b"); },
       "NO & | < > % ^ \" IN A PATH"},
      {"too long for the separator", std::string(30, 'x'),
       [](const std::string& d) { fs::create_directory(d + "/" + std::string(30, 'x')); }, "PATH TOO LONG"},
      {"some files only", "part",
       [](const std::string& d) {
         fs::create_directory(d + "/part");
         std::ofstream(d + "/part/individ.dat") << "x";
       },
       "DATA FILES INCOMPLETE THERE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configured f;
    f.person("STAY^Here");
    c.prepare(f.dir.path());
    f.term.type(c.typed);
    // A refused path leaves the form open for another try, so Esc is needed to get out.
    f.term.press({kF9, kEsc});
    EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);
    // The message area is columns 26 to 55. Comparing all 30 characters also shows that nothing is
    // left over from the longer undo notice.
    EXPECT_EQ(f.row(14).substr(25, 30), at(std::string(30, ' '), 1, c.message).substr(0, 30));
    EXPECT_TRUE(f.config().DATAPATH.blank());
    // From here on: the old files are still the ones in use, no batch file was written, and the
    // person can still be read.
    EXPECT_EQ(f.p.INDIVID_FN, f.dir.file("individ.dat"));
    EXPECT_FALSE(fs::exists(f.dir.file("backup.bat")));
    ASSERT_TRUE(f.p.db.INDIVID.get(1));
    EXPECT_EQ(f.p.db.IND.NAME.clip(), "STAY^Here");
  }
}

TEST(Drive, DamagedDataFilesAreNeverReplaced) {
  Configured f;
  fs::create_directory(f.dir.file("bad"));
  // All the data files exist by name, so the directory is neither empty, which would bring new
  // files, nor incomplete. Only opening them shows the damage.
  for (const char* name : kDataFileNames) std::ofstream(f.dir.file("bad/") + name) << "not a data file";
  f.term.type("bad");
  f.term.press({kF9, kEsc});
  EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);
  EXPECT_EQ(f.slurp(f.dir.file("bad/individ.dat")), "not a data file");
  // The wording belongs to the store, so the test asks only that some reason is shown.
  EXPECT_NE(f.row(14).substr(25, 30), std::string(30, ' '));   // the store's reason
  EXPECT_EQ(f.p.INDIVID_FN, f.dir.file("individ.dat"));
}

TEST(Drive, APathWithABlankIsQuotedInTheBatchFile) {
  Configured f;
  fs::create_directory(f.dir.file("my data"));
  f.term.type("my data");
  f.term.press(kF9);
  EXPECT_EQ(DRIVE(f.p, 0), DirectoryChange::kTried);
  // The quotes enclose the directory together with the wildcard and leave the drive outside. A
  // path without a blank, such as "sub/", is written without quotes.
  EXPECT_EQ(f.slurp(f.dir.file("backup.bat")),
            expectedBatch("my data/", "copy \"my data/*.dat\" a:", "copy \"my data/*.k??\" a:"));
}

}  // namespace
}  // namespace kl
