// The year of a stored date, where every report and rule reads it.
#pragma once

#include <string_view>

namespace kl {

// Characters 8 to 11 of a date read as a number, leading blanks skipped; 0
// when blank or not a number there.
int dateYear(std::string_view date);

}  // namespace kl
