// Our exports checked against two other GEDCOM readers: Gedcom.pm's 5.5.1
// grammar and Gramps' import; and Gramps' export of the same data imported
// by us. Skipped, saying why, when a peer is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::slurp;

// Runs a shell command, its output in `scratch`; the exit status.
int run(const TempDir& scratch, const std::string& cmd, std::string* err = nullptr) {
  const int rc = std::system((cmd + " >" + scratch.file("peer.out") + " 2>" + scratch.file("peer.err") +
                              " </dev/null").c_str());
  if (err != nullptr) *err = slurp(scratch.file("peer.err"));
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string q(const std::string& s) { return "'" + s + "'"; }

bool haveGramps() { return std::system("command -v gramps >/dev/null 2>&1") == 0; }
bool haveGedcomPm() { return std::system("perl -MGedcom -e1 >/dev/null 2>&1") == 0; }

int count(const std::string& ged, const std::string& tag) {
  int n = 0;
  for (std::size_t at = ged.find(tag + "\n"); at != std::string::npos; at = ged.find(tag + "\n", at + 1))
    if (at > 0 && ged[at - 1] == ' ' && ged.rfind("\n0 @", at) == ged.rfind('\n', at - 1)) ++n;
  return n;
}

// An export without its header's date and its submitter record.
std::string withoutSubmitter(const std::string& ged) {
  std::string out;
  bool skipping = false;
  for (std::size_t at = 0; at < ged.size();) {
    std::size_t end = ged.find('\n', at);
    end = end == std::string::npos ? ged.size() : end + 1;
    const std::string line = ged.substr(at, end - at);
    if (line[0] == '0') skipping = line == "0 @U1@ SUBM\n";
    if (!skipping && line.rfind("1 DATE ", 0) != 0) out += line;
    at = end;
  }
  return out;
}

struct Exported {
  std::string name;
  std::string file;
  int individuals, families;
};

// Our export of the demonstration database and of pres2020 (when present).
std::vector<Exported> ourExports(const TempDir& t) {
  std::vector<Exported> out;
  const std::string k = q(KL_BINARY);
  EXPECT_EQ(run(t, k + " --demo " + q(t.file("demo"))), 0);
  EXPECT_EQ(run(t, k + " --export-gedcom " + q(t.file("demo")) + " " + q(t.file("demo.ged"))), 0);
  out.push_back({"demo", t.file("demo.ged"), 30, 6});
  const std::string pres = test::testData("pres2020.ged");
  if (fs::exists(pres)) {
    EXPECT_EQ(run(t, k + " --import-gedcom " + q(pres) + " " + q(t.file("pres"))), 0);
    EXPECT_EQ(run(t, k + " --export-gedcom " + q(t.file("pres")) + " " + q(t.file("pres.ged"))), 0);
    out.push_back({"pres2020", t.file("pres.ged"), 2322, 1115});
  }
  return out;
}

TEST(GedcomPeers, GedcomPmFindsNothingAgainstItsGrammar) {
  if (!haveGedcomPm()) GTEST_SKIP() << "Gedcom.pm is not installed (Debian package libgedcom-perl)";
  TempDir t;
  std::vector<Exported> exports = ourExports(t);
  // Our exports of the small files of tests/data too: blank names, dates of
  // other calendars, cut names.
  for (const auto& f : fs::directory_iterator(test::testData(""))) {
    const std::string name = f.path().stem().string();
    if (f.path().extension() != ".ged" || name == "pres2020") continue;
    const std::string db = t.file("small-" + name), ged = t.file("small-" + name + ".ged");
    EXPECT_EQ(run(t, q(KL_BINARY) + " --import-gedcom " + q(f.path().string()) + " " + q(db)), 0) << name;
    EXPECT_EQ(run(t, q(KL_BINARY) + " --export-gedcom " + q(db) + " " + q(ged)), 0) << name;
    exports.push_back({name, ged, 0, 0});
  }
  for (const Exported& e : exports) {
    std::string err;
    const int status = run(t,
                           "perl -MGedcom -e '$g = Gedcom->new(grammar_version => \"5.5.1\", gedcom_file => "
                           "$ARGV[0], read_only => 1); exit !$g->validate' " + q(e.file),
                           &err);
    EXPECT_EQ(status, 0) << e.name << ": " << err;
    EXPECT_EQ(err, "") << e.name;
  }
}

// Gramps reads our files with no error but temple codes it does not know
// (our codes are the users' own three letters), finds the same people and
// families; what it writes back we read into a sound database.
TEST(GedcomPeers, GrampsReadsOurFilesAndWeReadItsExport) {
  if (!haveGramps()) GTEST_SKIP() << "Gramps is not installed (Debian package gramps)";
  TempDir t;
  for (const Exported& e : ourExports(t)) {
    const std::string home = t.file("gramps-" + e.name), theirs = t.file(e.name + "-gramps.ged");
    fs::create_directories(home);
    std::string err;
    run(t, "env HOME=" + q(home) + " GRAMPSHOME=" + q(home) + " gramps -y -q -i " + q(e.file) + " -e " + q(theirs),
        &err);
    const std::size_t at = err.find("GEDCOM import report: ");
    ASSERT_NE(at, std::string::npos) << e.name << ": " << err;
    std::string report = err.substr(at);
    report = report.substr(0, report.find("\nExporting"));
    if (e.name == "pres2020") {
      EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    }
    if (report.find("No errors detected") == std::string::npos) {
      std::string rest = report.substr(report.find("detected") + 9);
      for (std::size_t from = 0; from < rest.size();) {
        std::size_t end = rest.find('\n', from);
        if (end == std::string::npos) end = rest.size();
        const std::string line = rest.substr(from, end - from);
        if (!line.empty()) {
          EXPECT_EQ(line.rfind("Invalid temple code", 0), 0u) << e.name << ": " << line;
        }
        from = end + 1;
      }
    }
    const std::string ged = slurp(theirs);
    EXPECT_EQ(count(ged, "INDI"), e.individuals) << e.name;
    EXPECT_EQ(count(ged, "FAM"), e.families) << e.name;

    const std::string back = t.file(e.name + "-back");
    EXPECT_EQ(run(t, q(KL_BINARY) + " --import-gedcom " + q(theirs) + " " + q(back), &err), 0) << err;
    EXPECT_EQ(run(t, q(KL_BINARY) + " --check " + q(back)), 0) << e.name;
    EXPECT_EQ(slurp(t.file("peer.out")), "No broken links.\n") << e.name;
    if (e.name != "demo") continue;
    // Through Gramps and back the demonstration family is whole: the same
    // numbers, names, dates, places, ordinances and notes. Only the
    // submitter stays behind in Gramps.
    EXPECT_EQ(run(t, q(KL_BINARY) + " --export-gedcom " + q(back) + " " + q(t.file("again.ged"))), 0);
    EXPECT_EQ(withoutSubmitter(slurp(t.file("again.ged"))), withoutSubmitter(slurp(e.file)));
  }
}

// Both exports that keep the living private read into Gramps with no error
// but its temple codes, with the people and families they hold. In 1990
// fourteen of the demonstration family are presumed living.
TEST(GedcomPeers, GrampsReadsTheExportsThatKeepTheLivingPrivate) {
  if (!haveGramps()) GTEST_SKIP() << "Gramps is not installed (Debian package gramps)";
  TempDir t;
  const std::string k = q(KL_BINARY);
  ASSERT_EQ(run(t, k + " --demo " + q(t.file("demo"))), 0);
  for (const auto& [living, individuals] : {std::pair<std::string, int>{"private", 30}, {"omit", 16}}) {
    const std::string ged = t.file(living + ".ged"), theirs = t.file(living + "-gramps.ged");
    ASSERT_EQ(run(t, "env KINLEDGER_TODAY=1990-06-01 " + k + " --export-gedcom " + q(t.file("demo")) + " " +
                         q(ged) + " --living " + living),
              0);
    const std::string home = t.file("gramps-" + living);
    fs::create_directories(home);
    std::string err;
    run(t, "env HOME=" + q(home) + " GRAMPSHOME=" + q(home) + " gramps -y -q -i " + q(ged) + " -e " + q(theirs),
        &err);
    const std::size_t at = err.find("GEDCOM import report: ");
    ASSERT_NE(at, std::string::npos) << living << ": " << err;
    std::string report = err.substr(at);
    report = report.substr(0, report.find("\nExporting"));
    if (report.find("No errors detected") == std::string::npos) {
      const std::string rest = report.substr(report.find("detected") + 9);
      for (std::size_t from = 0, end; from < rest.size(); from = end + 1) {
        end = rest.find('\n', from);
        if (end == std::string::npos) end = rest.size();
        const std::string line = rest.substr(from, end - from);
        if (!line.empty()) {
          EXPECT_EQ(line.rfind("Invalid temple code", 0), 0u) << living << ": " << line;
        }
      }
    }
    const std::string back = slurp(theirs);
    EXPECT_EQ(count(back, "INDI"), individuals) << living;
    EXPECT_EQ(count(back, "FAM"), 6) << living;
  }
}

}  // namespace
}  // namespace kl
