/*
 * Skips blanks, then gathers digits until another character: "12 MAR 1850" gives 1850, a final
 * "185?" gives 185.
 */
#include "foundation/data/date_year.h"

namespace kl {

int dateYear(std::string_view date) {
  std::string_view y = date.size() > 7 ? date.substr(7, 4) : std::string_view();
  while (!y.empty() && y.front() == ' ') y.remove_prefix(1);
  int year = 0;
  for (char c : y) {
    if (c < '0' || c > '9') break;
    year = year * 10 + (c - '0');
  }
  return year;
}

}  // namespace kl
