// The ordinance check list: its window, the ancestors generation by
// generation byte for byte (a missing mother, a second marriage, sealed
// children), an individual without marriages, a RIN that names nobody, the
// name search, and a loop of ancestors that fills the queue.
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

std::string header(std::string_view ancestorsOf) {
  return block({
      pad("SETUP-ONE", 80),
      line(68, {{19, pad("", 17) + "The SMITH Family"}}),
      line(53, {{34, "ORDINANCE CHECK LIST"}}),
      line(68, {{19, ancestorsOf}}),
      pad("SETUP-TWO", 80),
      line(112, {{96, "Date:"}, {102, "DEC 21,1987"}}),
      chars('=', 133),
      line(124, {{1, "RIN"}, {6, "Sex"}, {11, "Name"}, {41, "MRIN"}, {48, "Baptism"}, {64, "Endowment"},
                 {80, "Seal Parents"}, {96, "Seal Spouse"}, {112, "Seal Children"}}),
      chars('-', 133),
  });
}
const std::string kFooter =
    block({chars('=', 133), line(118, {{4, "* Indicates Multiple marriages"}, {110, "Page:"}, {116, "  1"}})},
          true);

// John SMITH (1); his parents Henry (2) and Alice (3); Henry's parents Adam
// (4) and Eve (5); Alice's father Carl (6), her mother unknown; Carl's
// father Otto (7), his mother unknown. John married Sarah (8), with Kate (9,
// sealed to parents) and Bob (10), and then Lucy (11). Zed (12) has nobody.
struct Tree : ListFixture {
  Tree() {
    for (const char* name : {"SMITH^John", "SMITH^Henry", "BROWN^Alice", "SMITH^Adam", "GREEN^Eve",
                             "BROWN^Carl", "BROWN^Otto", "HALL^Sarah", "SMITH^Kate", "SMITH^Bob",
                             "KING^Lucy", "NOBODY^Zed"})
      person(name, "M");
    for (int16_t woman : {3, 5, 8, 9, 11}) edit(woman, [](IndRecord& r) { r.SEX = "F"; });
    marriage(2, 3, {1});
    marriage(4, 5, {2});
    marriage(6, 0, {3});
    marriage(7, 0, {6});
    const int16_t sarah = marriage(1, 8, {9, 10});
    marriage(1, 11);
    p.db.MARRIAGE.get(sarah);
    p.db.MAR.SEALDATE = "02 FEB 1880";
    p.db.MAR.SEALPLACE = "LOG";
    p.db.MARRIAGE.put();
    p.db.store.commit();
    edit(1, [](IndRecord& r) {
      r.BAPDATE = "03 MAR 1860";
      r.BAPTEMP = "SLC";
      r.ENDDATE = "04 APR 1870";
      r.ENDTEMP = "SGE";
    });
    edit(2, [](IndRecord& r) {
      r.SEALDATE = "05 MAY 1890";
      r.SEALTEMP = "MTI";
    });
    edit(9, [](IndRecord& r) {
      r.SEALDATE = "01 JAN 1900";
      r.SEALTEMP = "SLC";
    });
    edit(10, [](IndRecord& r) { r.SEALTEMP = "SLC"; });   // a temple without a date
  }
};

// A printed detail line: RIN, sex and name in the first 40 columns, then the
// rest of the 128 as printed, its blank runs written as counts.
std::string printed(std::string_view who, const std::string& rest) { return pad(who, 40) + rest; }
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::vector<std::string> kJohnsAncestors = {
    printed("0001 M John SMITH",
            "0005* 03 MAR 1860 SLC 04 APR 1870 SGE " + blanks(16) + "02 FEB 1880 LOG 01 JAN 1900" + blanks(2) +
                " 2/ 2"),
    printed("0002 M Henry SMITH", "0001" + blanks(34) + "05 MAY 1890 MTI" + blanks(30) + " 0/ 1"),
    printed("0003 F Alice BROWN", "0001" + blanks(79) + " 0/ 1"),
    printed("0004 M Adam SMITH", "0002" + blanks(66) + "05 MAY 1890" + blanks(2) + " 1/ 1"),
    printed("0005 F Eve GREEN", "0002" + blanks(66) + "05 MAY 1890" + blanks(2) + " 1/ 1"),
    printed("0006 M Carl BROWN", "0003" + blanks(79) + " 0/ 1"),
    printed("0007 M Otto BROWN", "0004" + blanks(79) + " 0/ 1"),
};

