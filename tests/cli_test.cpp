// The built kinledger binary's command line: --init, --demo, --check, --help,
// --version and bad options; the databases it makes are read back through
// the store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/data/link_check.h"
#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/run_program.h"
#include "support/tmux.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TmuxSession;

using test::kinledger;
using test::slurp;
using Result = test::RunResult;

// Every file under `dir` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keys are paths relative to `dir` and the map is ordered, so two snapshots compare with == and
  // differ when a regular file was added, removed, renamed or changed in content.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return files;
}

// The database in `dir`, opened through the store.
struct Opened {
  // One store, with its record buffers, for as long as the object lives; the tests read fields
  // from those buffers after a successful get().
  Database db;
  explicit Opened(const std::string& dir) {
    // Set before attach(), so a fatal store error while opening or in a later read becomes an
    // exception, which GoogleTest reports as a failure of the running test.
    db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
      throw std::runtime_error("fatal: " + file + " " + std::to_string(code) + " " + std::string(text));
    });
    // The data files get their names from the directory in one call and config.kld by a call of
    // its own, both before attach() opens anything.
    db.nameFilesIn(dir);
    db.CONFIG.setName(dir + "/config.kld");
    if (!db.store.attach(dir)) throw std::runtime_error("attach failed: " + db.error());
  }
  // Reads a whole file into a vector indexed by record number: three records give a size of 4,
  // with record 3 at out[3]. `buffer` must be the record that f.get() fills, as with INDIVID and
  // IND.
  template <typename R>
  std::vector<R> all(StoreFile& f, R& buffer) {
    std::vector<R> out(1);   // index 0 unused: record numbers from 1
    for (int n = 1; n <= f.records(); ++n) {
      // A failed read is noted but the loop goes on and still adds an element, so later records
      // keep their own numbers as indexes.
      EXPECT_TRUE(f.get(n));
      out.push_back(buffer);
    }
    return out;
  }
};

TEST(Cli, InitMakesAnEmptyDatabaseThatOpens) {
  TempDir t;
  const std::string dir = t.file("new/family");   // neither level exists yet
  const Result r = kinledger(t, {"--init", dir});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(dir), std::string::npos) << r.out;

  // The manual must be a byte-for-byte copy of the one in the source tree.
  EXPECT_EQ(slurp(dir + "/manual.txt"), slurp(std::string(KL_SOURCE_DIR) + "/docs/manual.txt"));
  // Everything the backup copies (*.dat, *.k??, config.kld) and the manual.
  std::set<std::string> names;
  // The listing is taken before the store is opened below, so it shows what --init itself left
  // behind.
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  for (const char* want : {"config.kld", "individ.dat", "marriage.dat", "place.dat", "history.dat",
                           "userid.dat", "manual.txt"})
    EXPECT_TRUE(names.count(want)) << want;
  // The reverse of the check above: no file may appear whose name the listed patterns do not
  // cover.
  for (const auto& n : names) {
    const std::string ext = fs::path(n).extension().string();
    // extension() keeps the dot, so for "individ.key" it is ".key": size 4, with the 'k' at index
    // 1. Checking the size first keeps the index in range for names without an extension.
    const bool keyFile = ext.size() == 4 && ext[1] == 'k';
    EXPECT_TRUE(ext == ".dat" || keyFile || n == "config.kld" || n == "manual.txt") << n;
  }

  Opened o(dir);
  for (StoreFile* f : {&o.db.INDIVID, &o.db.MARRIAGE, &o.db.PLACE, &o.db.HISTORY, &o.db.USERID})
    EXPECT_EQ(f->records(), 0) << f->name();
  // An assertion that stops the test, because the fields looked at below mean something only once
  // record 1 has been read into DR.
  ASSERT_TRUE(o.db.CONFIG.get(1));
  EXPECT_EQ(o.db.CONFIG.records(), 1);
  // Blank means nothing but spaces: a search for any other character must come back empty-handed.
  for (std::string_view field : {o.db.DR.DATAPATH.view(), o.db.DR.PORT.view(), o.db.DR.SETUP1.view(),
                                 o.db.DR.SETUP2.view(), o.db.DR.SETUP3.view()})
    EXPECT_EQ(field.find_first_not_of(' '), std::string_view::npos);
}

