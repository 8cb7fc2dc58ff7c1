// Detail lines of the long lists, formatted from their block tables straight
// into one reused buffer. The report output walks every piece of a block and
// takes a Value for every field; at 32,767 lines that work outweighs the
// writing, so the long lists format the line here (the same pieces, the same
// formats) and hand it to the report as one field of the line's whole width:
// page breaks and bytes stay the report output's.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/fixed_text.h"
#include "reports/report_output.h"

namespace kl::lists {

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
// the fixed pieces once and the fields over them line by line, so a field
// cannot give way to a later piece as in the report output).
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
// detail lines have none). The fixed pieces are written into the buffer
// once; each line then writes only its fields, every one over its whole
// width, straight from the values as given: no Value, no text made.
class LineFormat {
 public:
  explicit LineFormat(const Block& b);
  LineFormat(const LineFormat&) = delete;   // it points into its own slots
  LineFormat& operator=(const LineFormat&) = delete;
  // The line with `values` in the fields, in table order (as Report::print);
  // fields past the last value are blank. Takes numbers (int, Short) and
  // texts (views, strings, literals, record texts).
  template <typename... V>
  std::string_view format(const V&... values) {
    next_ = slots_.data();
    (put(values), ...);
    blankRest();
    return line_;
  }
  // The same line as the one value of a whole-line field; it views the
  // line's buffer, so it holds until the next line is formatted.
  template <typename... V>
  const Values& whole(const V&... values) {
    whole_[0] = Value(format(values...));
    return whole_;
  }

 private:
  struct Slot {
    std::size_t at;
    int width;
    Format format;
  };
  void put(std::string_view text) {
    if (next_ != end_) {
      const Slot& s = *next_++;
      formatTextInto(line_.data() + s.at, text, s.width, s.format);
    }
  }
  void put(long long number) {
    if (next_ != end_) {
      const Slot& s = *next_++;
      formatNumberInto(line_.data() + s.at, number, s.width, s.format);
    }
  }
  void put(const char* text) { put(std::string_view(text)); }
  void put(const std::string& text) { put(std::string_view(text)); }
  template <std::size_t N>
  void put(const FixedString<N>& text) {
    // A record text as wide as its field (a date, the sex) fills it as it
    // is, a copy of a size known here.
    if (next_ != end_ && next_->width == static_cast<int>(N) && next_->format == Format::kText) {
      std::memcpy(line_.data() + (next_++)->at, text.b, N);
      return;
    }
    put(text.view());
  }
  void put(int number) { put(static_cast<long long>(number)); }
  void put(Short number) { put(static_cast<long long>(static_cast<int16_t>(number))); }
  void blankRest();

  std::string line_;
  std::vector<Slot> slots_;   // the fields of line 1, in table order
  const Slot* end_ = nullptr;
  const Slot* next_ = nullptr;   // the slot the next value fills
  Values whole_{Value(std::string_view())};
};

}  // namespace kl::lists
