// Utilities: the utilities menu and the maintenance functions.
#pragma once

#include <cstdint>

#include "foundation/program/program.h"

namespace kl {

// Whether a change of the data directory was tried: after one the family
// screen starts again at RIN 1, whatever came of it.
enum class DirectoryChange : int16_t { kNone = 0, kTried = 1 };

// Shows the F9 menu and runs its items (submitter, printer setup, delete
// place, empty files, drive and directory, print manual) until Esc. Returns
// kTried when a directory change was tried from it.
DirectoryChange UTILITY(Program& p);
// Shows the printer setup form (the report port and the three setup strings
// in angle-bracket notation); on Esc writes them to the configuration record
// at once, telling the user when that fails.
void PRINTCON(Program& p);
// Warns and, on yes, makes all five data files anew, empty; within the
// command step's unit, so they are all emptied or all kept.
void DATAFILE(Program& p);
// Shows the place names in alphabetical order; the one picked is marked
// deleted and every individual and marriage that named it set to no place.
void DELPLACE(Program& p);
// Shows the data directory for editing; F9 moves the program there (saving
// it in the configuration) and writes "backup.bat". Returns kTried when F9 tried a
// change, whatever came of it, else kNone.
DirectoryChange DRIVE(Program& p, int16_t unused);

}  // namespace kl
