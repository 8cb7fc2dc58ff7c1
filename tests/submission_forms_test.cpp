// The ordinance submission forms: individual and marriage forms of a small
// family byte for byte, ages at death, blank sides and parents, one output
// for a whole list, numbers skipped or ending the list, and the window with
// its name searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "reports/lists.h"
#include "reports/lists_internal.h"
#include "support/fixture.h"
#include "support/report_lines.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::block;
using test::chars;
using test::Fixture;
using test::line;
using test::pad;
using test::printedLines;
using test::rep;

const std::string kBlank(80, ' ');
const std::string kEject = "\r\f\r\r";

// John SMITH (1), son of Henry (2) and Alice (3), married Mary JONES (4),
// daughter of Peter (5) and an unknown mother. Ann WHITE (6) married nobody
// known; Tom SMITH (7), known by his christening, married Lucy KING (8).
struct Family : Fixture {
  Family() {
    p.db.DR.SETUP3 = "TEMPLE-SETUP";
    p.db.USR.RTITLE = "The SMITH Family";
    p.db.USR.UNAME = "Jane DOE";
    p.db.USR.UADD1 = "1 Main St";
    p.db.USR.UADD2 = "Provo UT";
    p.db.USR.PHONE = "801-555-1234";
    p.db.USR.USTAKE = "Provo Utah East Stake of Zion";
    p.db.USR.STAKENO = "0123456789AB";
    p.db.USERID.add();
    p.db.store.commit();
    const int16_t slc = place("Salt Lake City");
    const int16_t logan = place("Logan");
    person("SMITH^John", "M", "05 MAR 1851", "10 JUN 1920");
    edit(1, [&](IndRecord& r) {
      r.BIRTHPLACE = slc;
      r.BAPDATE = "03 MAR 1860";
      r.BAPTEMP = "SLC";
      r.ENDDATE = "04 APR 1870";
      r.ENDTEMP = "SGE";
    });
    person("SMITH^Henry", "M");
    person("BROWN^Alice", "F", "", "07 JUL 1900");
    person("JONES^Mary", "F");
    edit(4, [&](IndRecord& r) {
      r.CHRDATE = "14 FEB 1852";
      r.CHRPLACE = logan;
      r.SEALDATE = "09 SEP 1890";
      r.SEALTEMP = "LOG";
    });
    person("JONES^Peter", "M");
    person("WHITE^Ann", "F");
    person("SMITH^Tom", "M", "", "10 JUN 1921");
    edit(7, [](IndRecord& r) { r.CHRDATE = "02 FEB 1852"; });
    person("KING^Lucy", "F");
    marriage(2, 3, {1});
    marriage(5, 0, {4});
    const int16_t wedding = marriage(1, 4);
    p.db.MARRIAGE.get(wedding);
    p.db.MAR.MARDATE = "01 JUN 1875";
    p.db.MAR.MARPLACE = logan;
    p.db.MARRIAGE.put();
    p.db.store.commit();
    marriage(0, 6);
    marriage(7, 8);
    clearRecord(p.db.USR);
  }
};

std::string top(std::string_view heading, std::string_view options) {
  return block({
      pad("TEMPLE-SETUP", 80),
      "Date: DEC 21,1987",
      chars('=', 78),
      pad(heading, 61),
      " " + chars('=', 77),
      "Name and Address of Submitter:",
      pad("Jane DOE", 32),
      line(60, {{1, "1 Main St"}, {37, "Stake Number:"}, {51, "0123456789"}}),
      line(78, {{1, "Provo UT"}, {36, "Stake/Mission:"}, {51, "Provo Utah East Stake of Zio"}}),
      line(23, {{1, "Phone:"}, {8, "801-555-1234"}}),
      chars('-', 78),
      "Check one option for ordinances:",
      "[]Option A: Please provide all proxies at any available temple.",
      line(79, {{1, "[]Option B: I will provide proxies for"}, {40, options}}),
      chars('=', 78),
      "",
      chars('=', 78),
  });
}
const std::string kIndividualTop = top("INDIVIDUAL ENTRY (for baptism, endowment & sealing to parent)",
                                       "[]Bap []End []Seal at __________ temple.");
