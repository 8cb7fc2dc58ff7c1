/*
 * Moves a bar over numbered rows by scanning from the present row for the next one the blank
 * callback lets it stand on; until start(), Home or End has found a row, the arrow keys do
 * nothing.
 */
#include "foundation/screen/pick_bar.h"

#include <utility>

#include "foundation/base/keys.h"

namespace kl {

PickBar::PickBar(int count, std::function<bool(int row)> blank) : count_(count), blank_(std::move(blank)) {}

int PickBar::step(int from, int dir) const {
  for (int r = from + dir; r >= 1 && r <= count_; r += dir)
    if (!blank_(r)) return r;
  return 0;
}

int PickBar::start(int wanted) {
  // The scan begins from 0, so row 1 is the first one tried.
  row_ = (wanted < 1 || wanted > count_ || blank_(wanted)) ? step(0, 1) : wanted;
  return row_;
}

PickBar::Step PickBar::feed(int k) {
  if (isPrintableKey(k)) return Step::kEnds;
  int to;
  switch (k) {
    case kEnter: case kPgUp: case kPgDn: case kIns: case kDel: case kCtrlPgUp: case kCtrlPgDn: case kCtrlR:
      return Step::kEnds;
    case kUp: case kLeft: case kShiftTab: to = row_ ? step(row_, -1) : 0; break;
    case kDown: case kRight: case kTab: to = row_ ? step(row_, 1) : 0; break;
    case kHome: to = step(0, 1); break;
    case kEnd: to = step(count_ + 1, -1); break;
    default: return Step::kRefused;
  }
  // Zero means the scan found no row; the bar stays where it was.
  if (to == 0) return Step::kStays;
  row_ = to;
  return Step::kMoved;
}

}  // namespace kl
