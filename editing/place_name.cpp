// Place names: the pick list, typed-text rules and new names.
#include "editing.h"

namespace kl {

std::string PLACE_NAME(Program& p, std::string_view name, int mode) {
  (void)p;
  (void)name;
  (void)mode;
  return {};
}

}  // namespace kl
