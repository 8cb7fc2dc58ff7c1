#include "reports/list_lines.h"

#include <algorithm>

namespace kl::lists {

LineFormat::LineFormat(const Block& b) : line_(static_cast<std::size_t>(lineLength(b)), ' ') {
  for (const Piece& piece : b.pieces) {
    if (piece.line != 1) continue;
    const auto at = static_cast<std::size_t>(std::max(piece.col, 1) - 1);
    const auto len = static_cast<std::size_t>(pieceLength(piece));
    if (line_.size() < at + len) line_.resize(at + len, ' ');
    char* to = line_.data() + at;
    if (piece.width > 0) {
      if (piece.format != Format::kPage) slots_.push_back({at, piece.width, piece.format});
    } else if (piece.repeat > 0) {
      std::fill_n(to, len, piece.text.empty() ? ' ' : piece.text[0]);
    } else {
      std::copy(piece.text.begin(), piece.text.end(), to);
    }
  }
  // Taken after the last push_back, because growth of slots_ could move its elements and leave
  // this pointer dangling.
  end_ = slots_.data() + slots_.size();
}

// Fields given no value on this line: blank, whatever the last line left.
void LineFormat::blankRest() {
  for (; next_ != end_; ++next_) formatTextInto(line_.data() + next_->at, {}, next_->width, Format::kText);
}

}  // namespace kl::lists
