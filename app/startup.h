// Start-up: the configuration, the data directory, the data files, the
// start-up window and the family screen.
#pragma once

#include <stdexcept>
#include <string>

#include "foundation/program/program.h"

namespace kl {

// Start-up could not go on for a reason the store does not report itself
// (another copy holds the data directory, a configuration without its
// record). Nothing has been written when it is thrown.
struct StartupRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole run: configuration, data directory, files, start-up window, the
// family screen, and the end. The configuration is "config.kld" in the
// current directory; missing files end the run through the store's fatal
// handler.
void GENELOGY(Program& p);

// What to tell a user whose start directory holds no configuration (`file`,
// the configuration, could not be opened with `code` FILE NOT FOUND): how to
// make a database, one line each, every line ending in "\n". "" otherwise.
std::string firstStartHint(const std::string& file, int code);

// The data path used when the configured one cannot be selected: the start
// directory with one "/" at the end, or "./" when that does not fit the 30
// characters of DR.DATAPATH.
std::string fallbackDataPath(const std::string& startPath);

// INDIVID_FN .. USERID_FN from DR.DATAPATH (trailing blanks dropped, a "/"
// put between when the path lacks one), and the store's file names set.
void buildFileNames(Program& p);

// The help file "kinldg.hlp" as shippedFile finds it; beside the executable
// when it is nowhere.
std::string helpFilePath();
// A file that ships with the program ("manual.txt"): beside the executable's
// real path, else in ../share/kinledger from there, else in the data folder
// compiled in; "" when it is in none of them.
std::string shippedFile(const std::string& name);

}  // namespace kl
