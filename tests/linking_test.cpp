// Tying new and chosen people into the family: the records written by
// LINK_NEW, LINK_EXISTING and INSERT_CHILD, and the link check after each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "family/family.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

// Every two-way link of the database agrees.
void expectSound(Fixture& f) {
  const std::vector<std::string> found = checkLinks(f.p.db);
  std::string all;
  for (const std::string& s : found) all += "\n  " + s;
  EXPECT_TRUE(found.empty()) << "broken links:" << all;
}

// The family screen's state after the individual form returned `person` for
// the row of `slot`: the family of `rin` in marriage entry `marr` loaded, the
// returned RIN stored in the slot.
void onScreen(Fixture& f, int16_t rin, int16_t marr, int slot, int16_t person) {
  f.p.CUR_RIN = rin;
  f.p.CUR_MARR = marr;
  f.p.clearSlots();
  LOADFAMILY(f.p, rin, marr);
  f.p.SEL_SLOT = static_cast<int16_t>(slot);
  f.p.SLOT_RIN[slot] = person;
}

std::vector<int> children(const MarRecord& m) {
  std::vector<int> out;
  for (int k = 1; k <= 20; ++k) out.push_back(m.CHILD[k]);
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

int marriages(Fixture& f) { return f.p.db.MARRIAGE.records(); }

// Marriages of a woman with new husbands until her list holds `count`.
void marryWoman(Fixture& f, int16_t woman, int count) {
  for (int k = 1; k <= count; ++k) f.marriage(f.person("HUSBAND^No" + std::to_string(k), "M"), woman);
}

// New children appended to a marriage, linked both ways.
void addChildren(Fixture& f, int16_t mrin, int count) {
  for (int n = 0; n < count; ++n) {
    const int16_t kid = f.person("SMITH^Kid" + std::to_string(n + 1), "M");
    ASSERT_TRUE(f.p.db.MARRIAGE.get(mrin));
    int k = 1;
    while (f.p.db.MAR.CHILD[k] != 0) ++k;
    f.p.db.MAR.CHILD[k] = kid;
    ASSERT_TRUE(f.p.db.MARRIAGE.put());
    ASSERT_TRUE(f.p.db.INDIVID.get(kid));
    f.p.db.IND.PAR_MRIN = mrin;
    ASSERT_TRUE(f.p.db.INDIVID.put());
  }
  ASSERT_TRUE(f.p.db.store.commit());
}

// ----- New individuals -----------------------------------------------------

TEST(LinkNew, SpouseOfManWithoutMarriages) {
  Fixture f;
  const int16_t man = f.person("SMITH^John", "M");
  const int16_t wife = f.person("JONES^Mary", "F");  // as the form made her
  onScreen(f, man, 1, 2, wife);
  LINK_NEW(f.p);
  ASSERT_EQ(marriages(f), 1);
  EXPECT_EQ(f.mar(1).HUSBAND, man);
  EXPECT_EQ(f.mar(1).WIFE, wife);
  EXPECT_EQ(f.ind(man).MRIN[1], 1);
  EXPECT_EQ(f.ind(wife).MRIN[1], 1);
  expectSound(f);
}

TEST(LinkNew, SpouseOfWomanIsHusband) {
  Fixture f;
  const int16_t woman = f.person("JONES^Mary", "F");
  const int16_t man = f.person("SMITH^John", "M");
  onScreen(f, woman, 1, 2, man);
  LINK_NEW(f.p);
  EXPECT_EQ(f.mar(1).HUSBAND, man);
  EXPECT_EQ(f.mar(1).WIFE, woman);
  expectSound(f);
}

TEST(LinkNew, FatherThenMotherShareOneMarriage) {
  Fixture f;
  const int16_t ind = f.person("SMITH^John", "M");
  const int16_t father = f.person("SMITH^Adam", "M");
  onScreen(f, ind, 1, 3, father);
  LINK_NEW(f.p);
  ASSERT_EQ(marriages(f), 1);
  EXPECT_EQ(f.mar(1).HUSBAND, father);
  EXPECT_EQ(f.mar(1).WIFE, 0);
  EXPECT_EQ(children(f.mar(1)), std::vector<int>{ind});
  EXPECT_EQ(f.ind(ind).PAR_MRIN, 1);
  EXPECT_EQ(f.ind(father).MRIN[1], 1);
  expectSound(f);

  const int16_t mother = f.person("BROWN^Eve", "F");
  onScreen(f, ind, 1, 4, mother);
  LINK_NEW(f.p);
  ASSERT_EQ(marriages(f), 1);
  EXPECT_EQ(f.mar(1).HUSBAND, father);
  EXPECT_EQ(f.mar(1).WIFE, mother);
  EXPECT_EQ(children(f.mar(1)), std::vector<int>{ind});
  EXPECT_EQ(f.ind(mother).MRIN[1], 1);
  EXPECT_EQ(f.ind(ind).PAR_MRIN, 1);
  expectSound(f);
}

// The mother's first marriage is another one, with a child of its own: the
// new father goes into the individual's parents' marriage, and that child
// stays where it is.
TEST(LinkNew, FatherGoesIntoTheParentsMarriageNotTheOtherParentsFirst) {
  Fixture f;
  const int16_t mother = f.person("BROWN^Eve", "F");
  const int16_t first = f.person("GREEN^Abel", "M");
  const int16_t halfSibling = f.person("GREEN^Cain", "M");
  const int16_t ind = f.person("BROWN^Seth", "M");
  const int16_t m1 = f.marriage(first, mother, {halfSibling});
  const int16_t m2 = f.marriage(0, mother, {ind});
  const int16_t father = f.person("SMITH^Adam", "M");
  onScreen(f, ind, 1, 3, father);
  LINK_NEW(f.p);
  EXPECT_EQ(marriages(f), 2);
  EXPECT_EQ(f.mar(m1).HUSBAND, first);
  EXPECT_EQ(children(f.mar(m1)), std::vector<int>{halfSibling});
  EXPECT_EQ(f.mar(m2).HUSBAND, father);
  EXPECT_EQ(children(f.mar(m2)), std::vector<int>{ind});
  EXPECT_EQ(f.ind(father).MRIN[1], m2);
  expectSound(f);
}

// The screen shows the second marriage, which has no wife: the new wife goes
// there, and the first wife keeps her place.
TEST(LinkNew, SpouseGoesIntoTheCurrentMarriage) {
  Fixture f;
  const int16_t man = f.person("SMITH^John", "M");
  const int16_t firstWife = f.person("JONES^Mary", "F");
  const int16_t child = f.person("SMITH^Tom", "M");
  const int16_t m1 = f.marriage(man, firstWife);
  const int16_t m2 = f.marriage(man, 0, {child});
  const int16_t wife = f.person("WHITE^Ann", "F");
  onScreen(f, man, 2, 2, wife);
  LINK_NEW(f.p);
  EXPECT_EQ(marriages(f), 2);
  EXPECT_EQ(f.mar(m1).WIFE, firstWife);
  EXPECT_EQ(f.mar(m2).WIFE, wife);
  EXPECT_EQ(f.ind(wife).MRIN[1], m2);
  EXPECT_EQ(f.ind(firstWife).MRIN[1], m1);
  EXPECT_EQ(f.p.CUR_MARR, 2);
  expectSound(f);
}

// ----- Chosen individuals --------------------------------------------------

// A chosen spouse gets a new marriage in the next entry of both lists; the
// screen goes on showing the first marriage until O is used.
TEST(LinkExisting, WomanAsSecondWife) {
  Fixture f;
  const int16_t man = f.person("SMITH^John", "M");
  const int16_t child = f.person("SMITH^Tom", "M");
  const int16_t m1 = f.marriage(man, 0, {child});
  const int16_t woman = f.person("JONES^Mary", "F");
  const int16_t earlier = f.person("BLACK^Bob", "M");
  const int16_t m0 = f.marriage(earlier, woman);
  onScreen(f, man, 1, 2, woman);
  LINK_EXISTING(f.p);
  ASSERT_EQ(marriages(f), 3);
  EXPECT_EQ(f.mar(3).HUSBAND, man);
  EXPECT_EQ(f.mar(3).WIFE, woman);
  EXPECT_EQ(f.ind(man).MRIN[1], m1);
  EXPECT_EQ(f.ind(man).MRIN[2], 3);
  EXPECT_EQ(f.ind(woman).MRIN[1], m0);
  EXPECT_EQ(f.ind(woman).MRIN[2], 3);
  EXPECT_EQ(f.mar(m1).WIFE, 0);
  EXPECT_EQ(f.p.CUR_MARR, 1);
  expectSound(f);
}

// The mother is known through the individual's parents' marriage: the chosen
// father fills its empty husband; his own other marriage is not touched.
TEST(LinkExisting, FatherWhileMotherIsKnown) {
  Fixture f;
  const int16_t mother = f.person("BROWN^Eve", "F");
  const int16_t ind = f.person("BROWN^Seth", "M");
  const int16_t sibling = f.person("BROWN^Enos", "M");
  const int16_t parents = f.marriage(0, mother, {ind, sibling});
  const int16_t father = f.person("SMITH^Adam", "M");
  const int16_t otherWife = f.person("GREY^Lilith", "F");
  const int16_t otherChild = f.person("SMITH^Cain", "M");
  const int16_t other = f.marriage(father, otherWife, {otherChild});
  onScreen(f, ind, 1, 3, father);
  LINK_EXISTING(f.p);
  EXPECT_EQ(marriages(f), 2);
  EXPECT_EQ(f.mar(parents).HUSBAND, father);
  EXPECT_EQ(f.mar(parents).WIFE, mother);
  EXPECT_EQ(children(f.mar(parents)), (std::vector<int>{ind, sibling}));
  EXPECT_EQ(f.ind(father).MRIN[1], other);
  EXPECT_EQ(f.ind(father).MRIN[2], parents);
  EXPECT_EQ(children(f.mar(other)), std::vector<int>{otherChild});
  expectSound(f);
}

// Neither parent is known: the chosen father's marriages are listed and the
// one picked gets the individual as a child; Esc, or a father without
// marriages, links nothing.
TEST(LinkExisting, FatherPicksTheMarriage) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int chosen;  // 0: nothing linked
  } cases[] = {
      {"second marriage", {kDown, kEnter}, 2},
      {"Esc", {kEsc}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const int16_t ind = f.person("SMITH^Seth", "M");
    const int16_t father = f.person("SMITH^Adam", "M");
    const int16_t eve = f.person("BROWN^Eve", "F");
    const int16_t cain = f.person("SMITH^Cain", "M");
    const int16_t m1 = f.marriage(father, eve, {cain});
    const int16_t m2 = f.marriage(father, f.person("GREY^Ada", "F"));
    onScreen(f, ind, 1, 3, father);
    for (int k : c.keys) f.term.press(k);
    LINK_EXISTING(f.p);
    EXPECT_EQ(marriages(f), 2);
    EXPECT_EQ(children(f.mar(m1)), std::vector<int>{cain});
    if (c.chosen == 2) {
      EXPECT_EQ(children(f.mar(m2)), std::vector<int>{ind});
      EXPECT_EQ(f.ind(ind).PAR_MRIN, m2);
    } else {
      EXPECT_EQ(children(f.mar(m2)), std::vector<int>{});
      EXPECT_EQ(f.ind(ind).PAR_MRIN, 0);
    }
    expectSound(f);
  }
  // A father without a marriage gets one; no list opens (no keys scripted).
  Fixture f;
  const int16_t ind = f.person("SMITH^Seth", "M");
  const int16_t father = f.person("SMITH^Adam", "M");
  onScreen(f, ind, 1, 3, father);
  LINK_EXISTING(f.p);
  ASSERT_EQ(marriages(f), 1);
  EXPECT_EQ(f.mar(1).HUSBAND, father);
  EXPECT_EQ(children(f.mar(1)), std::vector<int>{ind});
  EXPECT_EQ(f.ind(ind).PAR_MRIN, 1);
  expectSound(f);
}

