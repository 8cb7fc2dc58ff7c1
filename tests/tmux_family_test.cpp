// The real program in a real terminal: a walk over the demonstration family
// on the family screen (spouse, father, the second page of children and
// back) and out with Esc and "Y". The family is read from the database
// first, so the test follows whatever the demonstration holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

// One person as the family screen shows them.
struct Seen {
  int rin = 0;
  std::string name;   // UTF-8
};

// What the walk expects, read from the database through the store.
struct DemoFamily {
  Seen me, spouse, father;
  std::vector<Seen> children;   // of marriage entry 1
};

Seen person(Database& db, int16_t rin) {
  Seen s;
  if (rin > 0 && db.INDIVID.get(rin)) {
    s.rin = rin;
    s.name = cp437ToUtf8(displayName(db.IND.NAME.view()));
  }
  return s;
}

DemoFamily readDemo(const std::string& dir) {
  DemoFamily d;
  Database db;
  db.nameFilesIn(dir);
  if (!db.store.attach(dir)) return d;
  d.me = person(db, 1);
  if (!db.INDIVID.get(1)) return d;
  const int16_t parents = db.IND.PAR_MRIN;
  const int16_t own = db.IND.MRIN[1];
  if (own > 0 && db.MARRIAGE.get(own)) {
    const MarRecord m = db.MAR;
    d.spouse = person(db, m.HUSBAND == 1 ? m.WIFE : m.HUSBAND);
    for (int k = 1; k <= 20 && m.CHILD[k] != 0; ++k) d.children.push_back(person(db, m.CHILD[k]));
  }
  if (parents > 0 && db.MARRIAGE.get(parents)) d.father = person(db, db.MAR.HUSBAND);
  db.store.detach();
  return d;
}

TEST(TmuxFamily, WalkTheDemoFamilyAndLeave) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string db = dir.file("demo");
  ASSERT_EQ(std::system((std::string(KL_BINARY) + " --demo " + db + " >/dev/null 2>&1").c_str()), 0);
  const DemoFamily d = readDemo(db);
  ASSERT_NE(d.me.rin, 0);
  ASSERT_NE(d.spouse.rin, 0);
  ASSERT_NE(d.father.rin, 0);
  ASSERT_GE(d.children.size(), 11u) << "the walk needs a second page of children";

  TmuxSession s(std::string(KL_BINARY), db);
  // Past the start-up window.
  ASSERT_TRUE(s.waitFor("Press any key", 10)) << s.capture();
  s.send("Space");
  ASSERT_TRUE(s.waitForRow(10, {"Individ:", d.me.name, rin(1)})) << s.capture();
  EXPECT_TRUE(s.waitForRow(11, {"Spouse:", d.spouse.name, rin(d.spouse.rin)})) << s.capture();
  EXPECT_TRUE(s.waitForRow(12, {"Father:", d.father.name, rin(d.father.rin)})) << s.capture();
  EXPECT_TRUE(s.waitForRow(14, {"Child  1:", d.children[0].name, rin(d.children[0].rin)})) << s.capture();

  // The second page of children, and back.
  s.send("PgDn");
  EXPECT_TRUE(s.waitForRow(14, {"Child 11:", d.children[10].name, rin(d.children[10].rin)})) << s.capture();
  s.send("PgUp");
  EXPECT_TRUE(s.waitForRow(14, {"Child  1:", rin(d.children[0].rin)})) << s.capture();

  // To the spouse: RIN 1 is now her spouse, in the same marriage.
  s.send("s");
  EXPECT_TRUE(s.waitForRow(10, {"Individ:", d.spouse.name, rin(d.spouse.rin)})) << s.capture();
  EXPECT_TRUE(s.waitForRow(11, {"Spouse:", rin(1)})) << s.capture();
  EXPECT_TRUE(s.waitForRow(14, {"Child  1:", rin(d.children[0].rin)})) << s.capture();
  s.send("S");
  EXPECT_TRUE(s.waitForRow(10, {"Individ:", rin(1)})) << s.capture();

  // To the father: RIN 1 is among his children.
  s.send("f");
  EXPECT_TRUE(s.waitForRow(10, {"Individ:", d.father.name, rin(d.father.rin)})) << s.capture();
  EXPECT_TRUE(s.waitForLines([](const std::vector<std::string>& l) {
    for (int row = 14; row <= 23; ++row)
      if (l[static_cast<std::size_t>(row - 1)].find(rin(1)) != std::string::npos) return true;
    return false;
  })) << s.capture();

  // Leave: Esc asks, "Y" confirms.
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS (Y/N)?:", 10)) << s.capture();
  s.sendLiteral("Y");
  s.send("Enter");
  EXPECT_TRUE(s.waitForExit(10)) << s.capture();
}

}  // namespace
}  // namespace kl
