// The reports menu and the submitter form.
#include "foundation/base/keys.h"
#include "reports/reports.h"

namespace kl {
namespace {

// ----- The reports menu ------------------------------------------------------

constexpr std::string_view kMenuItems[] = {"Pedigree Charts", "Family Group Sheets", "Individual Lists",
                                           "Notes List",      "Marriage List",       "Submission forms"};
constexpr Text kMenuTexts[] = {
    {1, 3, "F6-Reports"},
    {10, 4, "F1-Help  Esc-Quit"},
};
// The width of 19 is that of the longest item, "Family Group Sheets". The six items from row 3 on
// take rows 3 to 8, between the rules of rows 2 and 9, so a seventh needs a taller window.
constexpr Field kMenuFields[] = {
    {.kind = FieldKind::kMenu, .row = 3, .col = 4, .width = 19, .highlight = 0x03, .items = kMenuItems},
};
constexpr WindowLayout kMenuWindow{.rows = 11, .cols = 23, .row = 7, .col = 31, .colour = 0x30,
                                   .help = "reports", .texts = kMenuTexts, .fields = kMenuFields};

using ReportProcedure = void (*)(Program&);
// In the order of kMenuItems: a choice picks its procedure by position alone, so an item added or
// moved there must be added or moved here too. Choice 4, "Notes List", runs HISTPRNT.
constexpr ReportProcedure kMenuProcedures[] = {PEDIGREE, FGSREPORT, RINRPT, HISTPRNT, MRINRPT, TSUBMIT};

// ----- The submitter form ----------------------------------------------------

constexpr Text kUserTexts[] = {
    {2, 14, "Enter User ID information:"},
    {4, 11, "Name:"},
    {5, 8, "Address:"},
    {6, 8, "Address:"},
    {7, 10, "Phone:"},
    {8, 5, "Stake name:"},
    {9, 7, "Stake no:"},
    {11, 19, "Reports Title:"},
    {14, 18, "F1-Help  Esc-Quit"},
};
// The numbers follow the order of kUserFields, from 1, because binding and selecting go by field
// number.
enum UserField { kName = 1, kAdd1, kAdd2, kPhone, kStake, kStakeNo, kTitle };
constexpr Field kUserFields[] = {
    {.kind = FieldKind::kEntry, .row = 4, .col = 17, .width = 32, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 5, .col = 17, .width = 32, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 6, .col = 17, .width = 32, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 7, .col = 17, .width = 14, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 8, .col = 17, .width = 32, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 9, .col = 17, .width = 12, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 12, .col = 3, .width = 50, .highlight = 0x03},
};
constexpr WindowLayout kUserWindow{.rows = 15, .cols = 53, .row = 8, .col = 20, .colour = 0x30,
                                   .help = "user", .texts = kUserTexts, .fields = kUserFields};

}  // namespace

void REPORTS(Program& p) {
  Window w(p.scr, kMenuWindow,
           popupParts(PopupStyle{.rows = 11, .cols = 23, .ruleRows = {2, 9}, .titleRow = 0,
                                 .tabFrom = 2, .tabTo = 13}));
  int item = 1;
  w.bind(1, item);
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) return;
    // The choice counts from 1 and the table from 0. The range test keeps an accept that chose
    // nothing from reading outside the table.
    if (a.choice >= 1 && a.choice <= 6) kMenuProcedures[a.choice - 1](p);
  }
}

void USERID_FORM(Program& p) {
  Window w(p.scr, kUserWindow, popupParts(PopupStyle{.rows = 15, .cols = 53, .ruleRows = {3, 10, 13}}));
  // An empty file gets its record 1 now, from the (blank) buffer.
  if (!p.db.USERID.get(1)) p.db.USERID.add();
  // The fields edit this copy, not the buffer, so a read of the file before saving cannot wipe out
  // what was typed.
  UsrRecord u = p.db.USR;
  w.bind(kName, u.UNAME);
  w.bind(kAdd1, u.UADD1);
  w.bind(kAdd2, u.UADD2);
  w.bind(kPhone, u.PHONE);
  w.bind(kStake, u.USTAKE);
  w.bind(kStakeNo, u.STAKENO);
  w.bind(kTitle, u.RTITLE);
  w.display();
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) break;
    // The title is the last field: from there the cursor returns to the name, so that Esc is the
    // one way out of the form.
    if (a.field == kTitle && !p.scr.alerted(a.key)) w.select(kName);
  }
  // Leaving always rewrites record 1 from the fields as they stand.
  w.update();
  // put() writes the current record, so record 1 is made current first. That read refills db.USR,
  // which is why the edited copy goes into the buffer after it and not before.
  if (p.db.USERID.pointer() != 1) p.db.USERID.get(1);
  p.db.USR = u;
  p.db.USERID.put();
}

}  // namespace kl
