/*
 * Translates printer setup bytes to typed text and back. Both directions ignore trailing blanks
 * and stop at 80 characters. The encoder opens a group at the first byte that cannot stand for
 * itself and closes it at the next that can; the decoder collects number text inside a group and
 * has groupByte turn it into one byte at each comma or closing bracket.
 */
#include "utilities/setup_strings.h"

#include <string>

namespace kl {
namespace {

constexpr std::size_t kMaxLength = 80;
constexpr std::size_t kNumberWidth = 3;

std::string_view clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The range ends at "z", so "{" is written as "<123>".
bool standsForItself(unsigned char c) { return c >= ' ' && c <= 'z' && c != '<' && c != '>'; }

// The number text of a group as a byte: decimal, or in base 16, 8 or 2 by
// its last letter; an empty or unreadable text is 0.
char groupByte(const std::string& text) {
  // The last letter is taken off before any digit is read: "1BH" is 1 * 16 + 11 = 27, while "1B"
  // is binary 1. Only capitals name a base.
  int base = 10;
  std::string digits = text;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'H': base = 16; digits.pop_back(); break;
      case 'O': base = 8; digits.pop_back(); break;
      case 'B': base = 2; digits.pop_back(); break;
      default: break;
    }
  }
  if (digits.empty()) return 0;
  long value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    // A digit too large for its base voids the whole number: "19O" gives 0, not 1.
    if (d >= base) return 0;
    value = value * base + d;
  }
  // Three characters reach at most 999, which wraps to 231.
  return static_cast<char>(value % 256);
}

}  // namespace

std::string encodeSetupString(std::string_view stored) {
  std::string out;
  bool inGroup = false;
  // Taken as unsigned, so that a byte above 127 prints as 200, say, and not as a negative number.
  for (unsigned char c : clipped(stored)) {
    if (!standsForItself(c)) {
      out += inGroup ? "," : "<";
      out += std::to_string(static_cast<int>(c));
      inGroup = true;
    } else {
      if (inGroup) out += '>';
      inGroup = false;
      out += static_cast<char>(c);
    }
  }
  if (inGroup) out += '>';
  if (out.size() > kMaxLength) out.resize(kMaxLength);
  return out;
}

std::string decodeSetupString(std::string_view display) {
  std::string out, number;
  bool inGroup = false;
  for (char c : clipped(display)) {
    if (c == '<') {
      inGroup = true;
      number.clear();
    } else if (c == ',' && inGroup) {
      out += groupByte(number);
      number.clear();
    } else if (c == '>') {
      // The last number of a group is still pending here: in "<27,15>" the comma wrote 27 and this
      // writes 15. "<>" writes one zero byte.
      out += groupByte(number);
      number.clear();
      inGroup = false;
    } else if (inGroup) {
      if (number.size() < kNumberWidth) number += c;
    } else {
      out += c;
    }
    if (out.size() >= kMaxLength) break;
  }
  if (out.size() > kMaxLength) out.resize(kMaxLength);
  return out;
}

}  // namespace kl
