// Joining a directory and a file name, the one way every layer does it.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// `dir` and `name` joined by one "/" (none added when `dir` is empty or ends
// with one, so "" stands for the current directory and "/" for the root).
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace kl
