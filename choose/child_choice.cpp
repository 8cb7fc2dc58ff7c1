// Choosing a child of the family in the slots, and going to a RIN.
#include "foundation/data/record_rules.h"
#include "choose/choose.h"

namespace kl {

namespace {

// ----- Child choice ----------------------------------------------------------

// Ten names a page under one bar; the second page holds children 11 to 20.
enum ChildField : int { kChildName = 1, kChildBar };
constexpr Text kChildTexts[] = {
    {2, 9, "CHOOSE CHILD"},
    {15, 4, "F1-Help       PgDn-More"},
    {16, 4, "Enter-Select  Esc-Abort"},
};
constexpr Field kChildFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 26, .count = 10},
    {.kind = FieldKind::kPick, .row = 4, .col = 3, .width = 27, .highlight = 0x03, .count = 10},
};
constexpr int kChildRows = 17, kChildCols = 30;
constexpr WindowLayout kChildWindow{.rows = kChildRows, .cols = kChildCols, .row = 6, .col = 30,
                                    .colour = 0x07, .help = "CHCHILD", .texts = kChildTexts,
                                    .fields = kChildFields};

constexpr Text kNoChildrenTexts[] = {{2, 4, "No Children Available"}};
constexpr WindowLayout kNoChildrenWindow{.rows = 4, .cols = 26, .row = 11, .col = 32,
                                         .colour = 0x07, .texts = kNoChildrenTexts};

constexpr int kFirstChildSlot = 5;

void fillPage(Program& p, Window& w, int base) {
  for (int i = 1; i <= 10; ++i) w.show(kChildName, p.SLOT_NAME[base + i + 4].view(), i);
}

// ----- RIN entry -------------------------------------------------------------

constexpr Text kRinTexts[] = {{2, 3, "Enter New RIN:"}};
constexpr Field kRinFields[] = {
    {.kind = FieldKind::kEntry, .row = 2, .col = 18, .width = 5, .picture = Picture::kNumber,
     .highlight = 0x03},
};
// No fixed position: it opens below the point shown just before it.
constexpr WindowLayout kRinWindow{.rows = 4, .cols = 23, .colour = 0x3C, .help = "chrin",
                                  .texts = kRinTexts, .fields = kRinFields};

}  // namespace

int16_t CHCHILD(Program& p) {
  Window w(p.scr, kChildWindow,
           popupParts(PopupStyle{.rows = kChildRows, .cols = kChildCols, .ruleRows = {3, 14},
                                 .titleEnd = kChildCols - 1}));
  if (p.SLOT_RIN[kFirstChildSlot] == 0) {
    Window box(p.scr, kNoChildrenWindow, boxParts(4, 26));
    p.scr.ask();
    return 0;
  }
  int base = 0;
  int bar = 1;
  w.bind(kChildBar, bar);
  fillPage(p, w, base);
  for (;;) {
    const Accepted a = w.accept();
    switch (a.key) {
      case kEnter:
        // On a page without names the bar stands on no row: nothing to choose.
        if (a.choice >= 1 && a.choice <= 10) return static_cast<int16_t>(base + a.choice + 4);
        break;
      case kEsc:
        return 0;
      case kPgDn:
        if (base == 0) {
          base = 10;
          fillPage(p, w, base);
        }
        break;
      case kPgUp:
        if (base == 10) {
          base = 0;
          fillPage(p, w, base);
        }
        break;
      default:
        break;
    }
  }
}

int16_t NEWRIN(Program& p) {
  p.scr.show(20, 50, "");
  Window w(p.scr, kRinWindow, boxParts(4, 23));
  w.bind(1, p.NEWRIN_VALUE);
  w.display();
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) {
      p.NEWRIN_VALUE = 0;
      return 0;
    }
    // Only a number the user completed is taken; one that names nobody (0,
    // past the end, or a deleted individual) is refused without a word.
    if (p.scr.alerted(a.key)) continue;
    if (readLiveIndividual(p.db, p.NEWRIN_VALUE)) return p.NEWRIN_VALUE;
  }
}

}  // namespace kl
