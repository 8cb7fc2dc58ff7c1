// Utilities: the utilities menu and the maintenance functions.
#pragma once

#include <cstdint>

#include "foundation/program/program.h"

namespace kl {

// 1 means: the family screen starts again at RIN 1.
int16_t UTILITY(Program& p);

}  // namespace kl
