// The list of an individual's marriages: its window, choosing an entry in
// either mode, and adding a marriage from it.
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
constexpr MarriageListMode kAdd = MarriageListMode::kChooseOrAdd;
constexpr MarriageListMode kOnly = MarriageListMode::kChooseOnly;

const std::string kBlank(80, ' ');

// A program as the family screen leaves it (the fixture alerts F1-F9 and Esc).
struct Alerted : Fixture {};

using test::attrRow;
using test::Span;

// John SMITH (1) married Mary JONES (2), then Ann WHITE (3).
struct TwoMarriages : Alerted {
  int16_t john = person("SMITH^John", "M");
  int16_t mary = person("JONES^Mary", "F");
  int16_t ann = person("WHITE^Ann", "F");
  int16_t first = marriage(john, mary);
  int16_t second = marriage(john, ann);
};

// 16 x 40 at screen row 9, column 20: window column c is screen column c + 19.
TEST(MarriageList, WindowRowsInModeZero) {
  TwoMarriages f;
  EXPECT_THROW(MULTMAR(f.p, f.john, kAdd), ScriptEnded);
  EXPECT_EQ(f.row(9), at(kBlank, 21, rep("▀", 39)));
  EXPECT_EQ(f.attrs(9), attrRow("07", {{21, 59, "3C"}}));
  EXPECT_EQ(f.row(10), at(kBlank, 29, "MULTIPLE MARRIAGES FOR"));
  EXPECT_EQ(f.attrs(10), attrRow("07", {{21, 59, "3E"}}));
  EXPECT_EQ(f.row(11), at(kBlank, 25, "John SMITH"));
  EXPECT_EQ(f.attrs(11), attrRow("07", {{21, 59, "30"}}));
  EXPECT_EQ(f.row(12), at(kBlank, 21, rep("─", 39)));
  EXPECT_EQ(f.row(13), at(kBlank, 23, "MRIN  RIN   Name"));
  // The bar on row 1, over window columns 3-39.
  EXPECT_EQ(f.row(14), at(at(at(kBlank, 22, "00001"), 28, "00002"), 34, "Mary JONES"));
  EXPECT_EQ(f.attrs(14), attrRow("07", {{21, 59, "30"}, {22, 58, "03"}}));
  EXPECT_EQ(f.row(15), at(at(at(kBlank, 22, "00002"), 28, "00003"), 34, "Ann WHITE"));
  EXPECT_EQ(f.attrs(15), attrRow("07", {{21, 59, "30"}}));
  EXPECT_EQ(f.row(16), at(kBlank, 34, "--Add Marriage--"));
  EXPECT_EQ(f.row(17), kBlank);
  EXPECT_EQ(f.row(22), at(kBlank, 21, rep("─", 39)));
  EXPECT_EQ(f.row(23), at(kBlank, 25, "F1-Help  Enter-Accept  Esc-Abort"));
  EXPECT_EQ(f.attrs(24), attrRow("07", {}));
}

TEST(MarriageList, Choosing) {
  struct Case {
    const char* name;
    MarriageListMode mode;
    std::vector<int> keys;
    int16_t result;
  } cases[] = {
      {"first", kAdd, {kEnter}, 1},
      {"second", kOnly, {kDown, kEnter}, 2},
      // Choosing only, the empty entry is blank and the bar steps over it.
      {"choosing only has no add row", kOnly, {kDown, kDown, kEnter}, 2},
      {"Esc", kAdd, {kDown, kEsc}, 0},
      {"other keys wait", kAdd, {'x', kPgDn, kF5, kEnter}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoMarriages f;
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(MULTMAR(f.p, f.john, c.mode), c.result);
  }
}

TEST(MarriageList, EightMarriagesAndNoAddRow) {
  Alerted f;
  const int16_t john = f.person("SMITH^John", "M");
  for (int k = 1; k <= 8; ++k) f.marriage(john, f.person("WIFE^No" + std::to_string(k), "F"));
  for (int k = 1; k < 8; ++k) f.term.press(kDown);
  f.term.press(kEnter);
  EXPECT_EQ(MULTMAR(f.p, john, kAdd), 8);
  EXPECT_THROW(MULTMAR(f.p, john, kAdd), ScriptEnded);
  EXPECT_EQ(f.row(21), at(at(at(kBlank, 22, "00008"), 28, "00009"), 34, "No8 WIFE"));
  for (int r = 14; r <= 21; ++r) EXPECT_EQ(f.row(r).find("--Add"), std::string::npos) << r;
}

// The spouse is the partner that is not the individual, whatever his sex now
// says; a spouse who was deleted shows RIN 00000 and no name; the list ends
// at the first empty entry.
TEST(MarriageList, SpouseIsThePartnerThatIsNotTheIndividual) {
  Alerted f;
  const int16_t pat = f.person("SMITH^Pat", " ");  // sex left blank, yet the husband
  const int16_t mary = f.person("JONES^Mary", "F");
  f.marriage(pat, mary);
  f.marriage(pat, 0);
  const int16_t third = f.marriage(pat, 0);
  f.p.db.INDIVID.get(pat);
  f.p.db.IND.MRIN[3] = 0;
  f.p.db.IND.MRIN[4] = third;  // after a gap: not shown
  f.p.db.INDIVID.put();
  EXPECT_THROW(MULTMAR(f.p, pat, kAdd), ScriptEnded);
  EXPECT_EQ(f.row(14), at(at(at(kBlank, 22, "00001"), 28, "00002"), 34, "Mary JONES"));
  EXPECT_EQ(f.row(15), at(at(kBlank, 22, "00002"), 28, "00000"));
  EXPECT_EQ(f.row(16), at(kBlank, 34, "--Add Marriage--"));
  EXPECT_EQ(f.row(17), kBlank);
}

// Enter on the add row makes a marriage through the marriage form and shows
// the list again with it; Esc still returns 0.
TEST(MarriageList, AddingThenEscReturnsZero) {
  Alerted f;
  const int16_t john = f.person("SMITH^John", "M");
  // The add row; "N" and the individual form; the marriage form; the list.
  f.term.press({kEnter, kEnter, kEsc, kEsc, kEsc});
  EXPECT_EQ(MULTMAR(f.p, john, kAdd), 0);
  ASSERT_EQ(f.p.db.MARRIAGE.records(), 1);
  EXPECT_EQ(f.ind(john).MRIN[1], 1);
  EXPECT_TRUE(checkLinks(f.p.db).empty());

  EXPECT_THROW(MULTMAR(f.p, john, kAdd), ScriptEnded);
  EXPECT_EQ(f.row(14), at(at(at(kBlank, 22, "00001"), 28, "00002"), 34, "?"));
  EXPECT_EQ(f.row(15), at(kBlank, 34, "--Add Marriage--"));
}

// Mode 1 for someone without marriages: nothing can be chosen, and Enter
// gives 0 instead of making a marriage.
TEST(MarriageList, ModeOneWithoutMarriages) {
  Alerted f;
  const int16_t john = f.person("SMITH^John", "M");
  f.term.press(kEnter);
  EXPECT_EQ(MULTMAR(f.p, john, kOnly), 0);
  EXPECT_EQ(f.p.db.MARRIAGE.records(), 0);
}

}  // namespace
}  // namespace kl