TEST(Cli, ADirectoryHoldingADatabaseIsRefusedUntouched) {
  const struct {
    const char* what;
    std::vector<std::string> files;   // empty: a whole database from --init
  } cases[] = {
      {"a whole database", {}},
      {"only config.kld", {"config.kld"}},
      {"only a data file", {"marriage.dat"}},
  };
  // Each case runs with both options in a fresh directory, six refusals in all, so no run sees
  // what another left.
  for (const auto& c : cases) {
    for (const char* option : {"--init", "--demo"}) {
      TempDir t;
      const std::string dir = t.file("db");
      if (c.files.empty()) {
        ASSERT_EQ(kinledger(t, {"--init", dir}).status, 0);
      } else {
        fs::create_directory(dir);
        // The text is no valid database content, so the refusal expected here rests on the file
        // being there, not on its being readable.
        for (const auto& f : c.files) std::ofstream(dir + "/" + f) << "keep me";
      }
      // Taken after the set-up and just before the command, so a difference can only come from the
      // refused run.
      const auto before = snapshot(dir);
      const Result r = kinledger(t, {option, dir});
      EXPECT_EQ(r.status, 1) << c.what << " " << option;
      EXPECT_NE(r.err.find("already holds a family database"), std::string::npos) << r.err;
      EXPECT_EQ(snapshot(dir), before) << c.what << " " << option;
    }
  }
}

TEST(Cli, InitRefusesAPathThatIsAFile) {
  TempDir t;
  std::ofstream(t.file("plain")) << "text";
  const Result r = kinledger(t, {"--init", t.file("plain")});
  // Status 1 is a refusal because of what is on the disk; a wrongly written command line gives 2,
  // as HelpVersionAndBadOptions shows.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a directory"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(t.file("plain")), "text");
}

