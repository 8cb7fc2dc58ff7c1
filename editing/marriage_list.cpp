// The list of an individual's marriages.
#include "editing.h"

namespace kl {

int16_t MULTMAR(Program& p, int16_t rin, int mode) {
  (void)p;
  (void)rin;
  (void)mode;
  return 0;
}

}  // namespace kl
