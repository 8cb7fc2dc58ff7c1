// Family group sheets: a sheet without children byte for byte, the pages of
// 6, 7 and 17 children, other marriages in the summary and the notes, the
// notes cut at twelve lines, and the list window.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "reports/reports.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
// A line of texts at columns (1-based).
std::string line(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string s;
  for (const auto& [col, text] : parts) {
    const auto at = static_cast<std::size_t>(col - 1);
    if (s.size() < at + text.size()) s.resize(at + text.size(), ' ');
    s.replace(at, text.size(), text);
  }
  return s;
}
// The bytes of a block of lines ("" is a blank line).
std::string block(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (const std::string& l : lines) {
    out += first || l.empty() ? l + "\n" : "\r" + l + "\n";
    first = false;
  }
  return out + "\r\r";
}
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
const std::string kEq(106, '=');
const std::string kDash(106, '-');

// The lines of an output: split at LF, CR and FF dropped.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> out(1);
  for (char c : bytes) {
    if (c == '\n')
      out.emplace_back();
    else if (c != '\r' && c != '\f')
      out.back() += c;
  }
  return out;
}

struct Sheets : Fixture {
  Sheets() {
    p.db.DR.SETUP1 = "S1";
    p.db.DR.SETUP2 = "S2";
    user("Jane DOE", "FAM");
  }
  // Prints the sheets of `mrins` with F3.
  void print(std::initializer_list<int> mrins) {
    for (int m : mrins) {
      term.type(std::to_string(m));
      term.press(kEnter);
    }
    term.press({kF3, kEsc});
    FGSREPORT(p);
  }
  // Up to `count` note lines chained from the individual.
  void notes(int16_t rin, int count, const std::string& stem) {
    int16_t next = 0;
    for (int k = count; k >= 1; --k) {
      p.db.HIS.INDIV = rin;
      p.db.HIS.NOTE = stem + std::to_string(k);
      p.db.HIS.NEXTPTR = next;
      p.db.HISTORY.add();
      next = static_cast<int16_t>(p.db.HISTORY.pointer());
    }
    p.db.INDIVID.get(rin);
    p.db.IND.HISTORY = next;
    p.db.INDIVID.put();
    p.db.store.commit();
  }
  std::vector<int16_t> children(int n) {
    std::vector<int16_t> out;
    for (int k = 1; k <= n; ++k) out.push_back(person("KID^No" + std::to_string(k), k % 2 ? "M" : "F"));
    return out;
  }
  int16_t marriageOf(int16_t h, int16_t w, const std::vector<int16_t>& kids) {
    const int16_t m = marriage(h, w);
    p.db.MARRIAGE.get(m);
    for (std::size_t k = 0; k < kids.size(); ++k) p.db.MAR.CHILD[static_cast<int>(k) + 1] = kids[k];
    p.db.MARRIAGE.put();
    p.db.store.commit();
    return m;
  }
};

// The common person lines: born, christened, died, buried, all blank here.
std::string bornLine(const std::string& date, const std::string& place) {
  return line({{1, "Born:"}, {7, pad(date, 11)}, {27, "Place:"}, {34, pad(place, 32)}, {80, "Bap:"},
               {85, blanks(11)}, {98, blanks(3)}});
}
std::string emptyChild(int k) {
  return block({line({{2, (k < 10 ? " " : "") + std::to_string(k)}, {4, ". Name:"}, {12, blanks(38)},
                      {56, "Spouse:"}, {64, blanks(38)}}),
                line({{1, "----"}, {6, "Born"}, {10, ":"}, {12, blanks(11)}, {27, "Place:"},
                      {34, blanks(32)}, {80, "Bap:"}, {85, blanks(11)}, {98, blanks(3)}}),
                line({{3, " "}, {6, "Marr:"}, {12, blanks(11)}, {27, "Place:"}, {34, blanks(32)},
                      {80, "End:"}, {85, blanks(11)}, {98, blanks(3)}}),
                line({{6, "Died"}, {10, ":"}, {12, blanks(11)}, {27, "Place:"}, {34, blanks(32)},
                      {79, "SPar:"}, {85, blanks(11)}, {98, blanks(3)}})});
}

