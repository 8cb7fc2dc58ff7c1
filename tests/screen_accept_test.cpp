// The accept step: entry editing, moving between fields, terminating keys,
// pick bars and menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/screen/screen.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

// Keeps what the screen showed each time a key was read.
struct RecordingTerminal : HeadlessTerminal {
  // One snapshot. Both vectors hold one string per screen row, with row 1 at index 0. In attrs a
  // cell takes two hex digits, so column c starts at offset (c - 1) * 2.
  struct Shot {
    std::vector<std::string> text, attrs;
    int cursorRow, cursorCol;
  };
  std::vector<Shot> shots;
  int readKey() override {
    Shot s{{}, {}, cursorRow, cursorCol};
    for (int r = 1; r <= kScreenRows; ++r) {
      s.text.push_back(rowBytes(r));
      s.attrs.push_back(rowAttrs(r));
    }
    // Stored before the key is handed out, so shots[n] shows the screen after n keys have been
    // handled, not the effect of the key about to be returned.
    shots.push_back(std::move(s));
    return HeadlessTerminal::readKey();
  }
};

std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ----- Entry fields --------------------------------------------------------

enum FormField { kLabel = 1, kText, kNum, kShort, kZeros };
// A field's number is its position in this array counted from 1, so the order here has to match
// FormField. Inserting an entry in one without the other makes bind() and select() address the
// wrong field.
constexpr Field kFormFields[] = {
    {.kind = FieldKind::kDisplay, .row = 1, .col = 1, .width = 10},
    {.kind = FieldKind::kEntry, .row = 2, .col = 5, .width = 5, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 3, .col = 5, .width = 5, .picture = Picture::kNumber,
     .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 4, .col = 5, .width = 3, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 5, .col = 5, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03},
};
constexpr WindowLayout kForm{.rows = 6, .cols = 20, .row = 1, .col = 1, .colour = 0x30,
                             .fields = kFormFields};

// The member order matters: scr is built on term and w on scr, so they must be constructed in this
// sequence, and they are destroyed in reverse.
struct Form {
  RecordingTerminal term;
  Screen scr{term};
  Window w{scr, kForm};
  FixedString<5> text{"abc"};
  int num = 0;
  std::string shortText = "xy";
  // Deliberately narrower than its five-digit field, so that a typed 99999 exceeds the variable
  // and the conversion has to stop at 32767.
  int16_t zeros = 0;
  Form() {
    w.bind(kText, text);
    w.bind(kNum, num);
    w.bind(kShort, shortText);
    w.bind(kZeros, zeros);
    w.display();
  }
  std::string row(int r) const { return scr.rowText(r); }
};

