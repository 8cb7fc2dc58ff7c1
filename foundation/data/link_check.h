// A read-only check of the database's links, for tests and `--check`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/data/database.h"

namespace kl {

// Every broken link in plain words; empty when the database is sound.
std::vector<std::string> checkLinks(Database& db);
// Opens the database in `directory` read-only, writes the findings to `out`;
// returns 0 when sound, 1 when a link is broken, 2 when it cannot be read.
int checkDatabase(const std::string& directory, std::ostream& out);

}  // namespace kl