TEST(FamilyGroupSheet, NoChildrenByteForByte) {
  Sheets f;
  const int16_t york = f.place("York");
  const int16_t john = f.person("SMITH^John", "M", "1 JAN 1900");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t m = f.marriage(john, mary);
  f.p.db.MARRIAGE.get(m);
  f.p.db.MAR.MARDATE = "2 FEB 1925";
  f.p.db.MAR.MARPLACE = york;
  f.p.db.MARRIAGE.put();
  f.p.db.store.commit();
  f.print({m});

  auto person = [](const std::string& role, const std::string& name, const std::string& born) {
    return block({kEq, line({{1, role}, {8, ":"}, {10, pad(name, 38)}, {81, "LDS ORDINANCE DATA"}}), kDash,
                  bornLine(born, ""),
                  line({{2, "Chr:"}, {7, blanks(11)}, {27, "Place:"}, {34, blanks(32)}, {80, "End:"},
                        {85, blanks(11)}, {98, blanks(3)}})});
  };
  auto death = [](const std::string& label) {
    return block({line({{1, "Died:"}, {7, blanks(11)}, {27, "Place:"}, {34, blanks(32)}, {79, "SPar:"},
                        {85, blanks(11)}, {98, blanks(3)}}),
                  line({{2, "Bur:"}, {7, blanks(11)}, {27, "Place:"}, {34, blanks(32)}}),
                  line({{1, "Father:"}, {9, blanks(38)}}), line({{1, "Mother:"}, {9, blanks(38)}}),
                  line({{1, "Other"}, {7, pad(label, 8)}, {15, ":"}, {17, blanks(88)}})});
  };
  std::string want =
      block({pad("S1", 80), line({{11, blanks(23) + "FAM" + blanks(24)}}),
             line({{20, "FAMILY GROUP RECORD - MRIN:"}, {48, "00001"}}), pad("S2", 80),
             line({{44, "Date:"}, {50, "DEC 21,1987"}, {89, "Page:"}, {95, " 1"}})});
  want += person("Husband", "John SMITH-0001", "1 JAN 1900");
  want += block({line({{1, "Marr:"}, {7, "2 FEB 1925 "}, {27, "Place:"}, {34, pad("York", 32)},
                       {79, "Seal:"}, {85, blanks(11)}, {98, blanks(3)}})});
  want += death("Wives");
  want += person("Wife   ", "Mary JONES-0002", "");
  want += death("Husbands");
  want += block({kEq, line({{2, "Sex"}, {30, "CHILDREN"}, {81, "LDS ORDINANCE DATA"}}),
                 line({{2, "M/F"}, {12, "List each child (living or dead) in order of birth."},
                       {83, "for Children"}}),
                 kEq});
  for (int k = 1; k <= 6; ++k) {
    want += emptyChild(k);
    if (k < 6) want += block({kDash});
  }
  want += block({"==NOTES" + std::string(99, '=')});
  for (int i = 0; i < 12; ++i) want += block({""});
  want += block({kEq,
                 line({{1, "Name and Address of Submitter:"},
                       {53, "Check one option for all individuals on this form:"}}),
                 line({{1, pad("Jane DOE", 32)}, {53, "[ ] A. Please provide all proxies at any temple."}}),
                 line({{1, blanks(32)}, {53, "[ ] B. I will provide proxies for []Bap []End []Seal"}}),
                 line({{1, blanks(32)}, {60, "at the _______________ temple."}}),
                 line({{1, "Phone:"}, {8, blanks(20)}}),
                 line({{1, "Stake:"}, {8, blanks(32)}, {41, blanks(12)}}), kDash,
                 "Relationship of Submitter to Husband _____________________________ Wife "
                 "_____________________________"});
  want += "\r\f\r\r";

  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string& got = f.host.outputs[0]->bytes;
  const auto w = linesOf(want), g = linesOf(got);
  EXPECT_EQ(g.size(), 82u);   // 81 lines, then the form feed
  for (std::size_t i = 0; i < w.size() && i < g.size(); ++i) EXPECT_EQ(g[i], w[i]) << "line " << i + 1;
  EXPECT_EQ(got, want);
}