TEST(OrdinanceCheck, AncestorsGenerationByGeneration) {
  const struct {
    const char* name;
    std::vector<int> keys;
    const char* typed;
    std::string bytes;
  } cases[] = {
      // Typed without Enter: the RIN on the screen counts.
      {"John", {kF3, kEsc}, "1",
       [] {
         std::string s = header(pad("", 13) + "Ancestors of John SMITH");
         for (const std::string& l : kJohnsAncestors) s += detail(l);
         return s + padding(61, 7) + kFooter;
       }()},
      {"no marriage, no parents", {kEnter, kF3, kEsc}, "12",
       header(pad("", 13) + "Ancestors of Zed NOBODY") +
           detail(printed("0012 M Zed NOBODY", "0000" + blanks(50) + "---None---" + blanks(19) + " 0/ 0")) +
           padding(61, 1) +
           kFooter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tree f;
    f.term.type(c.typed);
    for (int k : c.keys) f.term.press(k);
    ORDCHK(f.p);
    ASSERT_EQ(f.host.outputs.size(), 1u);
    EXPECT_EQ(f.host.outputs[0]->bytes, c.bytes);
  }
}

// A RIN outside the file, 0 or a deleted individual prints nothing.
TEST(OrdinanceCheck, NobodyPrintsNothing) {
  for (const char* typed : {"13", "0", "3"}) {
    SCOPED_TRACE(typed);
    Tree f;
    f.edit(3, [](IndRecord& r) { r.NAME = "@^@"; });
    f.term.type(typed);
    f.term.press({kF3, kEsc});
    ORDCHK(f.p);
    EXPECT_TRUE(f.host.outputs.empty());
  }
}

// A parent RIN past the end has no line of his own and no parents, and
// takes nothing from the record read before.
TEST(OrdinanceCheck, AnAncestorWhoIsNotThereHasNoLine) {
  Tree f;
  const int16_t odd = f.person("ORPHAN^Odd", "M");
  f.marriage(99, 2, {odd});
  f.term.type("13");
  f.term.press({kF3, kEsc});
  ORDCHK(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const auto lines = printedLines(f.host.outputs[0]->bytes);
  ASSERT_EQ(lines.size(), 9u + 4u + (61u - 4u) + 2u);   // header, 4 lines, padding, footer
  EXPECT_EQ(lines[9].substr(0, 18), "0013 M Odd ORPHAN ");
  EXPECT_EQ(lines[10].substr(0, 19), "0002 M Henry SMITH ");
  EXPECT_EQ(lines[11].substr(0, 18), "0004 M Adam SMITH ");
  EXPECT_EQ(lines[12].substr(0, 17), "0005 F Eve GREEN ");
  EXPECT_EQ(lines[13], "");
}

// Reached from the individual list's third item; F5 finds the beginning RIN
// by name.
TEST(OrdinanceCheck, FromTheMenuWithTheNameSearch) {
  Tree f;
  f.p.SLOT_RIN[1] = 1;
  f.term.press({kDown, kDown, kEnter, kF5});
  f.term.type("NOBODY");
  f.term.press({kF3, kEnter, kF3, kEsc, kEsc});
  RINRPT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const auto lines = printedLines(f.host.outputs[0]->bytes);
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[3], line(68, {{19, pad("", 13) + "Ancestors of Zed NOBODY" + pad("", 14)}}));
  EXPECT_EQ(lines[9].substr(0, 18), "0012 M Zed NOBODY ");
}

// Al (13) is his own father and Bea (14) her own mother: every line appends
// two parents until the 1000 entries are used, and the walk ends there.
TEST(OrdinanceCheck, AQueueThatFillsUpStopsAppending) {
  Tree f;
  const int16_t al = f.person("LOOP^Al", "M");
  const int16_t bea = f.person("LOOP^Bea", "F");
  f.marriage(al, bea, {al, bea});
  f.term.type("13");
  f.term.press(kF3);
  EXPECT_THROW(ORDCHK(f.p), ScriptEnded);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string& bytes = f.host.outputs[0]->bytes;
  const auto lines = printedLines(bytes);
  const auto printed = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("0013 M Al LOOP") || l.starts_with("0014 F Bea LOOP");
  });
  EXPECT_EQ(printed, 1000);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 17);   // 16 pages of 61 and one of 24
  // The window: centred, 10 x 28 at row 8, column 27, the last position shown.
  EXPECT_EQ(f.row(8), at(kBlank, 28, rep("▀", 27)));
  EXPECT_EQ(f.row(9), at(kBlank, 31, "ORDINANCE CHECK LIST"));
  EXPECT_EQ(f.row(10), at(kBlank, 28, rep("─", 27)));
  EXPECT_EQ(f.row(11), at(at(kBlank, 29, "Enter beginning RIN:"), 52, "13"));
  EXPECT_EQ(f.attrs(11), attrRow({{28, 54, "30"}, {50, 53, "03"}}));
  EXPECT_EQ(f.row(13), at(at(kBlank, 30, "Now Print Indiv:"), 47, "1000"));
  EXPECT_EQ(f.row(14), at(kBlank, 28, rep("─", 27)));
  EXPECT_EQ(f.row(15), at(kBlank, 30, "F3-Print  F5-NameSearch"));
  EXPECT_EQ(f.row(16), at(kBlank, 40, "Esc-Quit"));
  EXPECT_EQ(f.attrs(17), attrRow({}));
}

}  // namespace
}  // namespace kl
