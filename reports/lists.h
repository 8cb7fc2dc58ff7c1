// The list reports and the submission forms, each a procedure of the reports
// menu: the individual list (which also leads to the ordinance check list of
// one person's ancestors), the notes list, the marriage list and the LDS
// ordinance submission forms.
#pragma once

#include "foundation/program/program.h"

namespace kl {

// Individual list by name or by RIN; its third item opens ORDCHK.
void RINRPT(Program& p);
// Every marriage with husband, wife, date, place and sealing (F3 prints).
void MRINRPT(Program& p);
// All known ancestors of one individual with their ordinance dates.
void ORDCHK(Program& p);
// The history notes of every individual who has any (F3 prints).
void HISTPRNT(Program& p);
// Individual (F3) and marriage (F4) submission forms for up to 30 numbers.
void TSUBMIT(Program& p);

}  // namespace kl