// Where each page starts, by the number of children: 6 fill page 1; 7 make
// page 2 (children 8-16 empty); 17 make page 3 (18-20 empty).
TEST(FamilyGroupSheet, PagesByNumberOfChildren) {
  const struct {
    int children;
    std::vector<std::size_t> pageStarts;   // index of each header's line 1
    std::size_t lines;
  } cases[] = {{0, {0}, 81}, {6, {0}, 81}, {7, {0, 81}, 162}, {17, {0, 81, 162}, 213}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    Sheets f;
    const int16_t john = f.person("SMITH^John", "M", "1 JAN 1900");
    const int16_t mary = f.person("JONES^Mary", "F", "2 FEB 1901");
    const int16_t m = f.marriageOf(john, mary, f.children(c.children));
    f.print({m});
    const auto lines = linesOf(f.host.lastBytes());
    ASSERT_EQ(lines.size(), c.lines + 1);
    for (std::size_t page = 0; page < c.pageStarts.size(); ++page) {
      const std::size_t at = c.pageStarts[page];
      EXPECT_EQ(lines[at], pad("S1", 80));
      EXPECT_EQ(lines[at + 4].substr(88), "Page: " + std::to_string(page + 1).insert(0, 1, ' '));
      if (page == 0) continue;
      // The couple summary under the header of pages 2 and 3.
      EXPECT_EQ(lines[at + 5], kEq);
      EXPECT_EQ(lines[at + 6], line({{1, "Husband:"}, {10, pad("John SMITH-0001", 40)}, {81, "Birth:"},
                                     {88, "1 JAN 1900 "}}));
      EXPECT_EQ(lines[at + 8], line({{1, "Wife   :"}, {10, pad("Mary JONES-0002", 40)}, {81, "Birth:"},
                                     {88, "2 FEB 1901 "}}));
      const int first = page == 1 ? 7 : 17;
      const std::string name = "No" + std::to_string(first) + " KID-00" + (first + 2 < 10 ? "0" : "") +
                               std::to_string(first + 2);
      const std::string want = line({{2, (first < 10 ? " " : "") + std::to_string(first)}, {4, ". Name:"}, {12, name}});
      EXPECT_EQ(lines[at + 10].substr(0, want.size()), want);
    }
    // Children past the last are empty blocks up to the page's end.
    if (c.children == 7) {
      EXPECT_EQ(lines[81 + 10 + 5],
                line({{2, " 8"}, {4, ". Name:"}, {12, blanks(38)}, {56, "Spouse:"}, {64, blanks(38)}}));
    }
  }
}

// A husband with four other marriages: two in the summary, the other two
// in the notes under his name; a child with two marriages shows the first
// in his block and the second in the notes.
TEST(FamilyGroupSheet, OtherMarriagesInSummaryAndNotes) {
  Sheets f;
  const int16_t john = f.person("SMITH^John", "M");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t tom = f.person("SMITH^Tom", "M", "", "");
  f.p.db.INDIVID.get(tom);
  f.p.db.IND.CHRDATE = "4 APR 1930";   // no birth date: the christening shows
  f.p.db.INDIVID.put();
  const int16_t kim = f.person("SMITH^Kim", "F", "9 SEP 1932");
  f.p.db.INDIVID.get(kim);
  f.p.db.IND.CHRDATE = "1 OCT 1932";   // both: a child shows the birth
  f.p.db.INDIVID.put();
  f.p.db.INDIVID.get(mary);
  f.p.db.IND.BIRTHDATE = "3 MAR 1901";
  f.p.db.IND.CHRDATE = "4 MAR 1901";   // both: the wife shows both lines
  f.p.db.INDIVID.put();
  f.p.db.store.commit();
  const int16_t m = f.marriageOf(john, mary, {tom, kim});
  const char* wives[] = {"Two", "Three", "Four", "Five"};
  for (const char* w : wives) f.marriage(john, f.person(std::string("WIFE^") + w, "F"));
  const int16_t sue = f.person("BLACK^Sue", "F");
  const int16_t ann = f.person("GREY^Ann", "F");
  f.marriage(tom, sue);
  f.marriage(tom, ann);
  f.print({m});

  const auto lines = linesOf(f.host.lastBytes());
  EXPECT_EQ(lines[19].substr(0, 17), "Born: 3 MAR 1901 ");
  EXPECT_EQ(lines[20].substr(0, 17), " Chr: 4 MAR 1901 ");
  EXPECT_EQ(lines[36].substr(0, 21), "---- Born: 9 SEP 1932");
  // John: MRIN 1 the sheet's; 2-5 with the wives (RINs 5-8).
  EXPECT_EQ(lines[15], line({{1, "Other"}, {7, "Wives   "}, {15, ":"},
                             {17, pad("  2. 0002:Two WIFE-0005  3. 0003:Three WIFE-0006  (See Notes)", 88)}}));
  // Tom's block: spouse Sue, his christening on the birth line.
  EXPECT_EQ(lines[30].substr(0, 101), line({{2, " 1"}, {4, ". Name:"}, {12, pad("Tom SMITH-0003", 38)},
                                            {56, "Spouse:"}, {64, pad("Sue BLACK-0009", 38)}}));
  EXPECT_EQ(lines[31].substr(0, 21), "----  Chr: 4 APR 1930");
  EXPECT_EQ(lines[32].substr(0, 10), "  M  Marr:");
  const std::size_t notes = 5 + 11 + 10 + 4 + 29 + 1;
  EXPECT_EQ(lines[notes - 1], "==NOTES" + std::string(99, '='));
  EXPECT_EQ(lines[notes], pad("John SMITH-0001", 35) + pad("OthMarr: 4. 0004:Four WIFE-0007", 70));
  EXPECT_EQ(lines[notes + 1], blanks(35) + pad("OthMarr: 5. 0005:Five WIFE-0008", 70));
  EXPECT_EQ(lines[notes + 2], pad("Tom SMITH-0003", 35) + pad("OthMarr: 2. 0007:Ann GREY-0010", 70));
  for (std::size_t i = notes + 3; i < notes + 12; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[notes + 12], kEq);   // the submitter block
}

