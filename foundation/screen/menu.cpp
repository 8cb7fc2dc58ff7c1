/*
 * Moves a highlight within items 1 to count without wrapping: start() places it, and feed() works
 * out a target item and compares it with the present one.
 */
#include "foundation/screen/menu.h"

#include <algorithm>

#include "foundation/base/keys.h"

namespace kl {

int MenuBar::start(int wanted, int fallback) {
  if (wanted >= 1 && wanted <= count_) item_ = wanted;
  else item_ = fallback >= 1 && fallback <= count_ ? fallback : (count_ > 0 ? 1 : 0);
  return item_;
}

MenuBar::Step MenuBar::feed(int k) {
  int to;
  switch (k) {
    case kEnter: return Step::kChosen;
    case kUp: case kLeft: to = std::max(1, item_ - 1); break;
    case kDown: case kRight: to = std::min(count_, item_ + 1); break;
    case kHome: to = 1; break;
    case kEnd: to = count_; break;
    default: return Step::kRefused;
  }
  // Without the count test Home would put an empty menu on item 1.
  if (count_ <= 0 || to == item_) return Step::kStays;
  item_ = to;
  return Step::kMoved;
}

}  // namespace kl
