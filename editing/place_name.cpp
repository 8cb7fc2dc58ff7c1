// Place names: the pick list, typed-text rules and new names.
#include "editing.h"

namespace kl {

std::string PLACE_NAME(Program& p, std::string_view name, int mode) {
  (void)p;
  (void)name;
  (void)mode;
  return {};
}

}  // namespace kl

#include "places.h"

namespace kl {

int16_t resolvePlaceText(Program& p, FixedString<32>& text) {
  (void)p;
  (void)text;
  return 0;
}

void placePickStep(Program& p, FixedString<32>& text, int mode) {
  (void)p;
  (void)text;
  (void)mode;
}

int16_t addPlaceName(Program& p, std::string_view name) {
  (void)p;
  (void)name;
  return 0;
}

}  // namespace kl
