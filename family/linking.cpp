// Tying a new or chosen person into the family records. Marriages carry the
// partners and the children; each individual carries its own marriages
// (IND.MRIN) and the marriage it was born into (IND.PAR_MRIN). Every link is
// written both ways or not at all: a step whose other half cannot be written
// (a full list, a person linked to himself, a child that already has parents)
// writes nothing; a refusal for a sound reason is told in a message box, and
// the refresh then shows the family unchanged.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "foundation/data/record_rules.h"
#include "editing/editing.h"
#include "family/family.h"

namespace kl {
namespace {

using namespace refusal;

int16_t slotRin(const Program& p, int slot) {
  return slot >= 1 && slot <= 24 ? p.SLOT_RIN[slot] : int16_t{0};
}

bool readPerson(Program& p, int rin) { return readLiveIndividual(p.db, rin); }
bool readMarriage(Program& p, int mrin) { return readLiveMarriage(p.db, mrin); }

// The MRIN of the current marriage of the individual in the buffer.
int16_t currentMrin(const Program& p) { return marriageAt(p.db.IND, p.CUR_MARR); }

// A person who exists and whose eight marriage entries are not all in use;
// the buffer then holds the person. A full list is told with `full`.
bool hasRoomFor(Program& p, int rin, std::string_view full = kPersonFull) {
  if (!readPerson(p, rin)) return false;
  if (firstFreeEntry(p.db.IND.MRIN) != 0) return true;
  tellRefusal(p.scr, full);
  return false;
}

// Refuses a link of a person to himself.
bool refusedAsHimself(Program& p, int16_t ind, int16_t person, std::string_view why) {
  if (person != ind) return false;
  tellRefusal(p.scr, why);
  return true;
}

// Enters a marriage in a person's list and writes the person.
void enterMarriage(Program& p, int rin, int mrin) {
  if (!readPerson(p, rin)) return;
  if (enterOnce(p.db.IND.MRIN, mrin)) p.db.INDIVID.put();
}

void setParents(Program& p, int rin, int mrin) {
  if (!readPerson(p, rin)) return;
  p.db.IND.PAR_MRIN = mrin;
  p.db.INDIVID.put();
}

// A blank marriage appended; the buffer then holds it and pointer() is its
// MRIN. False when the file could not take it.
bool addBlankMarriage(Program& p) {
  MarRecord& m = p.db.MAR;
  clearRecord(m);  // partners too: the caller writes them before the next put
  if (!p.db.MARRIAGE.add()) return false;
  return p.db.MARRIAGE.pointer() > 0;
}

// ----- Spouse --------------------------------------------------------------

// A new spouse goes into the current marriage when it has no partner yet,
// else into a new marriage in the individual's first free entry.
void linkNewSpouse(Program& p) {
  const int16_t ind = slotRin(p, 1), spouse = slotRin(p, 2);
  if (ind == 0 || spouse == 0 || refusedAsHimself(p, ind, spouse, kOwnSpouse)) return;
  if (!hasRoomFor(p, spouse)) return;
  if (!readPerson(p, ind)) return;
  const bool female = p.db.IND.SEX == "F";
  int16_t mrin = currentMrin(p);
  if (mrin != 0) {
    if (!readMarriage(p, mrin)) return;
    const MarRecord m = p.db.MAR;
    int16_t other;
    if (m.HUSBAND == ind)
      other = m.WIFE;
    else if (m.WIFE == ind)
      other = m.HUSBAND;
    else
      return;  // the individual is not a partner of his own marriage
    if (other != 0 && readPerson(p, other)) return;  // a spouse is there already
    if (!readMarriage(p, mrin)) return;
  } else {
    if (firstFreeEntry(p.db.IND.MRIN) == 0) return tellRefusal(p.scr, kIndividualFull);
    if (!addBlankMarriage(p)) return;
    mrin = static_cast<int16_t>(p.db.MARRIAGE.pointer());
  }
  p.db.MAR.HUSBAND = female ? spouse : ind;
  p.db.MAR.WIFE = female ? ind : spouse;
  p.db.MARRIAGE.put();

  if (readPerson(p, ind)) {
    if (enterOnce(p.db.IND.MRIN, mrin)) {
      p.db.INDIVID.put();
      p.CUR_MARR = static_cast<int16_t>(findEntry(p.db.IND.MRIN, mrin));
    }
  }
  enterMarriage(p, spouse, mrin);
}

// A chosen spouse always gets a new marriage; the screen stays on the
// marriage it showed.
void linkExistingSpouse(Program& p) {
  const int16_t ind = slotRin(p, 1), spouse = slotRin(p, 2);
  if (ind == 0 || spouse == 0 || refusedAsHimself(p, ind, spouse, kOwnSpouse)) return;
  if (!hasRoomFor(p, ind, kIndividualFull)) return;
  if (!hasRoomFor(p, spouse)) return;
  const bool female = p.db.IND.SEX == "F";  // the spouse's sex decides
  if (!addBlankMarriage(p)) return;
  const auto mrin = static_cast<int16_t>(p.db.MARRIAGE.pointer());
  p.db.MAR.HUSBAND = female ? ind : spouse;
  p.db.MAR.WIFE = female ? spouse : ind;
  p.db.MARRIAGE.put();
  enterMarriage(p, ind, mrin);
  enterMarriage(p, spouse, mrin);
}

// ----- Father and mother ---------------------------------------------------

// The parent goes into the individual's own parents' marriage when there is
// one; that marriage's other partner and children stay as they are.
// Returns false when there is no parents' marriage to use (nothing written).
bool linkIntoParents(Program& p, int slot, int16_t ind, int16_t person) {
  if (!readPerson(p, ind)) return true;
  const int16_t par = p.db.IND.PAR_MRIN;
  if (!readMarriage(p, par)) return false;
  const MarRecord m = p.db.MAR;
  const int16_t own = slot == 3 ? m.HUSBAND : m.WIFE;
  const int16_t other = slot == 3 ? m.WIFE : m.HUSBAND;
  if (own == person) return true;
  if (person == other) return tellRefusal(p.scr, kOtherParent), true;
  if (own != 0 && readPerson(p, own)) return true;        // the place is taken
  if (!readPerson(p, person)) return true;
  if (p.db.IND.PAR_MRIN == par) return tellRefusal(p.scr, kSibling), true;
  if (firstFreeEntry(p.db.IND.MRIN) == 0) return tellRefusal(p.scr, kPersonFull), true;
  if (!readMarriage(p, par)) return true;
  (slot == 3 ? p.db.MAR.HUSBAND : p.db.MAR.WIFE) = person;
  enterOnce(p.db.MAR.CHILD, ind);
  p.db.MARRIAGE.put();
  enterMarriage(p, person, par);
  return true;
}

// A new marriage of the parent (and the individual's other parent, when he
// is known and has room) with the individual as its first child.
void newParentsMarriage(Program& p, int slot, int16_t ind, int16_t person) {
  if (!hasRoomFor(p, person)) return;
  int16_t other = slotRin(p, slot == 3 ? 4 : 3);
  if (other == person ||
      (other != 0 && (!readPerson(p, other) || firstFreeEntry(p.db.IND.MRIN) == 0)))
    other = 0;
  if (!addBlankMarriage(p)) return;
  const auto mrin = static_cast<int16_t>(p.db.MARRIAGE.pointer());
  p.db.MAR.HUSBAND = slot == 3 ? person : other;
  p.db.MAR.WIFE = slot == 3 ? other : person;
  p.db.MAR.CHILD[1] = ind;
  p.db.MARRIAGE.put();
  enterMarriage(p, person, mrin);
  if (other != 0) enterMarriage(p, other, mrin);
  setParents(p, ind, mrin);
}

void linkNewParent(Program& p, int slot) {
  const int16_t ind = slotRin(p, 1), person = slotRin(p, slot);
  if (ind == 0 || person == 0 || refusedAsHimself(p, ind, person, kOwnParent)) return;
  if (linkIntoParents(p, slot, ind, person)) return;
  // No parents' marriage yet: a new one with the individual as its first child.
  newParentsMarriage(p, slot, ind, person);
}

// What the person's marriages offer the individual as a child: one that could
// take him (he is not a partner of it and it has a free child entry), and
// whether the person is the individual's own spouse in one of them.
struct MarriagesForChild {
  bool usable = false;
  bool spouse = false;
};
MarriagesForChild marriagesForChild(Program& p, int16_t person, int16_t ind) {
  MarriagesForChild found;
  if (!readPerson(p, person)) return found;
  const IndRecord who = p.db.IND;
  for (int k = 1; k <= 8; ++k) {
    const int16_t mrin = who.MRIN[k];
    if (mrin == 0) break;  // the list ends at its first free entry
    if (!readMarriage(p, mrin)) continue;
    if (isPartner(p.db.MAR, ind))
      found.spouse = true;
    else if (findEntry(p.db.MAR.CHILD, ind) != 0 || firstFreeEntry(p.db.MAR.CHILD) != 0)
      found.usable = true;
  }
  return found;
}

void linkExistingParent(Program& p, int slot) {
  const int16_t ind = slotRin(p, 1), person = slotRin(p, slot);
  if (ind == 0 || person == 0 || refusedAsHimself(p, ind, person, kOwnParent)) return;
  if (linkIntoParents(p, slot, ind, person)) return;
  // No parents' marriage: a parent with no marriage that could take the
  // individual gets a new one; otherwise the user picks the parent's
  // marriage the individual was born into.
  const MarriagesForChild offered = marriagesForChild(p, person, ind);
  if (!offered.usable) {
    if (offered.spouse) return tellRefusal(p.scr, kSpouseAsParent);
    return newParentsMarriage(p, slot, ind, person);
  }
  const int16_t w = MULTMAR(p, person, MarriageListMode::kChooseOnly);
  if (w < 1 || w > 8) return;
  if (!readPerson(p, person)) return;
  const int16_t mrin = p.db.IND.MRIN[w];
  if (!readMarriage(p, mrin)) return;
  if (isPartner(p.db.MAR, ind)) return tellRefusal(p.scr, kPartnerAsChild);
  if (!enterOnce(p.db.MAR.CHILD, ind)) return tellRefusal(p.scr, kTwentyChildren);
  p.db.MARRIAGE.put();
  setParents(p, ind, mrin);
}

// ----- Child ---------------------------------------------------------------

// The person enters the current marriage's first free child entry. A child
// that already has parents elsewhere, or a partner of that marriage, is not
// linked.
void linkChild(Program& p, int slot) {
  const int16_t ind = slotRin(p, 1), person = slotRin(p, slot);
  if (ind == 0 || person == 0 || refusedAsHimself(p, ind, person, kOwnChild)) return;
  if (!readPerson(p, ind)) return;
  const int16_t mrin = currentMrin(p);
  if (!readMarriage(p, mrin)) return;
  if (isPartner(p.db.MAR, person)) return tellRefusal(p.scr, kPartnerAsChild);
  if (!readPerson(p, person)) return;
  if (p.db.IND.PAR_MRIN != 0 && p.db.IND.PAR_MRIN != mrin) return tellRefusal(p.scr, kHasParents);
  if (!enterOnce(p.db.MAR.CHILD, person)) return tellRefusal(p.scr, kTwentyChildren);
  p.db.MARRIAGE.put();
  setParents(p, person, mrin);
}

}  // namespace

void ADD_BLANK_MARRIAGE(Program& p) { addBlankMarriage(p); }

void LINK_NEW(Program& p) {
  const int slot = p.SEL_SLOT;
  if (slot == 2)
    linkNewSpouse(p);
  else if (slot == 3 || slot == 4)
    linkNewParent(p, slot);
  else if (slot >= 5 && slot <= 24)
    linkChild(p, slot);
}

void LINK_EXISTING(Program& p) {
  const int slot = p.SEL_SLOT;
  if (slot == 2)
    linkExistingSpouse(p);
  else if (slot == 3 || slot == 4)
    linkExistingParent(p, slot);
  else if (slot >= 5 && slot <= 24)
    linkChild(p, slot);
}

// F2: a new or chosen child before the selected one. A full list is refused
// before the form opens, so no child is ever pushed out of it.
void INSERT_CHILD(Program& p) {
  const int slot = p.SEL_SLOT;
  if (slot < 5 || slot > 24) return;
  const int16_t ind = slotRin(p, 1);
  if (ind == 0 || !readPerson(p, ind)) return;
  const int16_t mrin = currentMrin(p);
  if (!readMarriage(p, mrin)) return;
  if (p.db.MAR.CHILD[20] != 0) return tellRefusal(p.scr, kTwentyChildren);

  const int16_t child = EDIT_RIN(p, 0, "Edit Individual", "");
  p.SLOT_RIN[slot] = child;
  if (child == 0 || refusedAsHimself(p, ind, child, kOwnChild)) return;

  if (!readPerson(p, child)) return;
  if (p.db.IND.PAR_MRIN != 0) return tellRefusal(p.scr, kHasParents);
  if (!readPerson(p, ind) || currentMrin(p) != mrin) return;
  if (!readMarriage(p, mrin) || p.db.MAR.CHILD[20] != 0) return;
  MarRecord& m = p.db.MAR;
  if (isPartner(m, child)) return tellRefusal(p.scr, kPartnerAsChild);
  if (findEntry(m.CHILD, child) != 0) return;
  const int count = std::max(firstFreeEntry(m.CHILD) - 1, 0);
  const int c = std::min(slot - 4, count + 1);
  for (int k = 20; k > c; --k) m.CHILD[k] = m.CHILD[k - 1];
  m.CHILD[c] = child;
  p.db.MARRIAGE.put();
  setParents(p, child, mrin);
}

}  // namespace kl
