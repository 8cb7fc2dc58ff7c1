// Typed characters as code-page-437 bytes: the code page's own, the nearest
// letter for one it lacks, and a refusal where there is none.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/base/cp437.h"

namespace kl {
namespace {

TEST(Cp437, TypedCharacters) {
  struct Case {
    const char* what;
    char32_t typed;
    int byte;   // -1: refused
  } cases[] = {
      {"a plain letter", U'a', 'a'},
      {"a letter of the code page", U'\u00e9', 0x82},       // é
      {"sharp s is in the code page", U'\u00df', 0xE1},
      {"a box character", U'\u2550', 0xCD},
      {"Z with caron", U'\u017d', 'Z'},
      {"z with caron", U'\u017e', 'z'},
      {"L with stroke", U'\u0141', 'L'},
      {"s with cedilla", U'\u015f', 's'},
      {"o with double acute", U'\u0151', 'o'},
      {"dotless i", U'\u0131', 'i'},
      {"euro sign: three letters are no letter", U'\u20ac', -1},
      {"oe ligature: two letters", U'\u0153', -1},
      {"a Chinese character", U'\u4e2d', -1},
      {"a surrogate", char32_t{0xD800}, -1},
      {"beyond Unicode", char32_t{0x110000}, -1},
  };
  // The result must not hang on the locale the program runs in.
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const Case& c : cases) EXPECT_EQ(typedToCp437(c.typed), c.byte) << c.what << " in " << locale;
  }
  std::setlocale(LC_ALL, "C");
}

TEST(Cp437, Utf8Characters) {
  EXPECT_EQ(utf8Characters("A\u017d\u4e2d"), (std::u32string{U'A', U'\u017d', U'\u4e2d'}));
  // A cut or stray byte stands for one unknown character and no more.
  EXPECT_EQ(utf8Characters("a\xC5"), (std::u32string{U'a', U'\uFFFD'}));
  EXPECT_EQ(utf8Characters("\x80z"), (std::u32string{U'\uFFFD', U'z'}));
  EXPECT_EQ(utf8ToCp437("\u017dx\u00e9"), "?x\x82");
}

}  // namespace
}  // namespace kl
