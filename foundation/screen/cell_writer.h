// The cell-difference writer: the bytes that bring a terminal from the cells
// it shows to new ones. Changed cells go out in runs along each row, with one
// SGR sequence for what changed in the colours and trailing blanks erased
// where that is shorter. A pure class: the terminal's capabilities come in,
// bytes come out; no terminal library and no output of its own.
#pragma once

#include <functional>
#include <string>

#include "foundation/screen/screen.h"

namespace kl {

// What the writer needs to know of the terminal.
struct TerminalCaps {
  bool colour = true;         // ANSI colours; else reverse and bold only
  bool sixteen = true;        // bright foregrounds as 90..97; else bold
  bool skipLastCell = false;  // writing the bottom-right cell would scroll
  // The cursor to a row and column (0-based); empty or "" gives "\E[r;cH".
  std::function<std::string(int row, int col)> cursorAddress;
  // Erases n cells in the current background (back-colour erase); empty
  // when the terminal cannot, or "" for a count it cannot express.
  std::function<std::string(int n)> eraseChars;
};

class CellWriter {
 public:
  explicit CellWriter(TerminalCaps caps = {});

  // Adds the bytes for every cell that differs from what the terminal shows
  // (every cell when that is not known).
  void draw(const CellGrid& cells);
  // Adds a cursor move to a row and column (0-based), unless it is there.
  void moveTo(int row, int col);
  // Someone else wrote: the colours and the cursor are not known any more.
  void forgetState();
  // The screen was cleared or overwritten: the next draw writes every cell.
  void forgetScreen() { drawnValid_ = false; }

  // The bytes added since the last take.
  std::string take();

 private:
  struct Pen {
    int fg = -1, bg = -1;   // SGR numbers, -1 the terminal's default
    bool bold = false, blink = false, reverse = false;
    bool operator==(const Pen&) const = default;
  };
  Pen penFor(uint8_t attr) const;
  void setPen(const Pen& want);

  TerminalCaps caps_;
  std::string glyph_[256];   // each code-page-437 byte as UTF-8
  CellGrid drawn_{};         // what the terminal shows
  bool drawnValid_ = false;
  Pen pen_;                  // what the terminal uses now
  bool penKnown_ = false;    // false: anything, write the whole pen
  int atRow_ = -1, atCol_ = -1;   // the cursor; -1: not known
  std::string out_;
};

}  // namespace kl