// Notes: at most five a person, the name on the first only; the section
// stops at twelve lines, other-marriage lines included.
TEST(FamilyGroupSheet, NotesCutAtTwelveLines) {
  Sheets f;
  const int16_t john = f.person("SMITH^John", "M");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t tom = f.person("SMITH^Tom", "M");
  const int16_t m = f.marriageOf(john, mary, {tom});
  f.notes(john, 6, "john ");
  f.notes(mary, 5, "mary ");
  f.notes(tom, 3, "tom ");
  f.print({m});
  const auto lines = linesOf(f.host.lastBytes());
  const std::size_t notes = 5 + 11 + 10 + 4 + 29 + 1;
  std::vector<std::string> want;
  for (int k = 1; k <= 5; ++k) want.push_back(pad(k == 1 ? "John SMITH-0001" : "", 35) + pad("john " + std::to_string(k), 70));
  for (int k = 1; k <= 5; ++k) want.push_back(pad(k == 1 ? "Mary JONES-0002" : "", 35) + pad("mary " + std::to_string(k), 70));
  for (int k = 1; k <= 2; ++k) want.push_back(pad(k == 1 ? "Tom SMITH-0003" : "", 35) + pad("tom " + std::to_string(k), 70));
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[notes + i], want[i]) << i;
  EXPECT_EQ(lines[notes + 12], kEq);
  EXPECT_EQ(lines.size(), 82u);
}

// A list of sheets is one print command: one output with every sheet; an
// MRIN past the file prints nothing; a marriage without a husband prints
// that side blank.
TEST(FamilyGroupSheet, AListIsOneOutput) {
  Sheets f;
  const int16_t john = f.person("SMITH^John", "M");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t m1 = f.marriage(john, mary);
  const int16_t m2 = f.marriage(0, mary);
  f.print({m1, 9, m2});
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const auto lines = linesOf(f.host.lastBytes());
  ASSERT_EQ(lines.size(), 2u * 81 + 1);
  EXPECT_EQ(lines[2].substr(19), "FAMILY GROUP RECORD - MRIN: 00001");
  EXPECT_EQ(lines[81 + 2].substr(19), "FAMILY GROUP RECORD - MRIN: 00002");
  EXPECT_EQ(lines[81 + 6], line({{1, "Husband"}, {8, ":"}, {10, blanks(38)}, {81, "LDS ORDINANCE DATA"}}));
  EXPECT_EQ(lines[81 + 13], line({{1, "Father:"}, {9, blanks(38)}}));
  EXPECT_EQ(lines[81 + 17].substr(0, 25), "Wife   : Mary JONES-0002 ");
}

// The window: 30 entries in three columns; F5 finds a marriage by name.
TEST(FamilyGroupSheet, WindowAndNameSearch) {
  Sheets f;
  const int16_t john = f.person("SMITH^John", "M");
  f.marriage(john, f.person("JONES^Mary", "F"));
  const int16_t m2 = f.marriage(john, f.person("WHITE^Ann", "F"));
  f.p.SLOT_RIN[1] = john;
  // Name search: SMITH, F3, Enter on John; the marriage list: Down, Enter.
  f.term.press(kF5);
  f.term.type("SMITH");
  f.term.press({kF3, kEnter, kDown, kEnter});
  EXPECT_THROW(FGSREPORT(f.p), ScriptEnded);
  // 18 x 29 at screen row 6, column 45: window column c is screen column c + 44.
  EXPECT_EQ(f.row(7), test::at(std::string(80, ' '), 50, "FAMILY GROUP SHEETS"));
  EXPECT_EQ(f.row(9), test::at(std::string(80, ' '), 51, "MRIN     MRIN     MRIN"));
  EXPECT_EQ(f.row(10), test::at(test::at(test::at(test::at(test::at(test::at(std::string(80, ' '), 48, "1"), 50,
                                "0000" + std::to_string(m2)), 56, "11"), 59, "00000"), 65, "21"), 68, "00000"));
  EXPECT_EQ(f.row(21), test::at(std::string(80, ' '), 49, "F3-Print  F5-NameSearch"));
  EXPECT_EQ(f.row(22), test::at(std::string(80, ' '), 59, "Esc-Quit"));
}

}  // namespace
}  // namespace kl
