// The marriage form: its window, the edit loop, and making a marriage when
// the entry asked for is empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::Fixture;
using test::rep;

void expectSound(Fixture& f) {
  const std::vector<std::string> found = checkLinks(f.p.db);
  std::string all;
  for (const std::string& s : found) all += "\n  " + s;
  EXPECT_TRUE(found.empty()) << "broken links:" << all;
}

using test::attrRow;
using test::Span;

const std::string kBlank(80, ' ');

// A program as the family screen leaves it for the forms it opens (the
// fixture alerts F1-F9 and Esc).
struct Alerted : Fixture {};

// John SMITH (1) and Mary JONES (2), married in Boston (place 1).
struct Couple : Alerted {
  int16_t john = person("SMITH^John", "M");
  int16_t mary = person("JONES^Mary", "F");
  int16_t boston = place("Boston");
  int16_t mrin = marriage(john, mary);
  Couple() {
    p.db.MARRIAGE.get(mrin);
    p.db.MAR.MARDATE = "04 JUL 1850";
    p.db.MAR.MARPLACE = boston;
    p.db.MARRIAGE.put();
    p.db.store.commit();
  }
};

// The form worked out from its layout: 13 x 59 at screen row 9, column 10,
// so window column c is screen column c + 9 and window row r screen row r + 8.
TEST(MarriageForm, WindowRows) {
  Couple f;
  EXPECT_THROW(MARRIAGE_FORM(f.p, f.john, 1), ScriptEnded);  // no keys: stops in the first accept

  EXPECT_EQ(f.row(9), at(kBlank, 11, rep("▀", 58)));
  EXPECT_EQ(f.attrs(9), attrRow("07", {{11, 68, "3C"}}));
  EXPECT_EQ(f.row(10), at(kBlank, 31, "EDIT MARRIAGE"));
  EXPECT_EQ(f.attrs(10), attrRow("07", {{11, 68, "3E"}}));
  EXPECT_EQ(f.row(11), at(kBlank, 11, rep("─", 58)));
  EXPECT_EQ(f.attrs(11), attrRow("07", {{11, 68, "3B"}}));
  EXPECT_EQ(f.row(12), at(at(at(at(kBlank, 12, "Husband:"), 21, "John SMITH"), 55, "00001"), 63, "MRIN:"));
  EXPECT_EQ(f.attrs(12), attrRow("07", {{11, 68, "30"}}));
  EXPECT_EQ(f.row(13), at(at(at(at(kBlank, 15, "Wife:"), 21, "Mary JONES"), 55, "00002"), 63, "00001"));
  EXPECT_EQ(f.row(15), at(kBlank, 22, "---Date----   -----Place----------------------"));
  // The cursor is in the marriage date, shown in 03.
  EXPECT_EQ(f.row(16), at(at(at(kBlank, 12, "Marriage:"), 22, "04 JUL 1850"), 36, "Boston"));
  EXPECT_EQ(f.attrs(16), attrRow("07", {{11, 68, "30"}, {22, 32, "03"}}));
  EXPECT_EQ(f.row(17), at(kBlank, 25, "Date            Temple"));
  EXPECT_EQ(f.row(18), at(kBlank, 13, "Sealing:"));
  EXPECT_EQ(f.row(20), at(kBlank, 16, "F1-Help  F3-Alpha-Place  F4-Num-Place  Esc-Quit"));
  EXPECT_EQ(f.attrs(21), attrRow("07", {}));  // the shadow row over a blank screen
}

// Dates and the temple are stored as typed, a new place name is added, and
// after the last field the cursor is back in the first.
TEST(MarriageForm, EditLoopWritesOnEsc) {
  Couple f;
  f.term.type("12 MAY 1850");
  f.term.press(kEnter);
  f.term.type("Salem");
  f.term.press(kEnter);
  f.term.type("01 jun 1900");
  f.term.press(kEnter);
  f.term.type("SLC");
  f.term.press(kEnter);
  f.term.type("13 MAY 1850");  // back in field 1: replaces the date
  f.term.press({kEnter, kEsc});
  MARRIAGE_FORM(f.p, f.john, 1);
  const MarRecord m = f.mar(f.mrin);
  EXPECT_EQ(m.MARDATE.clip(), "13 MAY 1850");
  EXPECT_EQ(m.SEALDATE.clip(), "01 jun 1900");
  EXPECT_EQ(m.SEALPLACE.clip(), "SLC");
  ASSERT_EQ(m.MARPLACE, 2);
  EXPECT_EQ(f.pla(2).NAME.clip(), "Salem");
  expectSound(f);
}

// A place typed and left with Esc at once is kept, as a typed date is.
TEST(MarriageForm, PlaceTypedBeforeEscIsKept) {
  Couple f;
  f.term.press(kEnter);  // to the place field
  f.term.type("Salem");
  f.term.press(kEsc);
  MARRIAGE_FORM(f.p, f.john, 1);
  EXPECT_EQ(f.mar(f.mrin).MARPLACE, 2);
  EXPECT_EQ(f.pla(2).NAME.clip(), "Salem");
}

