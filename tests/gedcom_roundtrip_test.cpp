// GEDCOM through the built program: the demonstration database and the real
// file pres2020.ged exported, imported and exported again; what the command
// line refuses; an import killed half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/data/record_rules.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the built program as a child process and judges it by exit status, printed text and the
// files it leaves. The tests share a chain: make or import a database, export it, import that
// export into a second directory, export again, then compare. Two comparisons back each other up:
// undated() sets the GEDCOM texts side by side, while people() opens the databases themselves and
// so also shows a field that both exports would drop alike. Later tests use snapshot() to prove
// that refusals change nothing, and a killed child process to prove that an interrupted import can
// be repeated.
const std::string kPres = test::testData("pres2020.ged");

using test::kinledger;
using test::slurp;
using Result = test::RunResult;

// Maps each regular file's path, relative to dir, to its whole contents. Comparing two such maps
// shows a file added, removed or changed by a single byte; empty directories do not appear in it.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return files;
}

// The file without the header's date line.
std::string undated(const std::string& ged) {
  // The leading newline and the level 1 pick the header's line: dates of events stand at level 2
  // and do not match. The cut runs from the newline before the line up to the one after it, which
  // is kept, so the neighbouring lines stay apart. Without a match, at + 1 wraps to 0 and the
  // unused search does no harm.
  const std::size_t at = ged.find("\n1 DATE ");
  const std::size_t end = ged.find('\n', at + 1);
  return at == std::string::npos ? ged : ged.substr(0, at) + ged.substr(end);
}

// Every individual of the database in words: fields, places by name, notes.
std::vector<std::string> people(const std::string& dir) {
  Database db;
  // A fatal store error becomes an exception, which fails the calling test with the handler's
  // first argument as its message.
  db.store.setFatalHandler([](const std::string& f, int, std::string_view) { throw std::runtime_error(f); });
  EXPECT_TRUE(db.store.attach(dir));
  db.nameFilesIn(dir);
  std::vector<std::string> out;
  const int n = db.INDIVID.records();
  for (int rin = 1; rin <= n; ++rin) {
    // A deleted record still takes its place in the list, so entry rin - 1 belongs to individual
    // rin. Skipping it would shift all later people and let two databases with different numbering
    // look alike.
    if (!readLiveIndividual(db, rin)) {
      out.push_back("deleted");
      continue;
    }
    // Copied out of the shared buffer db.IND, so that r stays the same whatever the place and note
    // reads below do to the database's buffers.
    const IndRecord r = db.IND;
    std::ostringstream s;
    s << r.NAME.clip() << "|" << r.SEX.str() << "|" << r.BIRTHDATE.str() << "@" << placeName(db, r.BIRTHPLACE).clip()
      << "|" << r.CHRDATE.str() << "@" << placeName(db, r.CHRPLACE).clip() << "|" << r.DEATHDATE.str() << "@"
      << placeName(db, r.DEATHPLACE).clip() << "|" << r.BURDATE.str() << "@" << placeName(db, r.BURPLACE).clip()
      << "|" << r.BAPDATE.str() << r.BAPTEMP.str() << r.ENDDATE.str() << r.ENDTEMP.str() << r.SEALDATE.str()
      << r.SEALTEMP.str() << "|" << r.PAR_MRIN;
    // MRIN is indexed from 1 to 8 here. The marriage numbers go in as they are, so a round trip
    // must keep the numbering and not merely who is married to whom.
    for (int k = 1; k <= 8; ++k) s << "," << r.MRIN[k];
    // Notes are a chain of HISTORY records: the individual holds the first number and each record
    // the next, with 0 as the end. A record that cannot be read also ends the walk, so a broken
    // chain gives a shorter text and an unequal comparison.
    for (int line = r.HISTORY; line != 0 && db.HISTORY.get(line); line = db.HIS.NEXTPTR) s << "|" << db.HIS.NOTE.clip();
    out.push_back(s.str());
  }
  // Detached before returning, because callers go on to run the program on the same directory.
  db.store.detach();
  return out;
}