// What is wrong with the links: every number must name a record, and every
// link be held from both ends.
std::vector<std::string> brokenLinks(const std::vector<IndRecord>& ind, const std::vector<MarRecord>& mar,
                                     const std::vector<HisRecord>& his, int places) {
  std::vector<std::string> bad;
  // Slot 0 of each vector is a filler, so the highest valid record number is the size less one.
  const int ni = static_cast<int>(ind.size()) - 1, nm = static_cast<int>(mar.size()) - 1;
  auto say = [&](std::string s) { bad.push_back(std::move(s)); };
  for (int m = 1; m <= nm; ++m) {
    // From the marriage to the partners: a number of 0 means that side is not known and is passed
    // over; any other must have this marriage in one of its eight entries.
    for (int partner : {int(mar[m].HUSBAND), int(mar[m].WIFE)}) {
      if (partner == 0) continue;
      bool held = false;
      // The range test stands before the index, so a partner number beyond the last person counts
      // as not held instead of reading past the vector.
      for (int e = 1; e <= 8; ++e) held |= partner <= ni && ind[partner].MRIN[e] == m;
      if (!held) say("marriage " + std::to_string(m) + " not in partner " + std::to_string(partner));
    }
    // Children must fill the slots from 1 without holes. With 5, 0, 7 in the first three slots,
    // the 0 sets `ended` and the 7 is then reported as a gap; its own link is still checked.
    bool ended = false;
    for (int k = 1; k <= 20; ++k) {
      const int c = mar[m].CHILD[k];
      if (c == 0) {
        ended = true;
        continue;
      }
      if (ended) say("gap in the children of " + std::to_string(m));
      if (c > ni || ind[c].PAR_MRIN != m) say("child " + std::to_string(c) + " of " + std::to_string(m));
    }
    if (mar[m].MARPLACE > places) say("marriage place of " + std::to_string(m));
  }
  for (int r = 1; r <= ni; ++r) {
    const IndRecord& p = ind[r];
    // Now from the person to the marriages, which finds an entry whose marriage names neither
    // partner as this person; the loop above cannot see that.
    for (int e = 1; e <= 8; ++e) {
      const int m = p.MRIN[e];
      if (m != 0 && (m > nm || (mar[m].HUSBAND != r && mar[m].WIFE != r)))
        say("person " + std::to_string(r) + " marriage entry " + std::to_string(e));
    }
    // A person with parents must stand in one of the twenty child slots of that marriage; a
    // marriage number past the end leaves `listed` false and is reported.
    if (int m = p.PAR_MRIN; m != 0) {
      bool listed = false;
      for (int k = 1; k <= 20; ++k) listed |= m <= nm && mar[m].CHILD[k] == r;
      if (!listed) say("person " + std::to_string(r) + " not a child of " + std::to_string(m));
    }
    // Place number 0 stands for no place and passes; PLACE records are counted by `places`, so the
    // highest valid number equals it.
    for (int place : {int(p.BIRTHPLACE), int(p.CHRPLACE), int(p.DEATHPLACE), int(p.BURPLACE)})
      if (place < 0 || place > places) say("place of person " + std::to_string(r));
    int lines = 0;
    // Follows the chain of note lines to the 0 that ends it. The bound is tested before his[h] is
    // read, and the limit of five lines also stops a circle: a line pointing to itself passes five
    // times and is reported on the sixth.
    for (int h = p.HISTORY; h != 0; h = his[h].NEXTPTR) {
      if (h >= static_cast<int>(his.size()) || ++lines > 5) {
        say("notes of " + std::to_string(r));
        break;
      }
      if (his[h].INDIV != r) say("note line " + std::to_string(h) + " owner");
    }
  }
  return bad;
}

