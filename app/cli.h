// The command line: start the program, or make, fill or check a database.
#pragma once

#include <ostream>
#include <string>

namespace kl {

struct CommandLine {
  enum Action { kRun, kInit, kDemo, kCheck, kBackup, kHelp, kVersion, kError };
  Action action = kRun;
  std::string dir;     // for kInit, kDemo, kCheck, kBackup
  std::string dest;    // for kBackup: where the copy goes
  std::string error;   // for kError: what was wrong, without the program name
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

void printUsage(std::ostream& out);

}  // namespace kl
