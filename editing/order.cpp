// The child order and marriage order windows: a new position typed in front
// of each child of a marriage, or each marriage of an individual. F9 saves
// when the numbers are exactly 1 to n, each once; Esc leaves unsaved.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "foundation/data/record_rules.h"
#include "foundation/base/records.h"
#include "editing/editing.h"

namespace kl {

namespace {

// ----- Layouts ---------------------------------------------------------------

enum ChildField : int { kChildNumber = 1, kChildRin, kChildName };
constexpr Text kChildTexts[] = {
    {2, 6, "Enter Child Order:"},
    {23, 2, "F1-Help F9-Save Esc-Abort"},
};
constexpr Field kChildFields[] = {
    {.kind = FieldKind::kEntry, .row = 3, .col = 3, .width = 2, .picture = Picture::kNumber,
     .highlight = 0x03, .count = 20},
    {.kind = FieldKind::kDisplay, .row = 3, .col = 6, .width = 5, .picture = Picture::kNumberZeros,
     .count = 20},
    {.kind = FieldKind::kDisplay, .row = 3, .col = 12, .width = 14, .count = 20},
};
constexpr int kChildRows = 24, kChildCols = 26;
constexpr WindowLayout kChildWindow{.rows = kChildRows, .cols = kChildCols, .row = 2, .col = 50,
                                    .colour = 0x30, .help = "corder", .texts = kChildTexts,
                                    .fields = kChildFields};

enum MarriageField : int { kMarNumber = 1, kMarMrin, kMarRin, kMarName };
constexpr Text kMarriageTexts[] = {
    {1, 36, "F7-MarrOrder"},
    {3, 10, "Enter proper order of marriages"},
    {5, 7, "MRIN  RIN    Name"},
    {15, 11, "F1-Help  F9-Save  Esc-Abort"},
};
constexpr Field kMarriageFields[] = {
    {.kind = FieldKind::kEntry, .row = 6, .col = 3, .width = 2, .picture = Picture::kNumber,
     .highlight = 0x03, .count = 8},
    {.kind = FieldKind::kDisplay, .row = 6, .col = 6, .width = 5, .picture = Picture::kNumberZeros,
     .count = 8},
    {.kind = FieldKind::kDisplay, .row = 6, .col = 12, .width = 5, .picture = Picture::kNumberZeros,
     .count = 8},
    {.kind = FieldKind::kDisplay, .row = 6, .col = 18, .width = 30, .count = 8},
};
constexpr int kMarriageRows = 16, kMarriageCols = 48;
constexpr WindowLayout kMarriageWindow{.rows = kMarriageRows, .cols = kMarriageCols, .row = 6,
                                       .col = 10, .colour = 0x30, .help = "morder",
                                       .texts = kMarriageTexts, .fields = kMarriageFields};

// The message after a failed check. Both windows open it at the same place,
// where its 29 columns end at the screen's last column.
constexpr Text kChildErrorTexts[] = {
    {2, 4, "There is an error in the"},
    {3, 5, "entered child numbers."},
};
constexpr Text kOrderErrorTexts[] = {
    {2, 4, "There is an error in the"},
    {3, 5, "entered order numbers."},
};
constexpr int kErrorRows = 5, kErrorCols = 29;
constexpr WindowLayout kChildError{.rows = kErrorRows, .cols = kErrorCols, .row = 10, .col = 52,
                                   .colour = 0x07, .texts = kChildErrorTexts};
constexpr WindowLayout kOrderError{.rows = kErrorRows, .cols = kErrorCols, .row = 10, .col = 52,
                                   .colour = 0x07, .texts = kOrderErrorTexts};

// ----- The order step shared by both windows -----------------------------------

// A window's fields with the number field cut to the n rows listed, so the
// cursor runs from row n back to row 1 and never enters an empty row. With
// nothing listed there is no field to enter at all.
template <std::size_t K>
struct ListedRows {
  std::array<Field, K> fields;
  WindowLayout layout;
  ListedRows(const WindowLayout& base, const Field (&table)[K], int numberField, int n) : layout(base) {
    std::copy(std::begin(table), std::end(table), fields.begin());
    Field& number = fields[static_cast<std::size_t>(numberField - 1)];
    number.count = n;
    if (n == 0) number.kind = FieldKind::kDisplay;
    layout.fields = fields;
  }
  ListedRows(const ListedRows&) = delete;
  ListedRows& operator=(const ListedRows&) = delete;
};

// The typed numbers of rows 1..n are exactly 1..n, each once. An empty list
// is in order.
template <std::size_t N>
bool inOrder(const Array1<int16_t, N>& numbers, int n) {
  std::array<bool, N + 1> used{};
  for (int i = 1; i <= n; ++i) {
    const int j = numbers[i];
    if (j < 1 || j > n || used[static_cast<std::size_t>(j)]) return false;
    used[static_cast<std::size_t>(j)] = true;
  }
  return true;
}

// Runs the input until F9 finds the numbers in order (true) or Esc (false).
// After a failed check the message waits for a key and every number is 0;
// `home` puts the cursor back on row 1.
template <std::size_t N>
bool takeOrder(Program& p, Window& w, Array1<int16_t, N>& numbers, int n, int numberField,
               const WindowLayout& errorBox, bool home) {
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) return false;
    if (a.key != kF9) continue;
    // The number typed in the row the cursor is in counts as it shows.
    if (a.field == numberField) w.update(numberField, a.element);
    if (inOrder(numbers, n)) return true;
    {
      Window box(p.scr, errorBox, boxParts(kErrorRows, kErrorCols));
      p.scr.ask();
    }
    for (int i = 1; i <= n; ++i) numbers[i] = 0;
    w.display(numberField);
    if (home && n > 0) w.select(numberField, 1);
  }
}

}  // namespace

