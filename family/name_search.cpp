// Finding an individual by name, page by page in name order.
#include <array>
#include <string>

#include "family/family.h"

namespace kl {

namespace {

// ----- Layouts ---------------------------------------------------------------

// The search window: surname and given name to start from.
constexpr Text kSearchTexts[] = {
    {2, 18, "NAME SEARCH"},
    {4, 7, "Surname:"},
    {5, 4, "Given Name:"},
    {18, 3, "F3-Search  PgUp/PgDn  Enter-Accept  Esc-Abort"},
};
enum SearchField { kSurname = 1, kGiven };
constexpr Field kSearchFields[] = {
    {.kind = FieldKind::kEntry, .row = 4, .col = 15, .width = 32, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 5, .col = 15, .width = 32, .highlight = 0x03},
};
constexpr WindowLayout kSearchWindow{.rows = 19, .cols = 48, .row = 4, .col = 15,
                                     .colour = 0x07, .help = "namesrch",
                                     .texts = kSearchTexts, .fields = kSearchFields};

// The list window, over rows 7-16 of the search window: RIN and name of ten
// individuals under one bar.
enum ListField { kListRin = 1, kListName, kListBar };
constexpr Field kListFields[] = {
    {.kind = FieldKind::kDisplay, .row = 1, .col = 5, .width = 5,
     .picture = Picture::kNumberZeros, .count = 10},
    {.kind = FieldKind::kDisplay, .row = 1, .col = 12, .width = 32, .count = 10},
    {.kind = FieldKind::kPick, .row = 1, .col = 11, .width = 33, .highlight = 0x03, .count = 10},
};
constexpr WindowLayout kListWindow{.rows = 10, .cols = 47, .row = 10, .col = 16,
                                   .colour = 0x30, .fields = kListFields};

// The message when the family screen has nobody to start from.
constexpr Text kMessageTexts[] = {{2, 4, "No Individuals Available"}};
constexpr WindowLayout kMessageWindow{.rows = 4, .cols = 29, .colour = 0x07,
                                      .texts = kMessageTexts};

constexpr int kRows = 10;


// One page of the list and the keys that lead to the pages beside it.
struct NameList {
  Program& p;
  Window& w;
  int mode;
  FixedString<32> start;          // NAME_KEY value where the next page begins
  FixedString<32> back;           // row 1's name less its last character
  std::array<int16_t, kRows + 1> rins{};

  // The individual in the buffer passes the mode's filter. Deleted names
  // ("@^@") and the blank name of a record still being entered never show.
  bool matches() const {
    const IndRecord& r = p.db.IND;
    if (r.NAME[0] == '@' || r.NAME.blank()) return false;
    switch (mode) {
      case 1: return r.PAR_MRIN == 0;
      case 2: return r.SEX == std::string_view("M");
      case 3: return r.SEX == std::string_view("F");
      default: return true;
    }
  }
  bool nextMatching() {
    while (p.db.INDIVID.next())
      if (matches()) return true;
    return false;
  }
  bool previousMatching() {
    while (p.db.INDIVID.previous())
      if (matches()) return true;
    return false;
  }

  // Shows the buffer's individual on a row (or a blank row) and keeps the
  // keys of the neighbouring pages.
  void fillRow(int row, bool found) {
    std::string name;
    if (found) {
      rins[row] = static_cast<int16_t>(p.db.INDIVID.pointer());
      name = p.db.IND.NAME.clip();
      w.show(kListRin, static_cast<long>(rins[row]), row);
      w.show(kListName, displayName(p.db.IND.NAME.view()), row);
    } else {
      rins[row] = 0;
      w.clear(kListRin, row);
      w.clear(kListName, row);
    }
    if (row == 1) back = name.empty() ? std::string() : name.substr(0, name.size() - 1);
    if (row == kRows) start = name + "zzz";
  }

  void forward() {
    if (start == std::string_view("zzz")) return;  // the end was reached before
    p.db.IND.NAME = start;
    p.db.NAME_KEY.set();
    bool more = true;
    for (int row = 1; row <= kRows; ++row) {
      more = more && nextMatching();
      fillRow(row, more);
    }
  }

  void backward() {
    p.db.IND.NAME = back;
    p.db.NAME_KEY.set();
    bool more = true;
    for (int row = kRows; row >= 1; --row) {
      more = more && previousMatching();
      fillRow(row, more);
    }
  }
};

int16_t runList(Program& p, int mode, const FixedString<32>& surname,
                const FixedString<32>& given) {
  Window w(p.scr, kListWindow);
  NameList list{p, w, mode, {}, {}, {}};
  list.start = given.blank() ? surname.clip() + "@" : surname.clip() + "^" + given.clip();
  int bar = 1;
  w.bind(kListBar, bar);
  list.forward();
  for (;;) {
    w.display(kListBar);
    Accepted a = w.accept();
    switch (a.key) {
      case kEsc:
        return 0;
      case kEnter:
        return a.choice >= 1 && a.choice <= kRows ? list.rins[a.choice] : 0;
      case kPgDn:
        list.forward();
        bar = 1;
        break;
      case kPgUp:
        list.backward();
        if (list.back.blank()) {  // the beginning was reached: the first page
          list.start = "@";
          list.forward();
        }
        bar = 1;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int16_t NAMESEARCH(Program& p, int mode) {
  Window search(p.scr, kSearchWindow,
                popupParts(PopupStyle{.rows = 19, .cols = 48, .ruleRows = {3, 6, 17}}));
  if (p.SLOT_RIN[1] == 0) {
    Window box(p.scr, kMessageWindow, boxParts(4, 29));
    p.scr.ask();
    return 0;
  }
  FixedString<32> surname, given;
  search.bind(kSurname, surname);
  search.bind(kGiven, given);
  for (;;) {
    search.display();
    Accepted a = search.accept();
    // Typed text counts without Enter.
    if (a.field == kSurname || a.field == kGiven) search.update(a.field);
    if (a.key == kEsc) return 0;
    if (a.key == kF3) return runList(p, mode, surname, given);
    if (a.field == kGiven && !p.scr.alerted(a.key)) search.select(kSurname);
  }
}

}  // namespace kl