// A new child (LINK_NEW) and a chosen child without parents (LINK_EXISTING)
// both take the marriage's first free child entry: with a gap in the list
// that is the gap, not the end.
TEST(LinkChild, EntersTheFirstFreeEntry) {
  const struct {
    const char* name;
    void (*link)(Program&);
    bool gap;
  } cases[] = {
      {"new child, no gap", LINK_NEW, false},
      {"new child, a gap", LINK_NEW, true},
      {"chosen child, no gap", LINK_EXISTING, false},
      {"chosen child, a gap", LINK_EXISTING, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const int16_t man = f.person("SMITH^John", "M");
    const int16_t wife = f.person("JONES^Mary", "F");
    const int16_t a = f.person("SMITH^A", "M");
    const int16_t z = f.person("SMITH^Z", "M");
    const int16_t m = f.marriage(man, wife, {a, z});
    if (c.gap) {   // children 1 and 3: entry 2 is free
      ASSERT_TRUE(f.p.db.MARRIAGE.get(m));
      f.p.db.MAR.CHILD[2] = 0;
      f.p.db.MAR.CHILD[3] = z;
      ASSERT_TRUE(f.p.db.MARRIAGE.put());
      ASSERT_TRUE(f.p.db.store.commit());
    }
    const int16_t b = f.person("SMITH^B", "F");
    onScreen(f, man, 1, c.gap ? 6 : 7, b);   // the first empty row shown
    c.link(f.p);
    EXPECT_EQ(children(f.mar(m)), c.gap ? (std::vector<int>{a, b, z}) : (std::vector<int>{a, z, b}));
    EXPECT_EQ(f.ind(b).PAR_MRIN, m);
    expectSound(f);
  }
}

// ----- Links refused: nothing is written -----------------------------------

// Each case would corrupt the links; the records stay as they were.
TEST(LinkRefused, WritesNothing) {
  struct Case {
    const char* name;
    int slot;
    bool existing;
  };
  const Case cases[] = {
      {"himself as spouse", 2, true},      {"himself as father", 3, true},
      {"himself as child", 6, true},       {"spouse with 8 marriages", 2, true},
      {"man with 8 marriages", 2, true},   {"child with parents", 6, true},
      {"spouse as child", 6, true},        {"new child, marriage full", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const int16_t man = f.person("SMITH^John", "M");
    const int16_t wife = f.person("JONES^Mary", "F");
    const int16_t m = f.marriage(man, wife);
    int16_t person = man;
    const std::string name = c.name;
    if (name == "spouse with 8 marriages") {
      person = f.person("BUSY^Ann", "F");
      marryWoman(f, person, 8);
    } else if (name == "man with 8 marriages") {
      for (int k = 2; k <= 8; ++k) f.marriage(man, f.person("WIFE^No" + std::to_string(k), "F"));
      person = f.person("LATE^Sue", "F");
    } else if (name == "child with parents") {
      const int16_t other = f.person("OTHER^Bob", "M");
      person = f.person("OTHER^Kid", "M");
      f.marriage(other, 0, {person});
    } else if (name == "spouse as child") {
      person = wife;
    } else if (name == "new child, marriage full") {
      addChildren(f, m, 20);
      person = f.person("SMITH^Late", "M");
    }
    ASSERT_TRUE(f.p.db.store.commit());
    const int before = marriages(f);
    std::vector<IndRecord> people;
    for (int r = 1; r <= f.p.db.INDIVID.records(); ++r) people.push_back(f.ind(static_cast<int16_t>(r)));
    std::vector<MarRecord> mars;
    for (int r = 1; r <= before; ++r) mars.push_back(f.mar(static_cast<int16_t>(r)));

    onScreen(f, man, 1, c.slot, person);
    f.term.press(' ');  // closes the message that tells why
    if (c.existing)
      LINK_EXISTING(f.p);
    else
      LINK_NEW(f.p);
    EXPECT_EQ(f.term.pending(), 0u);

    EXPECT_EQ(marriages(f), before);
    for (int r = 1; r <= f.p.db.INDIVID.records(); ++r) {
      const IndRecord now = f.ind(static_cast<int16_t>(r));
      EXPECT_EQ(0, std::memcmp(&now, &people[r - 1], sizeof now)) << "individual " << r;
    }
    for (int r = 1; r <= before; ++r) {
      const MarRecord now = f.mar(static_cast<int16_t>(r));
      EXPECT_EQ(0, std::memcmp(&now, &mars[r - 1], sizeof now)) << "marriage " << r;
    }
    expectSound(f);
  }
}

// ----- F2: insert a child --------------------------------------------------

TEST(InsertChild, NewChildBeforeTheSelectedOne) {
  Fixture f;
  const int16_t man = f.person("SMITH^John", "M");
  const int16_t wife = f.person("JONES^Mary", "F");
  const int16_t a = f.person("SMITH^A", "M");
  const int16_t b = f.person("SMITH^B", "M");
  const int16_t c = f.person("SMITH^C", "M");
  const int16_t m = f.marriage(man, wife, {a, b, c});
  onScreen(f, man, 1, 6, b);
  // The individual form: "N" for a new individual, then leave it at once.
  f.term.press({kEnter, kEsc});
  INSERT_CHILD(f.p);
  const int16_t d = f.p.SLOT_RIN[6];
  ASSERT_GT(d, c);
  EXPECT_EQ(children(f.mar(m)), (std::vector<int>{a, d, b, c}));
  EXPECT_EQ(f.ind(d).PAR_MRIN, m);
  expectSound(f);
}

// A chosen child (one without parents, as the name search offers) goes
// before the selected one; on the add-child row it goes last.
TEST(InsertChild, ChosenChild) {
  struct Case {
    int slot;
    std::vector<int> order;  // 0 stands for the chosen child
  } cases[] = {{5, {0, 3}}, {6, {3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Fixture f;
    const int16_t man = f.person("SMITH^John", "M");
    const int16_t wife = f.person("JONES^Mary", "F");
    const int16_t a = f.person("SMITH^Adam", "M");
    const int16_t m = f.marriage(man, wife, {a});
    const int16_t orphan = f.person("ORPHAN^Oliver", "M");
    onScreen(f, man, 1, c.slot, 0);
    // "E", the name search, the first name found, the form of the one chosen.
    f.term.type("E");
    f.term.press(kEnter);
    f.term.type("ORPHAN");
    f.term.press({kF3, kEnter, kEsc});
    INSERT_CHILD(f.p);
    std::vector<int> expected;
    for (int k : c.order) expected.push_back(k == 0 ? orphan : k);
    EXPECT_EQ(children(f.mar(m)), expected);
    EXPECT_EQ(f.ind(orphan).PAR_MRIN, m);
    expectSound(f);
  }
}

// With no marriage, or twenty children, F2 does nothing: the individual form
// does not even open (no keys are scripted for it, so opening it would throw).
TEST(InsertChild, RefusedWithoutRoom) {
  {
    Fixture f;
    const int16_t man = f.person("SMITH^John", "M");
    onScreen(f, man, 1, 5, 0);
    EXPECT_NO_THROW(INSERT_CHILD(f.p));
    EXPECT_EQ(marriages(f), 0);
    EXPECT_EQ(f.p.db.INDIVID.records(), 1);
  }
  {
    Fixture f;
    onScreen(f, 1, 1, 5, 0);  // no individual at all
    EXPECT_NO_THROW(INSERT_CHILD(f.p));
    EXPECT_EQ(f.p.db.INDIVID.records(), 0);
  }
  {
    Fixture f;
    const int16_t man = f.person("SMITH^John", "M");
    const int16_t wife = f.person("JONES^Mary", "F");
    const int16_t m = f.marriage(man, wife);
    addChildren(f, m, 20);
    onScreen(f, man, 1, 7, 5);
    f.term.press(' ');  // closes the message; the form never opens
    EXPECT_NO_THROW(INSERT_CHILD(f.p));
    EXPECT_EQ(f.term.pending(), 0u);
    EXPECT_EQ(children(f.mar(m)).size(), 20u);
    EXPECT_EQ(f.mar(m).CHILD[20], 22);
    EXPECT_EQ(f.p.db.INDIVID.records(), 22);
    expectSound(f);
  }
}

}  // namespace
}  // namespace kl