TEST(Cli, DemoHoldsAFullConsistentFamily) {
  TempDir t;
  const std::string dir = t.file("demo");
  const Result r = kinledger(t, {"--demo", dir});
  ASSERT_EQ(r.status, 0) << r.err;

  {
    // This block limits the life of the opened database, so it is gone before --check opens the
    // same directory in another process.
    Opened o(dir);
    Database& db = o.db;
    const auto ind = o.all(db.INDIVID, db.IND);
    const auto mar = o.all(db.MARRIAGE, db.MAR);
    const auto his = o.all(db.HISTORY, db.HIS);
    // The sizes include the unused slot 0, hence the subtraction: 28 to 34 people.
    EXPECT_GE(ind.size() - 1, 28u);
    EXPECT_LE(ind.size() - 1, 34u);
    // Compared with an empty list rather than tested for emptiness, so a failure prints every
    // broken link. The next line asks the program's own checker, giving a second, separate
    // opinion.
    EXPECT_EQ(brokenLinks(ind, mar, his, db.PLACE.records()), std::vector<std::string>{});
    EXPECT_EQ(checkLinks(db), std::vector<std::string>{});

    // RIN 1: parents, a spouse in entry 1, children; and a second marriage.
    const IndRecord& first = ind[1];
    // This and the assertion on MRIN[1] stop the test on a 0, which would otherwise lead the
    // following lines to the filler record in slot 0.
    ASSERT_NE(first.PAR_MRIN, 0);
    EXPECT_NE(mar[first.PAR_MRIN].HUSBAND, 0);
    EXPECT_NE(mar[first.PAR_MRIN].WIFE, 0);
    ASSERT_NE(first.MRIN[1], 0);
    const MarRecord& own = mar[first.MRIN[1]];
    // Picks the partner who is not person 1, whichever side of the marriage person 1 is on.
    EXPECT_NE(own.HUSBAND == 1 ? own.WIFE : own.HUSBAND, 0);
    EXPECT_NE(own.CHILD[1], 0);

    int twoMarriages = 0, twelveChildren = 0, notes = 0, places = 0;
    for (std::size_t n = 1; n < ind.size(); ++n) {
      // Comparisons count as 0 or 1 when added. A second marriage shows as a number in entry 2.
      twoMarriages += ind[n].SEX == "M" && ind[n].MRIN[2] != 0;
      notes += ind[n].HISTORY != 0;
      // Birth and death places alone are counted. If these uses outnumber the place records, at
      // least two must name the same record: eleven uses of ten places cannot all differ.
      for (int place : {int(ind[n].BIRTHPLACE), int(ind[n].DEATHPLACE)}) places += place != 0;
    }
    for (std::size_t m = 1; m < mar.size(); ++m) {
      int children = 0;
      for (int k = 1; k <= 20; ++k) children += mar[m].CHILD[k] != 0;
      // Exactly twelve children count; a marriage with eleven or thirteen does not.
      twelveChildren += children == 12;
    }
    EXPECT_GE(twoMarriages, 1);
    EXPECT_GE(twelveChildren, 1);
    EXPECT_GE(notes, 2);
    EXPECT_GT(places, db.PLACE.records());   // places are shared

    // Accented letters as code page 437 bytes: ü 81, ç 87, è 8A, ú A3, ñ A4.
    std::set<std::string> names;
    for (std::size_t n = 1; n < ind.size(); ++n) names.insert(ind[n].NAME.clip());
    // The last name is split into two literals because a hex escape takes in every hex digit that
    // follows: the 'e' of "ez" would otherwise become part of \xA4.
    for (const char* bytes : {"M\x81ller^", "Fran\x87oise", "N\xA3\xA4" "ez^"}) {
      bool found = false;
      for (const auto& name : names) found |= name.find(bytes) != std::string::npos;
      EXPECT_TRUE(found) << bytes;
    }

    // Dates in the form 05 MAR 1851; some ordinance data with temple codes.
    int ordinances = 0;
    for (std::size_t n = 1; n < ind.size(); ++n) {
      // An empty date is allowed. In "05 MAR 1851" the length is 11 and the spaces fall at indexes
      // 2 and 6, which is what the checks below look for.
      const std::string birth = ind[n].BIRTHDATE.clip();
      if (!birth.empty()) {
        EXPECT_EQ(birth.size(), 11u) << birth;
        EXPECT_EQ(birth[2], ' ') << birth;
        EXPECT_EQ(birth[6], ' ') << birth;
      }
      ordinances += !ind[n].ENDDATE.blank() && !ind[n].ENDTEMP.blank();
    }
    EXPECT_GE(ordinances, 3);

    ASSERT_EQ(db.USERID.records(), 1);
    ASSERT_TRUE(db.USERID.get(1));
    EXPECT_FALSE(db.USR.RTITLE.blank());
    EXPECT_FALSE(db.USR.UNAME.blank());
  }

  // The same database goes through the command line, so exit status 0 must agree with the link
  // checks made above in this process.
  const Result check = kinledger(t, {"--check", dir});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(Cli, HelpVersionAndBadOptions) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* inOut;   // expected in stdout ("" = stdout empty)
    const char* inErr;   // expected in stderr ("" = stderr empty)
  } cases[] = {
      {{"--help"}, 0, "Usage: kinledger", ""},
      {{"-h"}, 0, "--init DIR", ""},
      {{"--version"}, 0, "kinledger " KL_VERSION "\n", ""},
      {{"--frobnicate"}, 2, "", "unrecognized option '--frobnicate'"},
      {{"-x"}, 2, "", "Try 'kinledger --help'"},
      {{"--init"}, 2, "", "requires a directory"},
      {{"--init="}, 2, "", "requires a directory"},
      {{"stray"}, 2, "", "unexpected argument 'stray'"},
      {{"--init", "a", "--demo", "b"}, 2, "", "only one option"},
  };
  for (const auto& c : cases) {
    TempDir t;
    const Result r = kinledger(t, c.args);
    const std::string label = c.args[0];
    EXPECT_EQ(r.status, c.status) << label;
    // An empty expected string demands an empty stream rather than matching anything, so help may
    // not leak to stderr nor errors to stdout.
    if (*c.inOut) {
      EXPECT_NE(r.out.find(c.inOut), std::string::npos) << label << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, "") << label;
    }
    if (*c.inErr) {
      EXPECT_NE(r.err.find(c.inErr), std::string::npos) << label << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << label;
    }
    // Whatever its particular message, every usage error must also point to --help.
    if (c.status == 2) {
      EXPECT_NE(r.err.find("--help"), std::string::npos) << label;
    }
  }
  // "a" and "b" in the last case are relative paths; neither may turn up in the test's working
  // directory, since the conflict must be found before any database is made.
  EXPECT_FALSE(fs::exists("a") || fs::exists("b"));
}


