#include "reports/list_lines.h"

#include <algorithm>

namespace kl::lists {

std::string_view LineFormat::format(std::initializer_list<LineValue> values) {
  line_.assign(length_, ' ');
  const LineValue* next = values.begin();
  for (const Piece& piece : block_.pieces) {
    if (piece.line != 1) continue;
    const auto at = static_cast<std::size_t>(std::max(piece.col, 1) - 1);
    std::string number;   // short: no allocation
    std::string_view s;
    std::size_t len = 0;
    char fill = ' ';
    if (piece.width > 0) {
      len = static_cast<std::size_t>(piece.width);
      const LineValue* v = next != values.end() && piece.format != Format::kPage ? next++ : nullptr;
      if (v && (v->isNumber || piece.format != Format::kText)) {
        number = formatField(v->isNumber ? Value(v->number) : Value(v->text), piece.width, piece.format);
        s = number;
      } else if (v) {
        s = v->text.substr(0, len);
      }
    } else if (piece.repeat > 0) {
      len = static_cast<std::size_t>(piece.repeat);
      fill = piece.text.empty() ? ' ' : piece.text[0];
    } else {
      s = piece.text;
      len = s.size();
    }
    if (line_.size() < at + len) line_.resize(at + len, ' ');
    std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(at), len, fill);
    std::copy(s.begin(), s.end(), line_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return line_;
}

}  // namespace kl::lists
