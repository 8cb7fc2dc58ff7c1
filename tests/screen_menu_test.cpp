// The menu fed keys: the starting item, then each key's outcome (m moved,
// s stays, r refused, C chosen) and the item highlighted after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/screen/menu.h"

namespace kl {
namespace {

// `start` is the item expected before the first key, and items count from 1, with 0 for an empty
// menu. `steps` and `items` each have one entry for each key, so a row without keys tests the
// start alone.
struct Case {
  const char* name;
  int count;
  int wanted, fallback;
  int start;
  std::vector<int> keys;
  std::string steps;
  std::vector<int> items;
};

// No row expects '?', so a step outside the four fails its case.
char letter(MenuBar::Step s) {
  switch (s) {
    case MenuBar::Step::kStays: return 's';
    case MenuBar::Step::kMoved: return 'm';
    case MenuBar::Step::kRefused: return 'r';
    case MenuBar::Step::kChosen: return 'C';
  }
  return '?';
}

TEST(MenuBar, KeysFromATable) {
  const Case cases[] = {
      {"Down to the last item and no further", 3, 0, 0, 1, {kDown, kDown, kDown, kEnd}, "mmss", {2, 3, 3, 3}},
      {"Up to the first and no further, Home and End", 3, 3, 0, 3, {kUp, kUp, kUp, kEnd, kHome},
       "mmsmm", {2, 1, 1, 3, 1}},
      {"Right and Left as Down and Up", 3, 2, 0, 2, {kRight, kLeft, kLeft}, "mmm", {3, 2, 1}},
      {"Enter chooses the highlighted item", 4, 2, 0, 2, {kDown, kEnter}, "mC", {3, 3}},
      {"other keys are refused", 3, 1, 0, 1, {'x', kPgDn, kTab, kEsc}, "rrrr", {1, 1, 1, 1}},
      {"an item out of range starts on the fallback", 3, 7, 3, 3, {}, "", {}},
      {"and without one on item 1", 3, 0, 9, 1, {}, "", {}},
      {"no items: item 0, and Enter still ends", 0, 1, 1, 0, {kDown, kHome, kEnter}, "ssC", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    MenuBar menu(c.count);
    // Starting comes before any key, since it sets the item the keys move from. With 3 items, 7
    // wanted and fallback 3 it gives 3; with 0 wanted and fallback 9 neither is in range and it
    // gives 1.
    EXPECT_EQ(menu.start(c.wanted, c.fallback), c.start) << c.name;
    std::string steps;
    std::vector<int> items;
    for (int k : c.keys) {
      steps += letter(menu.feed(k));
      // The item is read after every key, not just at the end, so a wrong move that a later key
      // would undo still shows. From item 3 of 3, Up three times gives 2, 1, 1.
      items.push_back(menu.item());
    }
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(items, c.items) << c.name;
  }
}

}  // namespace
}  // namespace kl