const std::string kMarriageTop =
    top("MARRIAGE ENTRY (for sealing wife to husband)", "the Sealing at the ____________ temple.");
const std::string kNote = "   Note: Surnames are shown in CAPITOL letters.";

struct Side {
  std::string name, death, age, father, mother;
};
std::string marriagePart(std::string_view place, std::string_view date, const Side& h, const Side& w) {
  return block({
      "MARRIAGE DATA",
      line(52, {{5, "Marriage place:"}, {21, place}}),
      line(31, {{5, "Marriage  date:"}, {21, date}}),
      chars('-', 78),
      "HUSBAND",
      line(45, {{8, "Name:"}, {14, h.name}}),
      line(78, {{46, "Death date:"}, {58, h.death}, {71, "Age:"}, {76, h.age}}),
      chars('-', 78),
      "WIFE",
      line(45, {{8, "Name:"}, {14, w.name}}),
      line(78, {{46, "Death date:"}, {58, w.death}, {71, "Age:"}, {76, w.age}}),
      chars('=', 78),
      "HUSBAND'S PARENTS",
      line(47, {{8, "Father:"}, {16, h.father}}),
      line(47, {{8, "Mother:"}, {16, h.mother}}),
      chars('=', 78),
      "WIFE'S PARENTS",
      line(47, {{8, "Father:"}, {16, w.father}}),
      line(47, {{8, "Mother:"}, {16, w.mother}}),
      chars('=', 78),
      "Your relationship to husband/wife:",
      "",
      "",
      chars('=', 78),
      "       Data Source:",
      "",
      "",
      "",
      "",
      "",
      chars('=', 78),
      kNote,
  });
}

TEST(SubmissionForms, IndividualFormByteForByte) {
  Family f;
  f.term.type("1");
  f.term.press({kF3, kEsc});   // typed without Enter: the number counts
  TSUBMIT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string part = block({
      "INDIVIDUAL DATA",
      line(54, {{8, "Name:"}, {14, "John SMITH"}, {49, "Sex:"}, {54, "M"}}),
      line(45, {{2, "Birthplace:"}, {14, "Salt Lake City"}}),
      line(24, {{2, "Birth date:"}, {14, "05 MAR 1851"}}),
      line(45, {{2, "Chr. place:"}}),
      line(24, {{2, "Chr.  date:"}}),
      line(24, {{2, "Death date:"}, {14, "10 JUN 1920"}}),
      chars('-', 78),
      "LDS Ordinance Dates",
      line(49, {{12, "Baptism:"}, {21, "03 MAR 1860"}, {47, "SLC"}}),
      line(49, {{10, "Endowment:"}, {21, "04 APR 1870"}, {47, "SGE"}}),
      line(49, {{8, "Seal to Par:"}}),
      chars('-', 78),
      " Your Relationship:",
      chars('=', 78),
      "FATHER'S DATA",
      line(45, {{8, "Name:"}, {14, "Henry SMITH"}}),
      line(72, {{50, "Death Date:"}}),
      chars('=', 78),
      "MOTHER'S DATA",
      line(45, {{8, "Name:"}, {14, "Alice BROWN"}}),
      line(72, {{50, "Death Date:"}, {62, "07 JUL 1900"}}),
      chars('=', 78),
      "       Data Source:",
      "",
      "",
      "",
      "",
      "",
      chars('=', 78),
      kNote,
  });
  EXPECT_EQ(f.host.outputs[0]->bytes, kIndividualTop + part + kEject);
}

