// The line editor fed keys: each case starts from a field's text and shows
// the text, the cursor and the insert mode the keys leave, and what each key
// did (e editing, r refused, c complete, b back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/screen/line_editor.h"

namespace kl {
namespace {

// One row of the table, filled by position, so the order of the members matters. `steps` holds one
// letter for each key in `keys`. `after` is compared whole, trailing blanks included, so it is
// written out to the full width. `cursor` counts from 0: after J and O in the first case it is 2.
// The unnamed namespace keeps this type apart from the `Case` of other test files.
struct Case {
  const char* name;
  std::string text;
  int width;
  bool digits;
  std::vector<int> keys;
  std::string steps;
  std::string after;
  int cursor;
  // The two defaulted members come last so that most rows can leave them out. A row that sets
  // `continues` must spell out `insert` before it.
  bool insert = true;   // the mode after the keys (every case starts inserting)
  bool continues = false;
};

// Turns a step into one character, so that a whole run of keys compares as one string and a
// failure shows which key went wrong.
char letter(LineEditor::Step s) {
  switch (s) {
    case LineEditor::Step::kEditing: return 'e';
    case LineEditor::Step::kRefused: return 'r';
    case LineEditor::Step::kComplete: return 'c';
    case LineEditor::Step::kBack: return 'b';
  }
  // Reached only by a value outside the four above. No row expects '?', so such a step fails its
  // case.
  return '?';
}

TEST(LineEditor, KeysFromATable) {
  // In the table a key that finds nothing to do still counts as editing: Left in the first column
  // gives e, while a character with no room gives r. The cursor never passes the last column, so
  // "ABX" in a width of 3 leaves it on 2 and the next character is refused. Codes above 0x7F are
  // written as ints such as 0x82, because a plain char may be signed and would then give a
  // negative key.
  const Case cases[] = {
      {"the first printable key replaces the text", "SMITH     ", 10, false, {'J', 'O'}, "ee",
       "JO        ", 2},
      {"after End, a key is added at the end", "SMITH   ", 8, false, {kEnd, 'S'}, "ee", "SMITHS  ", 6},
      {"after Home, a key is inserted before the text", "ABC  ", 5, false, {kHome, 'X'}, "ee",
       "XABC ", 1},
      {"Ins switches to overwriting; Ins alone keeps the text to be replaced", "ABC  ", 5, false,
       {kIns, kHome, 'X'}, "eee", "XBC  ", 1, false},
      {"Ins twice inserts again", "ABC  ", 5, false, {kIns, kIns, kRight, 'X'}, "eeee", "AXBC ", 2},
      {"a full field takes no more in insert mode", "ABCDE", 5, false, {kHome, 'X'}, "er", "ABCDE", 0},
      {"overwriting stops at the last column", "AB ", 3, false, {kIns, kRight, kRight, 'X', 'Y'}, "eeeer",
       "ABX", 2, false},
      {"Left stays in the first column, Right in the last", "AB ", 3, false,
       {kLeft, kRight, kRight, kRight, kRight}, "eeeee", "AB ", 2},
      {"Backspace takes the character before the cursor", "ABCD ", 5, false, {kEnd, kBackspace}, "ee",
       "ABC  ", 3},
      {"Backspace in the first column does nothing, then keys insert", "ABC ", 4, false,
       {kBackspace, 'X'}, "ee", "XABC", 1},
      {"Del takes the character under the cursor", "ABCD ", 5, false, {kHome, kDel, kDel}, "eee",
       "CD   ", 0},
      {"a refused key leaves the text still to be replaced", "ABC", 3, false, {kPgUp, 'X'}, "re", "X  ", 1},
      {"a number field takes digits only", "00012", 5, true, {'5', '7', 'a', '-', ' ', '8'}, "eerrre",
       "578  ", 3},
      {"a number field refuses a letter as the first key and keeps its text", "00012", 5, true, {'x'}, "r",
       "00012", 0},
      {"code page 437 letters are printable keys", "    ", 4, false, {0x82, 0x9A}, "ee",
       "\x82\x9A  ", 2},
      {"a field of no width refuses every character", "", 0, false, {'A', kLeft}, "re", "", 0},
      {"Enter, Tab and Down complete the field as it stands", "AB", 4, false, {'X', kEnter, kTab, kDown},
       "eccc", "X   ", 1},
      {"Up and Shift-Tab go back, and change nothing", "AB", 2, false, {kUp, kShiftTab, 'Z'}, "bbe", "Z ", 1},
      {"a short text is padded to the width", "A", 3, false, {kEnd}, "e", "A  ", 1},
      // A number edited before it is replaced moves to the first column;
      // the digits typed join the number shown.
      {"Backspace on a number, then digits", "    0", 5, true, {kBackspace, '4'}, "ee", "40   ", 1},
      {"End, Backspace, two digits", "    0", 5, true, {kEnd, kBackspace, '4', '4'}, "eeee", "44   ", 2},
      {"Right stops after the last digit", "   57", 5, true, {kRight, kRight, kRight, '4'}, "eeee", "574  ", 3},
      {"Del under the first digit", "   57", 5, true, {kHome, kDel, '3'}, "eee", "37   ", 1},
      {"overwriting a digit", "   57", 5, true, {kIns, kLeft, '4'}, "eee", "47   ", 1, false},
      {"a full number takes no more", "12345", 5, true, {kEnd, '6'}, "er", "12345", 4},
      // A continued text: no replacing, the cursor starts after the text.
      {"a key continues the text", "one  ", 5, false, {'Z'}, "e", "oneZ ", 4, true, true},
      {"Home, then a key before the text", "one  ", 5, false, {kHome, 'X'}, "ee", "Xone ", 1, true, true},
      {"an empty text starts at the first column", "   ", 3, false, {'A'}, "e", "A  ", 1, true, true},
      {"a full text refuses a key, Backspace takes the last", "ABCD", 4, false, {'Z', kBackspace}, "re",
       "ABC ", 3, true, true},
      {"a continued number is not replaced", "   57", 5, true, {'4'}, "e", "574  ", 3, true, true},
  };
  for (const Case& c : cases) {
    // A new editor for each row, so no text, cursor or pending replacement carries over from the
    // row before.
    LineEditor ed(c.text, c.width, c.digits, c.continues);
    // The mode belongs to the caller, not to the editor. It is set again for each row, or a row
    // ending in overwriting would change the next one.
    bool insert = true;
    std::string steps;
    // `feed` may change `insert`, and the next key then works in the new mode: with Ins, Home, X
    // on "ABC  " the X overwrites the A and gives "XBC  ".
    for (int k : c.keys) steps += letter(ed.feed(k, insert));
    // EXPECT rather than ASSERT: one failing check still lets the others and the remaining rows
    // run, and the name tells which row failed.
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(ed.text(), c.after) << c.name;
    EXPECT_EQ(ed.cursor(), c.cursor) << c.name;
    EXPECT_EQ(insert, c.insert) << c.name;
  }
}

}  // namespace
}  // namespace kl
