// Deleting an individual: after a Y/N question the record is marked free
// ("@^@") for the next new individual, and every link to and from it is
// rewritten: its marriages, its parents' child list and its notes.
#include <set>
#include <string>

#include "foundation/data/record_rules.h"
#include "foundation/base/records.h"
#include "editing/editing.h"

namespace kl {

namespace {

enum WindowField : int { kAnswer = 1, kRin, kName, kProgress };

constexpr Text kTexts[] = {
    {1, 3, "F4-DelInd"},
    {3, 8, "Delete Individual (Y/N)?"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 3, .col = 33, .width = 1, .highlight = 0x03},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 5, .picture = Picture::kNumberZeros},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 10, .width = 32},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 3, .width = 40, .colour = 0xB4},
};
constexpr int kRows = 6, kCols = 43;
constexpr WindowLayout kLayout{.rows = kRows, .cols = kCols, .row = 7, .col = 18, .colour = 0x30,
                               .help = "delind", .texts = kTexts, .fields = kFields};

constexpr std::string_view kPleaseWait = "Please wait while individual is deleted.";

// The partner fields of a marriage that hold `rin` are set to 0; false when
// neither does (a marriage listed by mistake is left alone). `remaining`
// gets the partner left in it.
bool leaveMarriage(MarRecord& mar, int rin, int16_t& remaining) {
  if (!isPartner(mar, rin)) return false;
  if (mar.HUSBAND == rin) mar.HUSBAND = 0;
  if (mar.WIFE == rin) mar.WIFE = 0;
  remaining = mar.HUSBAND != 0 ? static_cast<int16_t>(mar.HUSBAND) : static_cast<int16_t>(mar.WIFE);
  return true;
}

// A marriage with no partner left loses its children and its own data. Each
// child that names it as his parents' marriage is left without parents.
// Reading the children leaves the MARRIAGE buffer and current record alone.
void emptyMarriage(Program& p, int16_t mrin) {
  for (int k = 1; k <= p.db.MAR.CHILD.size(); ++k) {
    const int16_t child = p.db.MAR.CHILD[k];
    if (child == 0 || !readLiveIndividual(p.db, child)) continue;
    if (p.db.IND.PAR_MRIN != mrin) continue;   // his link goes elsewhere: keep it
    p.db.IND.PAR_MRIN = 0;
    p.db.INDIVID.put();
  }
  for (Short& c : p.db.MAR.CHILD) c = 0;
  p.db.MAR.MARDATE = "";
  p.db.MAR.SEALDATE = "";
  p.db.MAR.SEALPLACE = "";
  p.db.MAR.MARPLACE = 0;
}

// Step 4: the individual leaves each of his marriages.
void leaveMarriages(Program& p, int16_t rin) {
  for (int i = 1; i <= 8; ++i) {
    if (!readLiveIndividual(p.db, rin)) return;
    const int16_t mrin = marriageAt(p.db.IND, i);
    if (mrin <= 0 || !readLiveMarriage(p.db, mrin)) continue;
    int16_t remaining = 0;
    if (!leaveMarriage(p.db.MAR, rin, remaining)) continue;
    if (remaining == 0) emptyMarriage(p, mrin);
    p.db.MARRIAGE.put();
  }
}

// Step 5: out of the parents' child list; later children move up, so the
// list keeps its order and no gap.
void leaveParents(Program& p, int16_t rin) {
  if (!readLiveIndividual(p.db, rin)) return;
  const int16_t parents = p.db.IND.PAR_MRIN;
  if (parents <= 0 || !readLiveMarriage(p.db, parents)) return;
  Array1<Short, 20>& list = p.db.MAR.CHILD;
  for (int k = 1; k <= list.size();) {
    if (list[k] != rin) {
      ++k;
      continue;
    }
    // Same entry again afterwards: it now holds the next child.
    for (int j = k; j < list.size(); ++j) list[j] = list[j + 1];
    list[list.size()] = 0;
  }
  p.db.MARRIAGE.put();
}

// Step 6: every line of the notes chain emptied. The chain is followed to
// its end, not past a line that belongs to someone else, a number outside
// the file or a line seen before.
void emptyNotes(Program& p, int16_t rin) {
  if (!readLiveIndividual(p.db, rin)) return;
  int16_t line = p.db.IND.HISTORY;
  std::set<int16_t> seen;
  while (line > 0 && seen.insert(line).second) {
    if (!p.db.HISTORY.get(line)) return;
    if (p.db.HIS.INDIV != 0 && p.db.HIS.INDIV != rin) return;
    const int16_t next = p.db.HIS.NEXTPTR > 0 ? static_cast<int16_t>(p.db.HIS.NEXTPTR) : int16_t{0};
    p.db.HIS.NEXTPTR = 0;
    p.db.HIS.INDIV = 0;
    p.db.HIS.NOTE = "";
    p.db.HISTORY.put();
    line = next;
  }
}

// Step 7: the record itself, blank and marked free.
void markDeleted(Program& p, int16_t rin) {
  if (!readLiveIndividual(p.db, rin)) return;
  clearRecord(p.db.IND);
  p.db.IND.NAME = DELETED_NAME;
  p.db.INDIVID.put();
}

}  // namespace

void DELINDIV(Program& p, int16_t rin, std::string_view name) {
  // Nobody to delete behind a RIN that names no live individual.
  if (!readLiveIndividual(p.db, rin)) return;

  FixedString<1> answer;
  Window w(p.scr, kLayout,
           popupParts(PopupStyle{.rows = kRows, .cols = kCols, .ruleRows = {}, .titleRow = 0,
                                 .tabFrom = 2, .tabTo = 12}));
  w.bind(kAnswer, answer);
  w.show(kRin, static_cast<long>(rin));
  w.show(kName, name);
  w.display();
  w.accept();   // once; only a completed answer counts
  if (!(answer == std::string_view("Y")) && !(answer == std::string_view("y"))) return;

  w.show(kProgress, kPleaseWait);
  p.scr.refresh();   // seen while the records are rewritten
  leaveMarriages(p, rin);
  leaveParents(p, rin);
  emptyNotes(p, rin);
  markDeleted(p, rin);
}

}  // namespace kl
