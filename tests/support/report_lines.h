// Test support for printed reports: expected lines built from texts placed
// at columns, the bytes of blocks as the report output writes them, and the
// settings the list reports are printed with.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fixture.h"

namespace kl::test {

// A blank screen row.
inline const std::string kBlank(80, ' ');

// A database whose reports carry the setup strings "SETUP-ONE" and
// "SETUP-TWO" and the title "The SMITH Family".
struct ListFixture : Fixture {
  ListFixture() {
    p.db.DR.SETUP1 = "SETUP-ONE";
    p.db.DR.SETUP2 = "SETUP-TWO";
    user("", "The SMITH Family");
  }
};

// A line of `length` characters: blanks with each text at its column (1-based).
inline std::string line(int length, std::initializer_list<std::pair<int, std::string_view>> parts) {
  std::string s(static_cast<std::size_t>(length), ' ');
  for (const auto& [col, text] : parts) {
    const auto at = static_cast<std::size_t>(col - 1);
    if (s.size() < at + text.size()) s.resize(at + text.size(), ' ');
    s.replace(at, text.size(), text);
  }
  return s;
}
inline std::string chars(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
inline std::string lfs(int n) { return chars('\n', n); }
// `s` padded with blanks (or cut) to `n`.
inline std::string pad(std::string_view s, int n) {
  std::string out(s.substr(0, static_cast<std::size_t>(n)));
  out.resize(static_cast<std::size_t>(n), ' ');
  return out;
}

// The bytes of a block: its first line and LF, each further line CR, text
// and LF (an empty line a bare LF), then CR CR; an ejecting block ends CR FF
// CR CR instead.
inline std::string block(const std::vector<std::string>& lines, bool eject = false) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !lines[i].empty()) out += '\r';
    out += lines[i];
    out += '\n';
  }
  out += eject ? "\r\f\r\r" : "\r\r";
  return out;
}
// A one-line detail block.
inline std::string detail(const std::string& text) { return block({text}); }
// The padding before a footer: CR and an LF for every unused body line.
inline std::string padding(int pageLength, int used) { return "\r" + lfs(pageLength - used); }

// The lines of a report's output between line feeds, as printed text (CR
// and the block ends removed), for tests that look at a few lines only.
inline std::vector<std::string> printedLines(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r' && c != '\f') {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace kl::test
