// The commands that only read (--check, --export-gedcom, --chart, --backup;
// the research commands and the web site below)
// run while the program commits changes in a loop, in a child process: each
// must see one committed state whole, never half of a unit of work.
//
// State n (n = 0 before the first commit): individuals 1 to 7 are named
// "R<n>^P<k>"; place n is "TOWN<n>" and is the birth place of individual 1;
// individual 5 is a child of marriage 1 (1 and 2) when n is odd, of marriage
// 2 (6 and 7) when n is even. Every commit changes all of it, in three files.
//
// KL_READER_ROUNDS sets how many times each command runs (default 3).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/data/database.h"
#include "foundation/store/env.h"
#include "support/fixture.h"
#include "support/store_env_doubles.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kPeople = 7;

void setName(Database& db, int k, int n) {
  db.INDIVID.get(k);
  db.IND.NAME = "R" + std::to_string(n) + "^P" + std::to_string(k);
  db.INDIVID.put();
}

// Moves individual 5 to the marriage of state n and names the newest place
// as individual 1's birth place.
void linkState(Database& db, int n) {
  const int to = n % 2 == 1 ? 1 : 2, from = 3 - to;
  db.MARRIAGE.get(from);
  db.MAR.CHILD[2] = 0;
  db.MARRIAGE.put();
  db.MARRIAGE.get(to);
  db.MAR.CHILD[2] = 5;
  db.MARRIAGE.put();
  db.INDIVID.get(5);
  db.IND.PAR_MRIN = static_cast<int16_t>(to);
  db.INDIVID.put();
  db.INDIVID.get(1);
  db.IND.BIRTHPLACE = static_cast<int16_t>(n);
  db.INDIVID.put();
}

// State 0, on a new database made by the program.
void makeState0(const std::string& dir) {
  Database db;
  ASSERT_TRUE(db.store.attach(dir));
  db.nameFilesIn(dir);
  for (int k = 1; k <= kPeople; ++k) {
    clearRecord(db.IND);
    db.IND.NAME = "R0^P" + std::to_string(k);
    db.IND.SEX = k % 2 == 1 ? "M" : "F";
    ASSERT_TRUE(db.INDIVID.add());
  }
  for (int m = 1; m <= 2; ++m) {
    clearRecord(db.MAR);
    db.MAR.HUSBAND = static_cast<int16_t>(m == 1 ? 1 : 7);
    db.MAR.WIFE = static_cast<int16_t>(m == 1 ? 2 : 6);
    db.MAR.CHILD[1] = static_cast<int16_t>(m == 1 ? 3 : 4);
    ASSERT_TRUE(db.MARRIAGE.add());
  }
  const int marriageOf[kPeople + 1] = {0, 1, 1, 0, 0, 0, 2, 2};
  const int childOf[kPeople + 1] = {0, 0, 0, 1, 2, 0, 0, 0};
  for (int k = 1; k <= kPeople; ++k) {
    ASSERT_TRUE(db.INDIVID.get(k));
    db.IND.MRIN[1] = static_cast<int16_t>(marriageOf[k]);
    db.IND.PAR_MRIN = static_cast<int16_t>(childOf[k]);
    ASSERT_TRUE(db.INDIVID.put());
  }
  linkState(db, 0);
  ASSERT_TRUE(db.store.commit());
  db.store.detach();
}

// The program: commits state 1, 2, 3, ... until it is killed. Each write
// and sync takes a while, as on a slow disk, so that a reader that did not
// wait for a commit would read the files half-way through one.
pid_t startCommitting(const std::string& dir) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  FaultEnv slow;
  slow.beforeOp = [](FaultEnv::Op) { usleep(300); };
  Database db(&slow);
  if (!db.store.attach(dir)) _exit(3);
  db.nameFilesIn(dir);
  for (int n = 1;; ++n) {
    for (int k = 1; k <= kPeople; ++k) setName(db, k, n);
    clearRecord(db.PLA);
    db.PLA.NAME = "TOWN" + std::to_string(n);
    db.PLACE.add();
    linkState(db, n);
    if (!db.store.commit()) _exit(4);
  }
}

// Every number n of "R<n>" in `text`.
std::set<int> statesIn(const std::string& text) {
  std::set<int> found;
  for (std::size_t i = text.find('R'); i != std::string::npos; i = text.find('R', i + 1)) {
    std::size_t end = i + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > i + 1) found.insert(std::stoi(text.substr(i + 1, end - i - 1)));
  }
  return found;
}

// Where the birth place of individual 1 must show.
enum class Town { kAlways, kWithFirstMarriage, kNever };

// "" when `text` shows exactly one state, whole; else what is wrong.
// `parents` is the text that tells whose child individual 5 is: the mother
// of state n's marriage (P2 or P6) must be in it, the other not.
std::string oneState(const std::string& text, const std::string& parents, Town town, int* state) {
  const std::set<int> states = statesIn(text);
  if (states.size() != 1) return "states seen: " + std::to_string(states.size());
  const int n = *states.begin();
  *state = n;
  const bool firstMarriage = n % 2 == 1;
  const char* mother = firstMarriage ? "P2" : "P6";
  const char* other = firstMarriage ? "P6" : "P2";
  if (parents.find(mother) == std::string::npos || parents.find(other) != std::string::npos)
    return "individual 5 is not the child of state " + std::to_string(n) + "'s marriage";
  const bool shown = town == Town::kAlways || (town == Town::kWithFirstMarriage && firstMarriage);
  if (shown && n > 0 && text.find("TOWN" + std::to_string(n)) == std::string::npos)
    return "the birth place of state " + std::to_string(n) + " is missing";
  return "";
}

