#include "foundation/screen/terminal_headless.h"

#include "foundation/base/cp437.h"

namespace kl {

void HeadlessTerminal::type(std::string_view utf8) {
  for (char ch : utf8ToCp437(utf8)) keys_.push_back(static_cast<uint8_t>(ch));
}

int HeadlessTerminal::readKey() {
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
    out += kHex[c.attr >> 4];
    out += kHex[c.attr & 0x0F];
  }
  return out;
}

}  // namespace kl
