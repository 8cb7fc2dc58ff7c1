// The pick bar fed keys: from a starting row over rows some of which are
// blank, each key's outcome (m moved, s stays, r refused, E ends) and the
// row the bar is on after it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/screen/pick_bar.h"

namespace kl {
namespace {

struct Case {
  const char* name;
  int count;
  std::set<int> blank;
  int wanted;
  int start;                 // the row start() gives
  std::vector<int> keys;
  std::string steps;
  std::vector<int> rows;     // the row after each key
};

char letter(PickBar::Step s) {
  switch (s) {
    case PickBar::Step::kStays: return 's';
    case PickBar::Step::kMoved: return 'm';
    case PickBar::Step::kRefused: return 'r';
    case PickBar::Step::kEnds: return 'E';
  }
  return '?';
}

TEST(PickBar, KeysFromATable) {
  const Case cases[] = {
      {"Down and Up step over a blank row", 5, {3}, 2, 2, {kDown, kDown, kDown, kUp, kUp, kUp, kUp},
       "mmsmmms", {4, 5, 5, 4, 2, 1, 1}},
      {"Tab and Right go down, Shift-Tab and Left up", 4, {}, 1, 1, {kTab, kRight, kShiftTab, kLeft},
       "mmmm", {2, 3, 2, 1}},
      {"Home and End go to the first and last rows that can hold the bar", 6, {1, 6}, 3, 3,
       {kEnd, kHome, kUp}, "mms", {5, 2, 2}},
      {"a blank starting row gives the first row that can hold the bar", 4, {1, 2}, 2, 3, {}, "", {}},
      {"a row out of range too", 4, {}, 9, 1, {kDown}, "m", {2}},
      {"row 0 too", 4, {}, 0, 1, {}, "", {}},
      {"these keys end the pick on the bar's row", 3, {}, 2, 2,
       {kEnter, kPgUp, kPgDn, kIns, kDel, kCtrlPgUp, kCtrlPgDn, 'a', ' ', 0x82}, "EEEEEEEEEE",
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"other keys are refused (the window ends on the terminating ones first)", 3, {}, 1, 1,
       {kBackspace, kF2, kEsc, kResize}, "rrrr", {1, 1, 1, 1}},
      {"with every row blank the bar is on row 0 and cannot move", 3, {1, 2, 3}, 1, 0,
       {kDown, kUp, kHome, kEnd, kEnter}, "ssssE", {0, 0, 0, 0, 0}},
      {"no rows at all", 0, {}, 1, 0, {kDown, kEnter}, "sE", {0, 0}},
  };
  for (const Case& c : cases) {
    PickBar bar(c.count, [&c](int row) { return c.blank.count(row) != 0; });
    EXPECT_EQ(bar.start(c.wanted), c.start) << c.name;
    std::string steps;
    std::vector<int> rows;
    for (int k : c.keys) {
      steps += letter(bar.feed(k));
      rows.push_back(bar.row());
    }
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

// The blank rows are asked each time: a row that empties is stepped over.
TEST(PickBar, RowsAreAskedAfresh) {
  std::set<int> blank;
  PickBar bar(3, [&](int row) { return blank.count(row) != 0; });
  ASSERT_EQ(bar.start(1), 1);
  blank.insert(2);
  EXPECT_EQ(bar.feed(kDown), PickBar::Step::kMoved);
  EXPECT_EQ(bar.row(), 3);
}

}  // namespace
}  // namespace kl
