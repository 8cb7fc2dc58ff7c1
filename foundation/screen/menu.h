// The highlighted item of a menu field, fed keys: items 1..count, Enter
// chooses. Help and the terminating keys are the window's.
#pragma once

namespace kl {

class MenuBar {
 public:
  enum class Step {
    kStays,     // already at that end (or no items)
    kMoved,     // the highlight is on item(): redraw it
    kRefused,   // beep
    kChosen,    // Enter
  };

  explicit MenuBar(int count) : count_(count) {}
  // The highlight on `wanted` when it is an item; else on `fallback` when
  // that is one, else on item 1 (0 with no items). Returns the item.
  int start(int wanted, int fallback);
  Step feed(int key);
  int item() const { return item_; }

 private:
  int count_;
  int item_ = 0;
};

}  // namespace kl