TEST(MarriageForm, NumberedPlaceListSetsThePlace) {
  Couple f;
  f.place("Salem");
  f.p.db.MARRIAGE.get(f.mrin);
  f.p.db.MAR.MARPLACE = 0;
  f.p.db.MARRIAGE.put();
  f.term.press({kEnter, kF4, kDown, kEnter});  // F4: the list by number, its second row
  f.term.press(kEsc);
  MARRIAGE_FORM(f.p, f.john, 1);
  EXPECT_EQ(f.mar(f.mrin).MARPLACE, 2);
}

// The entry is empty: the spouse comes from the individual form (here a new
// individual, left at once), and the marriage goes into the first free entry
// of both lists whatever entry was asked for.
TEST(MarriageForm, MakesTheMarriage) {
  struct Case {
    const char* sex;
    bool individualIsHusband;
    const char* spouseSex;
  } cases[] = {{"M", true, "F"}, {"F", false, "M"}, {" ", false, " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("sex '") + c.sex + "'");
    Alerted f;
    const int16_t ind = f.person("SMITH^Pat", c.sex);
    f.term.press({kEnter, kEsc, kEsc});  // "N", the individual form, the marriage form
    MARRIAGE_FORM(f.p, ind, 3);
    ASSERT_EQ(f.p.db.MARRIAGE.records(), 1);
    const int16_t spouse = 2;
    EXPECT_EQ(f.mar(1).HUSBAND, c.individualIsHusband ? ind : spouse);
    EXPECT_EQ(f.mar(1).WIFE, c.individualIsHusband ? spouse : ind);
    EXPECT_EQ(f.ind(ind).MRIN[1], 1);
    EXPECT_EQ(f.ind(spouse).MRIN[1], 1);
    EXPECT_EQ(f.ind(spouse).SEX.str(), c.spouseSex);
    expectSound(f);
  }
}

// The individual form is asked for the spouse of the individual by name.
TEST(MarriageForm, SpouseFormTitle) {
  Alerted f;
  const int16_t ind = f.person("SMITH^John", "M");
  f.term.press(kEnter);  // "N"; then the individual form waits
  EXPECT_THROW(MARRIAGE_FORM(f.p, ind, 1), ScriptEnded);
  // The individual form: 18 x 59 at row 4, column 10; its title is centred in
  // the 50 columns from window column 6 (screen row 5, columns 15-64).
  const std::string title = "Enter Spouse of John SMITH";
  EXPECT_EQ(f.row(5).substr(14 + (50 - title.size()) / 2, title.size()), title);
}

// Nothing is made when there is no one to marry: RIN 0, an entry past the
// list, an individual or a marriage that does not exist. No window opens (no
// keys are scripted).
TEST(MarriageForm, NothingToShow) {
  Alerted f;
  const int16_t ind = f.person("SMITH^John", "M");
  EXPECT_NO_THROW(MARRIAGE_FORM(f.p, 0, 1));
  EXPECT_NO_THROW(MARRIAGE_FORM(f.p, ind, 9));
  EXPECT_NO_THROW(MARRIAGE_FORM(f.p, 7, 1));
  f.p.db.INDIVID.get(ind);
  f.p.db.IND.MRIN[1] = 5;  // a marriage that was never written
  f.p.db.INDIVID.put();
  EXPECT_NO_THROW(MARRIAGE_FORM(f.p, ind, 1));
  EXPECT_EQ(f.p.db.MARRIAGE.records(), 0);
}

// The name search may offer the individual himself, or someone whose eight
// marriage entries are full: neither becomes a spouse, and no marriage is
// written.
TEST(MarriageForm, RefusesSpouse) {
  struct Case {
    const char* name;
    const char* surname;
  } cases[] = {{"himself", "SMITH"}, {"eight marriages", "BUSY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alerted f;
    const int16_t ind = f.person("SMITH^John", "M");
    const int16_t busy = f.person("BUSY^Ann", "F");
    for (int k = 1; k <= 8; ++k) f.marriage(f.person("HUSBAND^No" + std::to_string(k), "M"), busy);
    const int before = f.p.db.MARRIAGE.records();
    // "E", the name search by surname, the first name found, the individual
    // form of the one chosen; then no marriage form.
    f.term.type("E");
    f.term.press(kEnter);
    f.term.type(c.surname);
    f.term.press({kF3, kEnter, kEsc});
    f.term.press(' ');      // closes the message that tells why
    f.p.SLOT_RIN[1] = ind;  // the family screen shows him
    EXPECT_NO_THROW(MARRIAGE_FORM(f.p, ind, 1));
    EXPECT_EQ(f.term.pending(), 0u);
    EXPECT_EQ(f.p.db.MARRIAGE.records(), before);
    EXPECT_EQ(f.ind(ind).MRIN[1], 0);
    expectSound(f);
  }
}

}  // namespace
}  // namespace kl
