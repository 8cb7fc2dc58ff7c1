// The utilities menu: the maintenance functions, one at a time, with the
// menu staying open until Esc.
#include <array>
#include <string_view>

#include "reports/reports.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

// The order is tied to the case numbers in UTILITY: moving an item here means moving its case too.
// The longest names fill the field's 17 columns exactly.
constexpr std::array<std::string_view, 6> kItems = {
    "User Information", "Printer Setup",     "Delete Place Name",
    "Empty Data Files", "Drive & Directory", "Print Manual",
};

constexpr Text kTexts[] = {
    {1, 10, "F9-Utilities"},
    {12, 4, "F1-Help  Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kMenu, .row = 4, .col = 4, .width = 17, .highlight = 0x03, .items = kItems},
};
constexpr WindowLayout kMenuWindow{.rows = 13, .cols = 22, .row = 6, .col = 53, .colour = 0x30,
                                   .help = "UTILITY", .texts = kTexts, .fields = kFields};

PopupParts menuStyle() {
  return popupParts(PopupStyle{.rows = 13, .cols = 22, .ruleRows = {3, 11}, .titleRow = 0,
                               .shadowTop = 3, .tabFrom = 9, .tabTo = 22});
}

}  // namespace

// Each function runs to its end inside the loop, with the menu window still open beneath it, and
// control then returns to accept().
DirectoryChange UTILITY(Program& p) {
  Window menu(p.scr, kMenuWindow, menuStyle());
  int item = 1;
  menu.bind(1, item);
  DirectoryChange changed = DirectoryChange::kNone;
  for (;;) {
    const Accepted a = menu.accept();
    if (a.key == kEsc) return changed;
    // A choice outside 1 to 6 runs nothing, and the menu waits again.
    switch (a.choice) {
      case 1: USERID_FORM(p); break;
      case 2: PRINTCON(p); break;
      case 3: DELPLACE(p); break;
      case 4: DATAFILE(p); break;
      case 5:
        // Once set, the result stays kTried: a second visit to DRIVE left with Esc returns kNone,
        // which must not hide the earlier try from the caller.
        if (DRIVE(p, static_cast<int16_t>(changed)) == DirectoryChange::kTried) changed = DirectoryChange::kTried;
        break;
      case 6: MANUAL(p); break;
      default: break;
    }
  }
}

}  // namespace kl