// Nothing calls select(), so accept starts in kText, the first entry field, with the cursor on its
// first column. The replace-on-first-key state ends with any editing key: Backspace at the start
// removes nothing and does not beep, yet the following x is inserted and gives "xabc". A refused
// key such as F5 beeps and leaves that state alone, so q still replaces the text.
TEST(ScreenEntry, EditingKeys) {
  struct Case {
    const char* name;
    std::string_view initial;
    // The last key must be the one that ends accept: the loop compares a.key with keys.back() and
    // expects no key left pending.
    std::vector<int> keys;
    std::string_view expected;
    int beeps;
  } cases[] = {
      {"first key replaces", "abc", {'x', kEnter}, "x    ", 0},
      {"first key replaces a full field", "abcde", {'x', 'y', kEnter}, "xy   ", 0},
      {"Right then insert", "abc", {kRight, 'x', kEnter}, "axbc ", 0},
      {"End appends", "abc", {kEnd, 'd', kEnter}, "abcd ", 0},
      {"Backspace", "abc", {kEnd, kBackspace, kEnter}, "ab   ", 0},
      {"Left and Backspace", "abc", {kRight, kRight, kLeft, kBackspace, kEnter}, "bc   ", 0},
      {"Home and Del", "abc", {kEnd, kHome, kDel, kEnter}, "bc   ", 0},
      {"Ins overwrites", "abc", {kHome, kIns, 'x', 'y', kEnter}, "xyc  ", 0},
      {"insert into a full field", "abcde", {kHome, 'x', kEnter}, "abcde", 1},
      {"overwrite past the end", "abcde", {kIns, kEnd, 'x', kEnter}, "abcde", 1},
      {"Backspace at the start", "abc", {kBackspace, 'x', kEnter}, "xabc ", 0},
      {"unalerted key beeps", "abc", {kF5, kPgDn, 'q', kEnter}, "q    ", 2},
      {"Enter keeps the text", "abc", {kEnter}, "abc  ", 0},
      {"Tab completes", "abc", {'z', kTab}, "z    ", 0},
      {"Down completes", "abc", {'z', kDown}, "z    ", 0},
  };
  for (const Case& c : cases) {
    Form f;
    f.text = c.initial;
    // The constructor has already displayed "abc", so the window is displayed again after the
    // variable has been changed.
    f.w.display();
    for (int k : c.keys) f.term.press(k);
    Accepted a = f.w.accept();
    EXPECT_EQ(a.field, kText) << c.name;
    EXPECT_EQ(a.key, c.keys.back()) << c.name;
    EXPECT_EQ(f.text.view(), c.expected) << c.name;
    EXPECT_EQ(f.term.beeps, c.beeps) << c.name;
    EXPECT_EQ(f.term.pending(), 0u) << c.name;
  }
}

// Refused characters beep and leave the number as it was: 5, a, blank, 7 gives 57 with two beeps,
// and a sixth digit in a five-column field is refused with one. A field emptied with Backspace is
// stored as 0. On completion the field is redrawn in its picture, 57 as "   57" for kNumber and as
// "00057" for kNumberZeros.
TEST(ScreenEntry, NumberFieldsTakeDigitsOnly) {
  struct Case {
    int field;
    int initial;
    std::vector<int> keys;
    int expected;
    std::string_view shown;
    int beeps;
  } cases[] = {
      {kNum, 0, {'5', 'a', ' ', '7', kEnter}, 57, "   57", 2},
      {kNum, 0, {'1', '2', '3', '4', '5', '6', kEnter}, 12345, "12345", 1},
      {kNum, 42, {kEnter}, 42, "   42", 0},
      {kNum, 42, {kEnd, kBackspace, kBackspace, kEnter}, 0, "    0", 0},
      {kZeros, 0, {'5', '7', kEnter}, 57, "00057", 0},
      {kZeros, 12, {kEnter}, 12, "00012", 0},
      // Five digits may not fit the 16-bit variable: the largest value, not a wrap.
      {kZeros, 0, {'9', '9', '9', '9', '9', kEnter}, 32767, "32767", 0},
  };
  for (const Case& c : cases) {
    Form f;
    f.num = c.initial;
    // Both variables get the start value, and select() then decides which of the two fields is
    // edited.
    f.zeros = static_cast<int16_t>(c.initial);
    f.w.display();
    f.w.select(c.field);
    for (int k : c.keys) f.term.press(k);
    Accepted a = f.w.accept();
    EXPECT_EQ(a.field, c.field);
    int got = c.field == kNum ? f.num : f.zeros;
    EXPECT_EQ(got, c.expected) << c.field << " " << c.initial;
    // The window sits at row 1, column 1, so window and screen positions coincide: kNum is on row
    // 3, kZeros on row 5, and offset 4 is column 5.
    EXPECT_EQ(f.row(c.field == kNum ? 3 : 5).substr(4, 5), c.shown) << c.field << " " << c.initial;
    EXPECT_EQ(f.term.beeps, c.beeps) << c.field << " " << c.initial;
  }
}

