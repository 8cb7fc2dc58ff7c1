// The family tree window: its rows as laid out, the walk with the arrow keys
// (up, down, back to a child, past the great-grandparents), the marriage and
// child choice from the subject, and the T command of the family screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/family.h"
#include "foundation/base/cp437.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');
const std::string kEmpty = rep("─", 20);

// Screen row and column of each position's field: the window opens at screen
// row 2, column 5, so window row r is screen row r + 1, column c is c + 4.
struct Where {
  int row, col;
};
constexpr Where kPos[16] = {{0, 0},   {12, 8},  {8, 18},  {16, 18}, {6, 28}, {10, 28},
                            {14, 28}, {18, 28}, {5, 38},  {7, 38},  {9, 38}, {11, 38},
                            {13, 38}, {15, 38}, {17, 38}, {19, 38}};

// The highlighted position (0 when none or several).
int highlighted(const Fixture& f) {
  int found = 0;
  for (int pos = 1; pos <= 15; ++pos) {
    if (f.term.cell(kPos[pos].row, kPos[pos].col).attr != 0x03) continue;
    if (found != 0) return 0;
    found = pos;
  }
  return found;
}

// The text of a position's field as shown (36 columns, trailing blanks cut).
std::string shownAt(const Fixture& f, int pos) {
  std::string row = f.term.rowBytes(kPos[pos].row).substr(static_cast<std::size_t>(kPos[pos].col - 1), 36);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return cp437ToUtf8(row);
}

