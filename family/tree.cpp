// The four-generation family tree window.
#include "family/family.h"

namespace kl {

// Not built yet: opens nothing and chooses nobody.
int16_t CHTREE(Program& p, int16_t rin) {
  (void)p;
  (void)rin;
  return 0;
}

}  // namespace kl
