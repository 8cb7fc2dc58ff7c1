/*
 * Keys queued by type or press leave through readKey in the order they came, while present copies
 * the cells into shown. The row readers build their strings from that copy, so a change to the
 * screen stays invisible to them until the next present.
 */
#include "foundation/screen/terminal_headless.h"

#include "foundation/base/cp437.h"

namespace kl {

void HeadlessTerminal::type(std::string_view utf8) {
  // As a terminal types them: a character the code page lacks comes as its
  // nearest letter, or is refused with a beep.
  for (char32_t c : utf8Characters(utf8)) {
    const int b = typedToCp437(c);
    if (isPrintableKey(b))
      keys_.push_back(b);
    else
      ++beeps;
  }
}

int HeadlessTerminal::readKey() {
  // Tested first because front and pop_front on an empty deque are undefined.
  if (keys_.empty()) throw ScriptEnded();
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void HeadlessTerminal::present(const CellGrid& cells, int row, int col) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) shown[r][c] = cells[r][c];
  cursorRow = row;
  cursorCol = col;
  ++presents;
}

std::string HeadlessTerminal::rowBytes(int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (const Cell& c : shown[row - 1]) out += static_cast<char>(c.ch);
  return out;
}

std::string HeadlessTerminal::rowText(int row) const { return cp437ToUtf8(rowBytes(row)); }

std::string HeadlessTerminal::rowAttrs(int row) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (const Cell& c : shown[row - 1]) {
    // High digit first: 0x1E gives "1E", so column c starts at offset 2 * (c - 1) and a row has
    // 160 characters.
    out += kHex[c.attr >> 4];
    out += kHex[c.attr & 0x0F];
  }
  return out;
}

}  // namespace kl
