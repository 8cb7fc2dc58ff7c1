// Choosing a child from the family slots (two pages of ten) and going to a
// RIN typed by the user; the C and R commands of the family screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choose/choose.h"
#include "family/family.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');

// The slots as the family screen leaves them: `n` children named Child1 ...
void children(Fixture& f, int n) {
  f.p.clearSlots();
  f.p.SLOT_RIN[1] = 1;
  f.p.SLOT_NAME[1] = "Father SMITH";
  for (int k = 1; k <= n; ++k) {
    f.p.SLOT_RIN[k + 4] = static_cast<int16_t>(100 + k);
    f.p.SLOT_NAME[k + 4] = "Child" + std::to_string(k) + " SMITH";
  }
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

// 17 x 30 at screen row 6, column 30: window column c is screen column c + 29.
TEST(ChildChoice, WindowRowByRow) {
  Fixture f;
  children(f, 12);
  f.p.SLOT_NAME[7] = "Abcdefghijklmnopqrstuvwxyz SMITH";   // 32: cut to the field's 26
  EXPECT_THROW(CHCHILD(f.p), ScriptEnded);
  EXPECT_EQ(f.row(5), kBlank);
  EXPECT_EQ(f.row(6), at(kBlank, 31, rep("▀", 29)));
  EXPECT_EQ(f.attrs(6), attrRow({{31, 59, "3C"}}));
  EXPECT_EQ(f.row(7), at(kBlank, 38, "CHOOSE CHILD"));
  EXPECT_EQ(f.attrs(7), attrRow({{31, 58, "3E"}, {59, 59, "30"}}));
  EXPECT_EQ(f.row(8), at(kBlank, 31, rep("─", 29)));
  EXPECT_EQ(f.attrs(8), attrRow({{31, 59, "3B"}}));
  // Children 1 to 10, the bar on the first over window columns 3-29.
  for (int r = 9; r <= 18; ++r) {
    SCOPED_TRACE(r);
    const std::string name = r == 11 ? "Abcdefghijklmnopqrstuvwxyz" : "Child" + std::to_string(r - 8) + " SMITH";
    EXPECT_EQ(f.row(r), at(kBlank, 33, name));
    if (r == 9)
      EXPECT_EQ(f.attrs(r), attrRow({{31, 59, "30"}, {32, 58, "03"}}));
    else
      EXPECT_EQ(f.attrs(r), attrRow({{31, 59, "30"}}));
  }
  EXPECT_EQ(f.row(19), at(kBlank, 31, rep("─", 29)));
  EXPECT_EQ(f.attrs(19), attrRow({{31, 59, "3B"}}));
  EXPECT_EQ(f.row(20), at(kBlank, 33, "F1-Help       PgDn-More"));
  EXPECT_EQ(f.attrs(20), attrRow({{31, 59, "30"}}));
  EXPECT_EQ(f.row(21), at(kBlank, 33, "Enter-Select  Esc-Abort"));
  EXPECT_EQ(f.attrs(21), attrRow({{31, 59, "30"}}));
  EXPECT_EQ(f.row(22), kBlank);
  EXPECT_EQ(f.attrs(22), attrRow({}));
  EXPECT_EQ(f.row(23), kBlank);
}

TEST(ChildChoice, SecondPageOfTwelve) {
  Fixture f;
  children(f, 12);
  f.term.press(kPgDn);
  EXPECT_THROW(CHCHILD(f.p), ScriptEnded);
  EXPECT_EQ(f.row(9), at(kBlank, 33, "Child11 SMITH"));
  EXPECT_EQ(f.attrs(9), attrRow({{31, 59, "30"}, {32, 58, "03"}}));
  EXPECT_EQ(f.row(10), at(kBlank, 33, "Child12 SMITH"));
  for (int r = 11; r <= 18; ++r) EXPECT_EQ(f.row(r), kBlank) << r;
}

TEST(ChildChoice, Choosing) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> keys;
    int16_t slot;
  } cases[] = {
      {"first child", 12, {kEnter}, 5},
      {"tenth child", 12, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 14},
      {"child 12 on page 2", 12, {kPgDn, kDown, kEnter}, 16},
      {"the bar stops at child 12", 12, {kPgDn, kDown, kDown, kDown, kEnter}, 16},
      {"PgDn twice", 12, {kPgDn, kPgDn, kEnter}, 15},
      {"back to page 1", 12, {kPgDn, kPgUp, kEnter}, 5},
      {"PgUp on page 1", 12, {kPgUp, kDown, kEnter}, 6},
      {"Esc", 12, {kDown, kEsc}, 0},
      {"other keys wait", 12, {'x', kF5, kDown, kEnter}, 6},
      {"twenty children", 20, {kPgDn, kEnd, kEnter}, 24},
      // Ten children: page 2 has no row for the bar; Enter chooses nothing
      // there, PgUp and Esc still work.
      {"empty page, Enter", 10, {kPgDn, kEnter, kPgUp, kDown, kEnter}, 6},
      {"empty page, Esc", 10, {kPgDn, kEsc}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    children(f, c.count);
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(CHCHILD(f.p), c.slot);
    EXPECT_EQ(f.term.pending(), 0u);
  }
}

