// The reports menu.
#include "reports/reports.h"

namespace kl {

// Not built yet: opens nothing.
void REPORTS(Program& p) { (void)p; }

// Not built yet: opens nothing.
void USERID(Program& p) { (void)p; }

}  // namespace kl
