// Finding an individual by name, page by page in name order.
#include <array>
#include <string>

#include "choose/choose.h"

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


// One page of the list. The first page begins at a start key; the pages
// beside it follow by position in NAME_KEY, so that no entry is skipped, even
// among names that share a beginning or are equal.
struct NameList {
  Program& p;
  Window& w;
  SearchFor mode;
  std::array<int16_t, kRows + 1> rins{};
  std::array<int32_t, kRows + 1> positions{};   // NAME_KEY position of each row, 0 blank

  // The individual in the buffer passes the mode's filter. Deleted names
  // ("@^@") and the blank name of a record still being entered never show.
  bool matches() const {
    const IndRecord& r = p.db.IND;
    if (r.NAME[0] == '@' || r.NAME.blank()) return false;
    switch (mode) {
      case SearchFor::kWithoutParents: return r.PAR_MRIN == 0;
      case SearchFor::kMen: return r.SEX == std::string_view("M");
      case SearchFor::kWomen: return r.SEX == std::string_view("F");
      case SearchFor::kAnyone: break;
    }
    return true;
  }
  // The first matching entry from key position `from` on, stepping by `step`
  // (+1 or -1); 0 when there is none. The buffer then holds it.
  int32_t matching(int32_t from, int step) {
    const int32_t last = p.db.NAME_KEY.records();
    for (int32_t n = from; n >= 1 && n <= last; n += step)
      if (p.db.NAME_KEY.get(n) && matches()) return n;
    return 0;
  }

  // Shows the buffer's individual at key position `at` on a row, or a blank
  // row for position 0.
  void fillRow(int row, int32_t at) {
    positions[row] = at;
    if (at != 0) {
      rins[row] = static_cast<int16_t>(p.db.INDIVID.pointer());
      w.show(kListRin, static_cast<long>(rins[row]), row);
      w.show(kListName, displayName(p.db.IND.NAME.view()), row);
    } else {
      rins[row] = 0;
      w.clear(kListRin, row);
      w.clear(kListName, row);
    }
  }

  // Ten rows from key position `from` on.
  void fillForward(int32_t from) {
    for (int row = 1; row <= kRows; ++row) {
      const int32_t at = from >= 1 ? matching(from, +1) : 0;
      fillRow(row, at);
      from = at != 0 ? at + 1 : 0;
    }
  }

  // The first page: from the first entry not below `key`.
  void first(const FixedString<32>& key) {
    p.db.IND.NAME = key;
    p.db.NAME_KEY.set();
    const bool any = p.db.INDIVID.next();
    fillForward(any ? p.db.NAME_KEY.pointer() : 0);
  }

  // PgDn: the entries after row 10's; nothing once the end was reached.
  void forward() {
    if (positions[kRows] == 0) return;
    fillForward(positions[kRows] + 1);
  }

  // PgUp: the entries before row 1's, filled from row 10 up. False when the
  // beginning was reached (row 1 stays blank): the caller shows the first page.
  bool backward() {
    int32_t from = positions[1] - 1;
    if (positions[1] == 0) from = 0;
    for (int row = kRows; row >= 1; --row) {
      const int32_t at = from >= 1 ? matching(from, -1) : 0;
      fillRow(row, at);
      from = at != 0 ? at - 1 : 0;
    }
    return positions[1] != 0;
  }
};

int16_t runList(Program& p, SearchFor mode, const FixedString<32>& surname,
                const FixedString<32>& given) {
  Window w(p.scr, kListWindow);
  NameList list{p, w, mode};
  const FixedString<32> start(given.blank() ? surname.clip() + "@"
                                            : surname.clip() + "^" + given.clip());
  int bar = 1;
  w.bind(kListBar, bar);
  list.first(start);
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
        if (!list.backward()) list.first(FixedString<32>("@"));  // the beginning: the first page
        bar = 1;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int16_t NAMESEARCH(Program& p, SearchFor mode) {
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
