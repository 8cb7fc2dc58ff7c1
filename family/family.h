// Family navigation: the family screen and its commands, family loading,
// the tree window and linking.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/program/program.h"

namespace kl {

void MAIN(Program& p);
void LOADFAMILY(Program& p, int16_t rin, int16_t marriageEntry);
int16_t CHTREE(Program& p, int16_t rin);

// Record work that ties a new or chosen person into the family.
void ADD_BLANK_MARRIAGE(Program& p);
void LINK_NEW(Program& p);
void LINK_EXISTING(Program& p);
void INSERT_CHILD(Program& p);   // the F2 command

}  // namespace kl
