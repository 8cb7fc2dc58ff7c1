// Turning what a user types or picks in a place field into a place number;
// shared by the individual and the marriage forms.
#pragma once

#include <cstdint>

#include "foundation/base/fixed_text.h"
#include "editing/editing.h"
#include "foundation/program/program.h"

namespace kl {

// The typed-text rules: a name is looked up (and added when new), digits 1-9
// name a place number (the text becomes that place's name), anything else
// means no place. A number that names no live place is refused with a beep:
// the field goes back to `current`, the number it held. Returns the place
// number; may rewrite `text`.
int16_t resolvePlaceText(Program& p, FixedString<32>& text, int16_t current);
// The F3/F4 step: run the pick list (F3 by name, F4 by number) from the
// field's text; a chosen name goes into the field and is resolved. Leaving
// the list with nothing chosen leaves the field as it was, showing `current`.
// Returns the place number.
int16_t placePickStep(Program& p, FixedString<32>& text, int16_t current, PlaceOrder order);
// A new place name: into the first deleted place record, else appended.
// Returns its place number.
int16_t addPlaceName(Program& p, std::string_view name);

}  // namespace kl
