/*
 * Copies the directory first, because its last character decides on the slash.
 */
#include "foundation/base/paths.h"

namespace kl {

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace kl
