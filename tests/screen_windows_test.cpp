// Windows: what they paint, what they restore, where they open.
#include <gtest/gtest.h>

#include <string>

#include "foundation/screen/screen.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

// A screen whose every cell differs: character 'A' + (row + col) % 26 in
// attribute row * 3 + 1, so a restored or see-through cell is recognisable.
struct Patterned {
  HeadlessTerminal term;
  Screen scr{term};
  Patterned() {
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) scr.cells()[r - 1][c - 1] = original(r, c);
  }
  static Cell original(int r, int c) {
    return Cell{static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r * 3 + 1)};
  }
  bool untouched() const {
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c)
        if (!(scr.at(r, c) == original(r, c))) return false;
    return true;
  }
};

std::string grid(const Screen& s) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += s.rowText(r) + s.rowAttrs(r);
  return out;
}

constexpr WindowLayout kOuter{.rows = 6, .cols = 20, .row = 5, .col = 10, .colour = 0x30};
constexpr WindowLayout kInner{.rows = 4, .cols = 12, .row = 7, .col = 20, .colour = 0x07};

TEST(ScreenWindows, PopupPaintsBarTitleRulesShadowAndCorners) {
  Patterned t;
  Window w(t.scr, kOuter, popupParts(PopupStyle{6, 20, {3}}));
  // Window row 1 (screen row 5): corner see-through, then 19 upper half blocks in 3C.
  EXPECT_EQ(t.scr.at(5, 10), Patterned::original(5, 10));
  for (int c = 11; c <= 29; ++c) EXPECT_EQ(t.scr.at(5, c), (Cell{0xDF, 0x3C})) << c;
  // Row 2: shadow in column 1 keeps the character beneath, title row 3E.
  EXPECT_EQ(t.scr.at(6, 10), (Cell{Patterned::original(6, 10).ch, 0x07}));
  for (int c = 11; c <= 29; ++c) EXPECT_EQ(t.scr.at(6, c), (Cell{' ', 0x3E})) << c;
  // Row 3: the rule; rows 4-5 the body.
  for (int c = 11; c <= 29; ++c) EXPECT_EQ(t.scr.at(7, c), (Cell{0xC4, 0x3B})) << c;
  for (int c = 11; c <= 29; ++c) EXPECT_EQ(t.scr.at(8, c), (Cell{' ', 0x30})) << c;
  // Bottom row: shadow from column 1 to 19, the last cell see-through.
  for (int c = 10; c <= 28; ++c) EXPECT_EQ(t.scr.at(10, c), (Cell{Patterned::original(10, c).ch, 0x07})) << c;
  EXPECT_EQ(t.scr.at(10, 29), Patterned::original(10, 29));
  // Nothing outside the window changed.
  EXPECT_EQ(t.scr.at(4, 10), Patterned::original(4, 10));
  EXPECT_EQ(t.scr.at(5, 30), Patterned::original(5, 30));
  EXPECT_EQ(t.scr.at(11, 15), Patterned::original(11, 15));
}

TEST(ScreenWindows, NestedWindowsRestoreExactlyInOrder) {
  Patterned t;
  auto outer = std::make_unique<Window>(t.scr, kOuter, popupParts(PopupStyle{6, 20, {3}}));
  const std::string withOuter = grid(t.scr);
  {
    Window inner(t.scr, kInner, popupParts(PopupStyle{4, 12, {}}));
    EXPECT_NE(grid(t.scr), withOuter);
    // The inner window's shadow and corners take what the outer one drew.
    EXPECT_EQ(t.scr.at(7, 20), (Cell{0xC4, 0x3B}));    // corner over the outer rule
    EXPECT_EQ(t.scr.at(8, 20), (Cell{' ', 0x07}));     // shadow over the outer body
    EXPECT_EQ(t.scr.at(10, 25), (Cell{Patterned::original(10, 25).ch, 0x07}));
    EXPECT_EQ(t.scr.at(10, 31), Patterned::original(10, 31));
  }
  EXPECT_EQ(grid(t.scr), withOuter);
  outer.reset();
  EXPECT_TRUE(t.untouched());
}

TEST(ScreenWindows, ClosingAnOuterWindowClosesTheOnesAboveIt) {
  Patterned t;
  Window outer(t.scr, kOuter);
  Window inner(t.scr, kInner);
  outer.close();
  EXPECT_TRUE(t.untouched());
  inner.close();   // already closed with the outer one: restores nothing twice
  EXPECT_TRUE(t.untouched());
}

