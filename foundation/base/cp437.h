// Code page 437 <-> Unicode, for showing stored bytes and storing typed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

// Box and block characters of code page 437, as the layouts draw them.
namespace cp437 {
inline constexpr std::string_view kUpperHalf = "\xDF";
inline constexpr std::string_view kBoxTopLeft = "\xDA";
inline constexpr std::string_view kBoxTopRight = "\xBF";
inline constexpr std::string_view kBoxBottomLeft = "\xC0";
inline constexpr std::string_view kBoxBottomRight = "\xD9";
inline constexpr std::string_view kBoxLine = "\xC4";
inline constexpr std::string_view kBoxSide = "\xB3";
}  // namespace cp437

// The Unicode character a byte shows as (0 shows as a blank).
char32_t cp437ToUnicode(uint8_t byte);
// The byte for a Unicode character; -1 when code page 437 lacks it.
int unicodeToCp437(char32_t c);
// The byte a typed character is stored as: its own byte, else the nearest
// letter the code page holds (glibc iconv's transliteration, whatever the
// user's locale: Ž gives Z). -1 when there is no such single character (the
// typing is refused).
int typedToCp437(char32_t c);
// The characters of a UTF-8 text; a malformed sequence gives U+FFFD.
std::u32string utf8Characters(std::string_view utf8);
// Whole texts: UTF-8 <-> code page 437 bytes. Characters the code page
// lacks become "?" on the way in.
std::string utf8ToCp437(std::string_view utf8);
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace kl
