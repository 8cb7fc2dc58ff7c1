// Family loading: which people land in which slot, and how they are shown.
#include <gtest/gtest.h>

#include "family/family.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

// Loads a family the way the family screen does: slots cleared first.
void load(Fixture& f, int16_t rin, int16_t entry = 1) {
  f.p.clearSlots();
  LOADFAMILY(f.p, rin, entry);
}

TEST(FamilyLoad, DisplayNames) {
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"SMITH^John Henry", "John Henry SMITH"},
      {"SMITH^", "SMITH"},
      {"John Henry", "John Henry"},
      {"^Mary", "Mary"},
      {"SMITH  ^John  ", "John SMITH"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const int16_t rin = f.person(c.stored);
    load(f, rin);
    EXPECT_EQ(f.p.SLOT_NAME[1].clip(), c.shown) << c.stored;
    EXPECT_EQ(f.p.SLOT_RIN[1], rin) << c.stored;
  }
}

TEST(FamilyLoad, DatesFallBackToChristeningAndBurial) {
  Fixture f;
  const int16_t a = f.person("ONE^A", "M", "01 JAN 1800", "02 FEB 1870");
  const int16_t b = f.person("TWO^B", "F");
  f.edit(a, [](IndRecord& r) {
    r.CHRDATE = "09 JAN 1800";
    r.BURDATE = "05 FEB 1870";
  });
  f.edit(b, [](IndRecord& r) {
    r.CHRDATE = "03 MAR 1801";
    r.BURDATE = "04 APR 1880";
  });
  load(f, a);
  EXPECT_EQ(f.p.SLOT_BIRTH[1].str(), "01 JAN 1800");
  EXPECT_EQ(f.p.SLOT_DEATH[1].str(), "02 FEB 1870");
  EXPECT_EQ(f.p.SLOT_SEX[1].str(), "M");
  load(f, b);
  EXPECT_EQ(f.p.SLOT_BIRTH[1].str(), "03 MAR 1801");
  EXPECT_EQ(f.p.SLOT_DEATH[1].str(), "04 APR 1880");
  EXPECT_EQ(f.p.SLOT_SEX[1].str(), "F");
}

// The whole family of one marriage, slot by slot.
TEST(FamilyLoad, FillsEverySlotOfTheFamily) {
  Fixture f;
  const int16_t gf = f.person("OLD^Father", "M");
  const int16_t gm = f.person("OLD^Mother", "F");
  const int16_t me = f.person("OLD^Son", "M");
  const int16_t wife = f.person("NEW^Wife", "F");
  const int16_t c1 = f.person("OLD^Kid One", "F");
  const int16_t c2 = f.person("OLD^Kid Two", "M");
  f.marriage(gf, gm, {me});
  f.marriage(me, wife, {c1, c2});
  load(f, me);
  const int16_t expected[] = {me, wife, gf, gm, c1, c2, 0};
  for (int s = 1; s <= 7; ++s) EXPECT_EQ(f.p.SLOT_RIN[s], expected[s - 1]) << "slot " << s;
  EXPECT_EQ(f.p.SLOT_NAME[2].clip(), "Wife NEW");
  EXPECT_EQ(f.p.SLOT_NAME[3].clip(), "Father OLD");
  EXPECT_EQ(f.p.SLOT_NAME[6].clip(), "Kid Two OLD");
  EXPECT_FALSE(f.p.db.store.dirty()) << "loading must write nothing";
}

// The spouse is the partner who is not the individual, whatever the sex says.
TEST(FamilyLoad, SpouseIsTheOtherPartner) {
  struct Case {
    const char* sex;
    bool individualIsHusband;
  } cases[] = {
      {"M", true}, {"F", false}, {" ", false}, {" ", true},
      {"M", false},  // sex changed after the marriage was made
      {"F", true},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (int i = 0; i < 10; ++i) f.person("FILL^Er");
    const int16_t me = f.person("ME^Myself", c.sex);
    const int16_t other = f.person("OTHER^Partner", " ");
    ASSERT_EQ(other, 12);
    if (c.individualIsHusband)
      f.marriage(me, other);
    else
      f.marriage(other, me);
    load(f, me);
    EXPECT_EQ(f.p.SLOT_RIN[2], 12) << "sex '" << c.sex << "' husband " << c.individualIsHusband;
  }
}

TEST(FamilyLoad, ChildListEndsAtTheFirstEmptyEntry) {
  Fixture f;
  for (int i = 1; i <= 14; ++i) f.person("KID^No " + std::to_string(i));
  const int16_t dad = f.person("DAD^", "M");
  const int16_t mum = f.person("MUM^", "F");
  const int16_t m = f.marriage(dad, mum);
  ASSERT_TRUE(f.p.db.MARRIAGE.get(m));
  f.p.db.MAR.CHILD[1] = 5;
  f.p.db.MAR.CHILD[2] = 9;
  f.p.db.MAR.CHILD[3] = 0;
  f.p.db.MAR.CHILD[4] = 14;
  ASSERT_TRUE(f.p.db.MARRIAGE.put());
  ASSERT_TRUE(f.p.db.store.commit());
  load(f, dad);
  EXPECT_EQ(f.p.SLOT_RIN[5], 5);
  EXPECT_EQ(f.p.SLOT_RIN[6], 9);
  for (int s = 7; s <= 24; ++s) EXPECT_EQ(f.p.SLOT_RIN[s], 0) << "slot " << s;
}

