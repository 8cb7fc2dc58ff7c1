// Who is presumed living, so that an export or a web site can keep living
// people private.
#pragma once

#include <vector>

#include "foundation/data/database.h"

namespace kl {

// How long a person without a death is presumed to live.
inline constexpr int kPresumedLifespan = 110;

// One flag per RIN (entry 0 unused, deleted people false): presumed living.
// A person is presumed living who has no death or burial date and was born
// (or christened) within the last `lifespan` years of `currentYear`, or who
// has no birth, christening, death or burial year at all and a child, a
// spouse or a parent presumed living by the same rule. Reads every
// individual and marriage into the buffers.
std::vector<bool> presumedLiving(Database& db, int currentYear,
                                 int lifespan = kPresumedLifespan);

}  // namespace kl
