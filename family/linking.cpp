// Tying a new or chosen person into the family records.
#include "family.h"

namespace kl {

void ADD_BLANK_MARRIAGE(Program& p) { (void)p; }
void LINK_NEW(Program& p) { (void)p; }
void LINK_EXISTING(Program& p) { (void)p; }
void INSERT_CHILD(Program& p) { (void)p; }

}  // namespace kl
