#include "foundation/data/soundex.h"

#include <cstdint>

namespace kl {
namespace {

// The plain capital letter of a code page 437 byte; 0 for a non-letter.
char plainLetter(uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b);
  // The accented letters of the code page, 0x80 to 0xA5, by their base;
  // "-" for the currency signs among them.
  static constexpr char kAccented[39] = "CUEAAAACEEEIIIAAEAAOOOUUYOU-----AIOUNN";
  if (b >= 0x80 && b <= 0xA5) {
    const char c = kAccented[b - 0x80];
    return c == '-' ? 0 : c;
  }
  if (b == 0xE1) return 'S';   // sharp s
  return 0;
}

// The digit of a letter; '0' for vowels and Y, 'h' for H and W, which keep
// the letters on both sides together.
char digitOf(char letter) {
  switch (letter) {
    case 'B': case 'F': case 'P': case 'V': return '1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
    case 'D': case 'T': return '3';
    case 'L': return '4';
    case 'M': case 'N': return '5';
    case 'R': return '6';
    case 'H': case 'W': return 'h';
    default: return '0';
  }
}

}  // namespace

std::string soundex(std::string_view surname) {
  std::string code;
  char previous = 0;   // digit of the last coded letter, '0' after a vowel
  for (char raw : surname) {
    const char letter = plainLetter(static_cast<uint8_t>(raw));
    if (letter == 0) continue;
    const char digit = digitOf(letter);
    if (code.empty()) {
      code += letter;
      previous = digit;
      continue;
    }
    if (digit == 'h') continue;   // H and W: the letters around stay together
    if (digit != '0' && digit != previous) {
      code += digit;
      if (code.size() == 4) return code;
    }
    previous = digit;
  }
  if (code.empty()) return code;
  code.resize(4, '0');
  return code;
}

}  // namespace kl
