// Reports: the reports menu, the submitter form and the printed reports.
#pragma once

#include "foundation/program/program.h"
#include "reports/lists.h"   // the lists and the submission forms

namespace kl {

// Shows the menu of the six reports and runs the one chosen until Esc.
void REPORTS(Program& p);
// Shows the submitter form (the name, address and reports title of record 1
// of the submitter file, db.USERID) and saves it. Called USERID_FORM so that
// it is not taken for the file of the same name.
void USERID_FORM(Program& p);
// Shows the table of pedigree charts to print: four generations on a page
// from each beginning RIN (F3), or the whole tree as numbered continuation
// charts (F4). Changes no record; prints through the report output.
void PEDIGREE(Program& p);
// Asks for up to 30 marriages (through the name search and marriage list)
// and prints a family group sheet for each. Changes no record.
void FGSREPORT(Program& p);
// Prints "manual.txt" of the current directory line by line, as a report
// without header, footer or page breaks. Changes no record.
void MANUAL(Program& p);

}  // namespace kl
