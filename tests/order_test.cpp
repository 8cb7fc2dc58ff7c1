// The child order and marriage order windows: their screens, the check of
// the typed numbers, saving and leaving, the cursor running round the rows,
// and child lists with a gap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing.h"
#include "family/family.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');

std::vector<int16_t> childList(Fixture& f, int16_t mrin) {
  std::vector<int16_t> out;
  const MarRecord m = f.mar(mrin);
  for (int k = 1; k <= 20; ++k) out.push_back(m.CHILD[k]);
  return out;
}

std::vector<int16_t> padded(std::vector<int16_t> v, std::size_t n) {
  v.resize(n, 0);
  return v;
}

// Dad and Mum with three children, RINs 3, 4 and 5.
struct Children : Fixture {
  int16_t dad = person("KIDS^Dad", "M");
  int16_t mum = person("KIDS^Mum", "F");
  int16_t ann = person("KIDS^Ann", "F");
  int16_t bob = person("KIDS^Bob", "M");
  int16_t chris = person("KIDS^Christopher James", "M");
  int16_t m = marriage(dad, mum, {ann, bob, chris});
};

// 24 x 26 at screen row 2, column 50: window column c is screen column c + 49.
TEST(ChildOrder, Window) {
  Children f;
  EXPECT_THROW(ARRCHILD(f.p, f.m), ScriptEnded);
  EXPECT_EQ(f.row(2), at(kBlank, 51, rep("▀", 25)));
  EXPECT_EQ(f.attrs(2), attrRow({{51, 75, "3C"}}));
  EXPECT_EQ(f.row(3), at(kBlank, 55, "Enter Child Order:"));
  EXPECT_EQ(f.attrs(3), attrRow({{51, 75, "30"}}));
  EXPECT_EQ(f.row(4), at(at(at(kBlank, 52, " 1"), 55, "00003"), 61, "Ann KIDS"));
  EXPECT_EQ(f.attrs(4), attrRow({{51, 75, "30"}, {52, 53, "03"}}));
  EXPECT_EQ(f.row(5), at(at(at(kBlank, 52, " 2"), 55, "00004"), 61, "Bob KIDS"));
  EXPECT_EQ(f.attrs(5), attrRow({{51, 75, "30"}}));
  EXPECT_EQ(f.row(6), at(at(at(kBlank, 52, " 3"), 55, "00005"), 61, "Christopher Ja"));
  EXPECT_EQ(f.row(7), kBlank);
  EXPECT_EQ(f.attrs(7), attrRow({{51, 75, "30"}}));
  EXPECT_EQ(f.row(23), kBlank);
  EXPECT_EQ(f.row(24), at(kBlank, 51, "F1-Help F9-Save Esc-Abort"));
  EXPECT_EQ(f.attrs(24), attrRow({{51, 75, "30"}}));
  EXPECT_EQ(f.row(25), kBlank);
  EXPECT_EQ(f.attrs(25), attrRow({}));
  EXPECT_EQ(f.term.cursorRow, 4);
  EXPECT_EQ(f.term.cursorCol, 52);
}