TEST(ScreenEntry, HighlightAndCursorWhileEdited) {
  Form f;
  f.term.press({'x', kEnter});
  f.w.accept();
  ASSERT_EQ(f.term.shots.size(), 2u);
  // Taken before the x is handled: accept has already lit the field and placed the cursor. Offset
  // 8 below is (5 - 1) * 2, and offset 18 is column 10, the first one past the field.
  const auto& before = f.term.shots[0];
  EXPECT_EQ(before.attrs[1].substr(8, 10), "0303030303");   // columns 5-9 of row 2
  EXPECT_EQ(before.attrs[1].substr(18, 2), "30");
  EXPECT_EQ(before.attrs[2].substr(8, 10), "3030303030");   // the other fields are not lit
  EXPECT_EQ(before.cursorRow, 2);
  EXPECT_EQ(before.cursorCol, 5);
  EXPECT_EQ(f.term.shots[1].cursorCol, 6);
  // Left, the field shows in the colour beneath again.
  EXPECT_EQ(f.scr.rowAttrs(2).substr(4, 5), std::string(5, '\x30'));
}

TEST(ScreenEntry, CompletingMovesOnAndBackwardsKeepsAccepting) {
  Form f;
  f.term.type("Q");
  f.term.press(kTab);
  Accepted a = f.w.accept();
  EXPECT_EQ(a.key, kTab);
  EXPECT_EQ(a.field, kText);
  // A field that is not repeated reports element 1, not 0.
  EXPECT_EQ(a.element, 1);
  EXPECT_EQ(f.text.view(), "Q    ");

  f.term.press({'9', kEnter});
  a = f.w.accept();   // starts in the next entry field
  EXPECT_EQ(a.field, kNum);
  EXPECT_EQ(f.num, 9);

  // Typed, then back with Shift-Tab: accept goes on in the previous field and
  // the typed text stays on the screen without reaching its variable.
  f.term.press({'z', kShiftTab, '8', kEnter});
  // The previous accept completed kNum, so this one starts in kShort. The z goes there, Shift-Tab
  // leads back to kNum, and 8 with Enter completes that field, all within a single call.
  a = f.w.accept();
  EXPECT_EQ(a.field, kNum);
  EXPECT_EQ(f.num, 8);
  EXPECT_EQ(f.shortText, "xy");
  EXPECT_EQ(f.row(4).substr(4, 3), "z  ");
  // fieldText() gives the text on the screen padded to the field's width. update() then carries it
  // into the bound variable, and a std::string receives it without the trailing blanks.
  EXPECT_EQ(f.w.fieldText(kShort), "z  ");
  f.w.update(kShort);
  EXPECT_EQ(f.shortText, "z");

  // After the last field the next accept starts in the first again.
  f.w.select(kZeros);
  f.term.press(kEnter);
  EXPECT_EQ(f.w.accept().field, kZeros);
  f.term.press(kEnter);
  EXPECT_EQ(f.w.accept().field, kText);

  // Up from the first field has nowhere to go: a beep, and the field stays.
  f.w.select(kText);
  f.term.press({kUp, kEnter});
  EXPECT_EQ(f.w.accept().field, kText);
  // The terminal counts beeps over the whole test, so this also shows that none of the earlier
  // moves beeped.
  EXPECT_EQ(f.term.beeps, 1);
}

TEST(ScreenEntry, TerminatingKeysEndAtOnceWithoutMovingTheText) {
  Form f;
  // With no alerts at all, Esc still ends accept.
  f.term.type("new");
  f.term.press(kEsc);
  Accepted a = f.w.accept();
  EXPECT_EQ(a.key, kEsc);
  EXPECT_EQ(a.field, kText);
  // Ending with Esc leaves the typed text on the screen only. The variable changes when update()
  // is called for the field.
  EXPECT_EQ(f.text.view(), "abc  ");
  EXPECT_EQ(f.w.fieldText(kText), "new  ");
  f.w.update(kText);
  EXPECT_EQ(f.text.view(), "new  ");

  // Alerted keys end accept in any field; the next accept stays there.
  f.scr.alert(kF3, kF4);
  // A second alert() adds to the first range instead of replacing it. Ranges include both ends,
  // which is why F4 is still alerted below and F5 is not.
  f.scr.alert(kEsc, kEsc);
  EXPECT_TRUE(f.scr.alerted(kF4));
  EXPECT_FALSE(f.scr.alerted(kF5));
  f.w.select(kNum);
  f.term.press({'4', kF4});
  a = f.w.accept();
  EXPECT_EQ(a.key, kF4);
  EXPECT_EQ(a.field, kNum);
  // The 4 typed before F4 is not stored, because an alerted key ends accept without completing the
  // field.
  EXPECT_EQ(f.num, 0);
  f.term.press(kEsc);
  EXPECT_EQ(f.w.accept().field, kNum);
  EXPECT_EQ(f.w.currentField(), kNum);
}

