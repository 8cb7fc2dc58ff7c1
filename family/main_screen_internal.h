// The family screen's pieces, open to its tests and benchmark: the window
// layouts, MAIN's own state, the refresh and the command step.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/program/program.h"
#include "foundation/store/store_undo.h"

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

// The commands that changed records, for U to undo (the last 50, oldest
// first) and, once undone, for Ctrl-R to redo until the next change.
struct UndoHistory {
  static constexpr std::size_t kMost = 50;
  struct Command {
    std::string name;      // as the question names it: "delete of RIN 25 SMITH^John"
    UnitImages images;     // what writes the records back as they were before it
  };
  std::deque<Command> done;
  std::vector<Command> undone;   // the last one undone at the back
  void clear() {
    done.clear();
    undone.clear();
  }
};

// What MAIN keeps while it runs.
struct MainState {
  int firstChild = 1;      // 1 or 11: the child on the first child row
  int rememberedRow = 1;   // table row the bar stood on when the last input ended
  int barRow = 1;          // the bar's row variable
  std::string userLine;    // 35 wide: the submitter's name centred in 32
  std::string titleLine;   // 50 wide: the reports title centred in 50
  FixedString<1> exitAnswer;
  UndoHistory history;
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

// A command step's unit of work has committed: keeps `images` as the
// command `name`, or ends the history when the step emptied the data files,
// changed the data directory or cannot be undone.
void rememberCommand(MainState& st, std::string name, UnitImages images, bool directoryChanged);
// U (redo false) or Ctrl-R (redo true): names the last command done (or
// undone), asks Y/N and on Y writes its records back in a unit of work of
// its own. Beeps when there is nothing to undo or redo. Returns why the
// records could not be written back ("" when they were, or on N).
std::string undoCommand(Program& p, MainState& st, bool redo);
// The name of what `key` did, for the history: the individual by RIN and
// stored name (`before`, the name before the command, for a deletion).
std::string commandName(Program& p, int key, int slot, int16_t rinBefore, const std::string& before,
                        const UnitImages& images);

// One command step for the key that ended the input on the table. Returns
// false when the user confirmed the exit.
bool commandStep(Program& p, MainState& st, int key);

}  // namespace kl::family
