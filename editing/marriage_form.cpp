// The marriage form: the partners of one marriage (shown) and its dates,
// place and sealing temple (edited). When the individual's entry asked for is
// empty, the marriage is made first, with a spouse asked for through the
// individual form, and entered in both partners' lists.
#include <string>

#include "foundation/data/record_rules.h"
#include "foundation/base/records.h"
#include "editing/editing.h"
#include "editing/places.h"

namespace kl {
namespace {

// Field numbers: the four entry fields first, in the order the cursor visits
// them, then the display fields.
enum : int {
  kMarDate = 1,
  kPlace,
  kSealDate,
  kTemple,
  kHusbandName,
  kHusbandRin,
  kWifeName,
  kWifeRin,
  kMrin,
};

constexpr Text kTexts[] = {
    {2, 22, "EDIT MARRIAGE"},
    {4, 3, "Husband:"},
    {4, 54, "MRIN:"},
    {5, 6, "Wife:"},
    {7, 13, "---Date----   -----Place----------------------"},
    {8, 3, "Marriage:"},
    {9, 16, "Date            Temple"},
    {10, 4, "Sealing:"},
    {12, 7, "F1-Help  F3-Alpha-Place  F4-Num-Place  Esc-Quit"},
};

constexpr Field kFields[] = {
    {FieldKind::kEntry, 8, 13, 11, Picture::kText, "MDATE", 0x03},
    {FieldKind::kEntry, 8, 27, 32, Picture::kText, "MPLACE", 0x03},
    {FieldKind::kEntry, 10, 13, 11, Picture::kText, "MDATE", 0x03},
    {FieldKind::kEntry, 10, 33, 3, Picture::kText, "MTEMPLE", 0x03},
    {FieldKind::kDisplay, 4, 12, 32},
    {FieldKind::kDisplay, 4, 46, 5, Picture::kNumberZeros},
    {FieldKind::kDisplay, 5, 12, 32},
    {FieldKind::kDisplay, 5, 46, 5, Picture::kNumberZeros},
    {FieldKind::kDisplay, 5, 54, 5, Picture::kNumberZeros},
};

constexpr WindowLayout kLayout{13, 59, 9, 10, 0x30, "MEDIT", {}, kTexts, kFields};

PopupParts popup() { return popupParts(PopupStyle{13, 59, {3, 6, 11}}); }

bool readPerson(Program& p, int rin) { return readLiveIndividual(p.db, rin); }
int firstFreeMarriage(const IndRecord& r) { return firstFreeEntry(r.MRIN); }

// Puts the MRIN into the partner's first free entry (unless it is there).
void enterMarriage(Program& p, int rin, int mrin) {
  if (!readPerson(p, rin)) return;
  if (findEntry(p.db.IND.MRIN, mrin) != 0) return;
  if (enterOnce(p.db.IND.MRIN, mrin)) p.db.INDIVID.put();
}

// Sets SEL_SLOT for the length of a call and puts it back.
struct SlotOverride {
  Program& p;
  int16_t kept;
  SlotOverride(Program& prog, int16_t slot) : p(prog), kept(prog.SEL_SLOT) { p.SEL_SLOT = slot; }
  ~SlotOverride() { p.SEL_SLOT = kept; }
};

// Makes a new marriage of the individual in the buffer with a spouse asked
// for on the individual form. Nothing is written when no spouse comes back,
// when the spouse is the individual himself, or when either partner's eight
// marriage entries are in use (the last two are told to the user). On
// success the buffer holds the new marriage.
bool createMarriage(Program& p, int16_t rin) {
  // Refused before a spouse is asked for, so that no spouse is made in vain.
  if (firstFreeMarriage(p.db.IND) == 0) return tellRefusal(p.scr, refusal::kPersonFull), false;
  const std::string title = "Enter Spouse of " + displayName(p.db.IND.NAME.view());
  const std::string sex = p.db.IND.SEX == "M" ? "F" : p.db.IND.SEX == "F" ? "M" : "";
  int16_t spouse;
  {
    // Asked for as a spouse, whichever row of the family screen the bar is
    // on: the form would otherwise force the sex of a father or mother.
    SlotOverride asSpouse(p, 2);
    spouse = EDIT_RIN(p, 0, title, sex);
  }
  if (spouse == 0) return false;
  if (spouse == rin) return tellRefusal(p.scr, refusal::kOwnSpouse), false;
  if (!readPerson(p, spouse)) return false;
  if (firstFreeMarriage(p.db.IND) == 0) return tellRefusal(p.scr, refusal::kPersonFull), false;
  if (!readPerson(p, rin) || firstFreeMarriage(p.db.IND) == 0) return false;
  const bool male = p.db.IND.SEX == "M";
  const int16_t husband = male ? rin : spouse;
  const int16_t wife = male ? spouse : rin;

  clearRecord(p.db.MAR);
  p.db.MAR.HUSBAND = husband;
  p.db.MAR.WIFE = wife;
  if (!p.db.MARRIAGE.add()) return false;
  const int32_t mrin = p.db.MARRIAGE.pointer();
  if (mrin <= 0) return false;
  enterMarriage(p, husband, mrin);
  enterMarriage(p, wife, mrin);
  return true;
}

// A partner's name and RIN; the name is blank when the partner cannot be read.
void showPartner(Program& p, Window& w, int nameField, int rinField, int16_t rin) {
  std::string shown;
  if (rin != 0 && readPerson(p, rin)) shown = displayName(p.db.IND.NAME.view());
  w.show(nameField, shown.substr(0, 32));
  w.show(rinField, static_cast<long>(rin));
}

// The edit loop over the marriage in the buffer; Esc writes it.
void editMarriage(Program& p) {
  Database& db = p.db;
  const int32_t mrin = db.MARRIAGE.pointer();
  const int16_t husband = db.MAR.HUSBAND;
  const int16_t wife = db.MAR.WIFE;

  FixedString<32> placeText = placeName(db, db.MAR.MARPLACE);
  FixedString<32> resolved = placeText;  // the text MAR.MARPLACE stands for

  Window w(p.scr, kLayout, popup());
  w.bind(kMarDate, db.MAR.MARDATE);
  w.bind(kPlace, placeText);
  w.bind(kSealDate, db.MAR.SEALDATE);
  w.bind(kTemple, db.MAR.SEALPLACE);
  w.show(kMrin, static_cast<long>(mrin));
  showPartner(p, w, kHusbandName, kHusbandRin, husband);
  showPartner(p, w, kWifeName, kWifeRin, wife);

  auto resolve = [&] {
    db.MAR.MARPLACE = resolvePlaceText(p, placeText, db.MAR.MARPLACE);
    resolved = placeText;
  };

  for (;;) {
    w.display();
    const Accepted a = w.accept();
    if (a.field >= kMarDate && a.field <= kTemple) w.update(a.field);

    if (a.key == kEsc) {
      // A place typed but not yet passed through is kept, like a date.
      if (!(placeText == resolved)) resolve();
      db.MARRIAGE.put();
      return;
    }
    if ((a.key == kF3 || a.key == kF4) && a.field == kPlace) {
      // The pick step resolves what it puts into the field itself.
      db.MAR.MARPLACE = placePickStep(p, placeText, db.MAR.MARPLACE, a.key == kF3 ? PlaceOrder::kByName : PlaceOrder::kByNumber);
      resolved = placeText;
    } else if (a.field == kPlace) {
      resolve();
    }
    if (a.field == kTemple && !p.scr.alerted(a.key)) w.select(kMarDate);  // after the last, the first
  }
}

}  // namespace

void MARRIAGE_FORM(Program& p, int16_t rin, int16_t entry) {
  if (rin == 0 || entry < 1 || entry > 8) return;
  if (!readPerson(p, rin)) return;
  const int16_t mrin = p.db.IND.MRIN[entry];
  if (mrin != 0) {
    // A marriage that cannot be read is not shown: what was typed could not be kept.
    if (!readLiveMarriage(p.db, mrin)) return;
  } else if (!createMarriage(p, rin)) {
    return;
  }
  editMarriage(p);
}

}  // namespace kl
