// The demonstration family: the Müllers of Stuttgart and Ogden, four
// generations, entirely made up. Written record by record through the store,
// with every link kept both ways as the family screen keeps them.
#include "app/demo.h"

#include <string_view>

#include "foundation/base/cp437.h"

namespace kl {

namespace {

// Places by number (record number = position in this list, from 1).
constexpr std::string_view kPlaces[] = {
    "Stuttgart, Württemberg",          // 1
    "Esslingen, Württemberg",          // 2
    "Strasbourg, Bas-Rhin, France",    // 3
    "Liverpool, Lancashire, England",  // 4
    "Salt Lake City, Salt Lake, Utah", // 5
    "Ogden, Weber, Utah",              // 6
    "Provo, Utah, Utah",               // 7
    "Sevilla, Andalucía, España",      // 8
};

// One individual; texts in UTF-8, place numbers from kPlaces.
struct Person {
  std::string_view name;   // surname^given names
  std::string_view sex;
  // Members from here on have defaults, so a row in kPeople names just the events it has, in
  // declaration order as designated initializers require. An event left out gives empty text and
  // place 0, which matches no entry in kPlaces because those count from 1.
  std::string_view birth = {};
  int birthPlace = 0;
  std::string_view chr = {};
  int chrPlace = 0;
  std::string_view death = {};
  int deathPlace = 0;
  std::string_view burial = {};
  int burPlace = 0;
  std::string_view bap = {};
  std::string_view bapTemple = {};
  std::string_view end = {};
  std::string_view endTemple = {};
  std::string_view seal = {};
  std::string_view sealTemple = {};
};

// RIN = position from 1. RIN 1 has parents, two marriages and fourteen
// children, so the family screen opens on a full family.
constexpr Person kPeople[] = {
    /* 1 */ {.name = "Müller^Johann Friedrich", .sex = "M", .birth = "05 MAR 1851", .birthPlace = 1,
             .chr = "09 MAR 1851", .chrPlace = 1, .death = "17 NOV 1923", .deathPlace = 6,
             .burial = "21 NOV 1923", .burPlace = 6, .bap = "12 JUN 1872", .end = "14 MAY 1884",
             .endTemple = "LOG", .seal = "08 MAR 1895", .sealTemple = "SLC"},
    /* 2 */ {.name = "Dubois^Marie Louise", .sex = "F", .birth = "22 AUG 1854", .birthPlace = 3,
             .chr = "27 AUG 1854", .chrPlace = 3, .death = "03 FEB 1889", .deathPlace = 6,
             .burial = "07 FEB 1889", .burPlace = 6, .bap = "15 JUL 1874", .end = "14 MAY 1884",
             .endTemple = "LOG"},
    /* 3 */ {.name = "Núñez^Elena", .sex = "F", .birth = "11 JAN 1862", .birthPlace = 8,
             .death = "30 SEP 1941", .deathPlace = 6, .burial = "04 OCT 1941", .burPlace = 6,
             .bap = "20 MAR 1885", .end = "18 JUN 1890", .endTemple = "LOG"},
    /* 4 */ {.name = "Müller^Friedrich", .sex = "M", .birth = "14 FEB 1822", .birthPlace = 2,
             .death = "08 DEC 1880", .deathPlace = 1, .burial = "12 DEC 1880", .burPlace = 1,
             .bap = "06 MAR 1895", .bapTemple = "SLC", .end = "07 MAR 1895", .endTemple = "SLC"},
    /* 5 */ {.name = "Schmidt^Anna Maria", .sex = "F", .birth = "30 JUN 1826", .birthPlace = 1,
             .death = "19 APR 1899", .deathPlace = 1, .bap = "06 MAR 1895", .bapTemple = "SLC",
             .end = "07 MAR 1895", .endTemple = "SLC"},
    /* 6 */ {.name = "Dubois^Pierre", .sex = "M", .birth = "02 NOV 1820", .birthPlace = 3,
             .death = "25 JAN 1871", .deathPlace = 3},
    /* 7 */ {.name = "Lefèvre^Françoise", .sex = "F", .birth = "17 MAY 1825", .birthPlace = 3,
             .death = "09 SEP 1880", .deathPlace = 3},
    /* 8 */ {.name = "Müller^Katharina", .sex = "F", .birth = "21 JUL 1853", .birthPlace = 1,
             .chr = "24 JUL 1853", .chrPlace = 1, .death = "15 MAR 1930", .deathPlace = 1},
    // The twelve children of Johann and Marie.
    /* 9 */ {.name = "Müller^Wilhelm", .sex = "M", .birth = "14 JUL 1873", .birthPlace = 1,
             .death = "02 JAN 1950", .deathPlace = 6, .bap = "14 AUG 1881", .end = "20 APR 1898",
             .endTemple = "SLC", .seal = "02 APR 1895", .sealTemple = "SLC"},
    /* 10 */ {.name = "Müller^Louise", .sex = "F", .birth = "03 DEC 1874", .birthPlace = 1,
              .death = "11 AUG 1958", .deathPlace = 7, .bap = "06 DEC 1882", .end = "09 NOV 1896",
              .endTemple = "SLC", .seal = "02 APR 1895", .sealTemple = "SLC"},
    /* 11 */ {.name = "Müller^Heinrich", .sex = "M", .birth = "19 MAY 1876", .birthPlace = 4,
              .death = "22 MAY 1876", .deathPlace = 4, .burial = "24 MAY 1876", .burPlace = 4,
              .seal = "02 APR 1895", .sealTemple = "SLC"},
    /* 12 */ {.name = "Müller^Margarethe", .sex = "F", .birth = "08 APR 1877", .birthPlace = 6,
              .death = "14 OCT 1960", .deathPlace = 6, .bap = "05 MAY 1885",
              .seal = "02 APR 1895", .sealTemple = "SLC"},
    /* 13 */ {.name = "Müller^Karl", .sex = "M", .birth = "27 SEP 1878", .birthPlace = 6,
              .death = "03 MAR 1944", .deathPlace = 5, .bap = "02 OCT 1886",
              .seal = "02 APR 1895", .sealTemple = "SLC"},
    /* 14 */ {.name = "Müller^Emma", .sex = "F", .birth = "16 FEB 1880", .birthPlace = 6,
              .bap = "01 MAR 1888"},
    /* 15 */ {.name = "Müller^Friedrich", .sex = "M", .birth = "01 AUG 1881", .birthPlace = 6,
              .death = "12 DEC 1918", .deathPlace = 6},
    /* 16 */ {.name = "Müller^Sophie", .sex = "F", .birth = "12 JAN 1883", .birthPlace = 6},
    /* 17 */ {.name = "Müller^Paul", .sex = "M", .birth = "30 JUN 1884", .birthPlace = 6},
    /* 18 */ {.name = "Müller^Clara", .sex = "F", .birth = "09 DEC 1885", .birthPlace = 6},
    /* 19 */ {.name = "Müller^Otto", .sex = "M", .birth = "21 MAY 1887", .birthPlace = 6},
    /* 20 */ {.name = "Müller^Rosa", .sex = "F", .birth = "28 JAN 1889", .birthPlace = 6,
              .chr = "02 FEB 1889", .chrPlace = 6},
    // Johann's children with Elena.
    /* 21 */ {.name = "Müller^Antonio", .sex = "M", .birth = "04 MAY 1891", .birthPlace = 6},
    /* 22 */ {.name = "Müller^Isabel", .sex = "F", .birth = "19 OCT 1893", .birthPlace = 6},
    // Spouses of the third generation.
    /* 23 */ {.name = "Baker^Sarah Ann", .sex = "F", .birth = "07 MAR 1876", .birthPlace = 4,
              .death = "28 FEB 1952", .deathPlace = 6, .bap = "10 APR 1884", .end = "20 APR 1898",
              .endTemple = "SLC"},
    /* 24 */ {.name = "Young^Thomas Edward", .sex = "M", .birth = "22 SEP 1872", .birthPlace = 5,
              .death = "30 JUN 1940", .deathPlace = 7, .bap = "22 SEP 1880", .end = "09 NOV 1896",
              .endTemple = "SLC"},
    // The fourth generation.
    /* 25 */ {.name = "Müller^Johann Wilhelm", .sex = "M", .birth = "11 FEB 1899", .birthPlace = 6},
    /* 26 */ {.name = "Müller^Elizabeth", .sex = "F", .birth = "26 JUN 1901", .birthPlace = 6},
    /* 27 */ {.name = "Müller^George", .sex = "M", .birth = "03 OCT 1903", .birthPlace = 6},
    /* 28 */ {.name = "Young^Thomas Müller", .sex = "M", .birth = "14 AUG 1897", .birthPlace = 7},
    /* 29 */ {.name = "Young^Anna Louise", .sex = "F", .birth = "02 MAR 1900", .birthPlace = 7},
    /* 30 */ {.name = "Young^Henry", .sex = "M", .birth = "25 DEC 1902", .birthPlace = 7},
};

// Rows are filled by position: husband, wife and children are RINs in kPeople, place is a number
// from kPlaces, and seal and temple are empty texts when there is no sealing, as in marriage 4.
struct Marriage {
  int husband, wife;
  std::string_view date;
  int place;
  std::string_view seal;
  std::string_view temple;
  // Slots a row leaves out are zero-initialised, which supplies the end mark: marriage 1 lists
  // twelve RINs and its last eight slots are 0. A row using all twenty slots would have no mark,
  // and the loop over it would end with the array.
  int children[20];   // in order, 0 after the last
};

// MRIN = position from 1; each partner gets it in the next free IND.MRIN
// entry, in this order, so Johann's first marriage is entry 1.
constexpr Marriage kMarriages[] = {
    /* 1 */ {1, 2, "12 OCT 1872", 3, "14 MAY 1884", "LOG", {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    /* 2 */ {1, 3, "15 JUN 1890", 6, "18 JUN 1890", "LOG", {21, 22}},
    /* 3 */ {4, 5, "03 MAY 1849", 1, "08 MAR 1895", "SLC", {1, 8}},
    /* 4 */ {6, 7, "21 APR 1850", 3, "", "", {2}},
    /* 5 */ {9, 23, "20 APR 1898", 5, "20 APR 1898", "SLC", {25, 26, 27}},
    /* 6 */ {24, 10, "09 NOV 1896", 5, "09 NOV 1896", "SLC", {28, 29, 30}},
};

struct Notes {
  int rin;
  // Lines a row leaves out become empty views, so RIN 1 has three lines and two empty ones. An
  // empty text between two others would drop those after it, because addNotes stops at the first.
  std::string_view lines[5];   // empty after the last
};

// Give each RIN one row at most: addNotes points IND.HISTORY at the first line of the row it
// handles, so a second row for the same person would replace the link to the earlier lines.
constexpr Notes kNotes[] = {
    {1,
     {"Born in Stuttgart, Württemberg, the son of a cabinet maker.",
      "Came to Utah with his wife and two children by way of Liverpool, 1876.",
      "Worked as a carpenter in Ogden and later kept a furniture shop there."}},
    {2, {"Died a few days after the birth of her daughter Rosa."}},
    {3, {"Came to Utah from Sevilla in 1884 with a small group of converts."}},
    {4,
     {"Cabinet maker in Esslingen and Stuttgart; never left Württemberg.",
      "His temple work was done by his son Johann in 1895."}},
};

// All seven members have one type and are filled by position, so changing their order here without
// changing kSubmitter would compile and put texts into the wrong fields.
struct Submitter {
  std::string_view title, name, address1, address2, phone, stake, stakeNo;
};
constexpr Submitter kSubmitter{"The Müller Family of Stuttgart and Ogden", "Margaret Young Ellis",
                               "1425 Harrison Boulevard", "Ogden, UT 84403", "(801) 555-0143",
                               "Ogden Utah East Stake", "0512345"};

// N is deduced from the field, so one template serves text fields of every width. The tables are
// UTF-8 while the records hold code page 437, with one byte per character: "Müller" is seven bytes
// in the table and six in the record.
template <std::size_t N>
void put(FixedString<N>& field, std::string_view utf8) {
  field = utf8ToCp437(utf8);
}

// Fails the unit: everything since the last commit is undone, the error kept.
bool fail(Database& db) {
  // The code is read before the rollback and set again after it, so the caller sees the cause and
  // not whatever the rollback leaves. The fallback covers failures that are not store errors, such
  // as an unexpected record number or no free IND.MRIN entry.
  const int code = db.errorCode() != kOk ? db.errorCode() : kRecordNotAvailable;
  db.store.rollback();
  db.store.setError(code);
  return false;
}

// Writes the individuals without their links. IND.MRIN, IND.PAR_MRIN and IND.HISTORY are filled in
// later by addMarriage and addNotes, which read these records back by number.
bool addPeople(Database& db) {
  int expected = 0;
  for (const Person& row : kPeople) {
    IndRecord& ind = db.IND;
    // db.IND is one buffer used for every individual, so it is cleared for each row; otherwise
    // fields not assigned below could carry over from the record before.
    clearRecord(ind);
    put(ind.NAME, row.name);
    put(ind.SEX, row.sex);
    put(ind.BIRTHDATE, row.birth);
    // The number is stored as it stands in the table, which is right only because the places were
    // added first, in the order of kPlaces, to an empty file.
    ind.BIRTHPLACE = row.birthPlace;
    put(ind.CHRDATE, row.chr);
    ind.CHRPLACE = row.chrPlace;
    put(ind.DEATHDATE, row.death);
    ind.DEATHPLACE = row.deathPlace;
    put(ind.BURDATE, row.burial);
    ind.BURPLACE = row.burPlace;
    put(ind.BAPDATE, row.bap);
    put(ind.BAPTEMP, row.bapTemple);
    put(ind.ENDDATE, row.end);
    put(ind.ENDTEMP, row.endTemple);
    put(ind.SEALDATE, row.seal);
    put(ind.SEALTEMP, row.sealTemple);
    // The record number must equal the row's position, since the other tables refer to people by
    // it: the fifth row has to become RIN 5, the wife in marriage 3.
    if (!db.INDIVID.add() || db.INDIVID.pointer() != ++expected) return false;
  }
  return true;
}

// A marriage, then the partners' IND.MRIN and the children's IND.PAR_MRIN.
bool addMarriage(Database& db, const Marriage& m, int expected) {
  clearRecord(db.MAR);
  db.MAR.HUSBAND = m.husband;
  db.MAR.WIFE = m.wife;
  put(db.MAR.MARDATE, m.date);
  db.MAR.MARPLACE = m.place;
  put(db.MAR.SEALDATE, m.seal);
  put(db.MAR.SEALPLACE, m.temple);
  // CHILD counts from 1 and the table from 0, so RIN 9, at children[0] of marriage 1, goes to
  // CHILD[1]. The zeros after the last child are copied too.
  for (int k = 1; k <= 20; ++k) db.MAR.CHILD[k] = m.children[k - 1];
  // The number is checked before it is written into any individual, so the links below cannot name
  // a different marriage record.
  if (!db.MARRIAGE.add() || db.MARRIAGE.pointer() != expected) return false;
  const int mrin = expected;

  for (int partner : {m.husband, m.wife}) {
    // Each partner is read, changed and written back, which keeps the links set by earlier
    // marriages. For marriage 2, Johann's entry 1 already holds 1, so he gets 2 in entry 2, while
    // Elena gets it in her entry 1.
    if (!db.INDIVID.get(partner)) return false;
    int entry = 1;
    while (entry <= 8 && db.IND.MRIN[entry] != 0) ++entry;
    // Entry 9 means that all eight are taken; the marriage is refused rather than written past the
    // last entry.
    if (entry > 8) return false;
    db.IND.MRIN[entry] = mrin;
    if (!db.INDIVID.put()) return false;
  }
  for (int child : m.children) {
    if (child == 0) break;
    if (!db.INDIVID.get(child)) return false;
    // There is a single parent link, so a child listed under two marriages would keep the later
    // one. RIN 1 gets 3 here, from the marriage of RIN 4 and RIN 5, beside the marriages already
    // in his own MRIN entries.
    db.IND.PAR_MRIN = mrin;
    if (!db.INDIVID.put()) return false;
  }
  return true;
}

// Note lines appended in order, each linked from the one before it (the
// first from IND.HISTORY).
bool addNotes(Database& db, const Notes& n) {
  // Number of the line added before this one; 0 means the next line is the first and is linked
  // from the individual.
  int previous = 0;
  for (std::string_view text : n.lines) {
    if (text.empty()) break;
    // The new line is expected to take the number after the last record. For RIN 1 the three lines
    // become records 1 to 3: IND.HISTORY is 1, record 1 points to 2, record 2 to 3, and record 3
    // keeps 0 as the end. RIN 2's line is then record 4.
    const int line = db.HISTORY.records() + 1;
    clearRecord(db.HIS);
    db.HIS.INDIV = n.rin;
    put(db.HIS.NOTE, text);
    db.HIS.NEXTPTR = 0;
    if (!db.HISTORY.add() || db.HISTORY.pointer() != line) return false;
    if (previous == 0) {
      if (!db.INDIVID.get(n.rin)) return false;
      db.IND.HISTORY = line;
      if (!db.INDIVID.put()) return false;
    } else {
      // db.HIS still holds the line just added, so the previous one must be read back before its
      // NEXTPTR is changed; without that, the put would not start from the previous line's own
      // text.
      if (!db.HISTORY.get(previous)) return false;
      db.HIS.NEXTPTR = line;
      if (!db.HISTORY.put()) return false;
    }
    previous = line;
  }
  return true;
}

}  // namespace

bool buildDemoFamily(Database& db) {
  // The tables use fixed record numbers, which come out right only when numbering starts at 1 in
  // each file. Nothing has been written yet, so this refusal needs no rollback.
  if (db.INDIVID.records() != 0 || db.MARRIAGE.records() != 0 || db.PLACE.records() != 0 ||
      db.HISTORY.records() != 0 || db.USERID.records() != 0) {
    db.store.setError(kRecordNotAvailable);
    return false;
  }

  // The order of the steps matters: places come before the people who refer to them, and people
  // before the marriages and notes that read them back and link them.
  for (std::string_view name : kPlaces) {
    clearRecord(db.PLA);
    put(db.PLA.NAME, name);
    if (!db.PLACE.add()) return fail(db);
  }
  if (!addPeople(db)) return fail(db);
  int mrin = 0;
  // The expected number is raised before each call, so the rows are checked against MRIN 1 to 6.
  for (const Marriage& m : kMarriages)
    if (!addMarriage(db, m, ++mrin)) return fail(db);
  for (const Notes& n : kNotes)
    if (!addNotes(db, n)) return fail(db);

  clearRecord(db.USR);
  put(db.USR.RTITLE, kSubmitter.title);
  put(db.USR.UNAME, kSubmitter.name);
  put(db.USR.UADD1, kSubmitter.address1);
  put(db.USR.UADD2, kSubmitter.address2);
  put(db.USR.PHONE, kSubmitter.phone);
  put(db.USR.USTAKE, kSubmitter.stake);
  put(db.USR.STAKENO, kSubmitter.stakeNo);
  if (!db.USERID.add()) return fail(db);

  // The one commit in this function comes after the last record, so a failure in any step above
  // can still undo the whole family, places included.
  return db.store.commit();
}

}  // namespace kl