TEST(FamilyLoad, EmptyMarriageEntryStillLoadsParents) {
  Fixture f;
  const int16_t gf = f.person("OLD^Father", "M");
  const int16_t gm = f.person("OLD^Mother", "F");
  const int16_t me = f.person("OLD^Son", "M");
  const int16_t wife = f.person("NEW^Wife", "F");
  const int16_t kid = f.person("OLD^Kid", "F");
  f.marriage(gf, gm, {me});
  f.marriage(me, wife, {kid});
  load(f, me, 2);   // entry 2 of his list is empty
  EXPECT_EQ(f.p.SLOT_RIN[1], me);
  EXPECT_EQ(f.p.SLOT_RIN[3], gf);
  EXPECT_EQ(f.p.SLOT_RIN[4], gm);
  EXPECT_EQ(f.p.SLOT_RIN[2], 0);
  for (int s = 5; s <= 24; ++s) EXPECT_EQ(f.p.SLOT_RIN[s], 0) << "slot " << s;
  load(f, me, 9);   // no such entry at all
  EXPECT_EQ(f.p.SLOT_RIN[3], gf);
  EXPECT_EQ(f.p.SLOT_RIN[2], 0);
}

TEST(FamilyLoad, NoParentMarriageNoParents) {
  Fixture f;
  const int16_t me = f.person("ALONE^Al", "M");
  const int16_t wife = f.person("ALONE^Wife", "F");
  f.marriage(me, wife);
  load(f, me);
  EXPECT_EQ(f.p.SLOT_RIN[2], wife);
  EXPECT_EQ(f.p.SLOT_RIN[3], 0);
  EXPECT_EQ(f.p.SLOT_RIN[4], 0);
  EXPECT_TRUE(f.p.SLOT_NAME[3].blank());
}

// A parent marriage that cannot be read must not show the partners of the
// marriage the buffer happened to hold.
TEST(FamilyLoad, UnreadableParentMarriageShowsNoParents) {
  Fixture f;
  const int16_t a = f.person("A^Husband", "M");
  const int16_t b = f.person("B^Wife", "F");
  const int16_t me = f.person("C^Orphan", "M");
  const int16_t m = f.marriage(a, b);
  f.edit(me, [](IndRecord& r) { r.PAR_MRIN = 77; });
  ASSERT_TRUE(f.p.db.MARRIAGE.get(m));   // the buffer holds a's marriage
  load(f, me);
  EXPECT_EQ(f.p.SLOT_RIN[1], me);
  EXPECT_EQ(f.p.SLOT_RIN[3], 0);
  EXPECT_EQ(f.p.SLOT_RIN[4], 0);
}

TEST(FamilyLoad, MissingOrDeletedIndividualLoadsNothing) {
  Fixture f;
  const int16_t a = f.person("A^Here", "M");
  const int16_t gone = f.person("@^@", " ");
  for (int16_t rin : {int16_t{0}, int16_t{-3}, int16_t{99}, gone}) {
    load(f, rin);
    for (int s = 1; s <= 24; ++s) EXPECT_EQ(f.p.SLOT_RIN[s], 0) << "rin " << rin << " slot " << s;
    EXPECT_TRUE(f.p.SLOT_NAME[1].blank()) << "rin " << rin;
  }
  EXPECT_FALSE(f.p.db.store.dirty());
  load(f, a);
  EXPECT_EQ(f.p.SLOT_RIN[1], a);
}

// A child that cannot be read leaves its slot empty; the children after it
// are still loaded (the screen shows the list up to the gap).
TEST(FamilyLoad, UnreadableChildLeavesAnEmptySlot) {
  Fixture f;
  const int16_t dad = f.person("DAD^", "M");
  const int16_t mum = f.person("MUM^", "F");
  const int16_t k1 = f.person("KID^One");
  const int16_t gone = f.person("@^@", " ");
  const int16_t k3 = f.person("KID^Three");
  f.marriage(dad, mum, {k1, gone, 300, k3});
  load(f, dad);
  EXPECT_EQ(f.p.SLOT_RIN[5], k1);
  EXPECT_EQ(f.p.SLOT_RIN[6], 0);
  EXPECT_EQ(f.p.SLOT_RIN[7], 0);
  EXPECT_EQ(f.p.SLOT_RIN[8], k3);
}

}  // namespace
}  // namespace kl
