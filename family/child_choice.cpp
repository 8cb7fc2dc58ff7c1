// Choosing a child of the family, and going to a RIN.
#include "family/family.h"

namespace kl {

// Not built yet: opens nothing and chooses nobody.
int16_t CHCHILD(Program& p) {
  (void)p;
  return 0;
}

// Not built yet: opens nothing and chooses nobody.
int16_t NEWRIN(Program& p) {
  (void)p;
  return 0;
}

}  // namespace kl
