// Deleting an individual.
#include "editing/editing.h"

namespace kl {

// Not built yet: opens nothing and changes nothing.
void DELINDIV(Program& p, int16_t rin, std::string_view name) {
  (void)p;
  (void)rin;
  (void)name;
}

}  // namespace kl
