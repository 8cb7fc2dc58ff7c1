// The family screen: window, refresh and the command step.
#include "family.h"

namespace kl {

void MAIN(Program& p) { (void)p; }

}  // namespace kl