// No children: the message box over the list window, any key, 0.
TEST(ChildChoice, NoChildrenAvailable) {
  Fixture f;
  children(f, 0);
  EXPECT_THROW(CHCHILD(f.p), ScriptEnded);
  // 4 x 26 at screen row 11, column 32, over body rows of the list window.
  EXPECT_EQ(f.row(11), at(kBlank, 33, rep("▀", 25)));
  EXPECT_EQ(f.attrs(11), attrRow({{31, 59, "30"}, {33, 57, "3C"}}));
  EXPECT_EQ(f.row(12), at(kBlank, 35, "No Children Available"));
  EXPECT_EQ(f.attrs(12), attrRow({{31, 59, "30"}, {32, 32, "07"}}));
  EXPECT_EQ(f.row(13), kBlank);
  EXPECT_EQ(f.attrs(13), attrRow({{31, 59, "30"}, {32, 32, "07"}}));
  EXPECT_EQ(f.row(14), kBlank);
  EXPECT_EQ(f.attrs(14), attrRow({{31, 59, "30"}, {32, 56, "07"}}));
  EXPECT_EQ(f.row(15), kBlank);
  EXPECT_EQ(f.attrs(15), attrRow({{31, 59, "30"}}));

  Fixture g;
  children(g, 0);
  g.term.press('q');
  EXPECT_EQ(CHCHILD(g.p), 0);
  EXPECT_EQ(g.term.pending(), 0u);
}

// 4 x 23 placed below an empty text at screen row 20, column 50.
TEST(RinEntry, WindowAndKeptValue) {
  Fixture f;
  for (int k = 1; k <= 57; ++k) f.person("MANY^No" + std::to_string(k), "M");
  EXPECT_THROW(NEWRIN(f.p), ScriptEnded);
  EXPECT_EQ(f.row(20), kBlank);
  EXPECT_EQ(f.row(21), at(kBlank, 51, rep("▀", 22)));
  EXPECT_EQ(f.attrs(21), attrRow({{51, 72, "3C"}}));
  EXPECT_EQ(f.row(22), at(at(kBlank, 52, "Enter New RIN:"), 71, "0"));
  EXPECT_EQ(f.attrs(22), attrRow({{51, 72, "30"}, {67, 71, "03"}}));
  EXPECT_EQ(f.row(23), kBlank);
  EXPECT_EQ(f.attrs(23), attrRow({{51, 72, "30"}}));
  EXPECT_EQ(f.row(24), kBlank);
  EXPECT_EQ(f.attrs(24), attrRow({}));

  // 58 and 0 name nobody; 57 is taken and shown at the next call.
  f.term.type("58");
  f.term.press(kEnter);
  f.term.type("0");
  f.term.press(kEnter);
  f.term.type("57");
  f.term.press(kEnter);
  EXPECT_EQ(NEWRIN(f.p), 57);
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_THROW(NEWRIN(f.p), ScriptEnded);
  EXPECT_EQ(f.row(22), at(at(kBlank, 52, "Enter New RIN:"), 70, "57"));
  f.term.press(kEnter);
  EXPECT_EQ(NEWRIN(f.p), 57);

  // Esc gives 0 and forgets the number.
  f.term.press(kEsc);
  EXPECT_EQ(NEWRIN(f.p), 0);
  EXPECT_EQ(f.p.NEWRIN_VALUE, 0);
}

