/*
 * Decides which records count as live and answers small questions about marriages and places. The
 * reading functions load a record into the shared buffer of the database, test it there, and
 * forget it when it turns out deleted. Each read replaces the previous record in that buffer, so
 * callers must copy what they still need.
 */
#include "foundation/data/record_rules.h"

namespace kl {

bool isDeleted(const IndRecord& ind) { return ind.NAME == DELETED_NAME; }

bool hasPartner(const MarRecord& mar) { return mar.HUSBAND != 0 || mar.WIFE != 0; }

bool isDeletedMarriage(const MarRecord& mar) {
  if (hasPartner(mar) || mar.MARPLACE != 0) return false;
  if (!mar.MARDATE.blank() || !mar.SEALDATE.blank() || !mar.SEALPLACE.blank()) return false;
  for (int k = 1; k <= mar.CHILD.size(); ++k)
    if (mar.CHILD[k] != 0) return false;
  return true;
}

bool isDeletedPlace(const FixedString<32>& name) {
  return name[0] == '\x01' && name[1] == '\x01';
}

bool readLiveIndividual(Database& db, int rin) {
  if (rin <= 0) {   // never ask the store for record 0 or below
    db.INDIVID.forget();
    return false;
  }
  if (!db.INDIVID.get(rin)) return false;
  if (!isDeleted(db.IND)) return true;
  db.INDIVID.forget();
  return false;
}

bool readLiveMarriage(Database& db, int mrin) {
  if (mrin <= 0) {
    db.MARRIAGE.forget();
    return false;
  }
  if (!db.MARRIAGE.get(mrin)) return false;
  if (!isDeletedMarriage(db.MAR)) return true;
  db.MARRIAGE.forget();
  return false;
}

// Check isPartner first: for a `rin` in neither place this returns the husband.
int16_t partnerOf(const MarRecord& mar, int rin) {
  return mar.HUSBAND == rin ? static_cast<int16_t>(mar.WIFE) : static_cast<int16_t>(mar.HUSBAND);
}

bool isPartner(const MarRecord& mar, int rin) {
  // Without the zero test, a marriage lacking a husband or wife would match nobody as a partner.
  return rin != 0 && (mar.HUSBAND == rin || mar.WIFE == rin);
}

int16_t marriageAt(const IndRecord& ind, int entry) {
  if (entry < 1 || entry > ind.MRIN.size()) return 0;
  return ind.MRIN[entry];
}

bool isLivePlace(Database& db, int number) {
  if (number <= 0) return false;
  // The name is looked at only after a successful read has filled the buffer.
  return db.PLACE.get(number) && !isDeletedPlace(db.PLA.NAME);
}

FixedString<32> placeName(Database& db, int number) {
  return isLivePlace(db, number) ? db.PLA.NAME : FixedString<32>{};
}

}  // namespace kl
