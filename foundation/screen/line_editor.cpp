/*
 * Each key goes through feed(), which edits a text kept at exactly the field's width: an erased
 * character is made up with a blank at the end, an inserted one pushes a blank out. Until the
 * first edit the text is fresh, and an accepted printable key then wipes it, while the cursor and
 * erase keys call startEditing() first to keep it. The position may stand one past the last
 * column, where typing is refused; cursor() brings it back inside.
 */
#include "foundation/screen/line_editor.h"

#include <algorithm>

#include "foundation/base/keys.h"

namespace kl {

LineEditor::LineEditor(std::string text, int width, bool digitsOnly, bool continues)
    : text_(std::move(text)), width_(std::max(0, width)), digitsOnly_(digitsOnly) {
  text_.resize(static_cast<std::size_t>(width_), ' ');
  if (continues) {
    startEditing();
    pos_ = textEnd();
  }
}

int LineEditor::textEnd() const {
  const std::size_t end = text_.find_last_not_of(' ');
  return end == std::string::npos ? 0 : static_cast<int>(end) + 1;
}

// The text as it stands becomes the one edited. A number shown right-aligned
// moves to the first column first, so that no blank is left inside it or
// before it: what is typed joins the number on the screen.
void LineEditor::startEditing() {
  if (!fresh_) return;
  fresh_ = false;
  if (!digitsOnly_) return;
  const std::size_t lead = text_.find_first_not_of(' ');
  if (lead == std::string::npos || lead == 0) return;
  // With "   42" the three leading blanks go to the end, giving "42   "; the width is unchanged.
  text_.erase(0, lead);
  text_.append(lead, ' ');
  pos_ = std::max(0, pos_ - static_cast<int>(lead));
}

int LineEditor::cursor() const { return std::clamp(pos_, 0, std::max(0, width_ - 1)); }

LineEditor::Step LineEditor::feed(int k, bool& insert) {
  switch (k) {
    case kEnter:
    case kTab:
    case kDown:
      return Step::kComplete;
    case kShiftTab:
    case kUp:
      return Step::kBack;
    case kLeft:
      startEditing();
      pos_ = std::max(0, pos_ - 1);
      return Step::kEditing;
    case kRight:
      startEditing();
      pos_ = std::min(std::max(0, width_ - 1), pos_ + 1);
      if (digitsOnly_) pos_ = std::min(pos_, textEnd());   // no gap inside a number
      return Step::kEditing;
    case kHome:
      startEditing();
      pos_ = 0;
      return Step::kEditing;
    case kEnd:
      startEditing();
      pos_ = textEnd();
      return Step::kEditing;
    case kBackspace:
      startEditing();
      if (pos_ > 0 && pos_ <= width_) {
        text_.erase(static_cast<std::size_t>(pos_ - 1), 1);
        text_.push_back(' ');
        --pos_;
      }
      return Step::kEditing;
    case kDel:
      startEditing();
      // After typing in the last column the position equals the width, and there is nothing to
      // delete.
      if (pos_ < width_) {
        text_.erase(static_cast<std::size_t>(pos_), 1);
        text_.push_back(' ');
      }
      return Step::kEditing;
    // The text stays fresh, so a printable key after Ins still replaces it.
    case kIns:
      insert = !insert;
      return Step::kEditing;
    default:
      break;
  }
  // Tested before the fresh text is wiped, so a refused key leaves it whole.
  if (!isPrintableKey(k) || width_ == 0 || (digitsOnly_ && (k < '0' || k > '9'))) return Step::kRefused;
  if (fresh_) {
    text_.assign(static_cast<std::size_t>(width_), ' ');
    pos_ = 0;
    fresh_ = false;
  }
  const char ch = static_cast<char>(k);
  if (pos_ >= width_) return Step::kRefused;
  if (insert) {
    if (text_.back() != ' ') return Step::kRefused;   // full: nothing would fit
    text_.insert(text_.begin() + pos_, ch);
    text_.pop_back();
  } else {
    text_[static_cast<std::size_t>(pos_)] = ch;
  }
  ++pos_;
  return Step::kEditing;
}

}  // namespace kl
