// Reports: the reports menu, the submitter form and the printed reports.
#pragma once

#include "foundation/program/program.h"
#include "reports/lists.h"   // the lists and the submission forms

namespace kl {

void REPORTS(Program& p);    // the menu of the six reports
void USERID(Program& p);     // the submitter form (record 1 of the submitter file)
void PEDIGREE(Program& p);   // four-generation pedigree charts
void FGSREPORT(Program& p);  // family group sheets
void MANUAL(Program& p);     // prints "manual.txt" of the current directory

}  // namespace kl