TEST(ChildOrder, SavingAndLeaving) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<int> order;   // the children written, by their rows 1..3; empty: nothing written
  } cases[] = {
      {"F9 unchanged", {kF9}, {1, 2, 3}},
      {"2 1 3", {'2', kEnter, '1', kEnter, kF9}, {2, 1, 3}},
      {"3 1 2, the last left uncompleted", {'3', kEnter, '1', kEnter, '2', kF9}, {2, 3, 1}},
      {"Down completes a row", {'3', kDown, '2', kDown, '1', kDown, kF9}, {3, 2, 1}},
      {"Esc after typing", {'2', kEnter, '1', kEnter, kEsc}, {}},
      {"other keys go on", {kF5, 'x', kPgDn, '2', kEnter, '1', kEnter, kF9}, {2, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Children f;
    const std::vector<int16_t> kids{f.ann, f.bob, f.chris};
    for (int k : c.keys) f.term.press(k);
    ARRCHILD(f.p, f.m);
    EXPECT_EQ(f.term.pending(), 0u);
    std::vector<int16_t> expected = kids;
    for (std::size_t i = 0; i < c.order.size(); ++i) expected[i] = kids[static_cast<std::size_t>(c.order[i] - 1)];
    EXPECT_EQ(childList(f, f.m), padded(expected, 20));
    EXPECT_EQ(f.p.db.store.dirty(), !c.order.empty());
    f.p.db.store.commit();
    EXPECT_TRUE(checkLinks(f.p.db).empty());
  }
}

// Numbers that are not 1..3 each once are refused: the message box opens
// at row 10, column 52 (its 29 columns end at column 80), and after a key
// every number is 0, the cursor staying where it was; F9 at once fails again.
TEST(ChildOrder, RefusedNumbersAreCleared) {
  const std::vector<std::vector<int>> wrong = {
      {'1', kEnter, '1', kEnter, kF9},   // a duplicate
      {'0', kEnter, kEnter, kF9},        // 0
      {'4', kEnter, kEnter, kF9},        // n + 1
  };
  for (const auto& keys : wrong) {
    SCOPED_TRACE(static_cast<char>(keys[0]));
    Children f;
    for (int k : keys) f.term.press(k);
    EXPECT_THROW(ARRCHILD(f.p, f.m), ScriptEnded);
    EXPECT_EQ(f.row(10), at(kBlank, 53, rep("▀", 28)));
    EXPECT_EQ(f.attrs(10), attrRow({{51, 52, "30"}, {53, 80, "3C"}}));
    EXPECT_EQ(f.row(11), at(kBlank, 55, "There is an error in the"));
    EXPECT_EQ(f.attrs(11), attrRow({{51, 51, "30"}, {53, 80, "30"}}));
    EXPECT_EQ(f.row(12), at(kBlank, 56, "entered child numbers."));
    EXPECT_EQ(f.row(13), kBlank);
    EXPECT_EQ(f.attrs(13), attrRow({{51, 51, "30"}, {53, 80, "30"}}));
    EXPECT_EQ(f.attrs(14), attrRow({{51, 51, "30"}}));
    EXPECT_FALSE(f.p.db.store.dirty());
  }

  Children f;
  f.term.press({'1', kEnter, '1', kEnter, kF9, 'x'});
  EXPECT_THROW(ARRCHILD(f.p, f.m), ScriptEnded);
  EXPECT_EQ(f.row(4), at(at(at(kBlank, 52, " 0"), 55, "00003"), 61, "Ann KIDS"));
  EXPECT_EQ(f.row(5), at(at(at(kBlank, 52, " 0"), 55, "00004"), 61, "Bob KIDS"));
  EXPECT_EQ(f.row(6), at(at(at(kBlank, 52, " 0"), 55, "00005"), 61, "Christopher Ja"));
  EXPECT_EQ(f.term.cursorRow, 6);
  EXPECT_EQ(f.row(11), kBlank);

  Children g;
  g.term.press({'1', kEnter, '1', kEnter, kF9, 'x', kF9});
  EXPECT_THROW(ARRCHILD(g.p, g.m), ScriptEnded);
  EXPECT_EQ(g.row(11), at(kBlank, 55, "There is an error in the"));
  g.term.press({'x', kEsc});
  ARRCHILD(g.p, g.m);
  EXPECT_EQ(childList(g, g.m), padded({g.ann, g.bob, g.chris}, 20));
}

// A list with a gap (5, 9, 0, 14) lists every child; saving closes the gap
// and keeps them all in their order, so the links are sound again.
TEST(ChildOrder, GapClosedAndNoChildLost) {
  Fixture f;
  const int16_t dad = f.person("GAP^Dad", "M");
  const int16_t mum = f.person("GAP^Mum", "F");
  const int16_t a = f.person("GAP^A");
  const int16_t b = f.person("GAP^B");
  const int16_t c = f.person("GAP^C");
  const int16_t m = f.marriage(dad, mum, {a, b, 0, c});
  ASSERT_FALSE(checkLinks(f.p.db).empty());

  EXPECT_THROW(ARRCHILD(f.p, m), ScriptEnded);
  EXPECT_EQ(f.row(6), at(at(at(kBlank, 52, " 3"), 55, "00005"), 61, "C GAP"));
  EXPECT_EQ(f.row(7), kBlank);

  f.term.press({'3', kEnter, kEnter, '1', kF9});
  ARRCHILD(f.p, m);
  EXPECT_EQ(childList(f, m), padded({c, b, a}, 20));
  f.p.db.store.commit();
  EXPECT_TRUE(checkLinks(f.p.db).empty());
}

// Twenty children: all twenty rows are listed, and the cursor runs from
// row 20 back to row 1 (Up on row 1 stays there).
TEST(ChildOrder, TwentyChildrenAndTheCursorRunsRound) {
  Fixture f;
  const int16_t dad = f.person("MANY^Dad", "M");
  const int16_t mum = f.person("MANY^Mum", "F");
  std::vector<int16_t> kids;
  for (int k = 1; k <= 20; ++k) kids.push_back(f.person("MANY^No" + std::to_string(k)));
  const int16_t m = f.marriage(dad, mum, {});
  ASSERT_TRUE(f.p.db.MARRIAGE.get(m));
  for (int k = 1; k <= 20; ++k) f.p.db.MAR.CHILD[k] = kids[static_cast<std::size_t>(k - 1)];
  ASSERT_TRUE(f.p.db.MARRIAGE.put());
  for (int16_t kid : kids) {
    ASSERT_TRUE(f.p.db.INDIVID.get(kid));
    f.p.db.IND.PAR_MRIN = m;
    ASSERT_TRUE(f.p.db.INDIVID.put());
  }
  ASSERT_TRUE(f.p.db.store.commit());

  for (int k = 1; k <= 20; ++k) f.term.press(kEnter);
  f.term.press(kUp);
  EXPECT_THROW(ARRCHILD(f.p, m), ScriptEnded);
  EXPECT_EQ(f.row(23), at(at(at(kBlank, 52, "20"), 55, "00022"), 61, "No20 MANY"));
  EXPECT_EQ(f.term.cursorRow, 4);
  EXPECT_EQ(f.term.cursorCol, 52);

  for (int k = 1; k <= 20; ++k) f.term.press(kEnter);
  f.term.press({'2', kEnter, '1', kF9});
  ARRCHILD(f.p, m);
  std::vector<int16_t> expected = kids;
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(childList(f, m), expected);
}

// With no child listed there is no row to enter; F9 saves the empty list.
// Without a marriage there is nothing to write.
TEST(ChildOrder, EmptyList) {
  Fixture f;
  const int16_t dad = f.person("NONE^Dad", "M");
  const int16_t m = f.marriage(dad, f.person("NONE^Mum", "F"));
  EXPECT_THROW(ARRCHILD(f.p, m), ScriptEnded);
  EXPECT_EQ(f.row(4), kBlank);
  EXPECT_EQ(f.attrs(4), attrRow({{51, 75, "30"}}));

  f.term.press(kF9);
  ARRCHILD(f.p, m);
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_EQ(childList(f, m), padded({}, 20));
  f.p.db.store.commit();

  f.term.press(kF9);
  ARRCHILD(f.p, 0);
  EXPECT_FALSE(f.p.db.store.dirty());
}

// F8 on the family screen reorders the children of the marriage shown.
TEST(ChildOrder, FromTheFamilyScreen) {
  Children f;
  f.term.press({kF8, '2', kEnter, '1', kEnter, kF9});
  EXPECT_THROW(MAIN(f.p), ScriptEnded);
  EXPECT_EQ(childList(f, f.m), padded({f.bob, f.ann, f.chris}, 20));
  EXPECT_NE(f.row(14).find("Bob KIDS"), std::string::npos);
  EXPECT_NE(f.row(15).find("Ann KIDS"), std::string::npos);
}

// Pat, whose sex was left blank, is the husband of Mary (MRIN 1), then of
// Ann (MRIN 2), then of nobody (MRIN 3, the spouse deleted).
struct Marriages : Fixture {
  int16_t pat = person("SMITH^Pat", " ");
  int16_t mary = person("JONES^Mary", "F");
  int16_t ann = person("WHITE^Ann", "F");
  int16_t first = marriage(pat, mary);
  int16_t second = marriage(pat, ann);
  int16_t third = marriage(pat, 0);
};

// 16 x 48 at screen row 6, column 10: window column c is screen column c + 9.
TEST(MarriageOrder, Window) {
  Marriages f;
  EXPECT_THROW(ORDERMAR(f.p, f.pat), ScriptEnded);
  EXPECT_EQ(f.row(6), at(kBlank, 45, "F7-MarrOrder"));
  EXPECT_EQ(f.attrs(6), attrRow({{44, 57, "30"}}));
  EXPECT_EQ(f.row(7), kBlank);
  EXPECT_EQ(f.attrs(7), attrRow({{11, 57, "30"}}));
  EXPECT_EQ(f.row(8), at(kBlank, 19, "Enter proper order of marriages"));
  EXPECT_EQ(f.attrs(8), attrRow({{11, 57, "3E"}}));
  EXPECT_EQ(f.row(9), at(kBlank, 11, rep("─", 47)));
  EXPECT_EQ(f.attrs(9), attrRow({{11, 57, "3B"}}));
  EXPECT_EQ(f.row(10), at(kBlank, 16, "MRIN  RIN    Name"));
  // The spouse is the partner who is not Pat, whatever his sex says.
  EXPECT_EQ(f.row(11), at(at(at(at(kBlank, 12, " 1"), 15, "00001"), 21, "00002"), 27, "Mary JONES"));
  EXPECT_EQ(f.attrs(11), attrRow({{11, 57, "30"}, {12, 13, "03"}}));
  EXPECT_EQ(f.row(12), at(at(at(at(kBlank, 12, " 2"), 15, "00002"), 21, "00003"), 27, "Ann WHITE"));
  EXPECT_EQ(f.row(13), at(at(at(kBlank, 12, " 3"), 15, "00003"), 21, "00000"));
  EXPECT_EQ(f.row(14), kBlank);
  EXPECT_EQ(f.row(18), kBlank);
  EXPECT_EQ(f.row(19), at(kBlank, 11, rep("─", 47)));
  EXPECT_EQ(f.row(20), at(kBlank, 20, "F1-Help  F9-Save  Esc-Abort"));
  EXPECT_EQ(f.attrs(20), attrRow({{11, 57, "30"}}));
  EXPECT_EQ(f.row(21), kBlank);
  EXPECT_EQ(f.attrs(21), attrRow({}));
}

TEST(MarriageOrder, SavingAndLeaving) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<int> order;   // empty: nothing written
  } cases[] = {
      {"F9 unchanged", {kF9}, {1, 2, 3}},
      {"2 1 3", {'2', kEnter, '1', kEnter, kF9}, {2, 1, 3}},
      {"Esc after typing", {'3', kEnter, '2', kEnter, '1', kEsc}, {}},
      {"refused, then typed again", {'1', kEnter, '1', kEnter, kF9, 'x', '3', kEnter, '1', kEnter, '2', kF9},
       {2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Marriages f;
    const std::vector<int16_t> mrins{f.first, f.second, f.third};
    for (int k : c.keys) f.term.press(k);
    ORDERMAR(f.p, f.pat);
    EXPECT_EQ(f.term.pending(), 0u);
    std::vector<int16_t> expected = mrins;
    for (std::size_t i = 0; i < c.order.size(); ++i)
      expected[i] = mrins[static_cast<std::size_t>(c.order[i] - 1)];
    const IndRecord pat = f.ind(f.pat);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(pat.MRIN[k], expected[static_cast<std::size_t>(k - 1)]) << k;
    EXPECT_EQ(pat.MRIN[4], 0);
    EXPECT_EQ(f.p.db.store.dirty(), !c.order.empty());
    // The spouses keep their own lists.
    EXPECT_EQ(f.ind(f.ann).MRIN[1], f.second);
    f.p.db.store.commit();
    EXPECT_TRUE(checkLinks(f.p.db).empty());
  }
}

// The refusal opens at the same place as the child order's, with its own
// second line; afterwards every number is 0 and the cursor is on row 1.
TEST(MarriageOrder, RefusedNumbersAreCleared) {
  Marriages f;
  f.term.press({kEnter, '9', kF9});
  EXPECT_THROW(ORDERMAR(f.p, f.pat), ScriptEnded);
  EXPECT_EQ(f.row(11), at(at(at(at(at(kBlank, 12, " 1"), 15, "00001"), 21, "00002"), 27, "Mary JONES"), 55,
                          "There is an error in the"));
  EXPECT_EQ(f.row(12), at(at(at(at(at(kBlank, 12, "9"), 15, "00002"), 21, "00003"), 27, "Ann WHITE"), 56,
                          "entered order numbers."));
  EXPECT_EQ(f.attrs(12).substr(102), attrRow({{53, 80, "30"}}).substr(102));

  Marriages g;
  g.term.press({kEnter, '9', kF9, 'x'});
  EXPECT_THROW(ORDERMAR(g.p, g.pat), ScriptEnded);
  EXPECT_EQ(g.row(11), at(at(at(at(kBlank, 12, " 0"), 15, "00001"), 21, "00002"), 27, "Mary JONES"));
  EXPECT_EQ(g.row(12).substr(0, 13), at(kBlank, 12, " 0").substr(0, 13));
  EXPECT_EQ(g.term.cursorRow, 11);
  EXPECT_EQ(g.term.cursorCol, 12);
}

}  // namespace
}  // namespace kl
