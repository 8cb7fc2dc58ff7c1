// Printing the manual.
#include "reports/reports.h"

namespace kl {

// Not built yet: opens nothing.
void MANUAL(Program& p) { (void)p; }

}  // namespace kl
