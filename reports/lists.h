// The list reports and the submission forms, each a procedure of the reports
// menu: the individual list (which also leads to the ordinance check list of
// one person's ancestors), the notes list, the marriage list and the LDS
// ordinance submission forms.
#pragma once

#include "foundation/program/program.h"

namespace kl {

// Each prints through the report output and changes no record.
//
// Shows a small menu: the individual list by name or by RIN, each printed
// when chosen; its third item opens ORDCHK.
void RINRPT(Program& p);
// Asks to print (F3) every marriage that has a partner, with husband, wife,
// date, place and sealing.
void MRINRPT(Program& p);
// Asks for one individual (through the name search) and prints all his
// known ancestors, generation by generation, with their ordinance dates.
void ORDCHK(Program& p);
// Asks to print (F3) the history notes of every individual who has any, in
// RIN order.
void HISTPRNT(Program& p);
// Shows a table of up to 30 RINs or marriages and prints the individual (F3)
// or marriage (F4) submission forms for them.
void TSUBMIT(Program& p);

}  // namespace kl