TEST(ScreenEntry, RepeatedGroupsVisitAcrossOrDown) {
  // Two columns of three rows visited row by row, then a column visited down.
  const Field fields[] = {
      {.kind = FieldKind::kEntry, .row = 1, .col = 1, .width = 3, .picture = Picture::kNumber,
       .count = 3, .group = 1},
      {.kind = FieldKind::kEntry, .row = 1, .col = 6, .width = 3, .picture = Picture::kNumber,
       .count = 3, .group = 1},
      {.kind = FieldKind::kEntry, .row = 1, .col = 11, .width = 2, .count = 2, .step = 2},
  };
  HeadlessTerminal term;
  Screen scr(term);
  Window w(scr, WindowLayout{.rows = 5, .cols = 20, .row = 1, .col = 1, .fields = fields});
  // Indexed by column and then row, both from 0, while bind() counts elements from 1; hence the e
  // - 1.
  int grid[2][3] = {};
  for (int e = 1; e <= 3; ++e) {
    w.bind(1, e, grid[0][e - 1]);
    w.bind(2, e, grid[1][e - 1]);
  }
  std::vector<std::pair<int, int>> visited;
  // Nine completions: six in the group, two in the third field, and one more to show the return to
  // the start. Fields sharing a group number take turns element by element. The third field has no
  // variable bound and is visited all the same.
  for (int i = 0; i < 9; ++i) {
    term.press(kEnter);
    Accepted a = w.accept();
    visited.emplace_back(a.field, a.element);
  }
  const std::vector<std::pair<int, int>> expected = {
      {1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 1}, {3, 2}, {1, 1}};
  EXPECT_EQ(visited, expected);

  // select() can name an element directly. Element 3 of field 2 lies on screen row 3, columns 6 to
  // 8, so the right-aligned 7 is read at offset 5.
  w.select(2, 3);
  term.press({'7', kEnter});
  Accepted a = w.accept();
  EXPECT_EQ(a.field, 2);
  EXPECT_EQ(a.element, 3);
  EXPECT_EQ(grid[1][2], 7);
  EXPECT_EQ(scr.rowText(3).substr(5, 3), "  7");
  EXPECT_EQ(w.currentElement(), 3);
}

// ----- Pick fields ---------------------------------------------------------

constexpr Field kPickFields[] = {
    {.kind = FieldKind::kDisplay, .row = 2, .col = 3, .width = 10, .count = 6},
    {.kind = FieldKind::kPick, .row = 2, .col = 2, .width = 12, .highlight = 0x71, .count = 6},
};
// The bar's field spans columns 2 to 13 and the names columns 3 to 12, so the bar sticks out by
// one column on either side. The two colours, 0x17 and 0x71, make a lit cell easy to tell from an
// unlit one.
constexpr WindowLayout kPickWindow{.rows = 8, .cols = 30, .row = 1, .col = 1, .colour = 0x17,
                                   .fields = kPickFields};

// Rows 1, 3 and 5 hold names; 2, 4 and 6 are blank.
struct PickList {
  RecordingTerminal term;
  Screen scr{term};
  Window w{scr, kPickWindow};
  // Bound to the pick field: accept reads the starting row from it and writes the chosen row back.
  int row = 0;
  explicit PickList(bool names = true) {
    w.bind(2, row);
    if (names) {
      w.show(1, "one", 1);
      w.show(1, "three", 3);
      w.show(1, "five", 5);
    }
  }
};

