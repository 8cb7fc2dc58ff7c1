// A short message in the common box style, closed by any key.
#pragma once

#include <string_view>

#include "foundation/screen/screen.h"

namespace kl {

void utilityNotice(Screen& scr, std::string_view text);

}  // namespace kl