// F4 on MRINs 3, 4 and 5: one output with the three forms. John died at 69;
// his wife lives (no age); a husband RIN of 0 leaves that side blank; Tom's
// age comes from his christening year.
TEST(SubmissionForms, MarriageFormsOfAListInOneOutput) {
  Family f;
  f.term.type("3");
  f.term.press(kEnter);
  f.term.type("4");
  f.term.press(kEnter);
  f.term.type("5");
  f.term.press({kF4, kEsc});
  TSUBMIT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string expected =
      kMarriageTop +
      marriagePart("Logan", "01 JUN 1875", {"John SMITH", "10 JUN 1920", "69", "Henry SMITH", "Alice BROWN"},
                   {"Mary JONES", "", "", "Peter JONES", ""}) +
      kEject + kMarriageTop + marriagePart("", "", {}, {"Ann WHITE", "", "", "", ""}) + kEject + kMarriageTop +
      marriagePart("", "", {"Tom SMITH", "10 JUN 1921", "69", "", ""}, {"Lucy KING", "", "", "", ""}) + kEject;
  EXPECT_EQ(f.host.outputs[0]->bytes, expected);
}

// The list does not say what its numbers are: F3 prints individual forms
// for RINs 3, 4 and 5 of a list meant as MRINs, F4 the marriage forms. 99
// lies past both files and is skipped; the 0 ends the list.
TEST(SubmissionForms, NumbersSkippedAndTheEndOfTheList) {
  Family f;
  for (const char* n : {"3", "99", "4", "5", "0", "1"}) {
    f.term.type(n);
    f.term.press(kEnter);
  }
  f.term.press({kF3, kF4, kEsc});
  TSUBMIT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 2u);
  const auto forms = printedLines(f.host.outputs[0]->bytes);
  ASSERT_EQ(forms.size(), 3u * 48u);   // three forms of 17 and 31 lines
  EXPECT_EQ(forms[18], line(54, {{8, "Name:"}, {14, "Alice BROWN"}, {49, "Sex:"}, {54, "F"}}));
  EXPECT_EQ(forms[48 + 18], line(54, {{8, "Name:"}, {14, "Mary JONES"}, {49, "Sex:"}, {54, "F"}}));
  // Mary: christened in Logan, sealed to her parents; her mother unknown.
  EXPECT_EQ(forms[48 + 21], line(45, {{2, "Chr. place:"}, {14, "Logan"}}));
  EXPECT_EQ(forms[48 + 28], line(49, {{8, "Seal to Par:"}, {21, "09 SEP 1890"}, {47, "LOG"}}));
  EXPECT_EQ(forms[48 + 17 + 20], line(45, {{8, "Name:"}}));
  EXPECT_EQ(forms[96 + 18], line(54, {{8, "Name:"}, {14, "Peter JONES"}, {49, "Sex:"}, {54, "M"}}));
  const auto marriages = printedLines(f.host.outputs[1]->bytes);
  EXPECT_EQ(marriages.size(), 3u * 49u);   // forms of 17 and 32 lines
  const std::string& bytes = f.host.outputs[1]->bytes;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 3);
}

// While forms print, the wait window shows the list position; a print
// command that fails is told once for the whole list, in a box that waits
// for a key.
TEST(SubmissionForms, WaitWindowAndOneFailure) {
  Family f;
  f.host.printerError = "the print command failed";
  for (const char* n : {"1", "2", "3"}) {
    f.term.type(n);
    f.term.press(kEnter);
  }
  f.term.press(kF3);
  EXPECT_THROW(TSUBMIT(f.p), ScriptEnded);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string& bytes = f.host.outputs[0]->bytes;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 3);
  // 5 x 20 at row 9, column 50, over the list (its entries 3 and 4 beside).
  EXPECT_EQ(f.row(9), at(at(at(kBlank, 47, " 3"), 51, rep("▀", 19)), 70, "000"));
  EXPECT_EQ(f.attrs(9), attrRow({{46, 73, "30"}, {50, 50, "02"}, {51, 69, "3C"}}));
  EXPECT_EQ(f.row(10), at(at(at(kBlank, 47, " 4"), 53, "Printing report"), 70, "000"));
  EXPECT_EQ(f.attrs(10), attrRow({{46, 73, "30"}, {50, 50, "02"}}));
  // Row 12 lies partly under the message box; the position shows beside it.
  EXPECT_EQ(f.row(12).substr(56, 7), "Page  3");
}

