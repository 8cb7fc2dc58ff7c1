// The individual form.
#include "editing.h"

namespace kl {

int16_t EDIT_RIN(Program& p, int16_t rin, std::string_view title, std::string_view sex) {
  (void)p;
  (void)rin;
  (void)title;
  (void)sex;
  return 0;
}

}  // namespace kl
