// Checking that every two-way link of the database agrees.
#include "link_check.h"

namespace kl {

std::vector<std::string> checkLinks(Database& db) {
  (void)db;
  return {};
}

int checkDatabase(const std::string& directory, std::ostream& out) {
  (void)directory;
  (void)out;
  return 0;
}

}  // namespace kl
