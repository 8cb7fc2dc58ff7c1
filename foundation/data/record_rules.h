// The record rules every procedure reads the family through: which records
// are live, who the partner in a marriage is, the entry lists of marriages
// and children, and the name of a place number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/base/fixed_text.h"
#include "foundation/base/records.h"
#include "foundation/data/database.h"

namespace kl {

// A deleted individual ("@^@"): a free record, not a person.
bool isDeleted(const IndRecord& ind);
// A deleted marriage: nothing left in it (no partner, no child, no date,
// place or sealing), which is what deleting both partners leaves. Holds no
// family and is never reused.
bool isDeletedMarriage(const MarRecord& mar);
// Whether a marriage names a husband or a wife. A marriage of children alone
// (an imported file can hold one) is a family but not a couple: the lists and
// forms of couples pass over it.
bool hasPartner(const MarRecord& mar);
// A deleted place (its name starts with two characters of code 1).
bool isDeletedPlace(const FixedString<32>& name);

// Reads individual `rin` into db.IND. False for nobody: a number <= 0 or past
// the end, a failed read, or a deleted record; the buffer is then blank and
// there is no current record.
bool readLiveIndividual(Database& db, int rin);
// Reads marriage `mrin` into db.MAR. False for no marriage: a number <= 0 or
// past the end, a failed read, or a deleted marriage; the buffer is then blank
// and there is no current record.
bool readLiveMarriage(Database& db, int mrin);

// The partner of `rin` in a marriage: the one who does not hold his RIN.
int16_t partnerOf(const MarRecord& mar, int rin);
// Whether `rin` is the husband or the wife.
bool isPartner(const MarRecord& mar, int rin);
// IND.MRIN[entry]; 0 for an entry outside 1..8.
int16_t marriageAt(const IndRecord& ind, int entry);

// Entry lists (IND.MRIN, MAR.CHILD): the first entry holding `value`, 0 when
// none. findEntry(list, 0) is the first free entry.
template <std::size_t N>
int findEntry(const Array1<Short, N>& list, int value) {
  for (int k = 1; k <= static_cast<int>(N); ++k)
    if (list[k] == value) return k;
  return 0;
}
template <std::size_t N>
int firstFreeEntry(const Array1<Short, N>& list) {
  return findEntry(list, 0);
}
// Stores `value` in the first free entry unless the list holds it already.
// False when the list is full.
template <std::size_t N>
bool enterOnce(Array1<Short, N>& list, int value) {
  if (findEntry(list, value) != 0) return true;
  const int k = firstFreeEntry(list);
  if (k == 0) return false;
  list[k] = static_cast<int16_t>(value);
  return true;
}

// Whether place `number` names a live place (not 0, not past the end, not
// deleted). Reads it into db.PLA.
bool isLivePlace(Database& db, int number);
// The stored name of place `number`; blank when it is not a live place.
FixedString<32> placeName(Database& db, int number);

}  // namespace kl
