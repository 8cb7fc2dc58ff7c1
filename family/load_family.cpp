// Loading one family into the family slots: the individual, the spouse of one
// of his marriages, his parents and that marriage's children. Reads only.
#include "foundation/data/record_rules.h"
#include "family/family.h"
#include "family/main_screen_internal.h"

namespace kl {

namespace {

// Fills slot s from the individual in the INDIVID buffer.
void fillSlot(Program& p, int s) {
  const IndRecord& ind = p.db.IND;
  p.SLOT_NAME[s] = displayName(ind.NAME.view());
  p.SLOT_RIN[s] = static_cast<int16_t>(p.db.INDIVID.pointer());
  p.SLOT_BIRTH[s] = ind.BIRTHDATE.blank() ? ind.CHRDATE : ind.BIRTHDATE;
  p.SLOT_DEATH[s] = ind.DEATHDATE.blank() ? ind.BURDATE : ind.DEATHDATE;
  p.SLOT_SEX[s] = ind.SEX;
}

// A person that cannot be read keeps the cleared slot (RIN 0): the screen
// then offers the add text there.
void loadPerson(Program& p, int16_t rin, int s) {
  if (readLiveIndividual(p.db, rin)) fillSlot(p, s);
}

}  // namespace

void LOADFAMILY(Program& p, int16_t rin, int16_t marriageEntry) {
  Database& db = p.db;
  if (!readLiveIndividual(p.db, rin)) return;
  fillSlot(p, 1);

  const int16_t marriage = marriageAt(db.IND, marriageEntry);
  const int16_t parents = db.IND.PAR_MRIN;

  // Parents. A parent marriage that cannot be read shows no parents, rather
  // than the partners of whatever marriage the buffer last held.
  int16_t father = 0, mother = 0;
  if (readLiveMarriage(db, parents)) {
    father = db.MAR.HUSBAND;
    mother = db.MAR.WIFE;
  }
  loadPerson(p, father, 3);
  loadPerson(p, mother, 4);

  if (marriage <= 0) return;
  if (!readLiveMarriage(db, marriage)) return;
  // The child list is kept aside: reading the people below only replaces the
  // INDIVID buffer, but a copy keeps the loop independent of that.
  const MarRecord mar = db.MAR;

  // The spouse is the partner who is not the individual, whatever the sex
  // fields say (a blank or changed sex still finds the right person).
  loadPerson(p, partnerOf(mar, rin), 2);

  for (int k = 1; k <= mar.CHILD.size(); ++k) {
    const int16_t child = mar.CHILD[k];
    if (child == 0) return;   // the list ends at its first empty entry
    loadPerson(p, child, k + 4);
  }
}

}  // namespace kl
