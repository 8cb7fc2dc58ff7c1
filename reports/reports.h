// Reports: the reports menu, the submitter form and the printed reports.
#pragma once

#include "foundation/program/program.h"

namespace kl {

void REPORTS(Program& p);
// The submitter form: USERID record 1.
void USERID(Program& p);
// Prints "manual.txt" from the current directory.
void MANUAL(Program& p);

}  // namespace kl
