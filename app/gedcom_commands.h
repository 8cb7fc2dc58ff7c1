// The GEDCOM command-line options: export a database, import a file into a
// new one.
#pragma once

#include <ostream>
#include <string>

#include "interchange/gedcom.h"

namespace kl {

// The name of the import's report of what did not fit, in the new database.
inline constexpr const char* kImportReportName = "gedcom-import.txt";

// Writes the database in `dir` to `file` as GEDCOM 5.5.1 (the file replaced
// whole, never half-written). Refuses a file that is part of the database.
// `options` say how people presumed living go out. Returns 0, 1 when the
// database cannot be read, 2 when the file cannot be written.
int exportGedcomCommand(const std::string& dir, const std::string& file, std::ostream& out, std::ostream& err,
                        const gedcom::ExportOptions& options = {});

// Makes a new database in `dir` from the GEDCOM `file`, in one unit of work,
// with the report of what did not fit beside it, put in place before the
// commit: after any stop `dir` holds both, or what a second run imports into.
// Returns 0, 1 when the file or the directory is refused or the database
// cannot be written (nothing kept), 2 when the file cannot be read or the
// report's place holds something other than a regular file.
int importGedcomCommand(const std::string& file, const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace kl
