// Undo and redo on the family screen: the history of the commands that
// changed records, the question that names one, and the writing back.
#include <string>
#include <utility>

#include "foundation/base/keys.h"
#include "foundation/data/record_rules.h"
#include "family/main_screen_internal.h"

namespace kl::family {

namespace {

// The question, one line in a box across the screen.
constexpr Field kQuestionFields[] = {
    {.kind = FieldKind::kDisplay, .row = 3, .col = 2, .width = 76},
};
constexpr int kQuestionRows = 5, kQuestionCols = 78;
constexpr WindowLayout kQuestionWindow{.rows = kQuestionRows, .cols = kQuestionCols, .row = 10, .col = 2,
                                       .colour = 0x30, .fields = kQuestionFields};

// "RIN 25 SMITH^John": the individual as stored, or the RIN alone.
std::string individual(Program& p, int16_t rin) {
  // The lookup fills p.db.IND, replacing whichever individual was in that buffer. A RIN of 0 or
  // below, or one that cannot be read, leaves the number alone, as in "RIN 0".
  std::string text = "RIN " + std::to_string(rin);
  if (rin > 0 && readLiveIndividual(p.db, rin)) text += " " + p.db.IND.NAME.clip();
  return text;
}

bool yes(int key) { return key == 'Y' || key == 'y'; }

}  // namespace

void rememberCommand(MainState& st, std::string name, UnitImages images, bool directoryChanged) {
  UndoHistory& h = st.history;
  // Tested ahead of the empty images below, so a directory change ends the history even when no
  // record was written.
  if (directoryChanged || images.madeAnew() || !images.undoable) {
    h.clear();
    return;
  }
  // A command that changed nothing returns before the redo list is cleared, so it does not cost
  // the user his redo.
  if (images.empty()) return;
  h.undone.clear();
  h.done.push_back({std::move(name), std::move(images)});
  if (h.done.size() > UndoHistory::kMost) h.done.pop_front();
}

std::string commandName(Program& p, int key, int slot, int16_t rinBefore, const std::string& before,
                        const UnitImages& images) {
  const bool onRow = slot >= 1 && slot <= 24;
  const int16_t rin = onRow ? p.SLOT_RIN[slot] : int16_t{0};
  switch (key) {
    case kEnter:
      // A RIN on the row beforehand means an individual was edited; with none there, EDIT_RESULT
      // tells a link to an existing one from an add.
      if (rinBefore != 0) return "edit of " + individual(p, rin);
      return (p.EDIT_RESULT == EditResult::kChoseExisting ? "link of " : "add of ") + individual(p, rin);
    case kF2: return "insert of a child of " + individual(p, p.CUR_RIN);
    case kF3: return "marriage form of " + individual(p, rin);
    // A deleted individual can no longer be looked up, so RIN and name come from what the caller
    // kept.
    case kF4: return "delete of RIN " + std::to_string(rinBefore) + (before.empty() ? "" : " " + before);
    case kF5: return "notes edit of " + individual(p, rin);
    case kF7: return "marriage order of " + individual(p, p.CUR_RIN);
    case kF8: return "child order of " + individual(p, p.CUR_RIN);
    case kF9:
      if (images.changed("place.dat")) return "place deletion";
      if (images.changed("userid.dat")) return "submitter change";
      return "utilities change";
    default: return "change of " + individual(p, p.CUR_RIN);
  }
}

std::string undoCommand(Program& p, MainState& st, bool redo) {
  UndoHistory& h = st.history;
  if (redo ? h.undone.empty() : h.done.empty()) {
    p.scr.beep();
    return "";
  }
  UndoHistory::Command& last = redo ? h.undone.back() : h.done.back();
  {
    Window box(p.scr, kQuestionWindow, popupParts(PopupStyle{.rows = kQuestionRows, .cols = kQuestionCols, .ruleRows = {}}));
    box.show(1, (redo ? "Redo: " : "Undo: ") + last.name + "? (Y/N)");
    if (!yes(p.scr.ask())) return "";
  }
  UnitImages inverse;
  // On failure both lists stay as they were, so the same command can be tried again. On success
  // the inverse images replace the old ones and the entry moves to the other list, ready for the
  // opposite step.
  if (!restoreUnitImages(p.db.store, last.images, &inverse)) return std::string(p.db.error());
  UndoHistory::Command moved{std::move(last.name), std::move(inverse)};
  if (redo) {
    h.undone.pop_back();
    // No trimming is needed: redo only returns commands that undo took out of done, so both lists
    // together stay within kMost.
    h.done.push_back(std::move(moved));
  } else {
    h.done.pop_back();
    h.undone.push_back(std::move(moved));
  }
  readHeaderLines(p, st);   // the submitter may have changed back
  // The individual shown may be gone (an add undone), or his marriage.
  if (!readLiveIndividual(p.db, p.CUR_RIN)) {
    p.CUR_RIN = 1;
    p.CUR_MARR = 1;
  } else if (marriageAt(p.db.IND, p.CUR_MARR) == 0) {
    // The marriage was looked up in p.db.IND, which readLiveIndividual had just filled with
    // CUR_RIN.
    p.CUR_MARR = 1;
  }
  return "";
}

}  // namespace kl::family
