// The message that tells the user why a request was refused.
#include <string_view>

#include "foundation/screen/screen.h"

namespace kl {

void tellRefusal(Screen& scr, std::string_view reason) {
  // A box in the common popup style, as wide as the reason needs, centred.
  const int cols = static_cast<int>(reason.size()) + 5;
  const Text texts[] = {{2, 4, reason}};
  const WindowLayout layout{.rows = 4, .cols = cols, .row = 11, .col = (kScreenCols - cols) / 2 + 1,
                            .colour = 0x07, .texts = texts};
  Window box(scr, layout, boxParts(4, cols));
  scr.ask();
}

}  // namespace kl