void ORDERMAR(Program& p, int16_t rin) {
  // The rows: the marriages from entry 1 to the first empty entry.
  Array1<int16_t, 8> mrins{}, spouses{};
  std::array<std::string, 9> names;
  int n = 0;
  for (int r = 1; r <= 8; ++r) {
    if (!readLiveIndividual(p.db, rin)) break;
    const int16_t mrin = marriageAt(p.db.IND, r);
    if (mrin == 0) break;
    mrins[r] = mrin;
    readLiveMarriage(p.db, mrin);   // a failed read leaves a blank marriage
    spouses[r] = partnerOf(p.db.MAR, rin);
    if (readLiveIndividual(p.db, spouses[r])) names[static_cast<std::size_t>(r)] = displayName(p.db.IND.NAME.view());
    n = r;
  }

  const ListedRows rows(kMarriageWindow, kMarriageFields, kMarNumber, n);
  Window w(p.scr, rows.layout,
           popupParts(PopupStyle{.rows = kMarriageRows, .cols = kMarriageCols, .ruleRows = {4, 14},
                                 .titleRow = 3, .shadowTop = 3, .tabFrom = 35, .tabTo = 48}));
  Array1<int16_t, 8> numbers{};
  for (int r = 1; r <= n; ++r) {
    w.show(kMarMrin, static_cast<long>(mrins[r]), r);
    w.show(kMarRin, static_cast<long>(spouses[r]), r);
    w.show(kMarName, names[static_cast<std::size_t>(r)], r);
    numbers[r] = static_cast<int16_t>(r);
    w.bind(kMarNumber, r, numbers[r]);
  }
  w.display();

  if (!takeOrder(p, w, numbers, n, kMarNumber, kOrderError, true)) return;
  // Only this individual's list changes, and only its first n entries.
  if (!readLiveIndividual(p.db, rin)) return;
  for (int i = 1; i <= n; ++i) p.db.IND.MRIN[numbers[i]] = mrins[i];
  p.db.INDIVID.put();
}

void ARRCHILD(Program& p, int16_t mrin) {
  // The rows: every child of the marriage in order. An empty entry before a
  // later child is passed over, so that child keeps his place and is written
  // back with the rest.
  Array1<int16_t, 20> children{};
  std::array<std::string, 21> names;
  int n = 0;
  if (readLiveMarriage(p.db, mrin)) {
    const MarRecord mar = p.db.MAR;
    for (int k = 1; k <= mar.CHILD.size(); ++k) {
      if (mar.CHILD[k] == 0) continue;
      ++n;
      children[n] = mar.CHILD[k];
      if (readLiveIndividual(p.db, children[n]))
        names[static_cast<std::size_t>(n)] = displayName(p.db.IND.NAME.view());
    }
  }

  p.scr.show(2, 53, "");
  const ListedRows rows(kChildWindow, kChildFields, kChildNumber, n);
  Window w(p.scr, rows.layout, boxParts(kChildRows, kChildCols));
  Array1<int16_t, 20> numbers{};
  for (int r = 1; r <= n; ++r) {
    w.show(kChildRin, static_cast<long>(children[r]), r);
    w.show(kChildName, names[static_cast<std::size_t>(r)].substr(0, 14), r);
    numbers[r] = static_cast<int16_t>(r);
    w.bind(kChildNumber, r, numbers[r]);
  }
  w.display();

  if (!takeOrder(p, w, numbers, n, kChildNumber, kChildError, false)) return;
  // The child list becomes exactly the children listed, in the new order.
  if (!readLiveMarriage(p.db, mrin)) return;
  for (int i = 1; i <= n; ++i) p.db.MAR.CHILD[numbers[i]] = children[i];
  for (int k = n + 1; k <= p.db.MAR.CHILD.size(); ++k) p.db.MAR.CHILD[k] = 0;
  p.db.MARRIAGE.put();
}

}  // namespace kl
