// Reading "manual.txt" as the manual is printed: a line ends at LF, a CR
// goes back to the first column, Ctrl-Z or the end ends the file, tabs go to
// the next multiple of 8 columns, and each line is 80 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kl {

inline constexpr std::size_t kManualLineWidth = 80;

// The lines of the file, each exactly 80 characters.
std::vector<std::string> manualLines(std::string_view bytes);

}  // namespace kl
