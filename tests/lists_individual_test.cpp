// The individual list: its menu window, the list by name and by RIN byte for
// byte, an empty file, deleted individuals left out, and paging at a RIN of
// 10000 and more.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "reports/lists.h"
#include "support/report_lines.h"

namespace kl {
namespace {

using namespace test;

// The page header for a subtitle, with the fixture's setup strings and title.
std::string header(std::string_view subtitle) {
  return block({
      pad("SETUP-ONE", 80),
      line(68, {{19, pad("", 17) + "The SMITH Family"}}),
      line(55, {{32, "INDIVIDUAL RECORD REPORT"}}),
      line(68, {{19, subtitle}}),
      pad("SETUP-TWO", 80),
      line(121, {{105, "Date:"}, {111, "DEC 21,1987"}}),
      chars('=', 133),
      line(110, {{1, "RIN"}, {6, "Sex"}, {11, "Name"}, {41, "MRIN"}, {48, "Birth(Chr)"}, {62, "Place"},
                 {92, "Death(Bur)"}, {106, "Place"}}),
      chars('-', 133),
  });
}
std::string footer(std::string_view page) {
  return block({chars('=', 133),
                line(118, {{5, "* Indicates Multiple Marriages"}, {110, "Page:"}, {116, page}})},
               true);
}
const std::string kByName = "            Sorted by Name (Surname first)";
const std::string kByRin = "     Sorted by Record Identification Number (RIN)";

// John SMITH (1) married twice, Mary JONES (2) known by christening and
// burial, a deleted record (3), Tom BROWN (4) without marriages, Ann WHITE (5).
struct Family : ListFixture {
  Family() {
    const int16_t slc = place("Salt Lake City");
    const int16_t provo = place("Provo");
    john = person("SMITH^John", "M", "05 MAR 1851", "10 JUN 1920");
    edit(john, [&](IndRecord& r) {
      r.BIRTHPLACE = slc;
      r.DEATHPLACE = slc;
    });
    mary = person("JONES^Mary", "F");
    edit(mary, [&](IndRecord& r) {
      r.CHRDATE = "12 APR 1855";
      r.CHRPLACE = provo;
      r.BURDATE = "01 JAN 1930";
      r.BURPLACE = slc;
    });
    person("@^@", "");
    tom = person("BROWN^Tom", "M", "", "02 FEB 1900");
    ann = person("WHITE^Ann", "F");
    marriage(john, mary);
    marriage(john, ann);
  }
  int16_t john = 0, mary = 0, tom = 0, ann = 0;
};

const std::string kJohn = line(133, {{1, "0001"}, {6, "M"}, {8, "John SMITH"}, {41, "0001"}, {45, "*"},
                                     {48, "05 MAR 1851"}, {60, "Salt Lake City"}, {92, "10 JUN 1920"},
                                     {104, "Salt Lake City"}});
const std::string kMary = line(133, {{1, "0002"}, {6, "F"}, {8, "Mary JONES"}, {41, "0001"}, {47, "c"},
                                     {48, "12 APR 1855"}, {60, "Provo"}, {91, "b"}, {92, "01 JAN 1930"},
                                     {104, "Salt Lake City"}});
const std::string kTom = line(133, {{1, "0004"}, {6, "M"}, {8, "Tom BROWN"}, {41, "0000"}, {92, "02 FEB 1900"}});
const std::string kAnn = line(133, {{1, "0005"}, {6, "F"}, {8, "Ann WHITE"}, {41, "0002"}});

TEST(IndividualList, ByNameAndByRinByteForByte) {
  const struct {
    const char* name;
    std::vector<int> keys;
    std::string bytes;
  } cases[] = {
      {"alphabetical", {kEnter, kEsc},
       header(kByName) + detail(kTom) + detail(kMary) + detail(kJohn) + detail(kAnn) + padding(61, 4) +
           footer("  1")},
      // F3 ends the menu too and prints the highlighted item.
      {"RIN sorted", {kDown, kF3, kEsc},
       header(kByRin) + detail(kJohn) + detail(kMary) + detail(kTom) + detail(kAnn) + padding(61, 4) +
           footer("  1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Family f;
    for (int k : c.keys) f.term.press(k);
    RINRPT(f.p);
    ASSERT_EQ(f.host.outputs.size(), 1u);
    EXPECT_EQ(f.host.outputs[0]->bytes, c.bytes);
    EXPECT_TRUE(f.host.outputs[0]->closed);
  }
}

// No individuals: one page, its body 61 empty lines. Two prints from the
// menu are two outputs.
TEST(IndividualList, AnEmptyFileGivesOnePaddedPage) {
  ListFixture f;
  f.term.press({kEnter, kEnter, kEsc});
  RINRPT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 2u);
  const std::string page = header(kByName) + padding(61, 0) + footer("  1");
  EXPECT_EQ(f.host.outputs[0]->bytes, page);
  EXPECT_EQ(f.host.outputs[1]->bytes, page);
}

// 10,001 individuals by RIN: 61 to a page, so 164 pages, the last holding
// 58 lines; RINs from 10000 print as asterisks.
TEST(IndividualList, PagesAndRinsBeyondFourDigits) {
  Fixture f;
  for (int i = 1; i <= 10001; ++i) {
    clearRecord(f.p.db.IND);
    f.p.db.IND.NAME = "P^" + std::to_string(i);
    f.p.db.IND.SEX = "M";
    f.p.db.INDIVID.add();
  }
  f.p.db.store.commit();
  f.term.press({kDown, kEnter, kEsc});
  RINRPT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string& bytes = f.host.outputs[0]->bytes;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 164);
  const std::string row9999 = line(133, {{1, "9999"}, {6, "M"}, {8, "9999 P"}, {41, "0000"}});
  const std::string row10000 = line(133, {{1, "****"}, {6, "M"}, {8, "10000 P"}, {41, "0000"}});
  const std::string row10001 = line(133, {{1, "****"}, {6, "M"}, {8, "10001 P"}, {41, "0000"}});
  const std::string tail = detail(row9999) + detail(row10000) + detail(row10001) + padding(61, 58) +
                           block({chars('=', 133), line(118, {{5, "* Indicates Multiple Marriages"},
                                                              {110, "Page:"}, {116, "164"}})},
                                 true);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
  // Page 2 starts after the 61 lines of page 1 with its own header.
  const std::string page2 = detail(line(133, {{1, "0061"}, {6, "M"}, {8, "61 P"}, {41, "0000"}})) +
                            padding(61, 61) + footer("  1") + pad("", 80) + "\n";
  EXPECT_NE(bytes.find(page2), std::string::npos);
}

// The menu opens centred when nothing was shown before; its message lines
// are blank again after printing.
TEST(IndividualList, MenuWindow) {
  Family f;
  f.term.press(kEnter);
  EXPECT_THROW(RINRPT(f.p), ScriptEnded);
  // 12 x 23 at row 7, column 29.
  EXPECT_EQ(f.row(7), at(kBlank, 30, rep("▀", 22)));
  EXPECT_EQ(f.attrs(7), attrRow({{30, 51, "3C"}}));
  EXPECT_EQ(f.row(8), at(kBlank, 31, "INDIVIDUAL NAME LIST"));
  EXPECT_EQ(f.attrs(8), attrRow({{30, 51, "3E"}}));
  EXPECT_EQ(f.row(9), at(kBlank, 30, rep("─", 22)));
  EXPECT_EQ(f.row(10), at(kBlank, 35, "Alphabetical"));
  EXPECT_EQ(f.attrs(10), attrRow({{30, 51, "30"}, {35, 46, "03"}}));
  EXPECT_EQ(f.row(11), at(kBlank, 35, "RIN sorted"));
  EXPECT_EQ(f.row(12), at(kBlank, 35, "Ord Chk List"));
  EXPECT_EQ(f.row(14), kBlank);
  EXPECT_EQ(f.attrs(14), attrRow({{30, 51, "30"}, {34, 48, "34"}}));
  EXPECT_EQ(f.row(16), at(kBlank, 30, rep("─", 22)));
  EXPECT_EQ(f.row(17), at(kBlank, 33, "F1-Help  Esc-Quit"));
  EXPECT_EQ(f.attrs(18), attrRow({}));
  EXPECT_EQ(f.host.outputs.size(), 1u);
}

}  // namespace
}  // namespace kl
