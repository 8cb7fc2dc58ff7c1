// The list of an individual's marriages: up to eight, each with its MRIN and
// the spouse's RIN and name. Returns the entry chosen (1-8) or 0. Choosing or
// adding, the first empty entry offers "--Add Marriage--", which makes a marriage
// through the marriage form.
#include <string>

#include "foundation/data/record_rules.h"
#include "foundation/base/records.h"
#include "editing/editing.h"

namespace kl {
namespace {

enum : int { kIndName = 1, kBar, kMrinCol, kRinCol, kNameCol };

constexpr Text kTexts[] = {
    {2, 10, "MULTIPLE MARRIAGES FOR"},
    {5, 4, "MRIN  RIN   Name"},
    {15, 6, "F1-Help  Enter-Accept  Esc-Abort"},
};

constexpr Field kFields[] = {
    {FieldKind::kDisplay, 3, 6, 32},
    {FieldKind::kPick, 6, 3, 37, Picture::kText, {}, 0x03, 8},
    {FieldKind::kDisplay, 6, 3, 5, Picture::kNumberZeros, {}, 0, 8},
    {FieldKind::kDisplay, 6, 9, 5, Picture::kNumberZeros, {}, 0, 8},
    {FieldKind::kDisplay, 6, 15, 25, Picture::kText, {}, 0, 8},
};

constexpr WindowLayout kLayout{16, 40, 9, 20, 0x30, "CHMAR", {}, kTexts, kFields};

constexpr std::string_view kAddRow = "--Add Marriage--";

// Fills the rows from the individual's list; `shown` gets each row's MRIN.
// Filling stops at the first empty entry; rows below keep what they showed.
void fill(Program& p, Window& w, int16_t rin, MarriageListMode mode, Array1<int16_t, 8>& shown) {
  Array1<Short, 8> list{};
  if (readLiveIndividual(p.db, rin)) {
    w.show(kIndName, displayName(p.db.IND.NAME.view()));
    list = p.db.IND.MRIN;
  } else {
    w.show(kIndName, "");
  }
  for (int i = 1; i <= 8; ++i) {
    const int16_t mrin = list[i];
    shown[i] = mrin;
    if (mrin == 0) {
      w.clear(kMrinCol, i);
      w.clear(kRinCol, i);
      w.show(kNameCol, mode == MarriageListMode::kChooseOrAdd ? kAddRow : std::string_view(""), i);
      return;
    }
    w.show(kMrinCol, static_cast<long>(mrin), i);
    readLiveMarriage(p.db, mrin);  // a failed read leaves a blank marriage
    const int16_t spouse = partnerOf(p.db.MAR, rin);
    w.show(kRinCol, static_cast<long>(spouse), i);
    std::string name;
    if (readLiveIndividual(p.db, spouse)) name = displayName(p.db.IND.NAME.view());
    w.show(kNameCol, name.substr(0, 25), i);
  }
}

}  // namespace

int16_t MULTMAR(Program& p, int16_t rin, MarriageListMode mode) {
  Window w(p.scr, kLayout, popupParts(PopupStyle{16, 40, {4, 14}}));
  Array1<int16_t, 8> shown{};
  int bar = 1;
  w.bind(kBar, bar);
  fill(p, w, rin, mode, shown);

  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) return 0;
    if (a.key != kEnter) continue;
    const int row = a.choice;
    if (row >= 1 && row <= 8 && shown[row] > 0) return static_cast<int16_t>(row);
    // Choosing only offers no add row: with no marriage to choose, Enter gives 0.
    if (mode != MarriageListMode::kChooseOrAdd) return 0;
    if (row < 1 || row > 8) continue;
    MARRIAGE_FORM(p, rin, static_cast<int16_t>(row));
    fill(p, w, rin, mode, shown);
    bar = 1;
  }
}

}  // namespace kl
