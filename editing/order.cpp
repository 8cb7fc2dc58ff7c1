// The child order and marriage order windows.
#include "editing/editing.h"

namespace kl {

// Not built yet: opens nothing and changes nothing.
void ORDERMAR(Program& p, int16_t rin) {
  (void)p;
  (void)rin;
}

// Not built yet: opens nothing and changes nothing.
void ARRCHILD(Program& p, int16_t mrin) {
  (void)p;
  (void)mrin;
}

}  // namespace kl
