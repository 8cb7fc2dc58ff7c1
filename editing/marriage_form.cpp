// The marriage form.
#include "editing.h"

namespace kl {

void MARRIAGE(Program& p, int16_t rin, int16_t entry) {
  (void)p;
  (void)rin;
  (void)entry;
}

}  // namespace kl
