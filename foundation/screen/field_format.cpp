// Field formatting and the bindings of fields to variables.
#include "foundation/screen/field_format.h"

#include <algorithm>
#include <climits>

namespace kl {

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

long textToNumber(std::string_view text) {
  std::string_view t = trimBlanks(text);
  // Blank text is 0, and so is a sign with nothing after it, checked again below.
  if (t.empty()) return 0;
  bool negative = false;
  if (t.front() == '-' || t.front() == '+') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return 0;
  long n = 0;
  for (char c : t) {
    // One stray character makes the whole text 0, not the part before it: "12a" and "1 2" both
    // give 0.
    if (c < '0' || c > '9') return 0;
    // Stops growing at ten significant digits: "12345678901" gives 1234567890. The loop still runs
    // on, so a bad character further along is noticed.
    if (n < 1000000000L) n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

bool numericPicture(Picture p) {
  return p == Picture::kNumber || p == Picture::kNumberZeros || p == Picture::kNumberBlank;
}

std::string formatText(Picture pic, int width, std::string_view text) {
  // A negative width is treated as 0 and gives an empty string.
  const auto w = static_cast<std::size_t>(std::max(0, width));
  std::string out;
  switch (pic) {
    case Picture::kText:
      out = std::string(text.substr(0, w));
      break;
    case Picture::kCentred: {
      std::string_view t = trimBlanks(text).substr(0, w);
      // An odd blank goes to the right: "abc" in width 8 gets two blanks before it here and three
      // after it from the final resize.
      out = std::string((w - t.size()) / 2, ' ') + std::string(t);
      break;
    }
    case Picture::kNumber:
    case Picture::kNumberZeros:
    case Picture::kNumberBlank: {
      std::string_view t = trimBlanks(text);
      bool digits = !t.empty();
      // Only a minus sign is accepted here, so "+5" is shown as typed although textToNumber would
      // read it as 5. A lone "-" is not a number either.
      std::size_t start = (!t.empty() && t.front() == '-') ? 1 : 0;
      if (start == t.size()) digits = false;
      for (std::size_t i = start; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') digits = false;
      if (!digits) {
        // Not a number: shown as it is, right-aligned.
        std::string s(t.substr(0, w));
        out = std::string(w - s.size(), ' ') + s;
        break;
      }
      long v = textToNumber(t);
      // Zero becomes an empty text, which the final resize fills with blanks.
      if (v == 0 && pic == Picture::kNumberBlank) {
        out.clear();
        break;
      }
      std::string d = std::to_string(v < 0 ? -v : v);
      std::string sign = v < 0 ? "-" : "";
      // The sign needs room too: -123 in width 3 shows "***" rather than a misleading part of the
      // number.
      if (d.size() + sign.size() > w) {
        out = std::string(w, '*');   // does not fit
      } else if (pic == Picture::kNumberZeros) {
        // Zeros go between sign and digits: -7 in width 4 gives "-007", where the plain picture
        // gives "  -7".
        out = sign + std::string(w - d.size() - sign.size(), '0') + d;
      } else {
        out = std::string(w - d.size() - sign.size(), ' ') + sign + d;
      }
      break;
    }
  }
  // Every picture ends here, which guarantees exactly `w` bytes.
  out.resize(w, ' ');
  return out;
}

// ----- Bindings ------------------------------------------------------------

namespace {
long clampTo(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// The binding keeps a reference, so the variable must outlive it; this holds for the number
// bindings below too. Blanks at the end are dropped on storing, those in front are kept.
Binding bindText(std::string& s) {
  return {[&s] { return s; },
          [&s](std::string_view t) {
            std::string_view v = t;
            while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
            s = std::string(v);
          }};
}

Binding bindNumber(int16_t& n) {
  return {[&n] { return std::to_string(n); },
          [&n](std::string_view t) {
            // Out-of-range input stops at the limit instead of wrapping round: "40000" is stored
            // as 32767.
            n = static_cast<int16_t>(clampTo(textToNumber(t), INT16_MIN, INT16_MAX));
          }};
}

Binding bindNumber(int& n) {
  return {[&n] { return std::to_string(n); },
          [&n](std::string_view t) { n = static_cast<int>(clampTo(textToNumber(t), INT_MIN, INT_MAX)); }};
}

Binding bindNumber(Short& n) {
  return {[&n] { return std::to_string(static_cast<int16_t>(n)); },
          [&n](std::string_view t) {
            // Passed on as an int, but already held to the 16-bit range.
            n = static_cast<int>(clampTo(textToNumber(t), INT16_MIN, INT16_MAX));
          }};
}

}  // namespace kl
