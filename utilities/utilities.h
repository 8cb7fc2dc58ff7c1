// Utilities: the utilities menu and the maintenance functions.
#pragma once

#include <cstdint>

#include "foundation/program/program.h"

namespace kl {

// The F9 menu. Returns 1 when the data directory was changed (or a change
// was tried), so that the family screen starts again at RIN 1; else 0.
int16_t UTILITY(Program& p);
// The printer setup form: the report port and the three setup strings.
void PRINTCON(Program& p);
// Empties the five data files after a warning.
void DATAFILE(Program& p);
// Deletes one place name and every reference to it.
void DELPLACE(Program& p);
// Moves the program to another data directory and writes "backup.bat".
// Returns 1 when F9 tried a change (whatever came of it), else 0.
int16_t DRIVE(Program& p, int16_t unused);

}  // namespace kl
