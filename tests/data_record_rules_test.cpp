// The record rules on a small database: which individuals and marriages are
// live, the partner, entry lists and place names; how record texts compare
// with plain texts, and how names are shown.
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

TEST(RecordRules, OnlyLiveMarriagesAreRead) {
  Fixture f;
  const int16_t a = f.person("A^a"), b = f.person("B^b", "F"), c = f.person("C^c");
  const int16_t couple = f.marriage(a, b);
  const int16_t deleted = f.marriage(0, 0);          // what deleting both partners leaves
  const int16_t children = f.marriage(0, 0, {c});    // a family of children alone
  const int16_t dated = f.marriage(0, 0);
  f.p.db.MARRIAGE.get(dated);
  f.p.db.MAR.MARDATE = "1 JAN 1900";
  f.p.db.MARRIAGE.put();
  ASSERT_TRUE(f.p.db.store.commit());

  const struct {
    int mrin;
    bool live, couple;
  } cases[] = {{couple, true, true},     {deleted, false, false}, {children, true, false},
               {dated, true, false},     {0, false, false},       {-3, false, false},
               {dated + 1, false, false}};
  for (const auto& k : cases) {
    readLiveMarriage(f.p.db, couple);   // something else in the buffer first
    EXPECT_EQ(readLiveMarriage(f.p.db, k.mrin), k.live) << k.mrin;
    EXPECT_EQ(hasPartner(f.p.db.MAR), k.couple) << k.mrin;
    if (k.live) {
      EXPECT_EQ(f.p.db.MARRIAGE.pointer(), k.mrin);
    } else {
      // No marriage: a blank buffer and no current record, never the last one.
      EXPECT_TRUE(isDeletedMarriage(f.p.db.MAR)) << k.mrin;
      EXPECT_EQ(f.p.db.MARRIAGE.pointer(), 0) << k.mrin;
    }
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

// A record text equals a plain text once the plain one is padded with
// blanks, or cut, to the field's length.
TEST(RecordRules, RecordTextsEqualPaddedTexts) {
  const struct {
    const char* field;
    std::string_view text;
    bool equal;
  } cases[] = {
      {"AB ", "AB", true},    {"AB ", "AB ", true},  {"AB ", "ABC", false}, {"ABC", "AB", false},
      {"ABC", "ABCD", true},  {"   ", "", true},     {"A  ", "", false},    {"  A", "A", false},
      {"A B", "A", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedString<3>(c.field) == c.text, c.equal) << c.field << "|" << c.text;
  IndRecord ind{};
  ind.NAME = "@^@";
  EXPECT_TRUE(isDeleted(ind));
  ind.NAME = "@^@X";
  EXPECT_FALSE(isDeleted(ind));
  ind.NAME = "@^";
  EXPECT_FALSE(isDeleted(ind));
}

// Given names first, then the surname, without leading blanks, at most 32
// characters; given names without a surname keep the blank after them.
TEST(RecordRules, DisplayNames) {
  const struct {
    std::string_view stored;
    std::string_view shown;
  } cases[] = {
      {"SMITH^John Henry", "John Henry SMITH"},
      {"SMITH^", "SMITH"},
      {"  SMITH^", "SMITH"},
      {"John Henry", "John Henry "},
      {"^Mary", "Mary "},
      {"SMITH  ^  John  ", "John SMITH"},
      {"  SMITH^John", "John   SMITH"},
      {"", ""},
      {"   ^   ", ""},
      {"A^B^C", "B^C A"},
      {"WASHINGTON-CARVER^Maximilian Alexander", "Maximilian Alexander WASHINGTON-"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      {"^ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 "},
      {"X^ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayName(c.stored), c.shown) << c.stored;
    char out[kShownNameLength];
    EXPECT_EQ(std::string_view(out, displayName(c.stored, out)), c.shown) << c.stored;
  }
}

}  // namespace
}  // namespace kl
