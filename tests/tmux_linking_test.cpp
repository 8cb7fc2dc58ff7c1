// End to end in a real terminal: a family typed in entirely by keys on an
// empty database -- a couple, three children, the husband's parents and a
// second marriage -- shows where the family screen puts each of them, and
// the database passes the link check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string padded(const std::string& s, int width) {
  std::string out = s;
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// A family-screen row as the layout places it: the name at column 15 (32
// wide), the RIN at column 48 (5 wide).
struct Row {
  int row;
  std::string name, rin;
};

bool rowShown(const std::vector<std::string>& screen, const Row& r) {
  const std::string& line = screen[static_cast<std::size_t>(r.row - 1)];
  return TmuxSession::columns(line, 15, 32) == padded(r.name, 32) &&
         TmuxSession::columns(line, 48, 5) == padded(r.rin, 5);
}

// Waits until the family screen shows every row, then checks each (a
// refresh may be caught half drawn, so a first look is not the answer).
void expectRows(const TmuxSession& s, const std::vector<Row>& rows) {
  s.waitForLines([&](const std::vector<std::string>& screen) {
    for (const Row& r : rows)
      if (!rowShown(screen, r)) return false;
    return true;
  });
  const std::vector<std::string> screen = s.lines();
  for (const Row& r : rows) {
    const std::string& line = screen[static_cast<std::size_t>(r.row - 1)];
    EXPECT_EQ(TmuxSession::columns(line, 15, 32), padded(r.name, 32)) << "row " << r.row;
    EXPECT_EQ(TmuxSession::columns(line, 48, 5), padded(r.rin, 5)) << "row " << r.row;
  }
}

class Session {
 public:
  explicit Session(const std::string& dir) : s(quoted(KL_BINARY), dir) {}

  // Enter on the bar's add row, "N", then the individual form: sex, surname,
  // given name, Esc. Waits until the family screen shows the name.
  void addNew(const std::string& sex, const std::string& surname, const std::string& given,
              const std::string& waitText = "") {
    s.send("Enter");
    ASSERT_TRUE(s.waitFor("New or Existing RIN (N/E):")) << s.capture();
    newIndividual(sex, surname, given);
    ASSERT_TRUE(s.waitFor(waitText.empty() ? given + " " + surname : waitText)) << s.capture();
  }

  // "N" at the question, then the individual form (showing `title`).
  void newIndividual(const std::string& sex, const std::string& surname, const std::string& given,
                     const std::string& title = "Edit Individual") {
    s.sendLiteral("N");
    s.send("Enter");
    ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
    ASSERT_TRUE(s.waitFor(title)) << s.capture();
    for (const std::string& text : {sex, surname, given}) {
      s.sendLiteral(text);
      s.send("Enter");
    }
    s.send("Escape");
  }

  void keys(const std::string& key, int times) {
    for (int i = 0; i < times; ++i) s.send(key);
  }

  TmuxSession s;
};

TEST(TmuxLinking, FamilyEnteredByKeys) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string init = quoted(KL_BINARY) + " --init " + quoted(dir.path()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(init.c_str()), 0);

  Session t(dir.path());
  TmuxSession& s = t.s;
  ASSERT_TRUE(s.waitFor("Press any key")) << s.capture();
  s.send("Enter");  // past the start-up window
  ASSERT_TRUE(s.waitFor("--Add Individual--")) << s.capture();

  // The husband (RIN 1) and his wife (2).
  t.addNew("M", "SMITH", "John");
  s.send("Down");
  t.addNew("F", "JONES", "Mary");
  // Three children (3, 4, 5) on the add-child rows; the bar stays where it was.
  t.keys("Down", 3);
  t.addNew("M", "SMITH", "Tom");
  s.send("Down");
  t.addNew("F", "SMITH", "Ann");
  s.send("Down");
  t.addNew("M", "SMITH", "Bob");
  // His father (6), then his mother (7).
  t.keys("Up", 4);
  t.addNew("M", "SMITH", "Adam");
  s.send("Down");
  t.addNew("F", "BROWN", "Eve");

  expectRows(s, {{10, "John SMITH", "00001"},
                 {11, "Mary JONES", "00002"},
                 {12, "Adam SMITH", "00006"},
                 {13, "Eve BROWN", "00007"},
                 {14, "Tom SMITH", "00003"},
                 {15, "Ann SMITH", "00004"},
                 {16, "Bob SMITH", "00005"},
                 {17, "----Add Child-----", ""},
                 {18, "", ""}});

  // A second marriage from the marriage list (O): the add row, "N" and the
  // spouse (8), a marriage date on the marriage form, Esc back to the list.
  s.sendLiteral("O");
  ASSERT_TRUE(s.waitFor("MULTIPLE MARRIAGES FOR")) << s.capture();
  ASSERT_TRUE(s.waitFor("--Add Marriage--")) << s.capture();
  s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("New or Existing RIN (N/E):")) << s.capture();
  t.newIndividual("F", "WHITE", "Ruth", "Enter Spouse of John SMITH");
  ASSERT_TRUE(s.waitFor("EDIT MARRIAGE")) << s.capture();
  s.sendLiteral("01 JAN 1900");
  s.send("Enter");
  s.send("Escape");
  ASSERT_TRUE(s.waitGone("EDIT MARRIAGE")) << s.capture();
  ASSERT_TRUE(s.waitFor("Ruth WHITE")) << s.capture();  // the list shows both now
  s.send("Escape");                                     // leaves the screen on marriage 1
  ASSERT_TRUE(s.waitGone("MULTIPLE MARRIAGES FOR")) << s.capture();
  expectRows(s, {{11, "Mary JONES", "00002"}});

  // O again, the second marriage: the wife and no children yet.
  s.sendLiteral("O");
  ASSERT_TRUE(s.waitFor("Ruth WHITE")) << s.capture();
  s.send("Down");
  s.send("Enter");
  ASSERT_TRUE(s.waitGone("MULTIPLE MARRIAGES FOR")) << s.capture();
  expectRows(s, {{10, "John SMITH", "00001"},
                 {11, "Ruth WHITE", "00008"},
                 {12, "Adam SMITH", "00006"},
                 {13, "Eve BROWN", "00007"},
                 {14, "----Add Child-----", ""},
                 {15, "", ""}});

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS")) << s.capture();
  s.sendLiteral("y");
  s.send("Enter");
  ASSERT_TRUE(s.waitForExit()) << s.capture();

  const test::RunResult check = test::kinledger(dir, {"--check", dir.path()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "No broken links.\n");
}

}  // namespace
}  // namespace kl