// Down, Tab and Right step to the next row with a name, and Up, Shift-Tab and Left to the previous
// one: from 1, Tab gives 3 and Right gives 5. Moving past either end does not beep. A typed
// character, paging keys, Ins, Del and Esc end accept with no alert set, while Backspace and F10
// are refused with a beep.
TEST(ScreenPick, BarStepsOverBlankRows) {
  struct Case {
    int start;
    std::vector<int> keys;
    int choice;
    int beeps;
  } cases[] = {
      {2, {kEnter}, 1, 0},   // a blank start row: the first row with a name
      {0, {kEnter}, 1, 0},
      {3, {kEnter}, 3, 0},
      {1, {kDown, kEnter}, 3, 0},
      {1, {kDown, kDown, kDown, kEnter}, 5, 0},   // stops on the last name
      {5, {kUp, kUp, kUp, kEnter}, 1, 0},
      {1, {kEnd, kEnter}, 5, 0},
      {5, {kHome, kEnter}, 1, 0},
      {1, {kTab, kRight, kEnter}, 5, 0},
      {5, {kShiftTab, kLeft, kEnter}, 1, 0},
      {3, {'c'}, 3, 0},
      {3, {kPgDn}, 3, 0},
      {3, {kPgUp}, 3, 0},
      {3, {kIns}, 3, 0},
      {3, {kDel}, 3, 0},
      {3, {kCtrlPgUp}, 3, 0},
      {3, {kCtrlPgDn}, 3, 0},
      {3, {kEsc}, 3, 0},
      {1, {kBackspace, kF10, kEnter}, 1, 2},
  };
  for (const Case& c : cases) {
    PickList p;
    p.row = c.start;
    for (int k : c.keys) p.term.press(k);
    Accepted a = p.w.accept();
    EXPECT_EQ(a.key, c.keys.back()) << c.start << " " << c.keys.size();
    EXPECT_EQ(a.field, 2);
    EXPECT_EQ(a.choice, c.choice) << c.start << " " << c.keys.size();
    EXPECT_EQ(p.row, c.choice) << c.start << " " << c.keys.size();
    EXPECT_EQ(p.term.beeps, c.beeps) << c.start << " " << c.keys.size();
  }
}

TEST(ScreenPick, BarRecoloursTheRowAndRestoresIt) {
  PickList p;
  p.row = 1;
  p.term.press({kDown, kEnter});
  p.w.accept();
  ASSERT_EQ(p.term.shots.size(), 2u);
  // Screen row 2, columns 2-13 lit at first; after Down, row 4 is.
  EXPECT_EQ(p.term.shots[0].attrs[1].substr(0, 28), "17" + rep("71", 12) + "17");
  EXPECT_EQ(p.term.shots[1].attrs[1].substr(0, 28), rep("17", 14));
  EXPECT_EQ(p.term.shots[1].attrs[3].substr(0, 28), "17" + rep("71", 12) + "17");
  // Cursor row 0 means that no cursor is shown while the bar is in use.
  EXPECT_EQ(p.term.shots[0].cursorRow, 0);
  // The bar stays after accept; writing to its row takes the colour beneath.
  EXPECT_EQ(p.scr.at(4, 5).attr, 0x71);
  p.w.show(1, "other", 3);
  EXPECT_EQ(p.scr.at(4, 3), (Cell{'o', 0x17}));
  // Column 2 lies outside the text just written but under the bar, so the write takes the whole
  // bar off the row, not just the cells it touches.
  EXPECT_EQ(p.scr.at(4, 2).attr, 0x17);
}

