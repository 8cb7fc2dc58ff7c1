// Sounds-like codes of surnames, derived from the name like a key and never
// stored: the American Soundex of the census indexes.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// The Soundex code of a surname given as stored (code page 437 bytes): its
// first letter and three digits, padded with "0" ("Smith" and "Smyth" give
// "S530", "Ashcraft" "A261"). Case is ignored, accented letters count as
// their plain letter, other characters are skipped; H and W do not separate
// letters of one code and prefixes are kept ("Van Dyke" is "V532"). Empty
// when the text holds no letter.
std::string soundex(std::string_view surname);

}  // namespace kl
