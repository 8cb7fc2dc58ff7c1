#include "reports/list_lines.h"

#include <algorithm>

namespace kl::lists {
namespace {

// A number in `width` positions as the report output writes it (leading
// zeros or blanks, asterisks when it does not fit), into `out`.
std::size_t writeNumber(char* out, long long n, std::size_t width, Format format) {
  char digits[24];
  std::size_t count = 0;
  unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    digits[count++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  const std::size_t need = count + (n < 0 ? 1 : 0);
  if (need > width) {
    std::fill_n(out, width, '*');
    return width;
  }
  std::size_t at = 0;
  if (format == Format::kZeros) {
    if (n < 0) out[at++] = '-';
    for (std::size_t i = need; i < width; ++i) out[at++] = '0';
  } else {
    for (std::size_t i = need; i < width; ++i) out[at++] = ' ';
    if (n < 0) out[at++] = '-';
  }
  while (count > 0) out[at++] = digits[--count];
  return width;
}

}  // namespace

std::string_view LineFormat::format(std::initializer_list<LineValue> values) {
  line_.assign(length_, ' ');
  const LineValue* next = values.begin();
  for (const Piece& piece : block_.pieces) {
    if (piece.line != 1) continue;
    const auto at = static_cast<std::size_t>(std::max(piece.col, 1) - 1);
    char number[32];
    std::string_view s;
    std::size_t len = 0;
    char fill = ' ';
    if (piece.width > 0) {
      len = static_cast<std::size_t>(piece.width);
      const LineValue* v = next != values.end() && piece.format != Format::kPage ? next++ : nullptr;
      if (v && v->isNumber && piece.format != Format::kText && len <= sizeof number) {
        s = std::string_view(number, writeNumber(number, v->number, len, piece.format));
      } else if (v && (v->isNumber || piece.format != Format::kText)) {
        formatted_ = formatField(v->isNumber ? Value(v->number) : Value(v->text), piece.width, piece.format);
        s = formatted_;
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
    // The line starts blank and pieces do not overlap: a text pads itself.
    if (line_.size() < at + len) line_.resize(at + len, ' ');
    if (fill != ' ') std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(at), len, fill);
    std::copy(s.begin(), s.end(), line_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return line_;
}

}  // namespace kl::lists