// With only blank rows the movement keys have nowhere to put a bar. Accept still waits for a key
// that ends it, then reports choice 0 and leaves the variable alone.
TEST(ScreenPick, NoRowCanHoldTheBar) {
  for (int key : std::vector<int>{kEsc, kPgUp, kEnter, 'x'}) {
    PickList p(false);
    p.row = 4;
    p.term.press({kDown, kUp, kHome, key});
    Accepted a = p.w.accept();
    EXPECT_EQ(a.key, key);
    EXPECT_EQ(a.choice, 0);
    EXPECT_EQ(p.row, 4);   // unchanged
    // Screen::rowAttrs() gives one raw byte per cell, unlike the terminal's hex digits: 30 window
    // columns followed by the 50 columns outside the window.
    EXPECT_EQ(p.scr.rowAttrs(2), std::string(30, '\x17') + std::string(50, '\x07'));
  }
}

// ----- Menus ---------------------------------------------------------------

constexpr std::string_view kItems[] = {"Alpha", "Beta", "Gamma"};
constexpr Field kMenuFields[] = {
    {.kind = FieldKind::kMenu, .row = 2, .col = 3, .width = 8, .highlight = 0x03, .items = kItems},
};
constexpr WindowLayout kMenuWindow{.rows = 6, .cols = 20, .row = 5, .col = 10, .colour = 0x30,
                                   .fields = kMenuFields};

TEST(ScreenMenu, ItemsHighlightAndChoice) {
  RecordingTerminal term;
  Screen scr(term);
  scr.alert(kF2, kF9);
  scr.alert(kEsc, kEsc);
  Window w(scr, kMenuWindow);
  // Window row 5 and field row 2 make screen row 6; window column 10 and field column 3 make
  // column 12, which is offset 11 here and offset 22 in the hex attributes.
  EXPECT_EQ(scr.rowText(6).substr(11, 6), "Alpha ");
  EXPECT_EQ(scr.rowText(8).substr(11, 6), "Gamma ");
  int item = 0;
  w.bind(1, item);
  term.press({kDown, kDown, kUp, kEnter});
  Accepted a = w.accept();
  EXPECT_EQ(a.key, kEnter);
  EXPECT_EQ(a.field, 1);
  EXPECT_EQ(a.choice, 2);
  EXPECT_EQ(item, 2);
  // Four keys, four shots. shots[2] follows the two Downs, so Gamma is lit; the Up handled after
  // it leads back to Beta, which Enter chooses as item 2.
  ASSERT_EQ(term.shots.size(), 4u);
  EXPECT_EQ(term.shots[0].attrs[5].substr(22, 16), "0303030303030303");   // Alpha lit
  EXPECT_EQ(term.shots[2].attrs[5].substr(22, 16), "3030303030303030");
  EXPECT_EQ(term.shots[2].attrs[7].substr(22, 16), "0303030303030303");   // Gamma lit

  // The next accept starts on the item in the variable; ends stop; an alerted
  // key ends the menu with the highlighted item.
  term.press({kUp, kUp, kF4});
  a = w.accept();
  EXPECT_EQ(a.key, kF4);
  EXPECT_EQ(a.choice, 1);
  term.press({'x', kEsc});
  a = w.accept();
  EXPECT_EQ(a.key, kEsc);
  EXPECT_EQ(a.choice, 1);
  // The one beep is for the x. The second Up on the first item stayed there silently.
  EXPECT_EQ(term.beeps, 1);
}

// Without fields there is nothing to edit, so accept hands back the key as it came, with field 0.
TEST(ScreenAccept, WindowWithoutFieldsReturnsTheNextKey) {
  HeadlessTerminal term;
  Screen scr(term);
  Window w(scr, WindowLayout{.rows = 3, .cols = 10, .row = 1, .col = 1});
  term.press('y');
  Accepted a = w.accept();
  EXPECT_EQ(a.key, 'y');
  EXPECT_EQ(a.field, 0);
  term.press(kResize);
  term.press(kF7);
  EXPECT_EQ(scr.ask(), kF7);   // a resize is handled inside
}

}  // namespace
}  // namespace kl
