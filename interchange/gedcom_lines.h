// The lines of a GEDCOM file as a tree: level, cross-reference, tag, value,
// and the line number each came from. Parsing only; no meaning attached.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kl::gedcom {

// Compact (24 bytes), since a file has a line for every 20 bytes or so: the
// texts are offsets from the line's start in the tree's text. The tag ends
// one delimiter before the value, or at the value's place when it is empty.
// The line number and the first child are the tree's to tell.
struct Line {
  const char* start = nullptr;   // the cross-reference, else the tag
  uint32_t valueLength = 0;
  uint16_t xrefLength = 0, tagAt = 0, valueAt = 0;
  int16_t level = 0;
  int nextSibling = -1;

  std::string_view xref() const { return {start, xrefLength}; }   // "@I1@" or empty
  std::string_view tag() const {
    return {start + tagAt, static_cast<std::size_t>(valueAt - tagAt - (valueLength > 0 ? 1 : 0))};
  }
  std::string_view value() const { return {start + valueAt, valueLength}; }   // "@@" not yet undone
};

// The parsed file, a record at a time. Every line is checked when the file
// is parsed, but only where each record starts is kept: the lines of a
// record are parsed again when it is opened, so that the lines of the whole
// file never exist at once. Once parsed, the text itself can be moved to a
// scratch file (spill()), records being read back from it as they are
// opened. Two records can be open together: the one read now and one it
// refers to (an individual's note record). Lines are numbered across the
// file, from 0, blank lines left out; the views of a line hold while its
// record stays open.
class Tree {
 public:
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();

  std::vector<int> records;  // the level-0 lines, in file order

  // Moves the text to a scratch file. False with `error` when it cannot be
  // written; the text then stays.
  bool spill(std::string& error);
  // Opens the record whose level-0 line is `record` as the one read now, or
  // as the one it refers to; a no-op when it is open already. Throws
  // std::runtime_error when the scratch file cannot be read.
  void open(int record) { load(record, 0); }
  void openAside(int record) { load(record, 1); }
  // A line of an open record.
  const Line& at(int i) const {
    if (const auto k = static_cast<std::size_t>(static_cast<unsigned>(i - slots_[0].first)); k < slots_[0].lines.size())
      return slots_[0].lines[k];
    return aside(i);
  }
  // The line number of `i` in the file, from 1.
  int number(int i) const {
    auto after = std::upper_bound(blankLines_.begin(), blankLines_.end(), i,
                                  [](int k, const Blanks& b) { return k < b.first; });
    return i + 1 + (after == blankLines_.begin() ? 0 : std::prev(after)->blanks);
  }
  // The first child of `i` (of an open record), which can only be the next
  // line; -1 when none.
  int firstChild(int i) const {
    for (const Slot& s : slots_) {
      const auto k = static_cast<std::size_t>(static_cast<unsigned>(i - s.first));
      if (k < s.lines.size())
        return k + 1 < s.lines.size() && s.lines[k + 1].level == s.lines[k].level + 1 ? i + 1 : -1;
    }
    return -1;
  }
  // The first child of `i` with `tag`; -1 when none.
  int child(int i, std::string_view tag) const;
  // How many lines lie below `i`, at any depth.
  int below(int i) const;

 private:
  friend bool parseTree(std::string text, Tree& tree, std::string& error, const std::function<void(int)>& each);
  // The lines of one open record, the first numbered `first`; once the text
  // is spilled, a stretch of it read back around them.
  struct Slot {
    int first = -1;
    std::vector<Line> lines;
    std::string window;
    std::size_t windowAt = 0;
  };
  // Where blank lines were passed over: from line `first` on, `blanks` of
  // them lie before. Most files have none.
  struct Blanks {
    int first, blanks;
  };
  const Line& aside(int i) const;   // a line of the second record open
  void load(int record, int slot);
  std::string_view textOf(std::size_t from, std::size_t to, Slot& slot);

  std::string text_;
  std::size_t textSize_ = 0;
  std::FILE* spilled_ = nullptr;     // the text, once spilled
  Slot slots_[2];
  std::vector<std::size_t> starts_;  // where each record starts in the text
  std::vector<Blanks> blankLines_;
};

// Splits `text` (UTF-8, any line ends) into the tree, calling `each` (when
// given) with every record's first line as soon as the record is read, the
// record open. False with `error` naming the line for a line that is not
// "level [@xref@] tag [value]", a level that jumps by more than one, a first
// line that is not "0 HEAD", or a file that ends without "0 TRLR" (cut off).
bool parseTree(std::string text, Tree& tree, std::string& error, const std::function<void(int)>& each = {});

// Where the line that starts at `from` ends: the first CR or LF at or after
// it, else the end of `text`. One pass over the bytes, sixteen at a time
// where the processor compares them so, else eight.
inline std::size_t lineEnd(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  while (from + 16 <= n) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(w, cr))))
      return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
    from += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // The high bit of each zero byte of `v` (and of none below the first).
  auto zeros = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  while (from + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + from, 8);
    if constexpr (std::endian::native == std::endian::little) {
      if (const uint64_t m = zeros(w ^ (kOnes * '\n')) | zeros(w ^ (kOnes * '\r')))
        return from + static_cast<std::size_t>(std::countr_zero(m) / 8);
    } else if (zeros(w ^ (kOnes * '\n')) | zeros(w ^ (kOnes * '\r'))) {
      break;
    }
    from += 8;
  }
  while (from < n && p[from] != '\n' && p[from] != '\r') ++from;
  return from;
}

// Whether every byte of `s` is printable ASCII (0x20 to 0x7E), and none is
// "@" unless `at` allows it: such text is the same in code page 437 and
// UTF-8, and needs no escaping when it has no "@". Eight bytes at a time.
inline bool plainAscii(std::string_view s, bool at = true) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto zeros = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  auto plain = [&](uint64_t w) {   // bytes below 0x80 first, so that the borrow test holds
    return (w & kHighs) == 0 && ((w - kOnes * 0x20) & kHighs) == 0 && zeros(w ^ (kOnes * 0x7F)) == 0 &&
           (at || zeros(w ^ (kOnes * '@')) == 0);
  };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (!plain(w)) return false;
  }
  for (; i < s.size(); ++i)
    if (s[i] < 0x20 || s[i] == 0x7F || (!at && s[i] == '@')) return false;
  return true;
}

// A text value with "@@" turned back into "@".
std::string unescape(std::string_view value);
// A text value with each "@" doubled, for writing.
std::string escape(std::string_view text);
// The text of a line and its CONC and CONT lines: CONC joins, CONT starts a
// new line ("\n").
std::string fullText(const Tree& tree, int i);
// The same text, as the line's own value when it is all of it (no CONC or
// CONT line, no "@@"), else built in `scratch`; valid until `scratch` changes.
std::string_view fullText(const Tree& tree, int i, std::string& scratch);

}  // namespace kl::gedcom
