// The command line: start the program, or make, fill or check a database.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "charts/charts.h"
#include "research/research.h"
#include "web/web_site.h"

namespace kl {

struct CommandLine {
  enum Action { kRun, kInit, kDemo, kCheck, kBackup, kHelp, kVersion, kError, kExportGedcom,
                kImportGedcom, kChart, kVerify, kRelationship, kDuplicates, kWeb };
  Action action = kRun;
  std::string dir;     // for kInit, kDemo, kCheck, kBackup, kExportGedcom, kImportGedcom
  std::string dest;    // for kBackup: where the copy goes
  std::string file;    // for kExportGedcom, kImportGedcom: the GEDCOM file
  std::string error;   // for kError: what was wrong, without the program name
  ChartRequest chart;  // for kChart
  research::VerifyLimits limits;   // for kVerify
  std::string rin1, rin2;          // for kRelationship, as typed
  std::string living;              // for kExportGedcom: "", "private" or "omit"
  WebRequest web;      // for kWeb (its date set when it runs)
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Carries out every action but kRun; returns the exit status (0 success,
// 1 refused or unsound, 2 a command-line or file error).
int runCommand(const CommandLine& cmd, std::ostream& out, std::ostream& err);

// Makes a new family database in `dir` (created when missing): config.kld
// with blank fields, the five empty data files with their keys, manual.txt;
// with `demo` the demonstration family too. A directory that already holds
// config.kld or a data file is refused untouched. Returns 0, or 1 with a
// message on `err`; a failure half-way removes what this call made.
int createDatabase(const std::string& dir, bool demo, std::ostream& out, std::ostream& err);

struct Database;
// The same, the new files filled by `fill` in the unit of work that creates
// them, so that a run that stops half-way leaves no data files behind; its
// commit is the last step. `fill` returns false on a store failure or throws
// std::runtime_error with its own reason. No message on success; `made`
// receives the absolute directory.
int createDatabase(const std::string& dir, const std::function<bool(Database&)>& fill, std::ostream& err,
                   std::string& made);

void printUsage(std::ostream& out);

}  // namespace kl
