// Finding an individual by name, page by page in name order.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "choose/choose.h"
#include "foundation/data/soundex.h"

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

// A code page 437 byte with its case dropped: the capital of a small letter,
// accented ones included; any other byte as it is.
uint8_t foldCase(uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 'a' + 'A');
  static constexpr std::pair<uint8_t, uint8_t> kPairs[] = {
      {0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (auto [small, capital] : kPairs)
    if (b == small) return capital;
  return b;
}

// `text` begins with `prefix`, ignoring case.
bool beginsIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (foldCase(static_cast<uint8_t>(text[i])) != foldCase(static_cast<uint8_t>(prefix[i]))) return false;
  return true;
}

// The sounds-like list: the names whose surname has the Soundex code of the
// typed one and whose given name begins with the typed one, ignoring case.
// Every such name begins with a byte that is the code's letter in some case
// or accent, or with no letter at all; `spans` are the NAME_KEY positions
// of those names, so that a page reads only them.
struct SoundsLike {
  std::string code;
  std::string given;
  std::vector<std::pair<int32_t, int32_t>> spans;   // [first, last] key positions, ascending

  bool matches(std::string_view name) const {
    const std::size_t caret = name.find('^');
    const std::string_view surname = name.substr(0, caret);
    if (soundex(surname) != code) return false;
    if (given.empty()) return true;
    if (caret == std::string_view::npos) return false;
    return beginsIgnoringCase(name.substr(caret + 1), given);
  }
  // The nearest position to `n` inside a span, going by `step`; 0 when none.
  int32_t within(int32_t n, int step) const {
    if (step > 0) {
      for (auto [first, last] : spans)
        if (n <= last) return n < first ? first : n;
    } else {
      for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (n >= it->first) return n > it->second ? it->second : n;
    }
    return 0;
  }
};

// The key position of the first name not below one that begins with byte
// `b` (records + 1 when there is none). Leaves the buffer changed.
int32_t firstFrom(Program& p, int b) {
  auto* name = static_cast<uint8_t*>(p.db.INDIVID.buffer());   // IND.NAME, the key field
  std::memset(name, 0, sizeof p.db.IND.NAME);
  name[0] = static_cast<uint8_t>(b);
  p.db.NAME_KEY.set();
  return p.db.INDIVID.next() ? p.db.NAME_KEY.pointer() : p.db.NAME_KEY.records() + 1;
}

SoundsLike soundsLike(Program& p, const FixedString<32>& surname, const FixedString<32>& given) {
  SoundsLike like{soundex(surname.clip()), given.clip(), {}};
  if (like.code.empty()) return like;
  // The first bytes a matching name may begin with, and their runs.
  bool worth[256];
  for (int c = 0; c < 256; ++c) {
    const std::string one = soundex(std::string(1, static_cast<char>(c)));
    worth[c] = one.empty() || one[0] == like.code[0];
  }
  for (int b = 0; b < 256; ++b) {
    if (!worth[b]) continue;
    int end = b;
    while (end + 1 < 256 && worth[end + 1]) ++end;
    const int32_t first = firstFrom(p, b);
    const int32_t last = end == 255 ? p.db.NAME_KEY.records() : firstFrom(p, end + 1) - 1;
    if (first <= last) like.spans.emplace_back(first, last);
    b = end;
  }
  return like;
}


// One page of the list. The first page begins at a start key; the pages
// beside it follow by position in NAME_KEY, so that no entry is skipped, even
// among names that share a beginning or are equal.
struct NameList {
  Program& p;
  Window& w;
  SearchFor mode;
  const SoundsLike* like = nullptr;   // the sounds-like list; null for the list from a name
  std::array<int16_t, kRows + 1> rins{};
  std::array<int32_t, kRows + 1> positions{};   // NAME_KEY position of each row, 0 blank

  // The individual in the buffer passes the mode's filter. Deleted names
  // ("@^@") and the blank name of a record still being entered never show.
  bool matches() const {
    const IndRecord& r = p.db.IND;
    if (r.NAME[0] == '@' || r.NAME.blank()) return false;
    if (like != nullptr && !like->matches(r.NAME.view())) return false;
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
    for (int32_t n = from; n >= 1 && n <= last; n += step) {
      if (like != nullptr && (n = like->within(n, step)) == 0) return 0;
      if (p.db.NAME_KEY.get(n) && matches()) return n;
    }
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

  // The first page of a name typed in another case than it is stored in:
  // when the page from `key` is empty, from the first name that begins with
  // `prefix` ignoring case, if any.
  void firstIgnoringCase(const FixedString<32>& key, std::string_view prefix) {
    first(key);
    if (positions[1] != 0 || prefix.empty()) return;
    for (int32_t n = 1; n <= p.db.NAME_KEY.records(); ++n)
      if (p.db.NAME_KEY.get(n) && matches() && beginsIgnoringCase(p.db.IND.NAME.view(), prefix))
        return fillForward(n);
  }

  // The page at the beginning of the list.
  void top() {
    if (like != nullptr) fillForward(1);
    else first(FixedString<32>("@"));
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

// The list under a bar: from the typed name (F3), or the names that sound
// like the typed surname when `like` is given (F4).
int16_t runList(Program& p, SearchFor mode, const FixedString<32>& surname,
                const FixedString<32>& given, const SoundsLike* like = nullptr) {
  Window w(p.scr, kListWindow);
  NameList list{p, w, mode, like};
  int bar = 1;
  w.bind(kListBar, bar);
  if (like != nullptr) {
    list.top();
  } else {
    const std::string typed = given.blank() ? surname.clip() : surname.clip() + "^" + given.clip();
    list.firstIgnoringCase(FixedString<32>(given.blank() ? typed + "@" : typed), typed);
  }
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
        if (!list.backward()) list.top();  // the beginning: the first page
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
    if (a.key == kF4) {
      // A surname without a letter has no code to sound like.
      const SoundsLike like = soundsLike(p, surname, given);
      if (!like.code.empty()) return runList(p, mode, surname, given, &like);
      p.scr.beep();
      continue;
    }
    if (a.field == kGiven && !p.scr.alerted(a.key)) search.select(kSurname);
  }
}

}  // namespace kl
