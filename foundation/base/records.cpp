/*
 * Cuts names up as views into the caller's text and copies the pieces out for the result.
 * Splitting and showing share one splitter, so both agree on where the surname stops; joining
 * builds the stored form which that splitter reads.
 */
#include "foundation/base/records.h"

#include <algorithm>

namespace kl {

namespace {

std::string_view clippedRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// splitName, viewing the stored name.
struct NameViews {
  std::string_view surname, given;
};
NameViews splitViews(std::string_view stored) {
  const auto caret = stored.find('^');
  if (caret == std::string_view::npos) return {{}, clippedRight(stored.substr(0, 32))};
  // The views point into `stored`, which must outlive them; a "^" at the very end gives empty
  // given names.
  return {clippedRight(stored.substr(0, caret)), clippedRight(stored.substr(caret + 1, 32))};
}

}  // namespace

NameParts splitName(std::string_view stored) {
  const NameViews v = splitViews(stored);
  return {std::string(v.surname), std::string(v.given)};
}

std::string joinName(std::string_view surname, std::string_view given) {
  std::string s(clippedRight(surname));
  s += '^';
  s += clippedRight(given);
  // The end is lost first: a 20-character surname leaves 11 characters for the given names.
  if (s.size() > 32) s.resize(32);
  return s;
}

std::string displayName(std::string_view stored) {
  char out[kShownNameLength];
  return std::string(out, displayName(stored, out));
}

std::size_t displayName(std::string_view stored, char (&out)[kShownNameLength]) {
  auto [surname, given] = splitViews(stored);
  std::size_t n = 0;
  const auto put = [&](std::string_view s) {
    // Clamped to the room left, so n stops at 32.
    const std::size_t k = std::min(s.size(), kShownNameLength - n);
    std::copy_n(s.data(), k, out + n);
    n += k;
  };
  // The leading blanks go: those of the given names, or with none, the
  // separating blank and those of the surname.
  while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
  if (!given.empty()) {
    put(given);
    if (n < kShownNameLength) out[n++] = ' ';
  } else {
    while (!surname.empty() && surname.front() == ' ') surname.remove_prefix(1);
  }
  put(surname);
  return n;
}

}  // namespace kl
