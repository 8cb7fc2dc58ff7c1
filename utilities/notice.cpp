/*
 * Draws a one-line message in a box six columns wider than its text and holds it until ask()
 * returns.
 */
#include "utilities/notice.h"

#include <string>

namespace kl {

void utilityNotice(Screen& scr, std::string_view text) {
  const int cols = static_cast<int>(text.size()) + 6;
  const Text texts[] = {{2, 4, text}};
  const WindowLayout layout{.rows = 4, .cols = cols, .colour = 0x30, .texts = texts};
  Window box(scr, layout, boxParts(4, cols));
  scr.ask();
}

}  // namespace kl
