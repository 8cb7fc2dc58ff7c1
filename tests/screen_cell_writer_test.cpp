// The cell-difference writer: the bytes it writes to bring a terminal from
// one screen to the next, worked out by hand for an xterm-like terminal
// (ANSI cursor moves, 16 colours, back-colour erase "\E[nX").
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/screen/cell_writer.h"

namespace kl {
namespace {

TerminalCaps xterm() {
  TerminalCaps caps;
  caps.eraseChars = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
  return caps;
}

struct Grid {
  CellGrid cells;
  explicit Grid(uint8_t attr = 0x07) {
    for (auto& row : cells)
      for (Cell& c : row) c = {' ', attr};
  }
  Grid& put(int row, int col, std::string_view bytes, uint8_t attr = 0x07) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      cells[row - 1][col - 1 + static_cast<int>(i)] = {static_cast<uint8_t>(bytes[i]), attr};
    return *this;
  }
};

// The bytes for `after` once the terminal shows `before`.
std::string change(const TerminalCaps& caps, const Grid& before, const Grid& after) {
  CellWriter w(caps);
  w.draw(before.cells);
  w.take();
  w.draw(after.cells);
  return w.take();
}

std::string shown(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) s += c == 0x1b ? std::string("\\E") : std::string(1, static_cast<char>(c));
  return s;
}

TEST(CellWriter, ChangedCellsFromATable) {
  TerminalCaps mono;
  mono.colour = false;
  mono.eraseChars = xterm().eraseChars;
  TerminalCaps eightColours = xterm();
  eightColours.sixteen = false;
  TerminalCaps noErase;
  TerminalCaps lastCellScrolls = xterm();
  lastCellScrolls.skipLastCell = true;
  struct Case {
    const char* name;
    TerminalCaps caps;
    Grid before, after;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing changed: nothing written", xterm(), Grid().put(3, 3, "abc"), Grid().put(3, 3, "abc"), ""},
      {"one cell: a move and the character", xterm(), Grid(), Grid().put(1, 1, "A"), "\x1b[1;1HA"},
      {"three unchanged cells between two changes are written over", xterm(), Grid(),
       Grid().put(1, 1, "A").put(1, 5, "B"), "\x1b[1;1HA   B"},
      {"four are jumped", xterm(), Grid(), Grid().put(1, 1, "A").put(1, 6, "B"),
       "\x1b[1;1HA\x1b[1;6HB"},
      {"only the colours that change: bright yellow on blue", xterm(), Grid(),
       Grid().put(3, 10, "A", 0x1E), "\x1b[3;10H\x1b[93;44mA"},
      {"switching blink off resets first", xterm(), Grid().put(1, 1, "AB"),
       Grid().put(1, 1, "A", 0x8F).put(1, 2, "C"), "\x1b[1;1H\x1b[5;97mA\x1b[0;37;40mC"},
      {"bright is bold where there are eight colours", eightColours, Grid(), Grid().put(1, 1, "A", 0x0F),
       "\x1b[1;1H\x1b[1mA"},
      {"trailing blanks erased where that is shorter", xterm(), Grid().put(1, 1, "ABCDE"), Grid(),
       "\x1b[1;1H\x1b[5X"},
      {"and written where it is not", xterm(), Grid().put(1, 1, "ABCD"), Grid(), "\x1b[1;1H    "},
      {"erased only over blanks of the last background", xterm(), Grid().put(1, 1, "ABCDEFGHIJ"),
       Grid().put(1, 1, "AB").put(1, 3, "  ", 0x17), "\x1b[1;3H\x1b[44m  \x1b[40m\x1b[6X"},
      {"no erasing without back-colour erase", noErase, Grid().put(1, 1, "ABCDE"), Grid(),
       "\x1b[1;1H     "},
      {"monochrome: reverse for a background, bold for bright", mono, Grid(),
       Grid().put(1, 1, "A", 0x70).put(1, 2, "B", 0x0F), "\x1b[1;1H\x1b[7mA\x1b[0;1mB"},
      {"the bottom-right cell is left alone where writing it would scroll", lastCellScrolls, Grid(),
       Grid().put(25, 79, "AB"), "\x1b[25;79HA"},
      {"code page 437 bytes as UTF-8", xterm(), Grid(), Grid().put(2, 1, "\xC9\xCD\x82"),
       "\x1b[2;1H\u2554\u2550\u00e9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(change(c.caps, c.before, c.after)), shown(c.bytes)) << c.name;
}

// A family-screen-like grid: rows of text in 17, a bar of 32 cells in 70 on
// row `bar`.
Grid familyGrid(int bar) {
  Grid g(0x17);
  for (int r = 3; r <= 23; ++r)
    g.put(r, 2, "Child " + std::to_string(r) + ":  SMITH, John Henry       05 MAR 1851", 0x17);
  for (int c = 10; c < 42; ++c) g.cells[bar - 1][c - 1].attr = 0x70;
  return g;
}

TEST(CellWriter, ABarMovedOneRowDownSendsItsTwoRows) {
  // Row 14 back in the colour the last draw ended in, row 15 in the bar's:
  // two moves, one colour sequence, 2 x 32 characters: 88 bytes.
  const std::string cells = ":  SMITH, John Henry       05 MA";
  const std::string bytes = change(xterm(), familyGrid(14), familyGrid(15));
  EXPECT_EQ(shown(bytes), shown("\x1b[14;10H" + cells + "\x1b[15;10H\x1b[30;47m" + cells));
  EXPECT_EQ(bytes.size(), 88u);
}

TEST(CellWriter, TheCursorAndWhatIsForgotten) {
  CellWriter w(xterm());
  w.draw(Grid().cells);
  w.take();
  w.draw(Grid().put(1, 1, "A").cells);
  w.moveTo(0, 1);   // where the run left the cursor
  EXPECT_EQ(shown(w.take()), shown("\x1b[1;1HA"));
  w.moveTo(4, 0);
  EXPECT_EQ(shown(w.take()), shown("\x1b[5;1H"));
  // Someone else wrote: the whole pen, and a move, come again.
  w.forgetState();
  w.draw(Grid().put(1, 1, "B").cells);
  EXPECT_EQ(shown(w.take()), shown("\x1b[1;1H\x1b[0;37;40mB"));
  // The screen was cleared: every row again, erased in the known pen.
  w.forgetScreen();
  w.draw(Grid().cells);
  std::string all;
  for (int r = 1; r <= kScreenRows; ++r) all += "\x1b[" + std::to_string(r) + ";1H\x1b[80X";
  EXPECT_EQ(shown(w.take()), shown(all));
}

TEST(CellWriter, TheTerminalsOwnCursorAddressing) {
  TerminalCaps caps = xterm();
  caps.cursorAddress = [](int r, int c) { return "<" + std::to_string(r) + "," + std::to_string(c) + ">"; };
  EXPECT_EQ(change(caps, Grid(), Grid().put(2, 3, "A")), "<1,2>A");
  caps.cursorAddress = [](int, int) { return std::string(); };   // cannot: the ANSI move
  EXPECT_EQ(shown(change(caps, Grid(), Grid().put(2, 3, "A"))), shown("\x1b[2;3HA"));
}

}  // namespace
}  // namespace kl
