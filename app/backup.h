// A backup of a database directory that can be trusted: taken under the
// database's lock, synced to disk and checked before it is called good.
#pragma once

#include <ostream>
#include <string>

namespace kl {

// Copies the database in `dir` (its data and key files, and config.kld and
// manual.txt when they are there) into the new directory `dest` (missing or
// empty). The copy is built beside it under a temporary name, synced, opened
// and its links checked, and only then renamed into place; its config.kld
// names the copy itself. Returns 0, or 1 with a message on `err` and nothing
// of the copy left behind.
int backupDatabase(const std::string& dir, const std::string& dest, std::ostream& out,
                   std::ostream& err);

}  // namespace kl
