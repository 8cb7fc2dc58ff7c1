// How a value looks in a field of a picture and width, and how field text
// turns back into a number. The bindings of screen.h are built on these.
#pragma once

#include <string>
#include <string_view>

#include "foundation/screen/screen.h"

namespace kl {

// Drops blanks and NULs at both ends.
std::string_view trimBlanks(std::string_view s);
// The whole text as a number (blanks around it, a sign); anything else is 0.
// Digits beyond the tenth are ignored rather than overflowing.
long textToNumber(std::string_view text);
bool numericPicture(Picture p);
// `text` formatted for a field of the picture, exactly `width` bytes: text
// cut, centred, or a number right-aligned (zeros, blanks, "*" when it does
// not fit; a text that is not a number right-aligned as it is).
std::string formatText(Picture pic, int width, std::string_view text);

}  // namespace kl