int rounds() {
  const char* s = std::getenv("KL_READER_ROUNDS");
  return s ? std::max(1, std::atoi(s)) : 3;
}

TEST(Readers, EveryReadingCommandSeesOneCommittedStateWhileTheProgramCommits) {
  TempDir t;
  const std::string dir = t.file("family");
  ASSERT_EQ(test::kinledger(t, {"--init", dir}).status, 0);
  makeState0(dir);
  const pid_t writer = startCommitting(dir);
  ASSERT_GT(writer, 0);
  long runs = 0, violations = 0;
  std::set<int> seen;
  auto judge = [&](const std::string& what, const std::string& problem, int state) {
    ++runs;
    seen.insert(state);
    if (problem.empty()) return;
    ++violations;
    ADD_FAILURE() << what << ": " << problem;
  };
  for (int round = 0; round < rounds(); ++round) {
    const std::string tag = std::to_string(round);
    int state = -1;
    {
      const test::RunResult r = test::kinledger(t, {"--check", dir});
      const bool sound = r.status == 0 && r.out.find("No broken links.") != std::string::npos &&
                         r.out.find("KINLEDGER is running on " + dir) == 0;
      judge("--check", sound ? "" : "status " + std::to_string(r.status) + ": " + r.out, 0);
    }
    {
      const std::string ged = t.file("out" + tag + ".ged");
      const test::RunResult r = test::kinledger(t, {"--export-gedcom", dir, ged});
      const std::string text = test::slurp(ged);
      // The family that lists individual 5 as a child names its mother.
      std::string parents;
      const auto child = text.find("1 CHIL @I5@");
      const auto family = text.rfind("0 @F", child == std::string::npos ? 0 : child);
      if (child != std::string::npos && family != std::string::npos) {
        const std::string fam = text.substr(family, child - family);
        const auto wife = fam.find("1 WIFE @I");
        if (wife != std::string::npos) parents = "P" + fam.substr(wife + 9, fam.find('@', wife + 9) - wife - 9);
      }
      judge("--export-gedcom", r.status != 0 ? r.err : oneState(text, parents, Town::kAlways, &state), state);
    }
    {
      const std::string pdf = t.file("chart" + tag + ".pdf");
      const test::RunResult r = test::kinledger(t, {"--chart", "pedigree", dir, "5", pdf});
      std::string text;
      if (r.status == 0 &&
          std::system(("pdftotext -raw -enc UTF-8 '" + pdf + "' '" + pdf + ".txt'").c_str()) == 0)
        text = test::slurp(pdf + ".txt");
      judge("--chart", r.status != 0 ? r.err : oneState(text, text, Town::kWithFirstMarriage, &state), state);
    }
    {
      const std::string copy = t.file("copy" + tag);
      const test::RunResult r = test::kinledger(t, {"--backup", dir, copy});
      std::string problem = r.status != 0 ? r.err : "";
      if (problem.empty()) {
        Database db;
        if (!db.store.attach(copy)) {
          problem = "the copy cannot be opened";
        } else {
          db.nameFilesIn(copy);
          std::string text, parents;
          for (int k = 1; k <= kPeople; ++k)
            if (db.INDIVID.get(k)) text += db.IND.NAME.clip() + "\n";
          if (db.INDIVID.get(5) && db.IND.PAR_MRIN >= 1 && db.MARRIAGE.get(db.IND.PAR_MRIN))
            parents = "P" + std::to_string(db.MAR.WIFE);
          problem = oneState(text, parents, Town::kNever, &state);
          if (problem.empty() && db.PLACE.records() != state)
            problem = "state " + std::to_string(state) + " with " + std::to_string(db.PLACE.records()) + " places";
          db.store.detach();
        }
      }
      judge("--backup", problem, state);
      fs::remove_all(copy);
    }
  }
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the program stopped committing: status " << status;
  std::printf("readers: %ld runs, %zu states, %ld violations\n", runs, seen.size(), violations);
  // The commands ran while the states moved on.
  EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// The research commands and the web site read the last committed state of
// a database the program holds in the middle of a change, like the others.
TEST(Readers, ResearchAndTheWebSiteReadARunningDatabase) {
  test::TempDir t;
  const std::string db = t.file("family");
  ASSERT_EQ(test::kinledger(t, {"--demo", db}).status, 0);
  Database open;   // the program, in the middle of a change
  ASSERT_TRUE(open.store.attach(db));
  open.nameFilesIn(db);
  ASSERT_TRUE(open.INDIVID.get(1));
  open.IND.NAME = "UNSAVED^Not yet";
  ASSERT_TRUE(open.INDIVID.put());

  const struct {
    std::vector<std::string> args;
  } cases[] = {{{"--verify", db, "--max-age", "200"}},
               {{"--duplicates", db}},
               {{"--relationship", db, "1", "2"}},
               {{"--web", db, t.file("site")}}};
  for (const auto& c : cases) {
    const test::RunResult r = test::kinledger(t, c.args);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.out.find("UNSAVED"), std::string::npos) << c.args[0];
  }
  EXPECT_EQ(test::slurp(t.file("site") + "/i1.html").find("UNSAVED"), std::string::npos);
  EXPECT_NE(test::slurp(t.file("site") + "/i1.html").find("<html"), std::string::npos);
  EXPECT_TRUE(open.store.commit());
}

}  // namespace
}  // namespace kl
