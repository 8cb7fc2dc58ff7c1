// Reports: the reports menu, the submitter form and the printed reports.
#pragma once

#include "foundation/program/program.h"

namespace kl {

void REPORTS(Program& p);

}  // namespace kl
