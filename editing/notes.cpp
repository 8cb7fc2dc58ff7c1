// The history notes editor: five lines of 70 characters per individual,
// kept in HISTORY as a chain of records from IND.HISTORY through
// HIS.NEXTPTR. Records are appended, never reused; a blank line ends the
// notes (the lines cut off are emptied), and a blank first line keeps the
// notes as they were.
#include <array>
#include <set>
#include <string>
#include <utility>

#include "foundation/data/record_rules.h"
#include "foundation/base/records.h"
#include "editing/editing.h"

namespace kl {

namespace {

enum WindowField : int { kName = 1, kRin, kLines };

constexpr Text kTexts[] = {
    {2, 11, "NOTES FOR :"},
    {2, 57, "RIN:"},
    {4, 3, "1"},
    {5, 3, "2"},
    {6, 3, "3"},
    {7, 3, "4"},
    {8, 3, "5"},
    {10, 29, "F1-Help  Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 2, .col = 23, .width = 32},
    {.kind = FieldKind::kDisplay, .row = 2, .col = 61, .width = 5, .picture = Picture::kNumberZeros},
    {.kind = FieldKind::kEntry, .row = 4, .col = 5, .width = 70, .highlight = 0x03, .count = 5,
     .continues = true},
};
constexpr int kRows = 11, kCols = 75;
constexpr WindowLayout kLayout{.rows = kRows, .cols = kCols, .row = 10, .col = 3, .colour = 0x30,
                               .help = "notes", .texts = kTexts, .fields = kFields};

constexpr int kMaxLines = 5;
using Lines = std::array<FixedString<70>, kMaxLines + 1>;   // lines 1..5, [0] unused

// A record number that names a record of HISTORY.
bool inFile(Program& p, int n) { return n > 0 && n <= p.db.HISTORY.records(); }

// Lines 1..5 from the chain; the fifth line's successor is not followed.
void readChain(Program& p, Lines& lines) {
  int16_t hand = p.db.IND.HISTORY;
  for (int k = 1; k <= kMaxLines && hand > 0; ++k) {
    if (!p.db.HISTORY.get(hand)) return;
    lines[static_cast<std::size_t>(k)] = p.db.HIS.NOTE;
    hand = p.db.HIS.NEXTPTR;
  }
}

// The records a shorter chain no longer reaches, from `line` to the chain's
// end, emptied as a deletion empties them: none may name its owner once out
// of his chain (his RIN goes to someone else when he is deleted). A chain
// may be longer than five lines (other programs' data); it is followed to
// its end, but not into a record of `kept` (the lines just written), one
// seen before, or one that belongs to someone else.
void emptyTail(Program& p, int16_t rin, int16_t line, std::set<int16_t> kept) {
  while (inFile(p, line) && kept.insert(line).second) {
    if (!p.db.HISTORY.get(line) || p.db.HIS.INDIV != rin) return;
    const int16_t next = p.db.HIS.NEXTPTR;
    clearRecord(p.db.HIS);
    if (!p.db.HISTORY.put()) return;
    line = next;
  }
}

// Writes lines 1.. up to the first blank one over the chain, appending where
// the chain ends. The individual is in the INDIVID buffer.
void writeChain(Program& p, int16_t rin, const Lines& lines) {
  int16_t hand = p.db.IND.HISTORY;
  std::set<int16_t> written;
  for (int k = 1; k <= kMaxLines; ++k) {
    const FixedString<70>& line = lines[static_cast<std::size_t>(k)];
    const bool nextBlank = k == kMaxLines || lines[static_cast<std::size_t>(k + 1)].blank();
    if (!inFile(p, hand)) {
      // Only the first line can get here with nothing in hand (no notes yet,
      // or a damaged first number): a record of its own, appended.
      clearRecord(p.db.HIS);
      if (!p.db.HISTORY.add()) return;
    } else if (!p.db.HISTORY.get(hand)) {
      return;
    }
    const int16_t number = static_cast<int16_t>(p.db.HISTORY.pointer());
    written.insert(number);
    if (k == 1) {
      p.db.IND.HISTORY = number;
      p.db.INDIVID.put();
    }
    p.db.HIS.INDIV = rin;
    p.db.HIS.NOTE = line;
    int16_t next = 0;
    bool append = false;
    if (!nextBlank) {
      if (inFile(p, p.db.HIS.NEXTPTR)) {
        next = p.db.HIS.NEXTPTR;
      } else {
        next = static_cast<int16_t>(p.db.HISTORY.records() + 1);
        append = true;
      }
    }
    const int16_t cut = next == 0 ? static_cast<int16_t>(p.db.HIS.NEXTPTR) : int16_t{0};
    p.db.HIS.NEXTPTR = next;
    if (!p.db.HISTORY.put()) return;
    if (next == 0) {
      emptyTail(p, rin, cut, std::move(written));
      return;
    }
    if (append) {
      // It gets the announced number; the next pass writes its own line.
      p.db.HIS.NEXTPTR = 0;
      if (!p.db.HISTORY.add()) return;
    }
    hand = next;
  }
}

}  // namespace

void HISTEDIT(Program& p, int16_t rin, std::string_view name) {
  if (!readLiveIndividual(p.db, rin)) return;   // nobody's notes to edit

  Window w(p.scr, kLayout, popupParts(PopupStyle{.rows = kRows, .cols = kCols, .ruleRows = {3, 9}}));
  w.show(kName, name);
  w.show(kRin, static_cast<long>(rin));
  Lines lines;
  readChain(p, lines);
  for (int k = 1; k <= kMaxLines; ++k) w.bind(kLines, k, lines[static_cast<std::size_t>(k)]);
  w.display();

  for (;;) {
    const Accepted a = w.accept();
    if (a.key != kEsc) continue;
    // The line the cursor is in counts as typed.
    if (a.field == kLines) w.update(kLines, a.element);
    break;
  }

  if (lines[1].blank()) return;   // the stored notes stay as they were
  if (!readLiveIndividual(p.db, rin)) return;
  writeChain(p, rin, lines);
}

}  // namespace kl
