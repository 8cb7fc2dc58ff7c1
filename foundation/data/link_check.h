// A read-only check of the database's links, for tests and `--check`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/data/database.h"

namespace kl {

// Every broken link in plain words; empty when the database is sound.
std::vector<std::string> checkLinks(Database& db);
// Every damaged record (its checksum fails) and every key that disagrees
// with its records, in plain words.
std::vector<std::string> checkRecords(Database& db);
// Opens the database in `directory` read-only, writes the findings to `out`;
// returns 0 when sound, 1 when a record is damaged or a link or key broken,
// 2 when it cannot be read (or its journal cannot be used).
int checkDatabase(const std::string& directory, std::ostream& out);

}  // namespace kl
