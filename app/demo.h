// The demonstration family: a fictional family of four generations for
// trying the program out.
#pragma once

#include "foundation/data/database.h"

namespace kl {

// Adds the family to a database whose five data files are open and empty,
// in one unit of work that it commits. False (store error set, the unit
// rolled back) when a write fails or the files were not empty.
bool buildDemoFamily(Database& db);

}  // namespace kl
