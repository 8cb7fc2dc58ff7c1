// Name search: where the list starts, paging both ways, the mode filters,
// the choice returned and the windows as drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choose/choose.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::Fixture;
using test::rep;
using test::attrRow;
using test::Span;


std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class NameSearch : public ::testing::Test {
 protected:
  NameSearch() {
    f.p.SLOT_RIN[1] = 1;
  }

  // The list rows on screen when the scripted keys have run out, as
  // "RIN name"; a blank row is "".
  std::vector<std::string> page(SearchFor mode = SearchFor::kAnyone) {
    EXPECT_THROW(NAMESEARCH(f.p, mode), ScriptEnded);
    std::vector<std::string> rows;
    for (int r = 10; r <= 19; ++r) {
      std::string bytes = f.term.rowBytes(r);
      std::string row = clipped(bytes.substr(19, 5) + " " + bytes.substr(26, 32));
      rows.push_back(row == " " ? "" : row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  Fixture f;
};

using Rows = std::vector<std::string>;

// A list row as page() gives it: RIN with leading zeros, a blank, the name.
std::string rinRow(int rin, const std::string& name) {
  std::string digits = std::to_string(rin);
  return std::string(5 - digits.size(), '0') + digits + " " + name;
}

TEST_F(NameSearch, StartsAtTheTypedNameInStoredByteOrder) {
  f.person("JONES^Bob");
  f.person("SMIT^Zed");
  f.person("SMITH^John");
  f.person("SMITHERS^Ann");
  f.person("SMYTHE^Al");
  f.person("@^@", "");

  // Surname only: SMITHERS sorts before SMITH^ (capitals below "^"); the
  // typed text counts without Enter.
  f.term.type("SMITH");
  f.term.press(kF3);
  EXPECT_EQ(page(), (Rows{"00004 Ann SMITHERS", "00003 John SMITH", "00002 Zed SMIT",
                          "00005 Al SMYTHE"}));

  // With a given name the list starts at SMITH^John.
  f.term.type("SMITH");
  f.term.press(kEnter);
  f.term.type("John");
  f.term.press(kF3);
  EXPECT_EQ(page(), (Rows{"00003 John SMITH", "00002 Zed SMIT", "00005 Al SMYTHE"}));

  // Nothing typed: from the beginning, the deleted record never shows.
  f.term.press(kF3);
  EXPECT_EQ(page(), (Rows{"00001 Bob JONES", "00004 Ann SMITHERS", "00003 John SMITH",
                          "00002 Zed SMIT", "00005 Al SMYTHE"}));
}

TEST_F(NameSearch, CompletingTheGivenNameGoesBackToTheSurname) {
  f.person("JONES^Bob");
  f.person("JONES^John");
  f.person("SMITH^John");
  f.term.type("SMITH");
  f.term.press(kEnter);
  f.term.type("John");
  f.term.press(kEnter);
  f.term.type("JONES");  // replaces the surname
  f.term.press(kF3);
  EXPECT_EQ(page(), (Rows{"00002 John JONES", "00003 John SMITH"}));
}

TEST_F(NameSearch, NextPageFollowsRowTenByPosition) {
  for (const char* g : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
    f.person(std::string("SMITH^") + g);
  f.person("SMITH^John");        // 10
  f.person("SMITH^John Henry");  // 11: shown, though it sorts before SMITH^Johnzzz
  f.person("SMITH^Karl");        // 12

  f.term.type("SMITH");
  f.term.press(kF3);
  Rows first = page();
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first[9], "00010 John SMITH");

  f.term.type("SMITH");
  f.term.press({kF3, kPgDn});
  EXPECT_EQ(page(), (Rows{"00011 John Henry SMITH", "00012 Karl SMITH"}));
}

TEST_F(NameSearch, PagingAtBothEnds) {
  Rows ten;
  for (int i = 1; i <= 10; ++i) {
    std::string g(1, static_cast<char>('A' + i - 1));
    f.person("KING^" + g);
    ten.push_back(rinRow(i, g + " KING"));
  }

  struct Case {
    const char* what;
    std::vector<int> keys;
    Rows expected;
  } cases[] = {
      {"first page", {kF3}, ten},
      {"PgUp on the first page", {kF3, kPgUp}, ten},
      {"PgDn past exactly ten", {kF3, kPgDn}, {}},
      {"PgDn again does nothing", {kF3, kPgDn, kPgDn}, {}},
      {"PgUp from the blank page", {kF3, kPgDn, kPgDn, kPgUp}, ten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(page(), c.expected);
  }
}

TEST_F(NameSearch, PgUpShowsTheTenBeforeRowOne) {
  auto letter = [](int i) { return std::string(1, static_cast<char>('A' + i - 1)); };
  // RINs 1-25: LEE^Aa .. LEE^Ya.
  for (int i = 1; i <= 25; ++i) f.person("LEE^" + letter(i) + "a");
  auto pageOf = [&](int from) {
    Rows rows;
    for (int i = from; i < from + 10; ++i) rows.push_back(rinRow(i, letter(i) + "a LEE"));
    return rows;
  };
  f.term.type("LEE");
  f.term.press({kEnter, 'A', 'a', kF3, kPgDn, kPgDn, kPgUp});
  EXPECT_EQ(page(), pageOf(11));
  f.term.type("LEE");
  f.term.press({kEnter, 'A', 'a', kF3, kPgDn, kPgUp});
  EXPECT_EQ(page(), pageOf(1));

  // RINs 26-50: KING^A .. KING^Y. On the third page row 1 is KING^U; PgUp
  // shows the ten names before it, KING^K .. KING^T, by position.
  for (int i = 1; i <= 25; ++i) f.person("KING^" + letter(i));
  Rows second;
  for (int i = 11; i <= 20; ++i) second.push_back(rinRow(25 + i, letter(i) + " KING"));
  f.term.type("KING");
  f.term.press({kF3, kPgDn, kPgDn, kPgUp});
  EXPECT_EQ(page(), second);
}

TEST_F(NameSearch, EachModeFiltersItsPeople) {
  f.person("ADAMS^Ann", "F");
  f.person("BAKER^Bob", "M");
  f.person("CLARK^Cid", "M");
  f.person("DAVIS^Dee", "F");
  f.person("@^@", "");
  f.person("@GONE^Gus", "M");
  f.marriage(2, 1, {3, 4});

  struct Case {
    SearchFor mode;
    Rows expected;
  } cases[] = {
      {SearchFor::kAnyone, {"00001 Ann ADAMS", "00002 Bob BAKER", "00003 Cid CLARK", "00004 Dee DAVIS"}},
      {SearchFor::kWithoutParents, {"00001 Ann ADAMS", "00002 Bob BAKER"}},
      {SearchFor::kMen, {"00002 Bob BAKER", "00003 Cid CLARK"}},
      {SearchFor::kWomen, {"00001 Ann ADAMS", "00004 Dee DAVIS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(static_cast<int>(c.mode)));
    f.term.press(kF3);
    EXPECT_EQ(page(c.mode), c.expected);
  }
}

TEST_F(NameSearch, ReturnsTheRinUnderTheBarOrZero) {
  f.person("ADAMS^Ann");
  f.person("BAKER^Bob");
  f.person("CLARK^Cid");

  f.term.press({kF3, kDown, kEnter});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 2);
  f.term.press({kF3, kEsc});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
  f.term.press(kEsc);
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
  // A page without names: Enter chooses nobody, and PgUp still works.
  f.term.type("ZZ");
  f.term.press({kF3, kEnter});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
  f.term.type("ZZ");
  f.term.press({kF3, kPgUp, kEnter});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 1);
  EXPECT_EQ(f.term.pending(), 0u);
}

TEST_F(NameSearch, NameInAnotherCaseStartsAtItsFirstMatchWhenThePageIsEmpty) {
  f.person("ADAMS^Ann");         // 1
  f.person("WHITFIELD^John");    // 2
  f.person("WHITFIELD^Mary");    // 3
  f.person("Whitfield^Jo");      // 4
  f.person("ZANE^Zoe", "F");     // 5
  f.person("M\x81LLER^Hans");    // 6: a small u-umlaut in a capital name
  // In key order: ADAMS, M\x81LLER, WHITFIELD^John, WHITFIELD^Mary, Whitfield, ZANE.

  struct Case {
    const char* surname;   // typed, UTF-8
    const char* given;
    SearchFor mode;
    Rows expected;
  } cases[] = {
      // "whitfield" sorts after every stored name: the list starts at WHITFIELD^John.
      {"whitfield", "", SearchFor::kAnyone,
       {"00002 John WHITFIELD", "00003 Mary WHITFIELD", "00004 Jo Whitfield", "00005 Zoe ZANE"}},
      {"whitfield", "mar", SearchFor::kAnyone,
       {"00003 Mary WHITFIELD", "00004 Jo Whitfield", "00005 Zoe ZANE"}},
      {"whit", "mar", SearchFor::kAnyone, {}},        // nobody begins with "whit^mar"
      {"whitfieldx", "", SearchFor::kAnyone, {}},
      {"whitfield", "", SearchFor::kWomen, {}},       // the first match must pass the mode
      {"m\xC3\x9Cller", "", SearchFor::kAnyone,      // a capital U-umlaut typed
       {"00006 Hans M\x81LLER", "00002 John WHITFIELD", "00003 Mary WHITFIELD", "00004 Jo Whitfield",
        "00005 Zoe ZANE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.surname) + "^" + c.given);
    f.term.type(c.surname);
    f.term.press(kEnter);
    f.term.type(c.given);
    f.term.press(kF3);
    EXPECT_EQ(page(c.mode), c.expected);
  }

  // A page that shows names stays as it is, though the typed one is not on
  // it: "Whit@" sorts after both WHITFIELDs.
  f.term.type("Whit");
  f.term.press(kF3);
  EXPECT_EQ(page(), (Rows{"00004 Jo Whitfield", "00005 Zoe ZANE"}));
}

TEST_F(NameSearch, F4ListsTheSurnamesThatSoundLikeTheTypedOne) {
  // Smith is S530; Smyth, SCHMIDT (S530: C and H code as 2 and skip; M 5, D 3)
  // and smithe sound alike. Ashcraft (A261) and Sanders (S536) do not; SMITS
  // (S532) neither.
  f.person("SMITH^John");            // 1
  f.person("Smyth^Ann", "F");        // 2
  f.person("SCHMIDT^Karl");          // 3
  f.person("smithe^Lou", "F");       // 4
  f.person("SANDERS^Sam");           // 5
  f.person("SMITS^Pim");             // 6
  f.person("ASHCRAFT^Al");           // 7
  f.person("'SMITH^Tom");            // 8: a name that begins with no letter
  f.person("@^@", "");               // 9: deleted
  f.person("SNEED^Jon");             // 10: S530 too
  f.person("SMITH^Jo Ann", "F");     // 11

  struct Case {
    const char* surname;
    const char* given;
    SearchFor mode;
    Rows expected;
  } cases[] = {
      {"Smith", "", SearchFor::kAnyone,
       {"00008 Tom 'SMITH", "00003 Karl SCHMIDT", "00011 Jo Ann SMITH", "00001 John SMITH",
        "00010 Jon SNEED", "00002 Ann Smyth", "00004 Lou smithe"}},
      {"smyth", "jo", SearchFor::kAnyone, {"00011 Jo Ann SMITH", "00001 John SMITH", "00010 Jon SNEED"}},
      {"SMITH", "JO A", SearchFor::kAnyone, {"00011 Jo Ann SMITH"}},
      {"Smith", "", SearchFor::kWomen, {"00011 Jo Ann SMITH", "00002 Ann Smyth", "00004 Lou smithe"}},
      {"Ashcroft", "", SearchFor::kAnyone, {"00007 Al ASHCRAFT"}},
      {"Smits", "", SearchFor::kMen, {"00006 Pim SMITS"}},
      {"Zzyzx", "", SearchFor::kAnyone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.surname) + "^" + c.given);
    f.term.type(c.surname);
    f.term.press(kEnter);
    f.term.type(c.given);
    f.term.press(kF4);
    EXPECT_EQ(page(c.mode), c.expected);
  }
}

TEST_F(NameSearch, SoundsLikeListPagesAndChoosesLikeTheNameList) {
  // 25 who sound like LEE (L000), among others that do not.
  auto letter = [](int i) { return std::string(1, static_cast<char>('A' + i - 1)); };
  for (int i = 1; i <= 25; ++i) {
    f.person("LEE^" + letter(i));     // odd RINs from 1
    f.person("LEWIS^" + letter(i));   // L200, even RINs
  }
  auto pageOf = [&](int from, int to) {
    Rows rows;
    for (int i = from; i <= to; ++i) rows.push_back(rinRow(2 * i - 1, letter(i) + " LEE"));
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<int> keys;
    Rows expected;
  } cases[] = {
      {"first page", {kF4}, pageOf(1, 10)},
      {"second", {kF4, kPgDn}, pageOf(11, 20)},
      {"third", {kF4, kPgDn, kPgDn}, pageOf(21, 25)},
      {"PgDn on the last page does nothing", {kF4, kPgDn, kPgDn, kPgDn}, pageOf(21, 25)},
      {"back", {kF4, kPgDn, kPgDn, kPgUp}, pageOf(11, 20)},
      {"back at the beginning", {kF4, kPgDn, kPgUp, kPgUp}, pageOf(1, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.term.type("Ley");
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(page(), c.expected);
  }

  f.term.type("Ley");
  f.term.press({kF4, kPgDn, kDown, kEnter});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 2 * 12 - 1);
  f.term.type("Ley");
  f.term.press({kF4, kEsc});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
  // No letter typed, no code: F4 beeps and the search window stays.
  f.term.press({kF4, kEsc});
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
  EXPECT_EQ(f.term.pending(), 0u);
}

TEST_F(NameSearch, NobodyOnTheFamilyScreenGivesTheMessage) {
  f.person("ADAMS^Ann");
  f.p.SLOT_RIN[1] = 0;
  EXPECT_THROW(NAMESEARCH(f.p, SearchFor::kAnyone), ScriptEnded);
  // The box is placed by default; find it by its text.
  int row = 0;
  std::size_t col = std::string::npos;
  for (int r = 1; r <= 25 && col == std::string::npos; ++r)
    if ((col = f.term.rowBytes(r).find("No Individuals Available")) != std::string::npos) row = r;
  ASSERT_NE(col, std::string::npos);
  int left = static_cast<int>(col) + 1 - 3;  // the text stands at column 4
  EXPECT_EQ(f.term.rowBytes(row - 1).substr(left, 28), std::string(28, '\xDF'));
  EXPECT_EQ(f.attrs(row - 1).substr(2 * left, 56), rep("3C", 28));
  EXPECT_EQ(f.attrs(row).substr(2 * left, 56), rep("30", 28));
  EXPECT_EQ(f.attrs(row).substr(2 * (left - 1), 2), "07");

  f.term.press('x');
  EXPECT_EQ(NAMESEARCH(f.p, SearchFor::kAnyone), 0);
}

TEST_F(NameSearch, WindowsAsDrawn) {
  f.person("SMITH^John");
  f.person("SMITHERS^Ann");
  f.term.type("SMITH");
  f.term.press(kF3);
  EXPECT_THROW(NAMESEARCH(f.p, SearchFor::kAnyone), ScriptEnded);

  const std::string blank(80, ' ');
  // Search window at row 4, column 15, 19 x 48; list window over its rows 7-16.
  EXPECT_EQ(f.row(4), at(blank, 16, rep("▀", 47)));
  EXPECT_EQ(f.attrs(4), attrRow({{16, 62, "3C"}}));
  EXPECT_EQ(f.row(5), at(blank, 32, "NAME SEARCH"));
  EXPECT_EQ(f.attrs(5), attrRow({{16, 62, "3E"}}));
  EXPECT_EQ(f.row(6), at(blank, 16, rep("─", 47)));
  EXPECT_EQ(f.attrs(6), attrRow({{16, 62, "3B"}}));
  EXPECT_EQ(f.row(7), at(at(blank, 21, "Surname:"), 29, "SMITH"));
  EXPECT_EQ(f.attrs(7), attrRow({{16, 62, "30"}}));
  EXPECT_EQ(f.row(8), at(blank, 18, "Given Name:"));
  EXPECT_EQ(f.row(9), at(blank, 16, rep("─", 47)));
  EXPECT_EQ(f.row(10), at(at(blank, 20, "00002"), 27, "Ann SMITHERS"));
  EXPECT_EQ(f.attrs(10), attrRow({{16, 62, "30"}, {26, 58, "03"}}));
  EXPECT_EQ(f.row(11), at(at(blank, 20, "00001"), 27, "John SMITH"));
  EXPECT_EQ(f.attrs(11), attrRow({{16, 62, "30"}}));
  EXPECT_EQ(f.row(12), blank);
  EXPECT_EQ(f.attrs(19), attrRow({{16, 62, "30"}}));
  EXPECT_EQ(f.row(20), at(blank, 16, rep("─", 47)));
  EXPECT_EQ(f.row(21), at(blank, 17, "F3-Search  PgUp/PgDn  Enter-Accept  Esc-Abort"));
  EXPECT_EQ(f.attrs(21), attrRow({{16, 62, "30"}}));
  EXPECT_EQ(f.row(22), blank);
  EXPECT_EQ(f.attrs(22), attrRow({}));
}

}  // namespace
}  // namespace kl