// Open points settled: no birth or christening year, a death before the
// birth, and an age too long for its three positions.
TEST(SubmissionForms, AgesAtDeath) {
  const struct {
    const char *birth, *chr, *death, *burial, *age;
  } cases[] = {
      {"05 MAR 1851", "", "10 JUN 1920", "", "69"},
      {"", "14 FEB 1852", "", "01 JAN 1921", "69"},
      {"05 MAR 1851", "", "", "", ""},       // living
      {"", "", "10 JUN 1920", "", ""},       // no birth year
      {"10 JUN 1920", "", "05 MAR 1851", "", ""},
      {"01 JAN 0001", "", "10 JUN 1920", "", "***"},
      {"1851", "", "1920", "", ""},          // years not in columns 8 to 11
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.birth) + "/" + c.chr + "/" + c.death + "/" + c.burial);
    IndRecord r{};
    r.BIRTHDATE = c.birth;
    r.CHRDATE = c.chr;
    r.DEATHDATE = c.death;
    r.BURDATE = c.burial;
    EXPECT_EQ(lists::ageAtDeath(r), c.age);
  }
}

// F6 finds a person by name and takes the MRIN of the marriage chosen; F5
// takes the RIN. The window at row 3, column 45.
TEST(SubmissionForms, WindowAndNameSearches) {
  Family f;
  f.p.SLOT_RIN[1] = 1;
  f.term.press(kF6);
  f.term.type("SMITH");
  f.term.press({kF3, kDown, kEnter, kEnter});   // John; his one marriage
  f.term.press({kEnter, kF5});
  f.term.type("KING");
  f.term.press({kF3, kEnter});
  EXPECT_THROW(TSUBMIT(f.p), ScriptEnded);
  EXPECT_EQ(f.row(3), at(kBlank, 46, rep("▀", 28)));
  EXPECT_EQ(f.row(4), at(kBlank, 47, "ORDINANCE SUBMISSION FORMS"));
  EXPECT_EQ(f.attrs(4), attrRow({{46, 73, "3E"}}));
  EXPECT_EQ(f.row(5), at(kBlank, 46, rep("─", 28)));
  EXPECT_EQ(f.row(6), at(kBlank, 56, "MRIN or RIN"));
  EXPECT_EQ(f.row(7), at(at(at(at(at(at(kBlank, 47, " 1"), 50, "00003"), 56, "11"), 59, "00000"), 65, "21"), 68,
                         "00000"));
  EXPECT_EQ(f.row(8), at(at(at(at(at(at(kBlank, 47, " 2"), 50, "00008"), 56, "12"), 59, "00000"), 65, "22"), 68,
                         "00000"));
  EXPECT_EQ(f.attrs(8), attrRow({{46, 73, "30"}, {50, 54, "03"}}));
  EXPECT_EQ(f.row(16), at(at(at(at(at(at(kBlank, 47, "10"), 50, "00000"), 56, "20"), 59, "00000"), 65, "30"), 68,
                          "00000"));
  EXPECT_EQ(f.row(17), at(kBlank, 46, rep("─", 28)));
  EXPECT_EQ(f.row(18), at(kBlank, 50, "F1-Help    Esc-Quit"));
  EXPECT_EQ(f.row(19), at(kBlank, 50, "F3-Print Individual"));
  EXPECT_EQ(f.row(20), at(kBlank, 50, "F4-Print Marriage"));
  EXPECT_EQ(f.row(21), at(kBlank, 50, "F5-NameSearch: RIN"));
  EXPECT_EQ(f.row(22), at(kBlank, 50, "F6-NameSearch: MRIN"));
  EXPECT_EQ(f.attrs(23), attrRow({}));
  EXPECT_TRUE(f.host.outputs.empty());
}

}  // namespace
}  // namespace kl
