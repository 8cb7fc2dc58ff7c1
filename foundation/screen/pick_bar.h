// The bar of a pick field, fed keys: which of rows 1..count it stands on.
// Rows that are blank under the bar are stepped over; with no row to stand
// on the bar is on row 0. Help and the terminating keys are the window's.
#pragma once

#include <functional>

namespace kl {

class PickBar {
 public:
  enum class Step {
    kStays,     // nowhere to go (the first or last row, no rows at all)
    kMoved,     // the bar is on row(): redraw it
    kRefused,   // beep: a key a pick field has no use for
    kEnds,      // Enter, PgUp, PgDn, Ins, Del, Ctrl-PgUp/PgDn, a printable key
  };

  // `blank(row)` tells whether a row can hold the bar; asked afresh each time.
  PickBar(int count, std::function<bool(int row)> blank);

  // Puts the bar on `wanted`, or on the first row that can hold it when
  // that one is out of range or blank. Returns the row (0: none).
  int start(int wanted);
  Step feed(int key);
  int row() const { return row_; }

 private:
  int step(int from, int dir) const;   // the next row that can hold the bar, 0 none
  int count_;
  std::function<bool(int)> blank_;
  int row_ = 0;
};

}  // namespace kl
