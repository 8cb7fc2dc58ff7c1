// The record rules on a small database: who is live, the partner, entry
// lists and place names.
#include <gtest/gtest.h>

#include "foundation/data/record_rules.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

TEST(RecordRules, OnlyLiveIndividualsAreRead) {
  Fixture f;
  const int16_t john = f.person("SMITH^John");
  const int16_t gone = f.person("SMITH^Gone");
  f.p.db.INDIVID.get(gone);
  f.p.db.IND.NAME = DELETED_NAME;
  f.p.db.INDIVID.put();
  ASSERT_TRUE(f.p.db.store.commit());

  const struct {
    int rin;
    bool live;
  } cases[] = {{john, true}, {gone, false}, {0, false}, {-1, false}, {3, false}, {32767, false}};
  for (const auto& c : cases) {
    f.p.db.INDIVID.get(john);   // something else in the buffer first
    EXPECT_EQ(readLiveIndividual(f.p.db, c.rin), c.live) << c.rin;
    if (c.live) {
      EXPECT_EQ(f.p.db.INDIVID.pointer(), c.rin);
    } else {
      // Nobody: a blank buffer and no current record, never the last person.
      EXPECT_TRUE(f.p.db.IND.NAME.blank()) << c.rin;
      EXPECT_EQ(f.p.db.INDIVID.pointer(), 0) << c.rin;
    }
  }
}

TEST(RecordRules, MarriagesAreReadByNumber) {
  Fixture f;
  const int16_t m = f.marriage(f.person("A^a"), f.person("B^b", "F"));
  EXPECT_TRUE(readLiveMarriage(f.p.db, m));
  for (int mrin : {0, -3, m + 1}) {
    readLiveMarriage(f.p.db, m);
    EXPECT_FALSE(readLiveMarriage(f.p.db, mrin)) << mrin;
    EXPECT_EQ(f.p.db.MAR.HUSBAND, 0) << mrin;
  }
}

TEST(RecordRules, ThePartnerIsTheOneWhoIsNotTheIndividual) {
  MarRecord m{};
  m.HUSBAND = 4;
  m.WIFE = 9;
  EXPECT_EQ(partnerOf(m, 4), 9);
  EXPECT_EQ(partnerOf(m, 9), 4);    // whatever the sex says
  EXPECT_EQ(partnerOf(m, 5), 4);    // not a partner at all: the husband
  EXPECT_TRUE(isPartner(m, 9));
  EXPECT_FALSE(isPartner(m, 0));
  IndRecord ind{};
  ind.MRIN[8] = 7;
  EXPECT_EQ(marriageAt(ind, 8), 7);
  EXPECT_EQ(marriageAt(ind, 0), 0);
  EXPECT_EQ(marriageAt(ind, 9), 0);
}

TEST(RecordRules, EntryListsTakeEachNumberOnce) {
  Array1<Short, 3> list{};
  EXPECT_EQ(firstFreeEntry(list), 1);
  EXPECT_TRUE(enterOnce(list, 5));
  EXPECT_TRUE(enterOnce(list, 5));
  EXPECT_TRUE(enterOnce(list, 6));
  EXPECT_EQ(findEntry(list, 6), 2);
  EXPECT_EQ(findEntry(list, 7), 0);
  EXPECT_TRUE(enterOnce(list, 7));
  EXPECT_FALSE(enterOnce(list, 8));   // full
  EXPECT_EQ(firstFreeEntry(list), 0);
}

TEST(RecordRules, PlaceNamesOfLivePlacesOnly) {
  Fixture f;
  const int16_t boston = f.place("Boston");
  const int16_t gone = f.place("Gone");
  f.p.db.PLACE.get(gone);
  f.p.db.PLA.NAME = DELETED_PLACE;
  f.p.db.PLACE.put();
  ASSERT_TRUE(f.p.db.store.commit());
  EXPECT_EQ(placeName(f.p.db, boston).clip(), "Boston");
  for (int n : {0, -1, static_cast<int>(gone), gone + 1}) {
    EXPECT_TRUE(placeName(f.p.db, n).blank()) << n;
    EXPECT_FALSE(isLivePlace(f.p.db, n)) << n;
  }
}

}  // namespace
}  // namespace kl