// Runs the binary with `args` and standard output sent to `out`; at most a
// minute, so that a command that hangs fails instead of stopping the run.
Result runWithOutput(const TempDir& t, const std::vector<std::string>& args, const std::string& out) {
  // The command goes through a shell. Single quotes keep spaces in paths together, so no argument
  // may contain a single quote itself. On a timeout the status is 124, which no test here expects.
  std::string cmd = std::string("timeout 60 '") + KL_BINARY + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  // Input comes from /dev/null so that nothing can wait for the keyboard. Standard output goes to
  // `out` and is not read back, so Result::out stays empty.
  cmd += " >'" + out + "' 2>'" + t.file("stderr") + "' </dev/null";
  const int rc = std::system(cmd.c_str());
  Result r;
  // The exit code is defined only after a normal end; anything else becomes -1, which cannot be
  // mistaken for a real status.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.err = slurp(t.file("stderr"));
  return r;
}

// Like the GNU tools: a command whose last words could not be written out
// did not succeed, whatever else it did.
TEST(Cli, AStandardOutputThatCannotBeWrittenIsAFailure) {
  // /dev/full accepts an open but fails each write with "No space left on device", the text
  // expected below.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir t;
  const std::string db = t.file("db");
  // The order matters: --demo makes the database that the check, backup, export and chart read,
  // and the export makes the a.ged that the import reads.
  const std::vector<std::vector<std::string>> commands = {
      {"--version"},
      {"--help"},
      {"--demo", db},
      {"--init", t.file("empty")},
      {"--check", db},
      {"--backup", db, t.file("copy")},
      {"--export-gedcom", db, t.file("a.ged")},
      {"--import-gedcom", t.file("a.ged"), t.file("imported")},
      {"--chart", "pedigree", db, "1", t.file("c.svg")},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const Result r = runWithOutput(t, args, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kinledger: cannot write the standard output: No space left on device\n");
  }
  // Each did its work all the same.
  EXPECT_EQ(kinledger(t, {"--check", t.file("imported")}).out, "No broken links.\n");
  for (const char* made : {"copy/individ.dat", "empty/individ.dat", "c.svg"}) EXPECT_TRUE(fs::exists(t.file(made))) << made;
  // A command that failed keeps its own status.
  EXPECT_EQ(runWithOutput(t, {"--check", t.file("none")}, "/dev/full").status, 2);
  // Status 1 shows that the refusal wins over the failed output, which alone would give 2.
  EXPECT_EQ(runWithOutput(t, {"--init", db}, "/dev/full").status, 1);
}

// The files the commands write: never anything but a regular file replaced,
// never a link at the temporary name followed.
TEST(Cli, CommandsReplaceOnlyRegularFilesAndFollowNoPlantedLink) {
  TempDir t;
  const std::string db = t.file("db");
  ASSERT_EQ(kinledger(t, {"--demo", db}).status, 0);
  std::ofstream(t.file("victim.txt")) << "victim";
  ASSERT_EQ(::mkfifo(t.file("fifo.ged").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(t.file("fifo.svg").c_str(), 0644), 0);
  fs::create_directory(t.file("dir.svg"));
  // Making a device node usually needs privileges, so the outcome is kept and that one case is
  // skipped when it failed.
  const bool device = ::mknod(t.file("null.ged").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    std::vector<std::string> args;
    std::string target;
    std::string kind;   // what stands at the target
  } refused[] = {
      {{"--export-gedcom", db, t.file("fifo.ged")}, t.file("fifo.ged"), "a FIFO"},
      {{"--chart", "pedigree", db, "1", t.file("fifo.svg")}, t.file("fifo.svg"), "a FIFO"},
      {{"--chart", "pedigree", db, "1", t.file("dir.svg")}, t.file("dir.svg"), "a directory"},
      {{"--export-gedcom", db, t.file("null.ged")}, t.file("null.ged"), "a character device"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.target);
    if (c.kind == "a character device" && !device) continue;   // mknod is not allowed everywhere
    // symlink_status looks at the name itself and does not follow a link. The type is noted before
    // the run so that the same kind of object can be required afterwards.
    const auto type = fs::symlink_status(c.target).type();
    const Result r = kinledger(t, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kinledger: cannot write " + c.target + ": it is " + c.kind +
                         ", not a regular file; it was left as it is\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs::symlink_status(c.target).type(), type);
    // The temporary name beside the target must be gone too. symlink_status makes even a dangling
    // link count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.target + ".part")));
  }

  for (const char* file : {"out.ged", "out.svg"}) {
    const std::string name = file;
    SCOPED_TRACE(name);
    const std::string target = t.file(name);
    // The link sits where the command puts its temporary file. Writing through it would change
    // victim.txt, which is compared after both rounds.
    fs::create_symlink(t.file("victim.txt"), target + ".part");
    const Result r = name == "out.ged" ? kinledger(t, {"--export-gedcom", db, target})
                                       : kinledger(t, {"--chart", "pedigree", db, "1", target});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first bytes show that real output arrived: six characters for the GEDCOM header, five
    // for the XML declaration.
    EXPECT_EQ(slurp(target).substr(0, name == "out.ged" ? 6 : 5), name == "out.ged" ? "0 HEAD" : "<?xml");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".part")));
  }
  EXPECT_EQ(slurp(t.file("victim.txt")), "victim");
}

