// Reports of the menu that are not built yet: each opens nothing. A report
// that is built moves out of this file into its own.
#include "reports/reports.h"

namespace kl {

void RINRPT(Program& p) { (void)p; }
void HISTPRNT(Program& p) { (void)p; }
void MRINRPT(Program& p) { (void)p; }
void TSUBMIT(Program& p) { (void)p; }

}  // namespace kl