bool runMain(Fixture& f, const std::vector<int>& keys) {
  for (int k : keys) f.term.press(k);
  try {
    MAIN(f.p);
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

// John's ancestors, with gaps: his mother's side unknown, his grandmother
// without given names, a great-grandfather whose name fills the field.
struct Ancestors : Fixture {
  int16_t john = person("SMITH^John", "M", "12 MAR 1901");
  int16_t william = person("SMITH^William", "M", "03 JAN 1870");
  int16_t mary = person("BROWN^Mary", "F", "");
  int16_t george = person("SMITH^George", "M", "   MAY 1840");
  int16_t green = person("GREEN^", "F", "01 JUN 1845");
  int16_t henry = person("SMITH^Henry Alexander Montgomery", "M", "       1801");
  int16_t thomas = person("GREEN^Thomas", "M", "02 FEB 1815");
  Ancestors() {
    marriage(william, mary, {john});
    marriage(george, green, {william});
    marriage(henry, 0, {george});
    marriage(thomas, 0, {green});
  }
};

// The 21 x 70 window over an empty screen, row by row from its layout table.
TEST(TreeWindow, WindowRowByRow) {
  Ancestors f;
  EXPECT_THROW(CHTREE(f.p, f.john), ScriptEnded);
  EXPECT_EQ(f.row(1), kBlank);
  EXPECT_EQ(f.attrs(1), attrRow({}));
  EXPECT_EQ(f.row(2), at(kBlank, 6, rep("▀", 69)));
  EXPECT_EQ(f.attrs(2), attrRow({{6, 74, "3C"}}));
  EXPECT_EQ(f.row(3), at(kBlank, 32, "FAMILY TREE"));
  EXPECT_EQ(f.attrs(3), attrRow({{6, 74, "3E"}}));
  EXPECT_EQ(f.row(4), at(kBlank, 6, rep("─", 69)));
  EXPECT_EQ(f.attrs(4), attrRow({{6, 74, "3B"}}));

  const std::string rows[] = {
      /* 5 */ at(at(kBlank, 35, "╓──"), 38, "Henry Alexander Montgomery SMITH [18"),
      /* 6 */ at(at(kBlank, 25, "╓──"), 28, "George SMITH [1840]"),
      /* 7 */ at(at(kBlank, 25, "║         ╙──"), 38, kEmpty),
      /* 8 */ at(at(kBlank, 14, "╓───"), 18, "William SMITH [1870]"),
      /* 9 */ at(at(kBlank, 14, "║          ║         ╓──"), 38, "Thomas GREEN [1815]"),
      /* 10 */ at(at(kBlank, 14, "║          ╙──"), 28, "GREEN [1845]"),
      /* 11 */ at(at(kBlank, 14, "║                    ╙──"), 38, kEmpty),
      /* 12 */ at(at(kBlank, 6, "──"), 8, "John SMITH [1901]"),
      /* 13 */ at(at(kBlank, 14, "║                    ╓──"), 38, kEmpty),
      /* 14 */ at(at(kBlank, 14, "║          ╓──"), 28, kEmpty),
      /* 15 */ at(at(kBlank, 14, "║          ║         ╙──"), 38, kEmpty),
      /* 16 */ at(at(kBlank, 14, "╙───"), 18, "Mary BROWN [    ]"),
      /* 17 */ at(at(kBlank, 25, "║         ╓──"), 38, kEmpty),
      /* 18 */ at(at(kBlank, 25, "╙──"), 28, kEmpty),
      /* 19 */ at(at(kBlank, 35, "╙──"), 38, kEmpty),
  };
  for (int r = 5; r <= 19; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(f.row(r), rows[r - 5]);
    // The subject is highlighted over his field's 36 columns.
    if (r == 12)
      EXPECT_EQ(f.attrs(r), attrRow({{6, 74, "30"}, {8, 43, "03"}}));
    else
      EXPECT_EQ(f.attrs(r), attrRow({{6, 74, "30"}}));
  }
  EXPECT_EQ(f.row(20), at(kBlank, 6, rep("─", 69)));
  EXPECT_EQ(f.attrs(20), attrRow({{6, 74, "3B"}}));
  EXPECT_EQ(f.row(21), at(at(at(at(at(at(at(kBlank, 11, "F1-Help"), 20, "←"), 21, "Child"), 28, "↑"),
                                29, "Father"),
                             37, "↓"),
                          38, "Mother  Enter-Select   Esc-Abort"));
  EXPECT_EQ(f.attrs(21), attrRow({{6, 74, "30"}}));
  EXPECT_EQ(f.row(22), kBlank);
  EXPECT_EQ(f.attrs(22), attrRow({}));
  EXPECT_EQ(f.row(23), kBlank);
}

// A line of ancestors five generations deep on the father's side, four up
// the mother's mothers and three up her fathers, and the subject's own two
// marriages.
struct Line : Fixture {
  int16_t a = person("LINE^A", "M", "01 JAN 1950");
  int16_t f1 = person("LINE^F1", "M");
  int16_t m1 = person("MOTH^M1", "F");
  int16_t f2 = person("LINE^F2", "M");
  int16_t m2 = person("MOTH^M2", "F");
  int16_t f3 = person("LINE^F3", "M");
  int16_t f4 = person("LINE^F4", "M");
  int16_t mm = person("MOTH^MM", "F");
  int16_t mmm = person("MOTH^MMM", "F");
  int16_t mmmm = person("MOTH^MMMM", "F");
  int16_t w1 = person("WIFE^One", "F");
  int16_t w2 = person("WIFE^Two", "F");
  int16_t c1 = person("LINE^C1", "M");
  int16_t c2 = person("LINE^C2", "F");
  int16_t c3 = person("LINE^C3", "M");
  int16_t mf = person("MOTH^MF", "M");
  int16_t mff = person("MOTH^MFF", "M");
  Line() {
    marriage(f1, m1, {a});
    marriage(f2, m2, {f1});
    marriage(f3, 0, {f2});
    marriage(f4, 0, {f3});
    marriage(mf, mm, {m1});
    marriage(mff, 0, {mf});
    marriage(0, mmm, {mm});
    marriage(0, mmmm, {mmm});
    marriage(a, w1, {c1, c2});
    marriage(a, w2, {c3});
  }
};

// Each walk ends with Enter: the RIN returned names where the highlight was.
TEST(TreeWindow, Walking) {
  struct Case {
    const char* name;
    int16_t Line::*subject;
    std::vector<int> keys;
    int16_t Line::*chosen;   // nullptr: 0
  } cases[] = {
      {"up to the father", &Line::a, {kUp, kEnter}, &Line::f1},
      {"down to the mother", &Line::a, {kDown, kEnter}, &Line::m1},
      {"Left from 5 to 2", &Line::a, {kUp, kDown, kLeft, kEnter}, &Line::f1},
      {"Left from 2 to 1", &Line::a, {kUp, kLeft, kEnter}, &Line::a},
      {"no father recorded: stays on 5", &Line::a, {kUp, kDown, kUp, kEnter}, &Line::m2},
      {"without parents: stays on 1", &Line::f4, {kUp, kDown, kEnter}, &Line::f4},
      {"Esc", &Line::a, {kUp, kUp, kEsc}, nullptr},
      {"other keys do nothing", &Line::a, {'x', kRight, kPgDn, kUp, kEnter}, &Line::f1},
      // Past a great-grandparent the tree moves back one generation.
      {"up from 8, father known", &Line::a, {kUp, kUp, kUp, kUp, kEnter}, &Line::f4},
      {"down from 8, no mother", &Line::a, {kUp, kUp, kUp, kDown, kEnter}, &Line::f3},
      {"down from 15, mother known", &Line::a, {kDown, kDown, kDown, kDown, kEnter}, &Line::mmmm},
      {"up from 15, no father", &Line::a, {kDown, kDown, kDown, kUp, kEnter}, &Line::mmm},
      {"up from 12, no father", &Line::a, {kDown, kUp, kUp, kUp, kEnter}, &Line::mff},
      {"shift, then back down the line", &Line::a, {kUp, kUp, kUp, kUp, kLeft, kLeft, kLeft, kEnter}, &Line::f1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line f;
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(CHTREE(f.p, f.*c.subject), c.chosen ? f.*c.chosen : 0);
    EXPECT_EQ(f.term.pending(), 0u);
  }
}

// Where the highlight stands after a shift, and what the new tree shows.
TEST(TreeWindow, ShiftPastTheGreatGrandparents) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int highlight;
    std::string subject;
  } cases[] = {
      {"up from 8, father known", {kUp, kUp, kUp, kUp}, 8, "F1 LINE [    ]"},
      {"down from 8, no mother", {kUp, kUp, kUp, kDown}, 4, "F1 LINE [    ]"},
      {"down from 15, mother known", {kDown, kDown, kDown, kDown}, 15, "M1 MOTH [    ]"},
      {"up from 15, no father", {kDown, kDown, kDown, kUp}, 7, "M1 MOTH [    ]"},
      {"up from 12, no father", {kDown, kUp, kUp, kUp}, 4, "M1 MOTH [    ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line f;
    for (int k : c.keys) f.term.press(k);
    EXPECT_THROW(CHTREE(f.p, f.a), ScriptEnded);
    EXPECT_EQ(highlighted(f), c.highlight);
    EXPECT_EQ(shownAt(f, 1), c.subject);
  }
  // After the first shift the father's line reaches one generation further.
  Line f;
  f.term.press({kUp, kUp, kUp, kUp});
  EXPECT_THROW(CHTREE(f.p, f.a), ScriptEnded);
  EXPECT_EQ(shownAt(f, 2), "F2 LINE [    ]");
  EXPECT_EQ(shownAt(f, 4), "F3 LINE [    ]");
  EXPECT_EQ(shownAt(f, 8), "F4 LINE [    ]");
  EXPECT_EQ(shownAt(f, 3), "M2 MOTH [    ]");
  EXPECT_EQ(shownAt(f, 5), kEmpty);
  EXPECT_EQ(shownAt(f, 9), kEmpty);
}

TEST(TreeWindow, HighlightFollowsTheKeys) {
  Line f;
  f.term.press({kUp, kDown});
  EXPECT_THROW(CHTREE(f.p, f.a), ScriptEnded);
  EXPECT_EQ(highlighted(f), 5);
  EXPECT_EQ(f.attrs(kPos[2].row), attrRow({{6, 74, "30"}})) << "the previous position back in 30";
  EXPECT_EQ(f.attrs(kPos[5].row), attrRow({{6, 74, "30"}, {28, 63, "03"}}));
}

// Left from the subject: the marriage when he has two, then the child.
TEST(TreeWindow, LeftToAChild) {
  struct Case {
    const char* name;
    int16_t Line::*subject;
    std::vector<int> keys;
    int16_t Line::*chosen;
  } cases[] = {
      // F1 has one marriage: straight to its children.
      {"one marriage", &Line::f1, {kLeft, kEnter, kEnter}, &Line::a},
      {"child choice abandoned", &Line::f1, {kLeft, kEsc, kEnter}, &Line::f1},
      {"first marriage, second child", &Line::a, {kLeft, kEnter, kDown, kEnter, kEnter}, &Line::c2},
      {"second marriage", &Line::a, {kLeft, kDown, kEnter, kEnter, kEnter}, &Line::c3},
      {"marriage choice abandoned", &Line::a, {kLeft, kEsc, kUp, kEnter}, &Line::f1},
      {"no children", &Line::c1, {kLeft, 'q', kEnter}, &Line::c1},
      {"the child's tree, walked", &Line::f2, {kLeft, kEnter, kLeft, kEnter, kDown, kEnter}, &Line::m1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line f;
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(CHTREE(f.p, f.*c.subject), f.*c.chosen);
    EXPECT_EQ(f.term.pending(), 0u);
  }
}

// Esc on the marriage list leaves the tree as it was, highlight on 1.
TEST(TreeWindow, MarriageChoiceAbandonedLeavesTheTree) {
  Line before;
  EXPECT_THROW(CHTREE(before.p, before.a), ScriptEnded);
  Line after;
  after.term.press({kLeft, kEsc});
  EXPECT_THROW(CHTREE(after.p, after.a), ScriptEnded);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(after.row(r), before.row(r)) << r;
    EXPECT_EQ(after.attrs(r), before.attrs(r)) << r;
  }
}

// A marriage that cannot be read, or a parent who was deleted, is nobody.
TEST(TreeWindow, UnreadableParentsAreEmpty) {
  Ancestors f;
  // Her parents named by a marriage past the end; Henry deleted.
  ASSERT_TRUE(f.p.db.INDIVID.get(f.green));
  f.p.db.IND.PAR_MRIN = 99;
  ASSERT_TRUE(f.p.db.INDIVID.put());
  ASSERT_TRUE(f.p.db.INDIVID.get(f.henry));
  f.p.db.IND.NAME = "@^@";
  ASSERT_TRUE(f.p.db.INDIVID.put());
  ASSERT_TRUE(f.p.db.store.commit());
  f.term.press({kUp, kUp, kUp, kEnter});   // Up to 8 is refused
  EXPECT_EQ(CHTREE(f.p, f.john), f.george);
  EXPECT_EQ(shownAt(f, 8), kEmpty);
  EXPECT_EQ(shownAt(f, 10), kEmpty);
  EXPECT_EQ(shownAt(f, 5), "GREEN [1845]");
}

// Nobody to start from (an empty database, a deleted RIN): no tree, no key.
TEST(TreeWindow, NoSubjectNoTree) {
  Fixture f;
  f.term.press(kEnter);
  EXPECT_EQ(CHTREE(f.p, 1), 0);
  f.person("@^@", "");
  EXPECT_EQ(CHTREE(f.p, 1), 0);
  EXPECT_EQ(f.term.pending(), 1u);

  // T on the family screen showing "--Add Individual--" opens nothing.
  Fixture g;
  EXPECT_FALSE(runMain(g, {'t'}));
  EXPECT_EQ(g.p.CUR_RIN, 1);
  EXPECT_EQ(g.row(3).find("FAMILY TREE"), std::string::npos);
  EXPECT_NE(g.row(10).find("--Add Individual--"), std::string::npos);
}

// T on the family screen: the person chosen in the tree becomes the
// individual, in his first marriage, with the bar on row 1.
TEST(TreeWindow, FamilyScreenCommand) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int16_t Line::*shown;
  } cases[] = {
      {"T, up three and back two", {'t', kUp, kUp, kUp, kLeft, kLeft, kEnter}, &Line::f1},
      {"T, Esc", {'T', kUp, kEsc}, &Line::a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line f;
    EXPECT_FALSE(runMain(f, c.keys));
    EXPECT_EQ(f.p.CUR_RIN, f.*c.shown);
    EXPECT_EQ(f.p.CUR_MARR, 1);
    EXPECT_EQ(f.p.SLOT_RIN[1], f.*c.shown);
  }
}

}  // namespace
}  // namespace kl
