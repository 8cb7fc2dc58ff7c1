// Place names: the pick list, the typed-text rules and new names.
#include <string>

#include "foundation/data/record_rules.h"
#include "editing/editing.h"
#include "editing/places.h"

namespace kl {

namespace {

// ----- Layouts ---------------------------------------------------------------

// The list window: ten rows of place number and name under one bar.
constexpr Text kListTexts[] = {
    {2, 10, "SELECT PLACE NAME"},
    {15, 4, "F1-Help Enter-Accept Esc-Abort"},
};
enum ListField { kListBar = 1, kListNumber, kListName };
constexpr Field kListFields[] = {
    {.kind = FieldKind::kPick, .row = 4, .col = 3, .width = 31, .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 4, .picture = Picture::kNumber,
     .count = 10},
    {.kind = FieldKind::kDisplay, .row = 4, .col = 9, .width = 25, .count = 10},
};
constexpr WindowLayout kListWindow{.rows = 16, .cols = 34, .row = 7, .col = 45, .colour = 0x30,
                                   .help = "PLACE", .texts = kListTexts, .fields = kListFields};

// The box shown when there is nothing to list.
constexpr Text kNoPlacesTexts[] = {{2, 4, "No Place Name Available"}};
constexpr WindowLayout kNoPlacesWindow{.rows = 4, .cols = 28, .row = 12, .col = 47,
                                       .colour = 0x07, .texts = kNoPlacesTexts};

constexpr int kRows = 10;
constexpr std::string_view kDeletedRecordText = "---Deleted-Record---";



// The whole text as a place number: digits, then only blanks, within the range
// of a record number; anything else is 0.
int16_t placeNumberOf(const FixedString<32>& text) {
  std::string s = text.clip();
  if (s.empty()) return 0;
  long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > 32767) return 0;
  }
  return static_cast<int16_t>(n);
}

// The pick list's state: which entries the page shows and how far back it may go.
struct PlaceList {
  Program& p;
  int mode;                 // 1 by name (PLACE_KEY positions), 2 by record number
  int32_t first = 1;        // entry shown on row 1
  int32_t lower = 1;        // lowest entry row 1 may show

  // Reads entry n of the list into the PLA buffer.
  bool read(int32_t n) {
    if (n < 1) return false;
    return mode == 1 ? p.db.PLACE_KEY.get(n) : p.db.PLACE.get(n);
  }
  int32_t entries() { return mode == 1 ? p.db.PLACE_KEY.records() : p.db.PLACE.records(); }

  void fill(Window& w) {
    for (int row = 1; row <= kRows; ++row) {
      if (read(first + row - 1)) {
        w.show(kListNumber, static_cast<long>(p.db.PLACE.pointer()), row);
        if (isDeletedPlace(p.db.PLA.NAME))
          w.show(kListName, kDeletedRecordText, row);
        else
          w.show(kListName, p.db.PLA.NAME.view().substr(0, 25), row);
      } else {
        w.clear(kListNumber, row);
        w.clear(kListName, row);
      }
    }
  }
};

}  // namespace

std::string PLACE_NAME(Program& p, std::string_view name, PlaceOrder order) {
  Window w(p.scr, kListWindow,
           popupParts(PopupStyle{.rows = 16, .cols = 34, .ruleRows = {3, 14}, .shadowCols = 2}));
  PlaceList list{p, order == PlaceOrder::kByName ? 1 : 2};

  bool nothing = false;
  if (list.mode == 1) {
    // The first name after the deleted places is as far back as the list goes;
    // the page opens at the typed name or the first name after it.
    p.db.PLA.NAME = std::string_view("\x02\x02", 2);
    p.db.PLACE_KEY.set();
    if (p.db.PLACE.next()) list.first = list.lower = p.db.PLACE_KEY.pointer();
    p.db.PLA.NAME = name;
    p.db.PLACE_KEY.set();
    if (p.db.PLACE.next())
      list.first = p.db.PLACE_KEY.pointer();
    else
      nothing = true;
  } else {
    nothing = p.db.PLACE.records() == 0;
  }
  if (nothing) {
    Window box(p.scr, kNoPlacesWindow, boxParts(4, 28));
    p.scr.ask();
    return {};
  }

  int bar = 1;
  w.bind(kListBar, bar);
  for (;;) {
    list.fill(w);
    bar = 1;  // the bar starts again on the first row that can hold it
    w.display(kListBar);
    Accepted a = w.accept();
    switch (a.key) {
      case kPgDn:
        if (list.first + 9 < list.entries()) list.first += 10;
        break;
      case kPgUp: {
        int32_t above = list.first - list.lower;
        if (above >= 10)
          list.first -= 10;
        else if (above >= 1)
          list.first = list.lower;
        break;
      }
      case kEsc:
        return {};
      case kEnter:
        // No row could hold the bar: nothing was chosen.
        if (a.choice < 1 || !list.read(list.first + a.choice - 1)) return {};
        if (isDeletedPlace(p.db.PLA.NAME)) return {};
        return p.db.PLA.NAME.clip();
      default:
        break;
    }
  }
}

namespace {

// The field as it was: its stored place, when that is a live one, else none.
int16_t keepPlace(Program& p, FixedString<32>& text, int16_t current) {
  if (!isLivePlace(p.db, current)) current = 0;
  text = placeName(p.db, current);
  return current;
}

}  // namespace

int16_t resolvePlaceText(Program& p, FixedString<32>& text, int16_t current) {
  auto first = static_cast<unsigned char>(text[0]);
  if (first >= 'A') {
    p.db.PLA.NAME = text;
    if (p.db.PLACE.get(p.db.PLACE_KEY)) return static_cast<int16_t>(p.db.PLACE.pointer());
    return addPlaceName(p, text.view());
  }
  if (first >= '1' && first <= '9') {
    // A place number is kept only when it names a live place: a number past
    // the end would later name whatever place is added next.
    int16_t n = placeNumberOf(text);
    if (isLivePlace(p.db, n)) {
      text = placeName(p.db, n);
      return n;
    }
    p.scr.beep();
    return keepPlace(p, text, current);
  }
  return 0;
}

int16_t placePickStep(Program& p, FixedString<32>& text, int16_t current, PlaceOrder order) {
  std::string kept = text.clip();
  text = "";
  std::string chosen = PLACE_NAME(p, kept, order);
  if (FixedString<32>(chosen).blank()) return keepPlace(p, text, current);
  text = chosen;
  return resolvePlaceText(p, text, current);
}

int16_t addPlaceName(Program& p, std::string_view name) {
  // Deleted places sort first in PLACE_KEY: the first entry is one if any is.
  p.db.PLA.NAME = DELETED_PLACE;
  p.db.PLACE_KEY.set();
  bool reused = p.db.PLACE.next() && p.db.PLA.NAME == DELETED_PLACE;
  p.db.PLA.NAME = name;
  bool ok = reused ? p.db.PLACE.put() : p.db.PLACE.add();
  return ok ? static_cast<int16_t>(p.db.PLACE.pointer()) : 0;
}

}  // namespace kl
