// The people of a chart read from the database: who is related to whom, and
// the texts of each box. Reads only, through the record rules.
#pragma once

#include <string>
#include <vector>

#include "charts/chart_layout.h"
#include "foundation/data/database.h"

namespace kl::chart {

class DatabaseFamilies : public FamilySource {
 public:
  explicit DatabaseFamilies(Database& db) : db_(db) {}
  bool exists(int rin) override;
  Parents parentsOf(int rin) override;
  std::vector<Family> familiesOf(int rin) override;

 private:
  Database& db_;
};

// What a box says, in UTF-8. An empty name: an unknown person, an empty box.
struct BoxText {
  std::string name;
  std::vector<std::string> details;   // birth, marriage, death lines that are not blank
  std::string rin;                    // "RIN 12"
  std::string note;                   // "cont. p. 3", "from p. 1", "shown before"
};

// The display name: given names, a blank, the surname.
std::string displayName(Database& db, int rin);
// The texts of every box of the chart, in box order.
std::vector<BoxText> boxTexts(Database& db, const Chart& chart);

}  // namespace kl::chart