// A deleted individual is nobody, like a RIN past the end; a key that ends
// the entry without completing it takes nothing, not the number kept before.
TEST(RinEntry, RefusedNumbers) {
  Fixture f;
  f.person("ONE^A", "M");
  f.person("@^@", "");
  f.person("THREE^C", "F");
  f.p.NEWRIN_VALUE = 3;
  // "2" typed, then F3: neither the 2 nor the 3 kept from before is taken.
  f.term.type("2");
  f.term.press(kF3);
  // Enter completes the 2, which is refused; then 1 is taken.
  f.term.press(kEnter);
  EXPECT_THROW(NEWRIN(f.p), ScriptEnded);
  EXPECT_EQ(f.p.NEWRIN_VALUE, 2);
  f.term.type("1");
  f.term.press(kEnter);
  EXPECT_EQ(NEWRIN(f.p), 1);
  EXPECT_EQ(f.term.pending(), 0u);
}

// Digits typed after an editing key build the number on the screen, and
// Enter takes exactly that number. The entry shows the kept value at first.
TEST(RinEntry, EditingKeysThenDigits) {
  struct Case {
    const char* name;
    int16_t kept;
    std::vector<int> keys;
    const char* shown;   // the entry at screen column 67 as edited
    int16_t taken;
  } cases[] = {
      {"Backspace, then a digit", 0, {kBackspace, '4'}, "40", 40},
      {"End, Backspace, 44", 0, {kEnd, kBackspace, '4', '4'}, "44", 44},
      {"End, then a digit", 1, {kEnd, '2'}, "12", 12},
      {"Right past the last digit", 3, {kRight, kRight, '1'}, "31", 31},
      {"Home, Del, a digit", 45, {kHome, kDel, '3'}, "35", 35},
      {"Backspace alone in front of the number", 7, {kBackspace}, "7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (int k = 1; k <= 50; ++k) f.person("MANY^No" + std::to_string(k), "M");
    f.p.NEWRIN_VALUE = c.kept;
    for (int k : c.keys) f.term.press(k);
    EXPECT_THROW(NEWRIN(f.p), ScriptEnded);
    EXPECT_EQ(f.row(22), at(at(kBlank, 52, "Enter New RIN:"), 67, c.shown));
    for (int k : c.keys) f.term.press(k);
    f.term.press(kEnter);
    EXPECT_EQ(NEWRIN(f.p), c.taken);
    EXPECT_EQ(f.term.pending(), 0u);
  }
}

// C and R on the family screen move to the child or RIN chosen.
TEST(ChildChoice, FamilyScreenCommands) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int16_t rin;
  } cases[] = {
      {"C, second child", {'c', kDown, kEnter}, 4},
      {"C abandoned", {'C', kEsc}, 1},
      {"R 3", {'r', '3', kEnter}, 3},
      {"R abandoned", {'R', kEsc}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const int16_t dad = f.person("SMITH^John", "M");
    const int16_t mum = f.person("JONES^Mary", "F");
    const int16_t kid1 = f.person("SMITH^Ann", "F");
    const int16_t kid2 = f.person("SMITH^Bob", "M");
    f.marriage(dad, mum, {kid1, kid2});
    EXPECT_FALSE(runMain(f, c.keys));
    EXPECT_EQ(f.p.CUR_RIN, c.rin);
    EXPECT_EQ(f.p.SLOT_RIN[1], c.rin) << "the family screen shows the person chosen";
  }
}

}  // namespace
}  // namespace kl
