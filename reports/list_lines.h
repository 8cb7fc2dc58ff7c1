// Detail lines of the long lists, formatted from their block tables straight
// into one reused buffer. The report output makes a text of every field; at
// 32,767 lines that work outweighs the writing, so the long lists format the
// line here (the same pieces, the same formats) and hand it to the report as
// one field of the line's whole width: page breaks and bytes stay the
// report output's.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/base/fixed_text.h"
#include "reports/report_output.h"

namespace kl::lists {

// A field's value without a copy: a text looked at, or a number. A text must
// outlive the format() call it is passed to.
struct LineValue {
  std::string_view text;
  long long number = 0;
  bool isNumber = false;

  LineValue(std::string_view s) : text(s) {}              // NOLINT: implicit by design
  LineValue(const char* s) : text(s) {}                   // NOLINT
  LineValue(const std::string& s) : text(s) {}            // NOLINT
  template <std::size_t N>
  LineValue(const FixedString<N>& s) : text(s.view()) {}  // NOLINT
  LineValue(int n) : number(n), isNumber(true) {}         // NOLINT
  LineValue(Short n) : number(static_cast<int16_t>(n)), isNumber(true) {}  // NOLINT
};

// The columns a piece fills.
constexpr int pieceLength(const Piece& p) {
  return p.width > 0 ? p.width : p.repeat > 0 ? p.repeat : static_cast<int>(p.text.size());
}

// The last column of line 1 of `b`: the length the report output writes
// that line with.
constexpr int lineLength(const Block& b) {
  int end = 0;
  for (const Piece& p : b.pieces)
    if (p.line == 1 && p.col - 1 + pieceLength(p) > end) end = p.col - 1 + pieceLength(p);
  return end;
}

// Whether no two pieces of line 1 of `b` share a column (LineFormat writes
// each piece once over a blank line, so a later piece cannot blank an
// earlier one as the report output would).
constexpr bool piecesApart(const Block& b) {
  for (std::size_t i = 0; i < b.pieces.size(); ++i)
    for (std::size_t j = i + 1; j < b.pieces.size(); ++j) {
      const Piece& x = b.pieces[i];
      const Piece& y = b.pieces[j];
      if (x.line != 1 || y.line != 1) continue;
      if (x.col < y.col + pieceLength(y) && y.col < x.col + pieceLength(x)) return false;
    }
  return true;
}

// Formats line 1 of a one-line detail block (page fields are not filled:
// detail lines have none); the buffer is kept between lines.
class LineFormat {
 public:
  explicit LineFormat(const Block& b) : block_(b), length_(static_cast<std::size_t>(lineLength(b))) {}
  // The line with `values` in the fields, in table order (as Report::print).
  std::string_view format(std::initializer_list<LineValue> values);
  // The same line as the one value of a whole-line field; it views the
  // line's buffer, so it holds until the next line is formatted.
  const Values& whole(std::initializer_list<LineValue> values) {
    whole_[0] = Value(format(values));
    return whole_;
  }

 private:
  const Block& block_;
  std::size_t length_;
  std::string line_;
  std::string formatted_;   // a field the report output formats
  Values whole_{Value(std::string_view())};
};

}  // namespace kl::lists
