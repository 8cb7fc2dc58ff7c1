#include "foundation/base/records.h"

namespace kl {

static std::string clipRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

NameParts splitName(std::string_view stored) {
  auto caret = stored.find('^');
  if (caret == std::string_view::npos) return {"", clipRight(stored.substr(0, 32))};
  return {clipRight(stored.substr(0, caret)), clipRight(stored.substr(caret + 1, 32))};
}

std::string joinName(std::string_view surname, std::string_view given) {
  std::string s = clipRight(surname) + "^" + clipRight(given);
  if (s.size() > 32) s.resize(32);
  return s;
}

std::string displayName(std::string_view stored) {
  NameParts p = splitName(stored);
  std::string s = p.given + " " + p.surname;
  std::size_t lead = s.find_first_not_of(' ');
  s = lead == std::string::npos ? std::string() : s.substr(lead);
  if (s.size() > 32) s.resize(32);
  return s;
}

}  // namespace kl
