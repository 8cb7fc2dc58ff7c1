// The angle-bracket notation of the printer setup strings: bytes from blank
// to "z" (but "<" and ">") stand for themselves; every other byte is its
// decimal code, and a run of them is one group: "<27,15>".
#pragma once

#include <string>
#include <string_view>

namespace kl {

// The display text of a stored setup string (up to its last non-blank
// byte), at most 80 characters.
std::string encodeSetupString(std::string_view stored);
// The bytes a display text stands for (up to its last non-blank character),
// at most 80. A group's number is decimal, or hexadecimal, octal or binary
// with a final "H", "O" or "B"; it keeps its first three characters and is
// taken modulo 256; an unclosed group drops its last number. A comma outside
// a group is a comma.
std::string decodeSetupString(std::string_view display);

}  // namespace kl
