// The family screen as the user sees it: every row's text and colours,
// worked out from the window's layout table, for the families that matter.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "family/family.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::Fixture;
using test::rep;

// Runs the family screen until the scripted keys are used up; the terminal
// then shows the screen as it waited for the next key. True when MAIN
// returned of its own accord (the exit was confirmed).
bool runMain(Fixture& f, const std::vector<int>& keys) {
  for (int k : keys) f.term.press(k);
  try {
    MAIN(f.p);
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An attribute row: 80 cells of `base`, columns c1..c2 set to `colour`.
std::string attrs(const char* base) { return rep(base, 80); }
std::string paint(std::string row, int c1, int c2, const char* colour) {
  for (int c = c1; c <= c2; ++c) row.replace(static_cast<std::size_t>(c - 1) * 2, 2, colour);
  return row;
}

const std::string kBoxRow = at(at("", 1, "│"), 80, "│");

// What a table row shows. Empty texts are blank fields.
struct Shown {
  std::string sex = {}, name = {}, rin = {}, birth = {}, death = {};
};

// Screen row 9 + `row` for table row `row` (1..14), from the layout table:
// the label, the child number (right-aligned in 2 at column 9), sex at 13,
// name at 15, RIN at 48, birth at 55, death at 68.
std::string tableRow(int row, int childNumber, const Shown& s) {
  static const char* kLabels[] = {"", "Individ:", "Spouse:", "Father:", "Mother:"};
  std::string r = kBoxRow;
  if (row <= 4) {
    r = at(r, row == 1 ? 4 : 5, kLabels[row]);
  } else {
    r = at(r, 3, "Child   :");
    r = at(r, childNumber < 10 ? 10 : 9, std::to_string(childNumber));
  }
  r = at(r, 13, s.sex);
  r = at(r, 15, s.name);
  r = at(r, 48, s.rin);
  r = at(r, 55, s.birth);
  return at(r, 68, s.death);
}

// Table attributes: blue with the bar (blue on grey) over columns 15-46.
std::string tableAttrs(bool bar) { return bar ? paint(attrs("17"), 15, 46, "71") : attrs("17"); }

// Checks the fourteen table rows (screen rows 10-23), text and colours.
void expectTable(const Fixture& f, const std::vector<Shown>& rows, int firstChild, int barRow) {
  for (int row = 1; row <= 14; ++row) {
    const Shown blank{};
    const Shown& s = row <= static_cast<int>(rows.size()) ? rows[row - 1] : blank;
    const int childNumber = row > 4 ? firstChild + row - 5 : 0;
    EXPECT_EQ(f.row(9 + row), tableRow(row, childNumber, s)) << "table row " << row;
    EXPECT_EQ(upper(f.attrs(9 + row)), tableAttrs(row == barRow)) << "table row " << row;
  }
}

const Shown kAddSpouse{"", "----Add Spouse----"};
const Shown kAddFather{"", "----Add Father----"};
const Shown kAddMother{"", "----Add Mother----"};
const Shown kAddChild{"", "----Add Child-----"};
const Shown kBlank{};

TEST(FamilyScreen, EmptyDatabaseShowsTheWholeLayout) {
  Fixture f;
  EXPECT_FALSE(runMain(f, {}));

  const std::string topBar = rep("▀", 80);
  EXPECT_EQ(f.row(1), topBar);
  EXPECT_EQ(upper(f.attrs(1)), attrs("0C"));
  EXPECT_EQ(f.row(2), at("", 19, "KINLEDGER   The Yaro Family Tree Program"));
  EXPECT_EQ(upper(f.attrs(2)), attrs("0E"));
  EXPECT_EQ(f.row(3), rep(" ", 80));
  EXPECT_EQ(upper(f.attrs(3)), attrs("07"));
  EXPECT_EQ(f.row(4), rep(" ", 80));
  EXPECT_EQ(upper(f.attrs(4)), attrs("07"));
  EXPECT_EQ(f.row(5), topBar);
  EXPECT_EQ(upper(f.attrs(5)), attrs("0C"));

  std::string r6 = "";
  for (auto [col, text] : std::vector<std::pair<int, const char*>>{
           {7, "F1"}, {9, "-Help"}, {20, "F3"}, {22, "-Marriage"}, {33, "F5"}, {35, "-Notes"},
           {45, "F7"}, {47, "-MarrOrder"}, {62, "F9"}, {64, "-Utilities"}})
    r6 = at(r6, col, text);
  std::string r7 = "";
  for (auto [col, text] : std::vector<std::pair<int, const char*>>{
           {7, "F2"}, {9, "-InsChild"}, {20, "F4"}, {22, "-DelInd"}, {33, "F6"}, {35, "-Reports"},
           {45, "F8"}, {47, "-ChildOrder"}, {61, "Esc"}, {64, "-Exit"}})
    r7 = at(r7, col, text);
  std::string keyAttrs = attrs("03");
  for (auto [c1, c2] : std::vector<std::pair<int, int>>{{7, 8}, {20, 21}, {33, 34}, {45, 46}, {61, 63}})
    keyAttrs = paint(keyAttrs, c1, c2, "05");
  EXPECT_EQ(f.row(6), r6);
  EXPECT_EQ(f.row(7), r7);
  EXPECT_EQ(upper(f.attrs(6)), keyAttrs);
  EXPECT_EQ(upper(f.attrs(7)), keyAttrs);

  EXPECT_EQ(f.row(8), "┌" + rep("─", 78) + "┐");
  EXPECT_EQ(upper(f.attrs(8)), attrs("17"));
  EXPECT_EQ(f.row(9),
            at(kBoxRow, 12, "Sex   Name (PgDn-MoreChildren)       RIN     Birth        Death"));
  EXPECT_EQ(upper(f.attrs(9)), attrs("17"));
  expectTable(f, {{"", "--Add Individual--"}}, 1, 1);
  EXPECT_EQ(f.row(24), "└" + rep("─", 78) + "┘");
  EXPECT_EQ(upper(f.attrs(24)), attrs("17"));

  std::string r25 = "";
  std::string changeAttrs = attrs("03");
  for (auto [col, text] : std::vector<std::pair<int, const char*>>{
           {3, "Change:"}, {12, "S"}, {13, "pouse"}, {20, "F"}, {21, "ather"}, {28, "M"},
           {29, "other"}, {36, "C"}, {37, "hild"}, {43, "O"}, {44, "therMarr"}, {54, "R"},
           {55, "IN"}, {59, "N"}, {60, "ameSearch"}, {71, "T"}, {72, "ree"}})
    r25 = at(r25, col, text);
  for (int col : {12, 20, 28, 36, 43, 54, 59, 71}) changeAttrs = paint(changeAttrs, col, col, "05");
  EXPECT_EQ(f.row(25), r25);
  EXPECT_EQ(f.row(25),
            at("", 3, "Change:  Spouse  Father  Mother  Child  OtherMarr  RIN  NameSearch  Tree"));
  EXPECT_EQ(upper(f.attrs(25)), changeAttrs);
}

TEST(FamilyScreen, SpouseAndThreeChildren) {
  Fixture f;
  clearRecord(f.p.db.USR);
  f.p.db.USR.UNAME = "Jane Doe";
  f.p.db.USR.RTITLE = "The Doe Family";
  ASSERT_TRUE(f.p.db.USERID.add());
  ASSERT_TRUE(f.p.db.store.commit());
  const int16_t me = f.person("BROWN^Robert James", "M", "12 MAR 1850", "01 JAN 1920");
  const int16_t wife = f.person("GREEN^Alice", "F");
  const int16_t a = f.person("BROWN^Ann", "F", "02 FEB 1875");
  const int16_t b = f.person("BROWN^Bert", "M", "", "03 MAR 1880");
  f.person("OTHER^Filler");
  f.person("OTHER^Filler");
  const int16_t c = f.person("BROWN^Carl", "M");
  ASSERT_EQ(me, 1);
  ASSERT_EQ(c, 7);
  // The wife has no birth date but a christening date.
  ASSERT_TRUE(f.p.db.INDIVID.get(wife));
  f.p.db.IND.CHRDATE = "15 APR 1852";
  ASSERT_TRUE(f.p.db.INDIVID.put());
  ASSERT_TRUE(f.p.db.store.commit());
  f.marriage(me, wife, {a, b, c});

  runMain(f, {});
  // Header lines: the name centred in 32 from column 22, the title in 50 from 14.
  EXPECT_EQ(f.row(3), at("", 22 + 12, "Jane Doe"));
  EXPECT_EQ(f.row(4), at("", 14 + 18, "The Doe Family"));
  expectTable(f,
              {{"M", "Robert James BROWN", "00001", "12 MAR 1850", "01 JAN 1920"},
               {"F", "Alice GREEN", "00002", "15 APR 1852", ""},
               kAddFather,
               kAddMother,
               {"F", "Ann BROWN", "00003", "02 FEB 1875", ""},
               {"M", "Bert BROWN", "00004", "", "03 MAR 1880"},
               {"M", "Carl BROWN", "00007", "", ""},
               kAddChild},
              1, 1);
}

TEST(FamilyScreen, NoSpouseShowsChildrenButNoAddChild) {
  Fixture f;
  const int16_t me = f.person("LONE^Lou", "M");
  const int16_t a = f.person("LONE^Amy", "F");
  const int16_t b = f.person("LONE^Ben", "M");
  f.marriage(me, 0, {a, b});
  runMain(f, {});
  expectTable(f,
              {{"M", "Lou LONE", "00001"},
               kAddSpouse,
               kAddFather,
               kAddMother,
               {"F", "Amy LONE", "00002"},
               {"M", "Ben LONE", "00003"},
               kBlank},
              1, 1);
}

// Enter on "--Add Individual--" makes RIN 1 through the individual form; it
// is shown at once and saved when the step ends.
TEST(FamilyScreen, EnterOnAnEmptyDatabaseAddsTheFirstIndividual) {
  Fixture f;
  std::vector<int> keys = {kEnter, kEnter, 'M', kEnter};   // new individual, sex M
  for (char c : std::string("SMITH")) keys.push_back(c);
  keys.push_back(kEnter);
  for (char c : std::string("John")) keys.push_back(c);
  keys.push_back(kEnter);
  keys.push_back(kEsc);
  EXPECT_FALSE(runMain(f, keys));
  expectTable(f, {{"M", "John SMITH", "00001"}, kAddSpouse, kAddFather, kAddMother, kBlank}, 1, 1);
  EXPECT_FALSE(f.p.db.store.dirty()) << "the step was committed";
  EXPECT_EQ(f.ind(1).NAME.clip(), "SMITH^John");
}

// Enter on "----Add Spouse----" makes a new individual of the other sex and
// ties her in: she shows on row 2, and children can now be added.
TEST(FamilyScreen, EnterOnAddSpouseTiesTheNewSpouseIn) {
  Fixture f;
  f.person("SMITH^John", "M");
  EXPECT_FALSE(runMain(f, {kDown, kEnter, kEnter, kEsc}));
  expectTable(f,
              {{"M", "John SMITH", "00001"}, {"F", "?", "00002"}, kAddFather, kAddMother, kAddChild},
              1, 2);
  EXPECT_EQ(f.ind(1).MRIN[1], 1);
  EXPECT_EQ(f.ind(2).MRIN[1], 1);
}

// A family of `children` children of RIN 1 and RIN 2; the children's names
// are "No k KID".
void bigFamily(Fixture& f, int children) {
  const int16_t dad = f.person("KID^Dad", "M");
  const int16_t mum = f.person("KID^Mum", "F");
  std::vector<int16_t> kids;
  for (int k = 1; k <= children; ++k) kids.push_back(f.person("KID^No " + std::to_string(k)));
  const int16_t m = f.marriage(dad, mum);
  ASSERT_TRUE(f.p.db.MARRIAGE.get(m));
  for (int k = 1; k <= children; ++k) f.p.db.MAR.CHILD[k] = kids[static_cast<std::size_t>(k - 1)];
  ASSERT_TRUE(f.p.db.MARRIAGE.put());
  ASSERT_TRUE(f.p.db.store.commit());
}

std::string rin(int n) {
  std::string s = std::to_string(n);
  return std::string(5 - s.size(), '0') + s;
}

const Shown kDad{"M", "Dad KID", "00001"};
const Shown kMum{"F", "Mum KID", "00002"};
Shown kid(int k) { return {"M", "No " + std::to_string(k) + " KID", rin(k + 2)}; }

TEST(FamilyScreen, SecondPageOfChildren) {
  struct Case {
    int children;
    std::vector<Shown> rows;
  } cases[] = {
      // fewer than ten: every child row of the second page is blank
      {9, {kDad, kMum, kAddFather, kAddMother, kBlank}},
      {10, {kDad, kMum, kAddFather, kAddMother, kAddChild, kBlank}},
      {12, {kDad, kMum, kAddFather, kAddMother, kid(11), kid(12), kAddChild, kBlank}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    Fixture f;
    bigFamily(f, c.children);
    runMain(f, {kPgDn});
    expectTable(f, c.rows, 11, 1);
  }
}

TEST(FamilyScreen, PagingKeys) {
  struct Case {
    std::vector<int> keys;
    int firstChild;
  } cases[] = {
      {{kPgDn}, 11},
      {{kPgDn, kPgDn}, 11},   // the second PgDn does nothing
      {{kPgDn, kPgDn, kPgUp}, 1},
      {{kPgUp}, 1},
      {{kPgDn, 'x', kF6, kEsc}, 11},  // the page stays through other commands
  };
  for (const Case& c : cases) {
    Fixture f;
    bigFamily(f, 12);
    runMain(f, c.keys);
    const Shown first = c.firstChild == 1 ? kid(1) : kid(11);
    EXPECT_EQ(f.row(14), tableRow(5, c.firstChild, first)) << "keys " << c.keys.size();
    EXPECT_EQ(f.row(23), tableRow(14, c.firstChild + 9, c.firstChild == 1 ? kid(10) : kBlank));
  }
}

// The bar starts where it last stood, unless that row became blank.
TEST(FamilyScreen, BarStaysOnItsRowUnlessTheRowIsBlank) {
  struct Case {
    int children, downs, barAfterPgDn;
  } cases[] = {
      {12, 4, 5},    // child 1 -> child 11, same row
      {8, 11, 1},    // child 8 on row 12 -> the second page is blank: row 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    Fixture f;
    bigFamily(f, c.children);
    std::vector<int> keys(static_cast<std::size_t>(c.downs), kDown);
    runMain(f, keys);
    EXPECT_EQ(upper(f.attrs(9 + c.downs + 1)), tableAttrs(true)) << "bar before PgDn";
    keys.push_back(kPgDn);
    Fixture g;
    bigFamily(g, c.children);
    runMain(g, keys);
    for (int row = 1; row <= 14; ++row)
      EXPECT_EQ(upper(g.attrs(9 + row)), tableAttrs(row == c.barAfterPgDn)) << "row " << row;
  }
}

// The exit window over the empty family screen, while its answer is edited.
TEST(FamilyScreen, ExitWindowLayout) {
  Fixture f;
  EXPECT_FALSE(runMain(f, {kEsc}));
  // Screen rows 7-11, columns 46-69. Row 7: columns 46-59 show what lay
  // beneath; the tab "Esc-Exit" at 61 lies on a cyan strip from 60 to 69,
  // exactly over the screen's own "Esc-Exit".
  std::string r7 = "";
  for (auto [col, text] : std::vector<std::pair<int, const char*>>{
           {7, "F2"}, {9, "-InsChild"}, {20, "F4"}, {22, "-DelInd"}, {33, "F6"}, {35, "-Reports"},
           {45, "F8"}, {47, "-ChildOrder"}, {61, "Esc-Exit"}})
    r7 = at(r7, col, text);
  EXPECT_EQ(f.row(7), r7);
  std::string a7 = attrs("03");
  for (auto [c1, c2] : std::vector<std::pair<int, int>>{{7, 8}, {20, 21}, {33, 34}, {45, 46}, {61, 63}})
    a7 = paint(a7, c1, c2, "05");
  a7 = paint(a7, 60, 69, "30");
  EXPECT_EQ(upper(f.attrs(7)), a7);

  // Row 8: column 46 shows the box top beneath, 47-69 the window's top row.
  EXPECT_EQ(f.row(8), at("┌" + rep("─", 78) + "┐", 47, rep(" ", 23)));
  EXPECT_EQ(upper(f.attrs(8)), paint(attrs("17"), 47, 69, "30"));
  // Row 9: the shadow at 46 keeps the blank beneath in 07; the question at
  // 48; the answer at 68 in 03 while edited.
  EXPECT_EQ(f.row(9), at(at(at(kBoxRow, 12, "Sex   Name (PgDn-MoreChildren)       RIN     Birth        Death"),
                            46, rep(" ", 24)),
                         48, "Exit to DOS (Y/N)?:"));
  EXPECT_EQ(upper(f.attrs(9)), paint(paint(paint(attrs("17"), 46, 46, "07"), 47, 69, "30"), 68, 68, "03"));
  // Row 10: the shadow over the bar's row, the window body.
  EXPECT_EQ(upper(f.attrs(10)).substr(90, 48), "07" + rep("30", 23));
  // Row 11: shadow from 46 to 68, column 69 shows what lay beneath.
  EXPECT_EQ(upper(f.attrs(11)), paint(attrs("17"), 46, 68, "07"));
  EXPECT_EQ(f.row(11), at(kBoxRow, 5, "Spouse:"));
}

TEST(FamilyScreen, ExitAnswers) {
  struct Case {
    std::vector<int> keys;
    bool leaves;
  } cases[] = {
      {{kEsc, 'n', kEnter}, false},
      {{kEsc, kEnter}, false},
      {{kEsc, kEsc}, false},
      {{kEsc, 'y', kEnter}, true},
      {{kEsc, 'Y', kEnter}, true},
      {{kEsc, 'n', kEnter, kEsc, 'y', kEnter}, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    Fixture f;
    f.person("STAY^Sam", "M");
    EXPECT_EQ(runMain(f, c.keys), c.leaves);
    if (!c.leaves) {
      // Back on the family screen, unchanged and without the window.
      expectTable(f, {{"M", "Sam STAY", "00001"}, kAddSpouse, kAddFather, kAddMother, kBlank}, 1, 1);
      EXPECT_EQ(upper(f.attrs(8)), attrs("17"));
    }
  }
}

}  // namespace
}  // namespace kl
