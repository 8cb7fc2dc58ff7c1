// The utilities menu.
#include "utilities/utilities.h"

namespace kl {

// Not built yet: opens nothing and returns 0.
int16_t UTILITY(Program& p) {
  (void)p;
  return 0;
}

}  // namespace kl
