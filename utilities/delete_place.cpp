// Deleting a place name: picked from the alphabetical list, marked deleted,
// and every individual and marriage that named it set to no place.
#include <string>

#include "foundation/data/record_rules.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

constexpr int kRows = 10;

enum ListField { kBar = 1, kNumber, kName };
constexpr Text kListTexts[] = {
    {2, 5, "SELECT PLACE NAME TO DELETE"},
    {15, 4, "F1-Help Enter-Delete Esc-Abort"},
};
constexpr Field kListFields[] = {
    {.kind = FieldKind::kPick, .row = 4, .col = 3, .width = 31, .highlight = 0x03, .count = kRows},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 4, .picture = Picture::kNumber,
     .count = kRows},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 9, .width = 25, .count = kRows},
};
// Its shadow takes the bottom-right cell too.
constexpr Area kListAreas[] = {{16, 16, 34, 34, 0x07, AreaKind::kShadow}};
constexpr WindowLayout kListWindow{.rows = 16, .cols = 34, .row = 7, .col = 45, .colour = 0x30,
                                   .help = "DELPL", .areas = kListAreas, .texts = kListTexts,
                                   .fields = kListFields};

enum ConfirmField { kConfirmName = 1, kConfirmAnswer };
constexpr Text kConfirmTexts[] = {{3, 7, "Delete this name (Y/N)?"}};
constexpr Field kConfirmFields[] = {
    {.kind = FieldKind::kDisplay, .row = 2, .col = 4, .width = 32},
    {.kind = FieldKind::kEntry, .row = 3, .col = 31, .width = 1, .highlight = 0x03},
};
constexpr WindowLayout kConfirmWindow{.rows = 5, .cols = 37, .colour = 0x30, .help = "DELPL",
                                      .texts = kConfirmTexts, .fields = kConfirmFields};

constexpr Text kEmptyTexts[] = {{2, 4, "No Place Name Available"}};
constexpr WindowLayout kEmptyWindow{.rows = 4, .cols = 28, .row = 12, .col = 47, .colour = 0x30,
                                    .texts = kEmptyTexts};

// Sets every reference to place `n` to 0, one rewrite per matching field.
void removeReferences(Database& db, int16_t n) {
  for (int32_t r = 1; r <= db.INDIVID.records(); ++r) {
    if (!db.INDIVID.get(r)) continue;
    for (Short IndRecord::*field : {&IndRecord::BIRTHPLACE, &IndRecord::CHRPLACE,
                                    &IndRecord::DEATHPLACE, &IndRecord::BURPLACE}) {
      if (db.IND.*field != n) continue;
      db.IND.*field = 0;
      db.INDIVID.put();
    }
  }
  for (int32_t m = 1; m <= db.MARRIAGE.records(); ++m) {
    if (!db.MARRIAGE.get(m) || db.MAR.MARPLACE != n) continue;
    db.MAR.MARPLACE = 0;
    db.MARRIAGE.put();
  }
}

// Asks about the place at a key position and deletes it on "Y".
void confirmAndDelete(Program& p, int32_t position) {
  Database& db = p.db;
  if (!db.PLACE_KEY.get(position)) return;
  const FixedString<32> name = db.PLA.NAME;
  const auto number = static_cast<int16_t>(db.PLACE.pointer());

  Window box(p.scr, kConfirmWindow, boxParts(5, 37));
  FixedString<1> answer;
  box.show(kConfirmName, name.view());
  box.bind(kConfirmAnswer, answer);
  box.display(kConfirmAnswer);
  box.accept();
  if (!(answer == std::string_view("Y") || answer == std::string_view("y"))) return;

  if (db.PLACE.get(number)) {
    db.PLA.NAME = DELETED_PLACE;
    db.PLACE.put();
  }
  p.scr.show(1, 1, db.error());   // the rewrite's error text, empty when it worked
  removeReferences(db, number);
}

}  // namespace

void DELPLACE(Program& p) {
  Database& db = p.db;
  Window w(p.scr, kListWindow, popupParts(PopupStyle{.rows = 16, .cols = 34, .ruleRows = {3, 14}}));

  // The first name after the deleted ones (they sort below two blanks).
  db.PLA.NAME = "  ";
  db.PLACE_KEY.set();
  if (!db.PLACE.next()) {
    Window box(p.scr, kEmptyWindow, boxParts(4, 28));
    p.scr.ask();
    return;
  }
  const int32_t first = db.PLACE_KEY.pointer();
  int32_t top = first;

  int bar = 1;
  w.bind(kBar, bar);
  for (;;) {
    for (int row = 1; row <= kRows; ++row) {
      if (db.PLACE_KEY.get(top + row - 1)) {
        w.show(kNumber, static_cast<long>(db.PLACE.pointer()), row);
        w.show(kName, db.PLA.NAME.view().substr(0, 25), row);
      } else {
        w.clear(kNumber, row);
        w.clear(kName, row);
      }
    }
    bar = 1;   // the bar starts again on the first row that can hold it
    w.display(kBar);
    const Accepted a = w.accept();
    switch (a.key) {
      case kPgDn:
        if (top + 9 < db.PLACE_KEY.records()) top += 10;
        break;
      case kPgUp:
        if (top > first && top < first + 10) top = first;
        if (top > first + 9) top -= 10;
        break;
      case kEsc:
        return;
      case kEnter:
        if (a.choice >= 1) confirmAndDelete(p, top + a.choice - 1);
        return;
      default:
        break;
    }
  }
}

}  // namespace kl