TEST(ScreenWindows, AreasTextsAndColourRules) {
  static constexpr Area areas[] = {
      {1, 3, 1, 10, 0x17},                           // painted
      {2, 2, 3, 4, 0x05, AreaKind::kColour},         // recolour, characters kept
      {3, 3, 9, 10, 0x00, AreaKind::kSeeThrough},
      {1, 1, 9, 10, 0x02, AreaKind::kShadow},
  };
  static constexpr Text texts[] = {
      {2, 1, "F1-Help"},               // colour 0: the area's colours beneath
      {3, 1, "x", 4, 0x4E},            // repeated, own colour
  };
  constexpr WindowLayout layout{.rows = 3, .cols = 10, .row = 2, .col = 2, .colour = 0x30,
                                .areas = areas, .texts = texts};
  Patterned t;
  Window w(t.scr, layout);
  EXPECT_EQ(t.scr.at(3, 2), (Cell{'F', 0x17}));
  EXPECT_EQ(t.scr.at(3, 4), (Cell{'-', 0x05}));
  EXPECT_EQ(t.scr.at(3, 5), (Cell{'H', 0x05}));
  EXPECT_EQ(t.scr.at(3, 6), (Cell{'e', 0x17}));
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(t.scr.at(4, c), (Cell{'x', 0x4E}));
  EXPECT_EQ(t.scr.at(4, 10), Patterned::original(4, 10));
  EXPECT_EQ(t.scr.at(2, 11), (Cell{Patterned::original(2, 11).ch, 0x02}));
}

TEST(ScreenWindows, PopupVariants) {
  Patterned t;
  // A tab on the top edge (columns 2-13), no title row, rules on rows 2 and 9.
  {
    Window w(t.scr, WindowLayout{.rows = 11, .cols = 23, .row = 7, .col = 31},
             popupParts(PopupStyle{.rows = 11, .cols = 23, .ruleRows = {2, 9}, .titleRow = 0,
                                   .tabFrom = 2, .tabTo = 13}));
    EXPECT_EQ(t.scr.at(7, 31), Patterned::original(7, 31));
    for (int c = 32; c <= 43; ++c) EXPECT_EQ(t.scr.at(7, c), (Cell{' ', 0x30})) << c;
    for (int c = 44; c <= 53; ++c) EXPECT_EQ(t.scr.at(7, c), Patterned::original(7, c)) << c;
    EXPECT_EQ(t.scr.at(8, 32), (Cell{0xC4, 0x3B}));
    EXPECT_EQ(t.scr.at(9, 32), (Cell{' ', 0x30}));      // no title row
    EXPECT_EQ(t.scr.at(17, 53), Patterned::original(17, 53));
  }
  // The shadow starting on row 3: column 1 of row 2 shows what lies beneath.
  {
    Window w(t.scr, WindowLayout{.rows = 13, .cols = 22, .row = 6, .col = 53},
             popupParts(PopupStyle{.rows = 13, .cols = 22, .ruleRows = {3, 11}, .titleRow = 0,
                                   .shadowTop = 3, .tabFrom = 9, .tabTo = 22}));
    for (int c = 53; c <= 60; ++c) EXPECT_EQ(t.scr.at(6, c), Patterned::original(6, c)) << c;
    EXPECT_EQ(t.scr.at(7, 53), Patterned::original(7, 53));
    EXPECT_EQ(t.scr.at(8, 53), (Cell{Patterned::original(8, 53).ch, 0x07}));
    EXPECT_EQ(t.scr.at(18, 73), (Cell{Patterned::original(18, 73).ch, 0x07}));
    EXPECT_EQ(t.scr.at(18, 74), Patterned::original(18, 74));
  }
  // The title row painted only to column 29 of 30; two shadow columns.
  {
    Window w(t.scr, WindowLayout{.rows = 17, .cols = 30, .row = 6, .col = 30, .colour = 0x07},
             popupParts(PopupStyle{.rows = 17, .cols = 30, .ruleRows = {3, 14}, .titleEnd = 29}));
    EXPECT_EQ(t.scr.at(7, 58).attr, 0x3E);
    EXPECT_EQ(t.scr.at(7, 59).attr, 0x30);
  }
  {
    Window w(t.scr, WindowLayout{.rows = 16, .cols = 34, .row = 7, .col = 45},
             popupParts(PopupStyle{.rows = 16, .cols = 34, .ruleRows = {3, 14}, .shadowCols = 2}));
    EXPECT_EQ(t.scr.at(10, 46), (Cell{Patterned::original(10, 46).ch, 0x07}));
    EXPECT_EQ(t.scr.at(10, 47), (Cell{' ', 0x30}));
    EXPECT_EQ(t.scr.at(8, 47), (Cell{' ', 0x3E}));
  }
  EXPECT_TRUE(t.untouched());
}

TEST(ScreenWindows, DefaultPlacement) {
  struct Case {
    bool shown;
    int row, col;
    std::string_view text;
    int rows, cols;
    int top, left;
  } cases[] = {
      {true, 20, 50, "", 4, 23, 21, 50},        // below, at the column
      {true, 10, 5, "abc", 5, 10, 11, 8},       // at the column plus the width
      {true, 22, 5, "", 5, 10, 17, 5},          // no room below: above
      {true, 12, 1, "", 20, 10, 3, 36},         // neither: centred
      {true, 3, 75, "abc", 4, 10, 4, 71},       // kept on the screen
      {false, 0, 0, "", 5, 20, 11, 31},         // nothing shown yet: centred
  };
  for (const Case& c : cases) {
    HeadlessTerminal term;
    Screen scr(term);
    if (c.shown) scr.show(c.row, c.col, c.text);
    Window w(scr, WindowLayout{.rows = c.rows, .cols = c.cols});
    EXPECT_EQ(w.top(), c.top) << c.row << "," << c.col << " " << c.rows << "x" << c.cols;
    EXPECT_EQ(w.left(), c.left) << c.row << "," << c.col << " " << c.rows << "x" << c.cols;
  }
}

