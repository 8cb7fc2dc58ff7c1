// The research commands: they only read the database and say what they
// find — facts that cannot or should not be, how two people are related,
// and people who may be one person.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/data/database.h"

namespace kl::research {

// The limits of the data check; each has an option of its own.
struct VerifyLimits {
  int minParentAge = 13;        // a parent younger than this at a child's birth
  int maxMotherAge = 55;        // a mother older than this at a child's birth
  int fatherDeadMonths = 12;    // a child born longer than this after his father's death
  int minMarriageAge = 13;      // married younger than this
  int maxAge = 110;             // older than this with no death or burial
  int minBirthGapMonths = 8;    // children of one marriage born closer than this (twins aside)
};

// One kind of finding and its lines, each "RIN n (MRIN m) name: facts".
struct FindingGroup {
  std::string title;
  std::vector<std::string> lines;
};
// Every check on every live individual and marriage, in a fixed order of
// kinds; kinds with nothing found are left out. `currentYear` is today's.
std::vector<FindingGroup> verifyFamily(Database& db, const VerifyLimits& limits, int currentYear);

// How `a` and `b` are related: lines of plain English, both ways first,
// then the nearest common ancestors and the path of RINs; empty when no
// relationship is found. Both must be live.
std::vector<std::string> describeRelationship(Database& db, int a, int b);

// A pair of live individuals who may be one person.
struct Duplicate {
  int a = 0, b = 0;            // a < b
  std::string nameA, nameB;    // given names and surname, UTF-8
  int score = 0;               // up to 100
  std::vector<std::string> reasons;
};
// The likely duplicates, best first (ties by RIN).
std::vector<Duplicate> findDuplicates(Database& db);

// The commands: open the database in `dir` to read, write what they find
// to `out`. Return 0 when nothing is found, 1 when something is, 2 when the
// database cannot be read or an argument is wrong (a message on `err`).
int verifyCommand(const std::string& dir, const VerifyLimits& limits, int currentYear, std::ostream& out,
                  std::ostream& err);
int relationshipCommand(const std::string& dir, const std::string& rin1, const std::string& rin2,
                        std::ostream& out, std::ostream& err);
int duplicatesCommand(const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace kl::research
