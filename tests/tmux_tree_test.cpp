// The real program in a real terminal: on the demonstration database, go to
// a person by RIN, open the family tree, walk up three generations and back
// down two, and choose with Enter; the family screen then shows the person
// chosen. The people are read from the database first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/cp437.h"
#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string rin(int n) {
  std::string s = std::to_string(n);
  return std::string(5 - s.size(), '0') + s;
}

// One person as the family screen and the tree show them (UTF-8).
struct Seen {
  int rin = 0;
  std::string name;
  std::string year;   // characters 8 to 11 of the birth date
};

Seen person(Database& db, int rin) {
  Seen s;
  if (rin > 0 && db.INDIVID.get(rin)) {
    s.rin = rin;
    s.name = cp437ToUtf8(displayName(db.IND.NAME.view()));
    s.year = cp437ToUtf8(std::string(db.IND.BIRTHDATE.view().substr(7, 4)));
  }
  return s;
}

int fatherOf(Database& db, int rin) {
  if (rin <= 0 || !db.INDIVID.get(rin)) return 0;
  const int16_t parents = db.IND.PAR_MRIN;
  if (parents <= 0 || !db.MARRIAGE.get(parents)) return 0;
  return db.MAR.HUSBAND;
}

// The first person with a father, a grandfather and a great-grandfather on
// the father's side: line[0] the person, line[3] the great-grandfather.
std::vector<Seen> paternalLine(const std::string& dir) {
  std::vector<Seen> line;
  Database db;
  db.nameFilesIn(dir);
  if (!db.store.attach(dir)) return line;
  for (int r = 1; r <= db.INDIVID.records() && line.empty(); ++r) {
    std::vector<int> rins{r};
    while (rins.size() < 4 && rins.back() != 0) rins.push_back(fatherOf(db, rins.back()));
    if (rins.size() == 4 && rins.back() != 0)
      for (int x : rins) line.push_back(person(db, x));
  }
  db.store.detach();
  return line;
}

std::vector<std::string> lines(const std::string& pane) {
  std::vector<std::string> out;
  std::istringstream in(pane);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Waits until screen row `row` (1-based) holds all of `texts`.
bool waitRow(const TmuxSession& s, int row, const std::vector<std::string>& texts, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    const auto l = lines(s.capture());
    if (static_cast<int>(l.size()) >= row) {
      bool all = true;
      for (const auto& t : texts) all = all && l[static_cast<std::size_t>(row - 1)].find(t) != std::string::npos;
      if (all) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

std::string treeText(const Seen& p) { return p.name + " [" + p.year + "]"; }

TEST(TmuxTree, WalkUpAndBackThenChoose) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string db = dir.file("demo");
  ASSERT_EQ(std::system((std::string(KL_BINARY) + " --demo " + db + " >/dev/null 2>&1").c_str()), 0);
  const std::vector<Seen> line = paternalLine(db);
  ASSERT_EQ(line.size(), 4u) << "the walk needs three generations of fathers";

  TmuxSession s(std::string(KL_BINARY), db);
  ASSERT_TRUE(s.waitFor("Press any key", 10)) << s.capture();
  s.send("Space");
  ASSERT_TRUE(waitRow(s, 10, {"Individ:", rin(1)})) << s.capture();

  // R: to the start of the line.
  s.send("r");
  ASSERT_TRUE(waitRow(s, 22, {"Enter New RIN:"})) << s.capture();
  s.sendLiteral(std::to_string(line[0].rin));
  s.send("Enter");
  ASSERT_TRUE(waitRow(s, 10, {"Individ:", line[0].name, rin(line[0].rin)})) << s.capture();

  // T: the tree around him, his father on row 8, grandfather on row 6.
  s.send("t");
  ASSERT_TRUE(waitRow(s, 3, {"FAMILY TREE"})) << s.capture();
  EXPECT_TRUE(waitRow(s, 12, {treeText(line[0])})) << s.capture();
  EXPECT_TRUE(waitRow(s, 8, {treeText(line[1])})) << s.capture();
  EXPECT_TRUE(waitRow(s, 6, {treeText(line[2])})) << s.capture();
  EXPECT_TRUE(waitRow(s, 5, {treeText(line[3])})) << s.capture();

  // Up three generations, back two, Enter: the father is chosen.
  s.send("Up");
  s.send("Up");
  s.send("Up");
  s.send("Left");
  s.send("Left");
  s.send("Enter");
  EXPECT_TRUE(waitRow(s, 10, {"Individ:", line[1].name, rin(line[1].rin)})) << s.capture();
  EXPECT_EQ(s.capture().find("FAMILY TREE"), std::string::npos) << s.capture();

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS (Y/N)?:", 10)) << s.capture();
  s.sendLiteral("Y");
  s.send("Enter");
  EXPECT_TRUE(s.waitForExit(10)) << s.capture();
}

}  // namespace
}  // namespace kl
