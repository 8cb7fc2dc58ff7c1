// Finding an individual by name, page by page.
#include "family.h"

namespace kl {

int16_t NAMESEARCH(Program& p, int mode) {
  (void)p;
  (void)mode;
  return 0;
}

}  // namespace kl
