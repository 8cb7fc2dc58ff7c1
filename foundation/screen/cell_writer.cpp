#include "foundation/screen/cell_writer.h"

#include <algorithm>
#include <utility>

#include "foundation/base/cp437.h"

namespace kl {

namespace {

// PC colours by name onto the terminal's (ANSI) colour numbers.
constexpr int kAnsiColour[8] = {
    0,  // 0 black
    4,  // 1 blue
    2,  // 2 green
    6,  // 3 cyan
    1,  // 4 red
    5,  // 5 magenta
    3,  // 6 brown (yellow)
    7,  // 7 light grey (white)
};

bool blank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

}  // namespace

CellWriter::CellWriter(TerminalCaps caps) : caps_(std::move(caps)) {
  for (int b = 0; b < 256; ++b) glyph_[b] = cp437ToUtf8(std::string(1, static_cast<char>(b)));
}

CellWriter::Pen CellWriter::penFor(uint8_t attr) const {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool bright = fg >= 8;
  Pen p;
  p.blink = (attr & 0x80) != 0;
  if (!caps_.colour) {
    p.reverse = bg != 0;
    p.bold = bright;
    return p;
  }
  p.fg = (bright && caps_.sixteen ? 90 : 30) + kAnsiColour[fg & 7];
  p.bold = bright && !caps_.sixteen;
  p.bg = 40 + kAnsiColour[bg];
  return p;
}

// One SGR sequence with only what changed; a reset first when something has
// to be switched off (or the terminal's state is not known).
void CellWriter::setPen(const Pen& want) {
  if (penKnown_ && pen_ == want) return;
  const bool reset = !penKnown_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                     (pen_.reverse && !want.reverse) || (pen_.fg >= 0 && want.fg < 0) ||
                     (pen_.bg >= 0 && want.bg < 0);
  const Pen from = reset ? Pen{} : pen_;
  std::string params;
  auto add = [&](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) add(0);
  if (want.bold && !from.bold) add(1);
  if (want.blink && !from.blink) add(5);
  if (want.reverse && !from.reverse) add(7);
  if (want.fg >= 0 && want.fg != from.fg) add(want.fg);
  if (want.bg >= 0 && want.bg != from.bg) add(want.bg);
  out_ += "\x1b[" + params + "m";
  pen_ = want;
  penKnown_ = true;
}

void CellWriter::moveTo(int r, int c) {
  if (atRow_ == r && atCol_ == c) return;
  std::string moved = caps_.cursorAddress ? caps_.cursorAddress(r, c) : std::string();
  if (!moved.empty()) out_ += moved;
  else out_ += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
  atRow_ = r;
  atCol_ = c;
}

void CellWriter::forgetState() {
  penKnown_ = false;
  atRow_ = atCol_ = -1;
}

std::string CellWriter::take() { return std::exchange(out_, std::string()); }

// Runs along each row: short stretches of unchanged cells are written over
// rather than jumped, which costs less than a cursor move. Blanks that end a
// run are erased instead of written where that is shorter.
void CellWriter::draw(const CellGrid& cells) {
  constexpr int kJoinGap = 4;
  auto changed = [&](int r, int c) { return !drawnValid_ || !(drawn_[r][c] == cells[r][c]); };
  const bool erase = caps_.colour && static_cast<bool>(caps_.eraseChars);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols;) {
      if (!changed(r, c)) {
        ++c;
        continue;
      }
      int end = c + 1;
      for (int j = end; j < kScreenCols && j - end < kJoinGap; ++j)
        if (changed(r, j)) end = j + 1;
      if (caps_.skipLastCell && r == kScreenRows - 1 && end == kScreenCols) --end;
      int text = end;   // cells up to here are written, the rest erased
      std::string erasing;
      if (erase && end > c && blank(cells[r][end - 1])) {
        const int bg = cells[r][end - 1].attr & 0x70;
        while (text > c && blank(cells[r][text - 1]) && (cells[r][text - 1].attr & 0x70) == bg)
          --text;
        std::string e = caps_.eraseChars(end - text);
        if (!e.empty() && static_cast<int>(e.size()) < end - text) erasing = std::move(e);
        else text = end;
      }
      if (end > c) moveTo(r, c);
      for (int k = c; k < text; ++k) {
        setPen(penFor(cells[r][k].attr));
        out_ += glyph_[cells[r][k].ch];
      }
      if (!erasing.empty()) {
        setPen(penFor(cells[r][text].attr));
        out_ += erasing;
      }
      // At the last column the cursor may wait to wrap: its place is unsure.
      // (Nothing written, as for a bottom-right cell left alone: it stays.)
      if (end > c) {
        atCol_ = text < kScreenCols ? text : -1;
        if (atCol_ < 0) atRow_ = -1;
      }
      for (int k = c; k < end; ++k) drawn_[r][k] = cells[r][k];
      c = std::max(end, c + 1);
    }
  }
  drawnValid_ = true;
}

}  // namespace kl
