// The choosers that many screens share: finding an individual by name,
// choosing a child of the family shown, going to a RIN.
#pragma once

#include <cstdint>

#include "foundation/program/program.h"

namespace kl {

// Whom the name search offers: everyone, or only those who could fill the
// place being chosen for (a child without parents, a father, a mother).
enum class SearchFor : int { kAnyone = 0, kWithoutParents = 1, kMen = 2, kWomen = 3 };

// Shows the name search over the screen and lets the user page through the
// live individuals `mode` offers, in name order, from a surname and given name.
// Changes no record. Returns the chosen RIN, or 0 on Esc (or when the database
// holds nobody).
int16_t NAMESEARCH(Program& p, SearchFor mode);

// Shows the children in the family slots, ten a page, under a bar. Changes
// nothing. Returns the chosen child's slot (5..24), or 0 on Esc or when the
// family has no children.
int16_t CHCHILD(Program& p);

// Asks for a RIN below the last point shown. Keeps the number typed in
// p.NEWRIN_VALUE (0 on Esc). Returns a live individual's RIN, or 0 on Esc;
// a number that names nobody is refused without a word.
int16_t NEWRIN(Program& p);

}  // namespace kl
