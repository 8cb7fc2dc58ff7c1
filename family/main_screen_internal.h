// The family screen's pieces, open to its tests and benchmark: the window
// layouts, MAIN's own state, the refresh and the command step.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/program/program.h"

namespace kl::family {

// Field numbers of the family screen, in layout order.
enum MainField : int {
  kUserLineField = 1,
  kTitleLineField,
  kChildNumberField,   // 10 rows, table rows 5..14
  kSexField,           // 14 rows each from here on
  kNameField,
  kRinField,
  kBirthField,
  kDeathField,
  kTableField,         // the pick bar over the name column
};

inline constexpr int kTableRows = 14;

extern const WindowLayout kFamilyScreen;
extern const WindowLayout kExitWindow;

// What MAIN keeps while it runs.
struct MainState {
  int firstChild = 1;      // 1 or 11: the child on the first child row
  int rememberedRow = 1;   // table row the bar stood on when the last input ended
  int barRow = 1;          // the bar's row variable
  std::string userLine;    // 35 wide: the submitter's name centred in 32
  std::string titleLine;   // 50 wide: the reports title centred in 50
  FixedString<1> exitAnswer;
};

// The slot shown on table row `row` (1..14).
int slotOfRow(int row, int firstChild);

// Reads USERID record 1 into the two header lines (blank when missing).
void readHeaderLines(Program& p, MainState& st);
// Shows the header lines in the open family screen.
void showHeaderLines(const MainState& st, Window& screen);

// Clears the slots, loads CUR_RIN's family and fills the table; the bar is set
// to start on the remembered row.
void refresh(Program& p, MainState& st, Window& screen);
// The refresh without the loading: fills the table from the slots as they are.
void drawTable(Program& p, MainState& st, Window& screen);

// One command step for the key that ended the input on the table. Returns
// false when the user confirmed the exit.
bool commandStep(Program& p, MainState& st, int key);

}  // namespace kl::family