// An import reads a regular file only: a FIFO would wait for a writer for
// ever, and a directory is not "missing".
TEST(Cli, AnImportReadsOnlyARegularFile) {
  TempDir t;
  ASSERT_EQ(::mkfifo(t.file("fifo.ged").c_str(), 0644), 0);
  fs::create_directory(t.file("dir.ged"));
  const struct {
    std::string file;
    std::string why;
  } cases[] = {
      {t.file("fifo.ged"), "it is a FIFO, not a regular file"},
      {t.file("dir.ged"), "it is a directory, not a regular file"},
      {t.file("none.ged"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    // Run through the helper with the time limit, so an import that did block on the FIFO would
    // end as a failed case.
    const Result r = runWithOutput(t, {"--import-gedcom", c.file, t.file("new")}, t.file("stdout"));
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_EQ(r.err, "kinledger: cannot read " + c.file + ": " + c.why + "\n");
    // The source must be rejected before the target directory is made; this also leaves the same
    // target name free for the next case.
    EXPECT_FALSE(fs::exists(t.file("new")));
  }
}


// ----- the program in a real terminal ---------------------------------------

// The program started in `dir` with its errors kept in `dir`/stderr.txt.
std::string startIn(const std::string& dir) {
  // Errors go to a file so they stay off the captured screen and can be compared exactly. The
  // callers hand `dir` to TmuxSession as well.
  return std::string("'") + KL_BINARY + "' 2>'" + dir + "/stderr.txt'";
}

// A start-up key, then Esc, "y", Enter for a family screen if one came up.
// Past the start-up window to the family screen, then out with Esc and "y".
void leave(TmuxSession& s) {
  s.send("Space");
  // The wait keeps Escape from being sent before the family screen is up. Its result is not used;
  // if the screen does not come, the caller's waitForExit reports it.
  s.waitFor("Individ:");
  s.send("Escape y Enter");
}

TEST(Terminal, ProgramStartsSettlesTheConfigurationAndEnds) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir t;
  const std::string dir = t.path();
  // The directory already exists here, which --demo accepts as long as no database is in it.
  ASSERT_EQ(kinledger(t, {"--demo", dir}).status, 0);
  TmuxSession s(startIn(dir), dir);
  ASSERT_TRUE(s.waitFor("Press any key to continue")) << s.capture();
  EXPECT_NE(s.capture().find("KINLEDGER   The Yaro Family Tree Program"), std::string::npos);
  leave(s);
  ASSERT_TRUE(s.waitForExit()) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_EQ(slurp(dir + "/stderr.txt"), "");
  // Opened after the program has ended, so what is read is the configuration as it was left on
  // disk.
  Opened o(dir);
  // Fills DR for the DATAPATH comparison below: a directory of 29 characters is expected with its
  // slash, 30 in all, while one of 30 gives "./".
  ASSERT_TRUE(o.db.CONFIG.get(1));
  EXPECT_EQ(o.db.CONFIG.records(), 1);
  // The start directory, or "./" for one too long for the configuration.
  EXPECT_EQ(o.db.DR.DATAPATH.clip(), dir.size() < 30 ? dir + "/" : "./");
}

TEST(Terminal, MissingConfigurationEndsWithTheStoreReportAndHowToBegin) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir t;
  TmuxSession s(startIn(t.path()), t.path());
  // No key is sent: without a configuration the program must end by itself.
  ASSERT_TRUE(s.waitForExit()) << s.capture();
  EXPECT_EQ(s.exitStatus(), 2);
  EXPECT_EQ(slurp(t.file("stderr.txt")),
            "kinledger: cannot open " + t.path() + "/config.kld: error 2 FILE NOT FOUND\n"
            "To begin, make a database and start kinledger in its directory:\n"
            "  kinledger --init DIR                a new, empty database\n"
            "  kinledger --demo DIR                the demonstration family\n"
            "  kinledger --import-gedcom FILE DIR  a database from a GEDCOM file\n");
  // The failed start must not create the file it missed, or the next start would find one.
  EXPECT_FALSE(fs::exists(t.file("config.kld")));
}