TEST(ScreenWindows, ShowTextInAWindowSetsThePlacementPoint) {
  HeadlessTerminal term;
  Screen scr(term);
  Window a(scr, WindowLayout{.rows = 10, .cols = 40, .row = 3, .col = 5, .colour = 0x30});
  a.showText(2, 4, "Name:");
  EXPECT_EQ(scr.at(4, 8), (Cell{'N', 0x30}));
  Window b(scr, WindowLayout{.rows = 3, .cols = 10});
  EXPECT_EQ(b.top(), 5);
  EXPECT_EQ(b.left(), 13);
}

TEST(ScreenWindows, DisplayFieldPictures) {
  struct Case {
    Picture picture;
    int width;
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {Picture::kNumberZeros, 5, "12", "00012"},
      {Picture::kNumber, 2, "7", " 7"},
      {Picture::kNumber, 5, "0", "    0"},
      {Picture::kNumberBlank, 5, "0", "     "},
      {Picture::kNumber, 3, "12345", "***"},
      {Picture::kNumberZeros, 5, "", "     "},
      {Picture::kCentred, 10, "abc", "   abc    "},
      {Picture::kCentred, 9, "  ab  ", "   ab    "},
      {Picture::kText, 4, "abcdef", "abcd"},
      {Picture::kText, 6, "ab", "ab    "},
  };
  for (const Case& c : cases) {
    HeadlessTerminal term;
    Screen scr(term);
    const Field fields[] = {{.kind = FieldKind::kDisplay, .row = 1, .col = 1, .width = c.width,
                             .picture = c.picture}};
    Window w(scr, WindowLayout{.rows = 1, .cols = 20, .row = 1, .col = 1, .fields = fields});
    w.show(1, c.text);
    EXPECT_EQ(scr.rowText(1).substr(0, static_cast<std::size_t>(c.width)), c.shown) << c.text;
  }
}

TEST(ScreenWindows, DisplayFieldColoursAndRepeatedElements) {
  HeadlessTerminal term;
  Screen scr(term);
  static constexpr Area areas[] = {{2, 5, 1, 20, 0x17}};
  const Field fields[] = {
      {.kind = FieldKind::kDisplay, .row = 2, .col = 3, .width = 4, .picture = Picture::kNumberZeros,
       .count = 3, .step = 2},
      {.kind = FieldKind::kDisplay, .row = 1, .col = 1, .width = 3, .colour = 0xB4},
  };
  Window w(scr, WindowLayout{.rows = 6, .cols = 20, .row = 1, .col = 1, .colour = 0x30,
                             .areas = areas, .fields = fields});
  w.show(1, 7L, 3);   // element 3: window row 6 - outside the area
  EXPECT_EQ(scr.rowText(6).substr(2, 4), "0007");
  EXPECT_EQ(scr.at(6, 3).attr, 0x30);
  w.show(1, 42L, 2);
  EXPECT_EQ(scr.at(4, 3), (Cell{'0', 0x17}));
  scr.setColour(0x03);
  w.show(1, 5L, 1);
  EXPECT_EQ(scr.at(2, 6), (Cell{'5', 0x03}));
  scr.resetColour();
  w.show(1, 6L, 1);   // back to the window's own colour, not the one left behind
  EXPECT_EQ(scr.at(2, 6), (Cell{'6', 0x17}));
  w.show(2, "msg");
  EXPECT_EQ(scr.at(1, 1), (Cell{'m', 0xB4}));
  w.clear(1, 2);
  EXPECT_EQ(scr.rowText(4).substr(2, 4), "    ");
  scr.setColour(0x30);
  scr.reverseColour();
  EXPECT_EQ(scr.currentColour(), 0x03);
}

TEST(ScreenWindows, HeadlessTerminalShowsWhatWasPresented) {
  HeadlessTerminal term;
  Screen scr(term);
  scr.show(1, 1, "\x82t\x90", 0x1E);   // code page 437: é t É
  EXPECT_EQ(term.presents, 0);
  scr.refresh();
  EXPECT_EQ(term.rowText(1).substr(0, 5), "\xC3\xA9t\xC3\x89");
  EXPECT_EQ(term.rowBytes(1).substr(0, 3), "\x82t\x90");
  EXPECT_EQ(term.rowAttrs(1).substr(0, 8), "1E1E1E07");
  term.type("é1");
  EXPECT_EQ(scr.ask(), 0x82);
  EXPECT_EQ(scr.ask(), '1');
  EXPECT_THROW(scr.ask(), ScriptEnded);
}

}  // namespace
}  // namespace kl
