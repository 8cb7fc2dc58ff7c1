// Family navigation: the family screen and its commands, family loading,
// the tree window and linking.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/program/program.h"

namespace kl {

// Shows the family screen from RIN 1 and runs one command step (one unit of
// work) for each key until the user confirms the exit. Changes whatever its
// commands change.
void MAIN(Program& p);
// Fills the family slots with individual `rin`, the spouse of his marriage
// entry `marriageEntry`, his parents and that marriage's children. Reads
// only; a person who cannot be read leaves his slot cleared.
void LOADFAMILY(Program& p, int16_t rin, int16_t marriageEntry);
// Shows the four-generation tree of `rin`, walked with the arrow keys.
// Changes no record. Returns the highlighted RIN on Enter, or 0 on Esc.
int16_t CHTREE(Program& p, int16_t rin);

// Record work that ties a new or chosen person into the family. Every link
// is written both ways or not at all; a refusal is told in a message box.
// Appends a marriage record with nothing in it yet; the MARRIAGE buffer then
// holds it, its pointer the new MRIN. Links nobody.
void ADD_BLANK_MARRIAGE(Program& p);
// Links the individual just made by EDIT_RIN into slot p.SEL_SLOT: as the
// spouse, a parent or a child of the family shown.
void LINK_NEW(Program& p);
// The same for an existing individual chosen through the name search.
void LINK_EXISTING(Program& p);
// The F2 command: a new or chosen child goes before the selected child
// (p.SEL_SLOT), the children after it moving down one.
void INSERT_CHILD(Program& p);

}  // namespace kl