TEST(Terminal, SecondCopyOnTheSameDataDirectoryIsRefused) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir t;
  const std::string dir = t.file("db");
  ASSERT_EQ(kinledger(t, {"--init", dir}).status, 0);
  TmuxSession first(startIn(dir), dir);
  // Waiting for the start-up window makes sure the first copy is running before the second is
  // started.
  ASSERT_TRUE(first.waitFor("Press any key to continue")) << first.capture();
  // Taken once the first copy is up, so its own start-up changes are part of the baseline.
  const auto before = snapshot(dir);

  // This file lies beside the database directory, not in it, so the second copy's message cannot
  // alter the snapshot.
  const std::string secondErr = t.file("second.txt");
  TmuxSession second(std::string("'") + KL_BINARY + "' 2>'" + secondErr + "'", dir);
  ASSERT_TRUE(second.waitForExit()) << second.capture();
  EXPECT_EQ(second.exitStatus(), 1);
  EXPECT_EQ(slurp(secondErr), "kinledger: KINLEDGER is already running on " + dir + "\n");
  EXPECT_EQ(snapshot(dir), before);

  // The first copy must still answer keys and end in the usual way after the second was turned
  // away.
  leave(first);
  EXPECT_TRUE(first.waitForExit()) << first.capture();
}

}  // namespace
}  // namespace kl
