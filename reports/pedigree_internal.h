// The pedigree chart table and the chart body's column state, which keep
// their values for the run of the program (Program::pedigreeTable).
#pragma once

#include <cstdint>

#include "foundation/base/fixed_text.h"

namespace kl {

struct PedigreeTable {
  struct Row {
    int16_t BEGIN_RIN = 0;   // person 1 of the chart; 0 ends the table
    int16_t CHART_NO = 0;
    int16_t SAME_AS = 0;     // person number on an earlier chart
    int16_t ON_CHART = 0;    // that chart's number
  };
  Array1<Row, 100> CHART_ROWS;
  Array1<int16_t, 3> COLUMN_PERSON{};
  Array1<int16_t, 3> COLUMN_SUBLINE{};
  int CHART_MODE = 1;        // 1 manual run (F3), 2 automatic run (F4)
  int16_t LAST_ROW = 0;      // last row an automatic run filled
  int16_t NEXT_CONT_NO = 0;  // last continuation chart number handed out
};

}  // namespace kl
