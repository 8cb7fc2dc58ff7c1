// Reports: the reports menu, the submitter form and the printed reports.
#pragma once

#include "foundation/program/program.h"

namespace kl {

void REPORTS(Program& p);    // the menu of the six reports
void USERID(Program& p);     // the submitter form (record 1 of the submitter file)
void PEDIGREE(Program& p);   // four-generation pedigree charts
void FGSREPORT(Program& p);  // family group sheets
void RINRPT(Program& p);     // individual lists
void HISTPRNT(Program& p);   // the notes list
void MRINRPT(Program& p);    // the marriage list
void TSUBMIT(Program& p);    // ordinance submission forms

}  // namespace kl
