/*
 * Converts text between code page 437 bytes and Unicode, with UTF-8 as the outside form. Two
 * tables serve both directions: a byte indexes them, and a character is searched for in them. The
 * string conversions build on these single lookups, with utf8Characters decoding the input and
 * appendUtf8 encoding the output. A typed character missing from the tables gets a second chance
 * through iconv's transliteration. Without a counterpart, the single lookups return -1 and a
 * converted string gets "?".
 */
#include "foundation/base/cp437.h"

#include <iconv.h>
#include <locale.h>

#include <cstddef>

namespace kl {

namespace {
// Bytes 0..31 as the PC shows them, then 127..255.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by byte - 127, so byte 128 is entry 1 (U+00C7) and byte 255 is entry 128, the last.
constexpr char32_t kHigh[129] = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The value's range decides the length: U+00E9 becomes the two bytes C3 A9. Surrogates and values
// above U+10FFFF are not checked here; callers pass table entries or characters already tested.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

char32_t cp437ToUnicode(uint8_t byte) {
  // Control bytes become their pictures: byte 10 gives U+25D9, not a line break, and byte 0 gives
  // a space.
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127];
}

int unicodeToCp437(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<int>(c);
  // Starts at 128, so U+2302, the picture of byte 127, is not found here.
  for (int b = 128; b < 256; ++b)
    if (kHigh[b - 127] == c) return b;
  // Entry 0 is skipped because it is the space, which has already been returned as 32.
  for (int b = 1; b < 32; ++b)
    if (kLow[b] == c) return b;
  return -1;
}

std::u32string utf8Characters(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto u = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    char32_t c = u;
    if (u >= 0xF0 && u <= 0xF4) {
      n = 4;
      c = u & 0x07;
    } else if (u >= 0xE0 && u <= 0xEF) {
      n = 3;
      c = u & 0x0F;
    } else if (u >= 0xC2 && u <= 0xDF) {
      // C0 and C1 are left out because they could only begin overlong forms of ASCII.
      n = 2;
      c = u & 0x1F;
    } else if (u >= 0x80) {
      n = 0;  // a byte that cannot start a character
    }
    // The length is checked before any continuation byte is read, so a sequence cut off at the end
    // never reads past the string.
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    if (!ok) {
      // Only the offending byte is skipped, and decoding resumes at the next one: C3 followed by
      // "A" gives U+FFFD and then "A".
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += n;
  }
  return out;
}

std::string utf8ToCp437(std::string_view s) {
  std::string out;
  for (char32_t c : utf8Characters(s)) {
    // Control codes pass unchanged, so line breaks survive; the table lookup would turn them into
    // "?".
    if (c < 128 && c != 127) {
      out += static_cast<char>(c);
      continue;
    }
    int b = unicodeToCp437(c);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

int typedToCp437(char32_t c) {
  if (int b = unicodeToCp437(c); b >= 0) return b;
  // Control codes and 127 are refused rather than transliterated, and surrogates have no valid
  // UTF-8 form to hand to iconv.
  if (c < 0x80 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  // Transliteration follows LC_CTYPE; C.UTF-8 carries glibc's tables in
  // every installation, so the result does not hang on the user's locale.
  static const locale_t kLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  // uselocale changes the calling thread's locale, so every path from here must reach the
  // restoring call at the end.
  const locale_t before = kLocale ? uselocale(kLocale) : locale_t{};
  int result = -1;
  iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in;
    appendUtf8(in, c);
    char out[8];
    char* inp = in.data();
    char* outp = out;
    std::size_t inLeft = in.size(), outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    const std::size_t made = sizeof out - outLeft;
    // Only one character stands for one: "EUR" for the euro sign is no
    // letter, and "?" is what iconv writes when it knows none.
    if (r != static_cast<std::size_t>(-1) && inLeft == 0 && made == 1 && out[0] != '?') {
      // Through unsigned char, bytes from 128 up stay positive and cannot be mistaken for the -1
      // that means failure.
      const auto b = static_cast<unsigned char>(out[0]);
      if (b >= 32 && b != 127) result = b;
    }
    iconv_close(cd);
  }
  if (kLocale) uselocale(before);
  return result;
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Printable ASCII is the same in both: copied a run at a time.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<uint8_t>(bytes[run]) >= 32 && static_cast<uint8_t>(bytes[run]) < 127)
      ++run;
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    // The byte that ended the run is converted alone: "A", 82, "B" gives "A", C3 A9, "B".
    appendUtf8(out, cp437ToUnicode(static_cast<uint8_t>(bytes[run])));
    i = run + 1;
  }
  return out;
}

}  // namespace kl
