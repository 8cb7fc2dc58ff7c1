// The family screen: its window, the refresh of the family table and the
// command step that every key on the table runs.
#include <string>
#include <string_view>

#include "foundation/data/record_rules.h"
#include "foundation/base/cp437.h"
#include "editing/editing.h"
#include "reports/reports.h"
#include "utilities/utilities.h"
#include "choose/choose.h"
#include "family/family.h"
#include "family/family_screen.h"
#include "family/main_screen_internal.h"

namespace kl {

namespace family {

namespace {

using namespace cp437;

constexpr Area kMainAreas[] = {
    {1, 1, 1, 80, 0x0C},
    {5, 5, 1, 80, 0x0C},
    {2, 2, 1, 80, 0x0E},
    {3, 4, 1, 80, 0x07},
    {6, 7, 1, 80, 0x03},
    // the key names
    {6, 7, 7, 8, 0x05},
    {6, 7, 20, 21, 0x05},
    {6, 7, 33, 34, 0x05},
    {6, 7, 45, 46, 0x05},
    {6, 7, 61, 63, 0x05},
    {8, 24, 1, 80, 0x17},
    {25, 25, 1, 80, 0x03},
    // the first letter of each "Change:" word
    {25, 25, 12, 12, 0x05},
    {25, 25, 20, 20, 0x05},
    {25, 25, 28, 28, 0x05},
    {25, 25, 36, 36, 0x05},
    {25, 25, 43, 43, 0x05},
    {25, 25, 54, 54, 0x05},
    {25, 25, 59, 59, 0x05},
    {25, 25, 71, 71, 0x05},
};

constexpr Text kMainTexts[] = {
    {1, 1, kUpperHalf, 80},
    {5, 1, kUpperHalf, 80},
    {2, 19, "KINLEDGER   The Yaro Family Tree Program"},
    {6, 7, "F1"},  {6, 9, "-Help"},
    {6, 20, "F3"}, {6, 22, "-Marriage"},
    {6, 33, "F5"}, {6, 35, "-Notes"},
    {6, 45, "F7"}, {6, 47, "-MarrOrder"},
    {6, 62, "F9"}, {6, 64, "-Utilities"},
    {7, 7, "F2"},  {7, 9, "-InsChild"},
    {7, 20, "F4"}, {7, 22, "-DelInd"},
    {7, 33, "F6"}, {7, 35, "-Reports"},
    {7, 45, "F8"}, {7, 47, "-ChildOrder"},
    {7, 61, "Esc"}, {7, 64, "-Exit"},
    {8, 1, kBoxTopLeft}, {8, 2, kBoxLine, 78}, {8, 80, kBoxTopRight},
    {9, 1, kBoxSide},  {9, 80, kBoxSide},
    {10, 1, kBoxSide}, {10, 80, kBoxSide},
    {11, 1, kBoxSide}, {11, 80, kBoxSide},
    {12, 1, kBoxSide}, {12, 80, kBoxSide},
    {13, 1, kBoxSide}, {13, 80, kBoxSide},
    {14, 1, kBoxSide}, {14, 80, kBoxSide},
    {15, 1, kBoxSide}, {15, 80, kBoxSide},
    {16, 1, kBoxSide}, {16, 80, kBoxSide},
    {17, 1, kBoxSide}, {17, 80, kBoxSide},
    {18, 1, kBoxSide}, {18, 80, kBoxSide},
    {19, 1, kBoxSide}, {19, 80, kBoxSide},
    {20, 1, kBoxSide}, {20, 80, kBoxSide},
    {21, 1, kBoxSide}, {21, 80, kBoxSide},
    {22, 1, kBoxSide}, {22, 80, kBoxSide},
    {23, 1, kBoxSide}, {23, 80, kBoxSide},
    {24, 1, kBoxBottomLeft}, {24, 2, kBoxLine, 78}, {24, 80, kBoxBottomRight},
    {9, 12, "Sex   Name (PgDn-MoreChildren)       RIN     Birth        Death"},
    {10, 4, "Individ:"},
    {11, 5, "Spouse:"},
    {12, 5, "Father:"},
    {13, 5, "Mother:"},
    {14, 3, "Child"}, {14, 11, ":"},
    {15, 3, "Child   :"},
    {16, 3, "Child   :"},
    {17, 3, "Child   :"},
    {18, 3, "Child   :"},
    {19, 3, "Child   :"},
    {20, 3, "Child   :"},
    {21, 3, "Child   :"},
    {22, 3, "Child   :"},
    {23, 3, "Child   :"},
    {25, 3, "Change:"},
    {25, 12, "S"}, {25, 13, "pouse"},
    {25, 20, "F"}, {25, 21, "ather"},
    {25, 28, "M"}, {25, 29, "other"},
    {25, 36, "C"}, {25, 37, "hild"},
    {25, 43, "O"}, {25, 44, "therMarr"},
    {25, 54, "R"}, {25, 55, "IN"},
    {25, 59, "N"}, {25, 60, "ameSearch"},
    {25, 71, "T"}, {25, 72, "ree"},
};

constexpr Field kMainFields[] = {
    {FieldKind::kDisplay, 3, 22, 35},                                    // user line
    {FieldKind::kDisplay, 4, 14, 50},                                    // title line
    {FieldKind::kDisplay, 14, 9, 2, Picture::kNumber, {}, 0, 10, 1},     // child number
    {FieldKind::kDisplay, 10, 13, 1, Picture::kText, {}, 0, 14, 1},      // sex
    {FieldKind::kDisplay, 10, 15, 32, Picture::kText, {}, 0, 14, 1},     // name
    {FieldKind::kDisplay, 10, 48, 5, Picture::kNumberZeros, {}, 0, 14, 1},  // RIN
    {FieldKind::kDisplay, 10, 55, 11, Picture::kText, {}, 0, 14, 1},     // birth
    {FieldKind::kDisplay, 10, 68, 11, Picture::kText, {}, 0, 14, 1},     // death
    {FieldKind::kPick, 10, 15, 32, Picture::kText, {}, 0x71, 14, 1},     // the table's bar
};

// The exit question: a box at rows 2-4, columns 2-24, with its "Esc-Exit" tab
// above the right end and a shadow down the left and along the bottom.
constexpr Area kExitAreas[] = {
    {1, 1, 1, 14, 0x00, AreaKind::kSeeThrough},
    {2, 2, 1, 1, 0x00, AreaKind::kSeeThrough},
    {5, 5, 24, 24, 0x00, AreaKind::kSeeThrough},
    {3, 4, 1, 1, 0x07, AreaKind::kShadow},
    {5, 5, 1, 23, 0x07, AreaKind::kShadow},
};
constexpr Text kExitTexts[] = {
    {1, 16, "Esc-Exit"},
    {3, 3, "Exit to DOS (Y/N)?:"},
};
constexpr Field kExitFields[] = {
    {FieldKind::kEntry, 3, 23, 1, Picture::kText, {}, 0x03},
};

// Told when the unit of work of a command could not be committed.
constexpr Text kNotSavedTexts[] = {
    {2, 15, "Change Not Saved"},
    {4, 4, "The last change could not be saved:"},
    {6, 4, "Press any key."},
};
constexpr Field kNotSavedFields[] = {
    {FieldKind::kDisplay, 5, 4, 38},
};
constexpr int kNotSavedRows = 7, kNotSavedCols = 44;
const WindowLayout kNotSavedWindow{kNotSavedRows, kNotSavedCols, 9, 19, 0x30, {}, {},
                                   kNotSavedTexts, kNotSavedFields};

// Told when a command needed a record in a file that is full; the whole
// command was undone.
constexpr Text kFullTexts[] = {
    {2, 22, "File Full"},
    {6, 4, "Nothing of the last command was saved."},
    {7, 4, "Press any key."},
};
constexpr Field kFullFields[] = {
    {FieldKind::kDisplay, 4, 4, 44},
};
constexpr int kFullRows = 8, kFullCols = 51;
const WindowLayout kFullWindow{kFullRows, kFullCols, 9, 15, 0x30, {}, {}, kFullTexts, kFullFields};

// The word for a data file in messages, by its name.
std::string_view fileWord(std::string_view label) {
  if (label == "individ.dat") return "individual";
  if (label == "marriage.dat") return "marriage";
  if (label == "place.dat") return "place";
  if (label == "history.dat") return "notes";
  if (label == "userid.dat") return "user";
  return label;
}

constexpr std::string_view kAddIndividual = "--Add Individual--";
constexpr std::string_view kAddChild = "----Add Child-----";
constexpr std::string_view kAddPartText[] = {"", "", "----Add Spouse----", "----Add Father----",
                                             "----Add Mother----"};

// Text centred in `width` columns, outer blanks dropped first.
std::string centred(std::string_view s, std::size_t width) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string(width, ' ');
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  if (s.size() >= width) return std::string(s.substr(0, width));
  const std::size_t left = (width - s.size()) / 2;
  return std::string(left, ' ') + std::string(s) + std::string(width - left - s.size(), ' ');
}

void showPerson(Program& p, Window& w, int row, int s) {
  w.show(kSexField, p.SLOT_SEX[s].view(), row);
  w.show(kNameField, p.SLOT_NAME[s].view(), row);
  w.show(kRinField, static_cast<long>(p.SLOT_RIN[s]), row);
  w.show(kBirthField, p.SLOT_BIRTH[s].view(), row);
  w.show(kDeathField, p.SLOT_DEATH[s].view(), row);
}

// An add row: the text as the name, the other four fields blank. An empty
// text blanks the whole row.
void showAddText(Window& w, int row, std::string_view text) {
  if (text.empty())
    w.clear(kNameField, row);
  else
    w.show(kNameField, text, row);
  w.clear(kSexField, row);
  w.clear(kRinField, row);
  w.clear(kBirthField, row);
  w.clear(kDeathField, row);
}

bool validSlot(int s) { return s >= 1 && s <= 24; }

// The first entry of the individual in the buffer's IND.MRIN that holds `mrin`.
int entryHolding(const IndRecord& ind, int16_t mrin) { return mrin == 0 ? 0 : findEntry(ind.MRIN, mrin); }

// Reads CUR_RIN's record; false (and a blank buffer) when there is none.
bool readCurrent(Program& p) { return readLiveIndividual(p.db, p.CUR_RIN); }

void editPerson(Program& p) {
  const int s = p.SEL_SLOT;
  std::string_view sexHint;
  if (s == 2) sexHint = p.SLOT_SEX[1] == "M" ? "F" : "M";
  const int16_t before = p.SLOT_RIN[s];
  p.EDIT_RESULT = EditResult::kEdited;
  const int16_t rin = EDIT_RIN(p, before, "Edit Individual", sexHint);
  p.SLOT_RIN[s] = rin;
  if (rin == 0) return;   // nothing made or chosen: nothing to link
  if (s == 1) {
    // A new or chosen individual on an empty first row becomes the one shown.
    if (before == 0) {
      p.CUR_RIN = rin;
      p.CUR_MARR = 1;
    }
    return;
  }
  if (p.EDIT_RESULT == EditResult::kMadeNew)
    LINK_NEW(p);
  else if (p.EDIT_RESULT == EditResult::kChoseExisting)
    LINK_EXISTING(p);
}

// S: to the spouse, in the spouse's entry for the same marriage.
void toSpouse(Program& p, MainState& st) {
  const int16_t mrin = readCurrent(p) ? marriageAt(p.db.IND, p.CUR_MARR) : 0;
  const int16_t spouse = p.SLOT_RIN[2];
  if (readLiveIndividual(p.db, spouse)) {
    if (int k = entryHolding(p.db.IND, mrin)) p.CUR_MARR = static_cast<int16_t>(k);
  }
  p.CUR_RIN = spouse;
  st.rememberedRow = 1;
}

// F and M: to a parent, shown in the marriage that produced the individual.
void toParent(Program& p, MainState& st, int slot) {
  const int16_t parents = readCurrent(p) ? static_cast<int16_t>(p.db.IND.PAR_MRIN) : 0;
  const int16_t parent = p.SLOT_RIN[slot];
  p.CUR_RIN = parent;
  p.CUR_MARR = 1;
  st.rememberedRow = 1;
  if (readLiveIndividual(p.db, parent)) {
    if (int k = entryHolding(p.db.IND, parents)) p.CUR_MARR = static_cast<int16_t>(k);
  }
}

void toChild(Program& p, MainState& st) {
  const int16_t w = CHCHILD(p);
  p.CUR_RIN = 0;   // abandoned: step 5 goes back
  if (w > 1 && w <= 24) {
    p.CUR_RIN = p.SLOT_RIN[w];
    st.rememberedRow = 1;
    p.CUR_MARR = 1;
  }
}

// The exit question; true when the user confirmed.
bool confirmExit(Program& p, MainState& st) {
  Window w(p.scr, kExitWindow);
  w.bind(1, st.exitAnswer);
  w.display();
  w.accept();
  w.close();
  return st.exitAnswer == "Y" || st.exitAnswer == "y";
}

void tellNotSaved(Program& p, const std::string& why) {
  Window w(p.scr, kNotSavedWindow, popupParts(PopupStyle{kNotSavedRows, kNotSavedCols, {3}}));
  w.show(1, why);
  p.scr.ask();
  w.close();
}

void tellFull(Program& p, std::string_view label) {
  Window w(p.scr, kFullWindow, popupParts(PopupStyle{kFullRows, kFullCols, {3}}));
  w.show(1, "The " + std::string(fileWord(label)) + " file is full: 32,767 records.");
  p.scr.ask();
  w.close();
}

// The commands that change records; refused at once on a database that may
// only be read, before any form opens.
bool changesRecords(int key) {
  switch (key) {
    case kEnter:
    case kF2:
    case kF3:
    case kF4:
    case kF5:
    case kF7:
    case kF8:
    case kF9:
    case 'U':
    case 'u':
    case kCtrlR:
      return true;
    default:
      return false;
  }
}

// Carries out the command of `key`; false when the user confirmed the exit.
bool runCommand(Program& p, MainState& st, int key) {
  const int s = p.SEL_SLOT;
  const bool onRow = validSlot(s);
  switch (key) {
    case kEnter:
      if (onRow) editPerson(p);
      break;
    case kF2:
      if (s > 4 && onRow) INSERT_CHILD(p);
      break;
    case kF3:
      if (onRow) MARRIAGE_FORM(p, p.SLOT_RIN[s], s == 1 ? p.CUR_MARR : int16_t{1});
      break;
    case kF4:
      if (onRow && s > 1 && p.SLOT_RIN[s] > 1) DELINDIV(p, p.SLOT_RIN[s], p.SLOT_NAME[s].clip());
      break;
    case kF5:
      if (onRow && p.SLOT_RIN[s] != 0) HISTEDIT(p, p.SLOT_RIN[s], p.SLOT_NAME[s].clip());
      break;
    case kF6:
      REPORTS(p);
      break;
    case kF7:
      ORDERMAR(p, p.CUR_RIN);
      p.CUR_MARR = 1;
      break;
    case kF8:
      ARRCHILD(p, readCurrent(p) ? marriageAt(p.db.IND, p.CUR_MARR) : int16_t{0});
      break;
    case kF9:
      if (UTILITY(p) == DirectoryChange::kTried) {
        p.CUR_RIN = 1;
        p.CUR_MARR = 1;
      }
      readHeaderLines(p, st);
      break;
    case kEsc:
      return !confirmExit(p, st);
    case 'S':
    case 's':
      toSpouse(p, st);
      break;
    case 'F':
    case 'f':
      toParent(p, st, 3);
      break;
    case 'M':
    case 'm':
      toParent(p, st, 4);
      break;
    case 'C':
    case 'c':
      toChild(p, st);
      break;
    case 'O':
    case 'o':
      p.CUR_MARR = MULTMAR(p, p.CUR_RIN, MarriageListMode::kChooseOrAdd);
      st.rememberedRow = 1;
      break;
    case 'R':
    case 'r':
      p.CUR_RIN = NEWRIN(p);
      st.rememberedRow = 1;
      p.CUR_MARR = 1;
      break;
    case 'N':
    case 'n':
      p.CUR_RIN = NAMESEARCH(p, SearchFor::kAnyone);
      st.rememberedRow = 1;
      p.CUR_MARR = 1;
      break;
    case 'T':
    case 't':
      p.CUR_RIN = CHTREE(p, p.CUR_RIN);
      st.rememberedRow = 1;
      p.CUR_MARR = 1;
      break;
    case 'U':
    case 'u':
    case kCtrlR:
      if (const std::string why = undoCommand(p, st, key == kCtrlR); !why.empty()) tellNotSaved(p, why);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

const WindowLayout kFamilyScreen{kScreenRows, kScreenCols, 1, 1, 0x07, "MAIN",
                                 kMainAreas, kMainTexts, kMainFields};
const WindowLayout kExitWindow{5, 24, 7, 46, 0x30, {}, kExitAreas, kExitTexts, kExitFields};

int slotOfRow(int row, int firstChild) { return row <= 4 ? row : row - 1 + firstChild; }

void readHeaderLines(Program& p, MainState& st) {
  if (p.db.USERID.get(1)) {
    st.userLine = centred(p.db.USR.UNAME.view(), 32);
    st.titleLine = centred(p.db.USR.RTITLE.view(), 50);
  } else {
    st.userLine.clear();
    st.titleLine.clear();
  }
}

void showHeaderLines(const MainState& st, Window& screen) {
  screen.show(kUserLineField, st.userLine);
  screen.show(kTitleLineField, st.titleLine);
}

void refresh(Program& p, MainState& st, Window& w) {
  p.clearSlots();
  LOADFAMILY(p, p.CUR_RIN, p.CUR_MARR);
  drawTable(p, st, w);
}

void drawTable(Program& p, MainState& st, Window& w) {
  int row = 1;
  bool stopped = false;
  for (; row <= kTableRows && !stopped; ++row) {
    const int s = slotOfRow(row, st.firstChild);
    if (p.SLOT_RIN[s] != 0) {
      showPerson(p, w, row, s);
    } else if (row == 1) {
      showAddText(w, row, kAddIndividual);
      stopped = true;
    } else if (row <= 4) {
      showAddText(w, row, kAddPartText[row]);
    } else {
      // Only the first empty child row offers an addition, and only when the
      // individual and a spouse exist and the page follows a full first page.
      const bool canAdd = p.SLOT_RIN[1] != 0 && p.SLOT_RIN[2] != 0 &&
                          !(s == 15 && p.SLOT_RIN[14] == 0);
      showAddText(w, row, canAdd ? kAddChild : std::string_view{});
      stopped = true;
    }
  }
  for (; row <= kTableRows; ++row) showAddText(w, row, {});

  for (int k = 1; k <= 10; ++k) w.show(kChildNumberField, static_cast<long>(st.firstChild - 1 + k), k);
  st.barRow = st.rememberedRow;
}

bool commandStep(Program& p, MainState& st, int key) {
  const int16_t savedRin = p.CUR_RIN;
  const int16_t savedMarr = p.CUR_MARR;
  const bool barOnTable = st.barRow >= 1 && st.barRow <= kTableRows;
  st.rememberedRow = barOnTable ? st.barRow : 1;

  if (key == kPgDn && st.firstChild < 11) st.firstChild += 10;
  if (key == kPgUp && st.firstChild > 1) st.firstChild -= 10;

  p.SEL_SLOT = static_cast<int16_t>(barOnTable ? st.barRow : 0);
  if (p.SEL_SLOT > 4 && st.firstChild == 11) p.SEL_SLOT += 10;

  if (changesRecords(key) && p.db.store.readOnly()) {
    tellNotSaved(p, std::string(errorText(kAccessDenied)));
    return true;
  }
  // What the command changes is kept for undo once it has committed.
  keepUnitImages(p.db.store, true);
  takeUnitImages(p.db.store);
  const int16_t rinBefore = validSlot(p.SEL_SLOT) ? p.SLOT_RIN[p.SEL_SLOT] : int16_t{0};
  std::string nameBefore;
  if (key == kF4 && readLiveIndividual(p.db, rinBefore)) nameBefore = p.db.IND.NAME.clip();
  const std::string directoryBefore = p.db.store.dataDirectory();

  if (!runCommand(p, st, key)) return false;

  if (p.CUR_RIN == 0) {
    p.CUR_RIN = savedRin;
    p.CUR_MARR = savedMarr;
  }
  if (p.CUR_MARR == 0) p.CUR_MARR = savedMarr;

  // The step is one unit of work. When it cannot be saved the store has put
  // everything back, so the screen goes back to where the step began.
  if (!p.db.store.commit()) {
    const std::string why = p.db.error();
    if (p.db.errorCode() == kFileFull)
      tellFull(p, p.db.store.errorFile());
    else
      tellNotSaved(p, why);
    p.CUR_RIN = savedRin;
    p.CUR_MARR = savedMarr;
  }
  UnitImages images = takeUnitImages(p.db.store);
  if (!images.empty() || p.db.store.dataDirectory() != directoryBefore) {
    std::string name = commandName(p, key, p.SEL_SLOT, rinBefore, nameBefore, images);
    rememberCommand(st, std::move(name), std::move(images), p.db.store.dataDirectory() != directoryBefore);
  }
  return true;
}

FamilyScreenLoop::FamilyScreenLoop(Program& p) : p_(p), screen_(p.scr, kFamilyScreen) {
  p.scr.alert(kF1, kF9);
  p.scr.alert(kEsc, kEsc);
  restart();
  screen_.bind(kTableField, st_.barRow);
}

void FamilyScreenLoop::restart() {
  st_ = MainState{};
  readHeaderLines(p_, st_);
  p_.CUR_RIN = 1;
  p_.CUR_MARR = 1;
}

bool FamilyScreenLoop::pass() {
  showHeaderLines(st_, screen_);
  refresh(p_, st_, screen_);
  const Accepted input = screen_.accept();
  if (input.field == kTableField) st_.barRow = input.choice;
  return commandStep(p_, st_, input.key);
}

}  // namespace family

void MAIN(Program& p) {
  family::FamilyScreenLoop loop(p);
  while (loop.pass()) {
  }
  loop.close();
}

}  // namespace kl