TEST(GedcomRoundTrip, DemoDatabaseComesBackWhole) {
  TempDir t;
  const std::string demo = t.file("demo"), back = t.file("back");
  ASSERT_EQ(kinledger(t, {"--demo", demo}).status, 0);
  Result r = kinledger(t, {"--export-gedcom", demo, t.file("a.ged")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Exported 30 individuals and 6 families to " + t.file("a.ged") + ".\n");
  r = kinledger(t, {"--import-gedcom", t.file("a.ged"), back});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Imported 30 individuals, 6 families, 8 places and 7 note lines into " + back +
                       ".\nEverything in the file was kept.\n");
  // The report is written even when nothing was lost, and then says so.
  EXPECT_EQ(slurp(back + "/gedcom-import.txt"),
            "What KINLEDGER could not keep of " + t.file("a.ged") + "\n\nNothing: every line of the file was kept.\n");
  EXPECT_EQ(kinledger(t, {"--check", back}).out, "No broken links.\n");
  // Compares the records directly. The equal exports checked below could not show a loss that the
  // exporter itself makes both times.
  EXPECT_EQ(people(back), people(demo));
  ASSERT_EQ(kinledger(t, {"--export-gedcom", back, t.file("b.ged")}).status, 0);
  EXPECT_EQ(undated(slurp(t.file("b.ged"))), undated(slurp(t.file("a.ged"))));
}

// The first import may cut what does not fit, so the source file is not compared with anything.
// From then on nothing more may be lost: the second import must keep everything, and databases and
// exports must agree.
TEST(GedcomRoundTrip, RealFileImportsAndItsExportComesBackEqual) {
  if (!fs::exists(kPres)) GTEST_SKIP() << "tests/data/pres2020.ged is missing";
  TempDir t;
  const std::string one = t.file("one"), two = t.file("two");
  Result r = kinledger(t, {"--import-gedcom", kPres, one});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Imported 2322 individuals, 1115 families, ", 0), 0u) << r.out;
  // Every item the terminal counts is a line of the report, and the
  // terminal shows the report's summary.
  const std::string report = slurp(one + "/gedcom-import.txt");
  std::size_t lines = 0;
  // The newline in the pattern counts "Line " only at the start of a line, not inside a quoted
  // name or note.
  for (std::size_t at = report.find("\nLine "); at != std::string::npos; at = report.find("\nLine ", at + 1)) ++lines;
  const std::string head = std::to_string(lines) + " items did not fit the records";
  const std::size_t from = report.find(head + ":\n");
  ASSERT_NE(from, std::string::npos) << report.substr(0, 400);
  // Takes the text after the heading's ":\n" up to and including the newline of the last summary
  // line. With from at 0, a heading of 30 characters and one summary line of 41, the blank line is
  // found at 73, and 73 + 1 - 30 - 2 gives 42: the line and its newline.
  const std::string summary = report.substr(from + head.size() + 2, report.find("\n\n", from) + 1 - from - head.size() - 2);
  EXPECT_NE(summary.find(" place names cut\n"), std::string::npos) << summary;
  // The terminal has the same heading and summary, but names the report's path where the report
  // has only a colon.
  EXPECT_NE(r.out.find("\n" + head + "; they are listed in " + one + "/gedcom-import.txt:\n" + summary),
            std::string::npos)
      << r.out;
  EXPECT_EQ(kinledger(t, {"--check", one}).out, "No broken links.\n");

  ASSERT_EQ(kinledger(t, {"--export-gedcom", one, t.file("first.ged")}).status, 0);
  std::istringstream first(slurp(t.file("first.ged")));
  // GEDCOM limits the length of a line to 255 characters. getline has already removed the newline,
  // so this measures the bytes before it; the assertion stops at the first line that is too long.
  for (std::string line; std::getline(first, line);) ASSERT_LE(line.size(), 255u) << line;
  r = kinledger(t, {"--import-gedcom", t.file("first.ged"), two});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Imported 2322 individuals, 1115 families, ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Everything in the file was kept.\n"), std::string::npos) << r.out;
  ASSERT_EQ(kinledger(t, {"--export-gedcom", two, t.file("second.ged")}).status, 0);
  EXPECT_EQ(undated(slurp(t.file("second.ged"))), undated(slurp(t.file("first.ged"))));
  EXPECT_EQ(people(two), people(one));
}

// Every file of tests/data: what we write of it comes back as it was, and
// our export of that is the same file byte for byte but the header's date.
TEST(GedcomRoundTrip, EveryFileWeWriteComesBackByteEqual) {
  TempDir t;
  int files = 0;
  for (const auto& e : fs::directory_iterator(test::testData(""))) {
    if (e.path().extension() != ".ged") continue;
    ++files;
    // All files share one temporary directory, so the stem in each output name keeps their
    // databases and exports apart.
    const std::string name = e.path().stem().string();
    const std::string one = t.file(name + "-1"), two = t.file(name + "-2");
    const std::string a = t.file(name + "-a.ged"), b = t.file(name + "-b.ged");
    Result r = kinledger(t, {"--import-gedcom", e.path().string(), one});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    ASSERT_EQ(kinledger(t, {"--export-gedcom", one, a}).status, 0) << name;
    r = kinledger(t, {"--import-gedcom", a, two});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    // Only the second import must be without loss; the first reads foreign files and may drop what
    // the records cannot hold.
    EXPECT_NE(r.out.find("\nEverything in the file was kept.\n"), std::string::npos) << name << ": " << r.out;
    ASSERT_EQ(kinledger(t, {"--export-gedcom", two, b}).status, 0) << name;
    EXPECT_EQ(undated(slurp(b)), undated(slurp(a))) << name;
    EXPECT_EQ(people(two), people(one)) << name;
  }
  // Without this count, an empty or misplaced data directory would pass, as the loop would check
  // nothing.
  EXPECT_GE(files, 8);
}

// The terminal sums the losses up as the report does, which then lists them.
TEST(GedcomRoundTrip, TheTerminalShowsTheReportsSummary) {
  TempDir t;
  const std::string suffix = test::testData("suffix.ged"), one = t.file("one");
  Result r = kinledger(t, {"--import-gedcom", suffix, one});
  ASSERT_EQ(r.status, 0) << r.err;
  // The nouns follow their counts, "1 individual" but "0 families", while "they are listed" stays
  // plural even for one item.
  EXPECT_EQ(r.out, "Imported 1 individual, 0 families, 0 places and 0 note lines into " + one +
                       ".\n1 item did not fit the records; they are listed in " + one +
                       "/gedcom-import.txt:\n     1 name stored otherwise than written\n");
  EXPECT_EQ(slurp(one + "/gedcom-import.txt"),
            "What KINLEDGER could not keep of " + suffix +
                "\n\n1 item did not fit the records:\n     1 name stored otherwise than written\n\n"
                "Name stored otherwise than written (1)\n"
                "Line 7, individual @I1@ (William Jefferson Blythe II): the suffix \"II\" after the surname has no "
                "field of its own; it is kept after the given names, as \"William Jefferson II Blythe\"\n");
  // Only a routine description: nothing else was lost.
  std::ofstream(t.file("routine.ged")) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n"
                                          "2 TYPE Birth of Ann Lee\n2 DATE 1900\n0 TRLR\n";
  // The temporary stream above closes at the end of its statement, so the file is complete before
  // the program reads it. The lost TYPE line is its sixth, the number the report must give.
  r = kinledger(t, {"--import-gedcom", t.file("routine.ged"), t.file("two")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Imported 1 individual, 0 families, 0 places and 0 note lines into " + t.file("two") +
                       ".\nEverything in the file was kept but 1 routine event description, which only repeats "
                       "the event and the name; they are listed in " + t.file("two") + "/gedcom-import.txt.\n");
  EXPECT_EQ(slurp(t.file("two") + "/gedcom-import.txt"),
            "What KINLEDGER could not keep of " + t.file("routine.ged") +
                "\n\nEvery line of the file was kept but 1 routine event description, which only repeats the "
                "event and the name.\n\nRoutine event description (1)\n"
                "Line 6, individual @I1@ (Ann Lee): type (TYPE) \"Birth of Ann Lee\" is not kept\n");
}

TEST(GedcomRoundTrip, RefusalsTouchNothing) {
  TempDir t;
  const std::string demo = t.file("demo");
  ASSERT_EQ(kinledger(t, {"--demo", demo}).status, 0);
  ASSERT_EQ(kinledger(t, {"--export-gedcom", demo, t.file("a.ged")}).status, 0);
  // Taken once, before both refused commands, and compared after them, so it covers the import
  // into the database and the export over one of its files.
  const auto before = snapshot(demo);

  // Into a directory that holds a database.
  Result r = kinledger(t, {"--import-gedcom", t.file("a.ged"), demo});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already holds a family database"), std::string::npos) << r.err;
  // Over a file of the database.
  r = kinledger(t, {"--export-gedcom", demo, demo + "/individ.dat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is a file of the database itself"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(demo), before);

  // A damaged file: the message names the line; no directory is made.
  std::ofstream(t.file("cut.ged")) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n";
  r = kinledger(t, {"--import-gedcom", t.file("cut.ged"), t.file("new")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kinledger: " + t.file("cut.ged") +
                       ": line 4: the file ends without its last line (0 TRLR): it may have been cut off\n"
                       "Nothing was written.\n");
  EXPECT_FALSE(fs::exists(t.file("new")));
  // A report's place that holds no regular file is refused before anything
  // is made; a planted link at the report's temporary name is not followed.
  fs::create_directories(t.file("fifo"));
  // Opening a FIFO for writing normally waits for a reader, so a program that did not look at the
  // file type first could hang here instead of failing.
  ASSERT_EQ(mkfifo(t.file("fifo/gedcom-import.txt").c_str(), 0644), 0);
  r = kinledger(t, {"--import-gedcom", t.file("a.ged"), t.file("fifo")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kinledger: " + t.file("fifo/gedcom-import.txt") +
                       " is there and is not a regular file; nothing was written\n");
  EXPECT_EQ(r.out, "");
  // The directory still holds one entry, the FIFO itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.file("fifo")), fs::directory_iterator()), 1);
  std::ofstream(t.file("victim.txt")) << "keep me";
  fs::create_directories(t.file("linked"));
  fs::create_symlink(t.file("victim.txt"), t.file("linked/gedcom-import.txt.part"));
  r = kinledger(t, {"--import-gedcom", t.file("a.ged"), t.file("linked")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(t.file("victim.txt")), "keep me");
  // symlink_status looks at the entry itself. Plain fs::is_regular_file would follow a link to
  // victim.txt and accept it.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.file("linked/gedcom-import.txt"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.file("linked/gedcom-import.txt.part"))));

  // Scratch files go where TMPDIR says: when they cannot be made there, the
  // import is refused with nothing made.
  const char* tmpdir = std::getenv("TMPDIR");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedTmpdir = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", t.file("no-such-dir").c_str(), 1);
  r = kinledger(t, {"--import-gedcom", t.file("a.ged"), t.file("new")});
  // Restored before the checks, so later tests see the old environment. A variable that was unset
  // is unset again, since an empty TMPDIR is not the same as none.
  if (tmpdir != nullptr) setenv("TMPDIR", savedTmpdir.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("scratch file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t.file("new")));

  // No database to export; a missing file to import; the options' arguments.
  EXPECT_EQ(kinledger(t, {"--export-gedcom", t.path(), t.file("x.ged")}).status, 1);
  EXPECT_EQ(kinledger(t, {"--import-gedcom", t.file("none.ged"), t.file("new")}).status, 2);
  r = kinledger(t, {"--import-gedcom", t.file("a.ged")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("requires a GEDCOM file and a directory"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(t.file("new")));
}

// Killed at a random moment, an import leaves either the whole database or
// a directory that a second import takes as if nothing had happened.
TEST(GedcomRoundTrip, ImportKilledHalfWayLeavesNoHalfDatabase) {
  if (!fs::exists(kPres)) GTEST_SKIP() << "tests/data/pres2020.ged is missing";
  // The fixed seed repeats the same delays on every run; where in the import each one falls still
  // depends on the machine's speed.
  std::mt19937 random(20261224);
  for (int run = 0; run < 6; ++run) {
    TempDir t;
    const std::string dir = t.file("db");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      freopen("/dev/null", "w", stdout);
      execl(KL_BINARY, KL_BINARY, "--import-gedcom", kPres.c_str(), dir.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit ends the child at once; returning would carry on with
      // the tests in a second process and remove the parent's temporary directory.
      _exit(127);
    }
    // Waits from 0 to 119,999 microseconds, so the kill may come before the import has made
    // anything, in the middle, or after its end.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 120000));
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. If the child has already
    // ended, its process number stays reserved until waitpid, and the signal reaches nobody else.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that it cannot still be writing when the second
    // import starts. Its status is not checked, as being killed and finishing are both allowed.
    waitpid(child, &status, 0);
    // Run again: a database that holds nothing yet is made anew; one the
    // killed import finished is refused as holding data.
    const Result again = kinledger(t, {"--import-gedcom", kPres, dir});
    EXPECT_TRUE(again.status == 0 ||
                (again.status == 1 && again.err.find("already holds") != std::string::npos))
        << "run " << run << ": " << again.err;
    // Holds on both paths: the database is whole whether the killed import finished it or the
    // second one made it.
    EXPECT_EQ(kinledger(t, {"--check", dir}).out, "No broken links.\n") << "run " << run;
    EXPECT_EQ(people(dir).size(), 2322u) << "run " << run;
    // The records never without their report.
    EXPECT_NE(slurp(dir + "/gedcom-import.txt").find(" items did not fit the records:\n"), std::string::npos)
        << "run " << run;
  }
}

}  // namespace
}  // namespace kl
