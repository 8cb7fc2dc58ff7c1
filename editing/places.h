// Turning what a user types or picks in a place field into a place number;
// shared by the individual and the marriage forms.
#pragma once

#include <cstdint>

#include "foundation/base/fixed_text.h"
#include "foundation/program/program.h"

namespace kl {

// The typed-text rules: a name is looked up (and added when new), digits 1-9
// name a place number (the text becomes that place's name, or blank), anything
// else means no place. Returns the place number; may rewrite `text`.
int16_t resolvePlaceText(Program& p, FixedString<32>& text);
// The F3/F4 step: empty the field, run the pick list (mode 1 by name, 2 by
// number) from the kept text, put a chosen name into the field. The caller
// then resolves the text as after any input.
void placePickStep(Program& p, FixedString<32>& text, int mode);
// A new place name: into the first deleted place record, else appended.
// Returns its place number.
int16_t addPlaceName(Program& p, std::string_view name);

}  // namespace kl
