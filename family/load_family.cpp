// Loading one family into the family slots.
#include "family.h"

namespace kl {

void LOADFAMILY(Program& p, int16_t rin, int16_t marriageEntry) {
  (void)p;
  (void)rin;
  (void)marriageEntry;
}

}  // namespace kl
