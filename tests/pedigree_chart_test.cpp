// Pedigree charts: a chart of a small family byte for byte, the automatic run
// and its continuation rows, and the edge cases of the chart table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/pedigree_internal.h"
#include "reports/reports.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

std::string D(int n) { return std::string(static_cast<std::size_t>(n), '-'); }
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
// `text` written into `line` at column `col` (1-based).
void put(std::string& line, int col, std::string_view text) {
  const auto at = static_cast<std::size_t>(col - 1);
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}
std::string cont(const std::string& s) { return pad(s, 33) + "Cont ____"; }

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
// Each chart takes 75 of those lines: 14 header, 55 body, 2 closing, 4 padding.
const std::string& chartLine(const std::vector<std::string>& lines, int chart, int L) {
  return lines.at(static_cast<std::size_t>(75 * (chart - 1) + 14 + L - 1));
}

struct Family : Fixture {
  void set(int16_t rin, void (*change)(IndRecord&)) {
    p.db.INDIVID.get(rin);
    change(p.db.IND);
    p.db.INDIVID.put();
    p.db.store.commit();
  }
  void setMarriage(int16_t mrin, std::string_view date, int16_t place) {
    p.db.MARRIAGE.get(mrin);
    p.db.MAR.MARDATE = date;
    p.db.MAR.MARPLACE = place;
    p.db.MARRIAGE.put();
    p.db.store.commit();
  }
  // Starts the pedigree window, fills row 1 and runs `key`.
  void chart(int16_t begin, int chartNo, int runKey) {
    term.type(std::to_string(begin));
    term.press(kEnter);
    term.type(std::to_string(chartNo));
    term.press({runKey, kEsc});
    PEDIGREE(p);
  }
};

// John SMITH (1) married Mary JONES (2) at York; his parents William (3) and
// Ann BROWN (4, christened, no birth date); William's father George (5),
// whose marriage has no wife.
struct SmallFamily : Family {
  int16_t leeds = place("Leeds");
  int16_t york = place("York");
  int16_t john = person("SMITH^John", "M", "12 MAR 1900");
  int16_t mary = person("JONES^Mary", "F");
  int16_t william = person("SMITH^William", "M", "1870");
  int16_t ann = person("BROWN^Ann", "F");
  int16_t george = person("SMITH^George", "M");
  int16_t m1 = marriage(john, mary);
  int16_t m2 = marriage(william, ann, {john});
  int16_t m3 = marriage(george, 0, {william});
  SmallFamily() {
    set(john, [](IndRecord& i) {
      i.BIRTHPLACE = 1;
      i.BURDATE = "3 APR 1970";
    });
    set(ann, [](IndRecord& i) { i.CHRDATE = "5 MAY 1872"; });
    setMarriage(m1, "1 JUN 1925", york);
    setMarriage(m2, "10 OCT 1898", 0);
    user("Jane DOE", "SMITH FAMILY");
    p.db.USERID.get(1);
    p.db.USR.UADD1 = "1 High St";
    p.db.USR.UADD2 = "Leeds";
    p.db.USR.PHONE = "555-1234";
    p.db.USR.USTAKE = "Leeds Stake";
    p.db.USR.STAKENO = "12";
    p.db.USERID.put();
    p.db.store.commit();
    p.db.DR.SETUP1 = "\x1B(s12H";
    p.db.DR.SETUP2 = "S2";
  }
};

TEST(PedigreeChart, ASmallFamilyByteForByte) {
  SmallFamily f;
  f.chart(f.john, 1, kF3);
  ASSERT_EQ(f.host.outputs.size(), 1u);

  // The header: 14 lines.
  std::vector<std::string> head(15);
  head[1] = pad("\x1B(s12H", 80);
  put(head[2], 17, pad(std::string(19, ' ') + "SMITH FAMILY", 50));
  put(head[3], 35, "PEDIGREE CHART");
  head[4] = pad("S2", 80);
  put(head[5], 1, "Name and Address of Submitter:");
  put(head[5], 56, "Date:");
  put(head[5], 62, "DEC 21,1987");
  put(head[5], 110, "Chart No:");
  put(head[5], 119, "   1");
  put(head[6], 3, pad("Jane DOE", 30));
  put(head[7], 3, pad("1 High St", 30));
  put(head[8], 3, pad("Leeds", 30));
  put(head[9], 98, "No. 1 on this chart is");
  put(head[10], 3, "Phone:");
  put(head[10], 10, pad("555-1234", 14));
  put(head[10], 98, "the same person as No.");
  put(head[10], 121, " 0");
  put(head[11], 3, "Stake:");
  put(head[11], 10, pad("Leeds Stake", 30));
  put(head[11], 98, "on chart No.");
  put(head[11], 111, "   0");
  put(head[12], 6, "No:");
  put(head[12], 10, pad("12", 30));
  head[13] = std::string(131, '=');
  std::string expected = head[1] + "\n";
  for (int l = 2; l <= 13; ++l) expected += "\r" + head[static_cast<std::size_t>(l)] + "\n";
  expected += "\n\r\r";

  // The body, column by column, worked out from the person blocks.
  std::string c1[56], c2[56], c3[56];
  c1[12] = " 2-William SMITH-0003" + D(21);
  c1[13] = "  |  Born: 1870";
  c1[14] = "  | Place:";
  c1[15] = "  |  Marr: 10 OCT 1898   -0002";
  c1[16] = "  | Place:";
  c1[17] = "  |  Died:";
  c1[18] = "  | Place:";
  for (int l = 19; l <= 22; ++l) c1[l] = "  |";
  c1[24] = "  |  Born: 12 MAR 1900";
  c1[25] = "  | Place: Leeds";
  c1[26] = "  |  Marr: 1 JUN 1925    -0001";
  c1[27] = "  | Place: York";
  c1[28] = "  |  Bur: 3 APR 1970";
  c1[29] = "  | Place:";
  c1[30] = "  |";
  c1[31] = "  |Mary JONES-0002" + D(24);
  c1[32] = "  | Spouse";
  for (int l = 33; l <= 39; ++l) c1[l] = "  |";
  c1[40] = " 3-Ann BROWN-0004" + D(25);
  c1[41] = "      Chr: 5 MAY 1872";
  c1[42] = "    Place:";
  c1[43] = "     Died:";
  c1[44] = "    Place:";

  c2[5] = " 4-George SMITH-0005" + D(22);
  c2[6] = "  |  Born:";
  c2[7] = "  | Place:";
  c2[8] = "  |  Marr:" + std::string(15, ' ') + "-0003";
  c2[9] = "  | Place:";
  c2[10] = "  |  Died:";
  c2[11] = "  | Place:";
  c2[12] = "--|";
  for (int l = 13; l <= 18; ++l) c2[l] = "  |";
  for (int start : {19, 47}) {
    c2[start] = " " + std::to_string(start == 19 ? 5 : 7) + "-" + D(39);
    c2[start + 1] = "     Born:";
    c2[start + 2] = "    Place:";
    c2[start + 3] = "     Died:";
    c2[start + 4] = "    Place:";
  }
  c2[33] = " 6-" + D(39);
  c2[34] = "  |  Born:";
  c2[35] = "  | Place:";
  c2[36] = "  |  Marr:";
  c2[37] = "  | Place:";
  c2[38] = "  |  Died:";
  c2[39] = "  | Place:";
  c2[40] = "--|";
  for (int l = 41; l <= 46; ++l) c2[l] = "  |";

  // Great-grandparents: fathers 8, 10, 12, 14 and mothers 9, 11, 13, 15.
  const int starts[] = {1, 9, 15, 23, 29, 37, 43, 51};
  for (int i = 0; i < 8; ++i) {
    const int n = 8 + i, s = starts[i];
    c3[s] = (n < 10 ? " " : "") + std::to_string(n) + "-" + D(39);
    if (n % 2 == 0) {
      c3[s + 1] = cont("  |  Born:");
      c3[s + 2] = "  | Place:";
      c3[s + 3] = "  |  Marr:";
      c3[s + 4] = "  | Place:";
      c3[s + 5] = "  |  Died:";
      c3[s + 6] = "  | Place:";
      c3[s + 7] = "  |";
    } else {
      c3[s + 1] = cont("     Born:");
      c3[s + 2] = "    Place:";
      c3[s + 3] = "     Died:";
      c3[s + 4] = "    Place:";
    }
  }
  // The fathers' place lines that face a name line in column 2.
  for (int l : {5, 19, 33, 47}) c3[l] = "--| Place:";

  for (int L = 1; L <= 55; ++L) {
    std::string line;
    if (L == 23)
      line = pad(" 1-John SMITH-0001" + D(24), 46);
    else
      line = "    " + pad(c1[L], 42);
    line += pad(c2[L], 42) + pad(c3[L], 42);
    ASSERT_EQ(line.size(), 130u) << L;
    expected += line + "\n\r\r";
  }
  expected += "\n\r" + std::string(131, '=') + "\n\r\r";
  expected += "\r" + std::string(4, '\n') + "\f\r\r";

  const std::string& got = f.host.outputs[0]->bytes;
  const auto want = linesOf(expected), have = linesOf(got);
  for (std::size_t i = 0; i < want.size() && i < have.size(); ++i)
    EXPECT_EQ(have[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got, expected);
}

// A tree with great-grandparents on both sides: the automatic run makes a
// row for each, and the labels on chart 1 name those rows' charts.
TEST(PedigreeChart, AutomaticRunGeneratesNumberedRows) {
  Family f;
  // 1 A; parents 2 F, 3 M; F's parents 4, 5; M's parents 6, 7; great-
  // grandparents 8 (father of 4) and 9 (mother of 7); 10 the father of 8.
  std::vector<int16_t> r(11);
  for (int i = 1; i <= 10; ++i)
    r[static_cast<std::size_t>(i)] = f.person("P^No" + std::to_string(i), i == 3 || i == 5 || i == 7 || i == 9 ? "F" : "M");
  f.marriage(r[2], r[3], {r[1]});
  f.marriage(r[4], r[5], {r[2]});
  f.marriage(r[6], r[7], {r[3]});
  f.marriage(r[8], 0, {r[4]});
  f.marriage(0, r[9], {r[7]});
  f.marriage(r[10], 0, {r[8]});
  f.chart(r[1], 1, kF4);

  ASSERT_EQ(f.host.outputs.size(), 1u);   // one print command, one output
  const PedigreeTable& t = *f.p.pedigreeTable;
  const struct {
    int16_t begin, chartNo, sameAs, onChart;
  } rows[] = {{r[1], 1, 0, 0}, {r[8], 2, 8, 1}, {r[9], 3, 15, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.CHART_ROWS[i + 1].BEGIN_RIN, rows[i].begin) << i;
    EXPECT_EQ(t.CHART_ROWS[i + 1].CHART_NO, rows[i].chartNo) << i;
    EXPECT_EQ(t.CHART_ROWS[i + 1].SAME_AS, rows[i].sameAs) << i;
    EXPECT_EQ(t.CHART_ROWS[i + 1].ON_CHART, rows[i].onChart) << i;
  }
  EXPECT_EQ(t.CHART_ROWS[4].BEGIN_RIN, 0);

  const auto lines = linesOf(f.host.outputs[0]->bytes);
  ASSERT_EQ(lines.size(), 3u * 75 + 1);
  EXPECT_EQ(chartLine(lines, 1, 2).substr(88), pad(pad("  |  Born:", 33) + "Cont  2", 42));
  EXPECT_EQ(chartLine(lines, 1, 10).substr(88), pad("     Born:", 33) + "Cont ____");
  EXPECT_EQ(chartLine(lines, 1, 52).substr(88), pad(pad("     Born:", 33) + "Cont  3", 42));
  // Chart 2 starts with person 8 of chart 1; its header tells so.
  const std::string& head5 = lines[75 + 4];
  EXPECT_EQ(head5.substr(109), "Chart No:   2");
  EXPECT_EQ(lines[75 + 9].substr(97), "the same person as No.  8");
  EXPECT_EQ(lines[75 + 10].substr(97), "on chart No.    1");
  EXPECT_EQ(chartLine(lines, 2, 23).substr(0, 17), " 1-No8 P-0008----");
  EXPECT_EQ(chartLine(lines, 2, 12).substr(4, 18), " 2-No10 P-0010----");
  // Chart 2 has no great-grandparents: no label is numbered.
  for (int L : {2, 10, 16, 24, 30, 38, 44, 52})
    EXPECT_EQ(chartLine(lines, 2, L).substr(121), "Cont ____") << L;
}

// Twelve generations of fathers: each chart's person 8 gets the next row,
// until the chain ends; the rows' chart numbers run on.
TEST(PedigreeChart, AutomaticRunFollowsTheTree) {
  Family f;
  std::vector<int16_t> chain;
  for (int g = 0; g < 13; ++g) chain.push_back(f.person("G^No" + std::to_string(g), "M"));
  for (int g = 0; g + 1 < 13; ++g) f.marriage(chain[static_cast<std::size_t>(g + 1)], 0, {chain[static_cast<std::size_t>(g)]});
  f.chart(chain[0], 7, kF4);
  const PedigreeTable& t = *f.p.pedigreeTable;
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(t.CHART_ROWS[row].BEGIN_RIN, chain[static_cast<std::size_t>(3 * (row - 1))]) << row;
    EXPECT_EQ(t.CHART_ROWS[row].CHART_NO, 6 + row) << row;
  }
  EXPECT_EQ(t.CHART_ROWS[6].BEGIN_RIN, 0);
  const auto lines = linesOf(f.host.lastBytes());
  ASSERT_EQ(lines.size(), 5u * 75 + 1);
  for (int chart = 1; chart <= 4; ++chart)
    EXPECT_EQ(chartLine(lines, chart, 2).substr(121), pad("Cont  " + std::to_string(7 + chart), 9)) << chart;
  EXPECT_EQ(chartLine(lines, 5, 2).substr(121), "Cont ____");
}

// A full tree of ten generations has more great-grandparents than the
// table holds: rows stop at 100, the labels count on.
TEST(PedigreeChart, AutomaticRunStopsAtRow100) {
  Family f;
  constexpr int kPeople = 1023;   // person i's parents are 2i and 2i+1
  for (int i = 1; i <= kPeople; ++i) {
    clearRecord(f.p.db.IND);
    f.p.db.IND.NAME = "TREE^No" + std::to_string(i);
    f.p.db.IND.SEX = i % 2 == 0 || i == 1 ? "M" : "F";
    if (2 * i + 1 <= kPeople) f.p.db.IND.PAR_MRIN = i;
    if (i >= 2) f.p.db.IND.MRIN[1] = i / 2;
    f.p.db.INDIVID.add();
  }
  for (int m = 1; 2 * m + 1 <= kPeople; ++m) {
    clearRecord(f.p.db.MAR);
    f.p.db.MAR.HUSBAND = 2 * m;
    f.p.db.MAR.WIFE = 2 * m + 1;
    f.p.db.MAR.CHILD[1] = m;
    f.p.db.MARRIAGE.add();
  }
  f.p.db.store.commit();
  f.chart(1, 1, kF4);
  const PedigreeTable& t = *f.p.pedigreeTable;
  EXPECT_EQ(t.CHART_ROWS[100].CHART_NO, 100);
  EXPECT_EQ(t.CHART_ROWS[100].SAME_AS, 10);   // the third of chart 13's
  EXPECT_EQ(t.CHART_ROWS[100].ON_CHART, 13);
  const auto lines = linesOf(f.host.lastBytes());
  ASSERT_EQ(lines.size(), 100u * 75 + 1);
  EXPECT_EQ(chartLine(lines, 13, 2).substr(121), "Cont  98 ");
  EXPECT_EQ(chartLine(lines, 73, 52).substr(121), "Cont  585");
  EXPECT_EQ(chartLine(lines, 100, 52).substr(121), "Cont ____");
}

TEST(PedigreeChart, EdgeCases) {
  // Row 1 empty: neither run prints.
  {
    Family f;
    f.person("SMITH^John");
    f.term.press({kF3, kF4, kEsc});
    PEDIGREE(f.p);
    EXPECT_TRUE(f.host.outputs.empty());
  }
  // No parents: blank forms, and an automatic run makes no row; a first
  // marriage with no spouse shows dashes on the spouse line.
  {
    Family f;
    const int16_t john = f.person("SMITH^John");
    f.marriage(john, 0);
    f.chart(john, 1, kF4);
    const auto lines = linesOf(f.host.lastBytes());
    ASSERT_EQ(lines.size(), 76u);
    EXPECT_EQ(chartLine(lines, 1, 12).substr(4, 42), " 2-" + D(39));
    EXPECT_EQ(chartLine(lines, 1, 13).substr(4, 12), "  |  Born:  ");
    EXPECT_EQ(chartLine(lines, 1, 31).substr(4, 42), "  |" + D(39));
    EXPECT_EQ(chartLine(lines, 1, 32).substr(4, 42), pad("  | Spouse", 42));
    EXPECT_EQ(chartLine(lines, 1, 26).substr(4, 42), pad("  |  Marr:" + std::string(15, ' ') + "-0001", 42));
    EXPECT_EQ(f.p.pedigreeTable->CHART_ROWS[2].BEGIN_RIN, 0);
  }
  // A father whose record was deleted prints as a blank form, not as the
  // person read before him.
  {
    Family f;
    const int16_t john = f.person("SMITH^John");
    const int16_t dad = f.person("SMITH^Dad", "M", "1850");
    f.marriage(dad, 0, {john});
    f.set(dad, [](IndRecord& i) { i.NAME = "@^@"; });
    f.chart(john, 1, kF3);
    const auto lines = linesOf(f.host.lastBytes());
    EXPECT_EQ(chartLine(lines, 1, 12).substr(4, 42), " 2-" + D(39));
    EXPECT_EQ(chartLine(lines, 1, 13).substr(4, 20), pad("  |  Born:", 20));
  }
}

// A manual run prints up to 20 rows of the table, all into one output; rows
// 11 on keep their values between calls; F5 fills a Begin RIN by name.
TEST(PedigreeChart, ManualRunOfSeveralRows) {
  Family f;
  const int16_t john = f.person("SMITH^John");
  f.p.SLOT_RIN[1] = john;
  f.term.press({kF5, kF3, kEnter, kF3, kEsc});   // the name search finds John
  PEDIGREE(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  EXPECT_EQ(linesOf(f.host.lastBytes()).size(), 76u);

  PedigreeTable& t = *f.p.pedigreeTable;
  for (int row = 1; row <= 30; ++row) t.CHART_ROWS[row] = {john, static_cast<int16_t>(row), 0, 0};
  for (int row = 1; row <= 10; ++row) {   // rows 1-10 are cleared on entry: fill them again
    f.term.type("1");
    f.term.press({kEnter, kEnter, kEnter, kEnter});
  }
  f.term.press({kF3, kEsc});
  PEDIGREE(f.p);
  ASSERT_EQ(f.host.outputs.size(), 2u);
  const auto lines = linesOf(f.host.lastBytes());
  ASSERT_EQ(lines.size(), 20u * 75 + 1);
  EXPECT_EQ(lines[75 * 19 + 4].substr(109), "Chart No:  20");
  EXPECT_EQ(t.CHART_ROWS[25].BEGIN_RIN, john);
}

// 19 x 34 at screen row 6, column 45: window column c is screen column c + 44.
TEST(PedigreeChart, Window) {
  Family f;
  EXPECT_THROW(PEDIGREE(f.p), ScriptEnded);
  const std::string blank(80, ' ');
  using test::at;
  using test::rep;
  EXPECT_EQ(f.row(6), at(blank, 46, rep("▀", 33)));
  EXPECT_EQ(f.attrs(6), test::attrRow({{46, 78, "3C"}}));
  EXPECT_EQ(f.row(7), at(blank, 54, "PEDIGREE CHARTS"));
  EXPECT_EQ(f.attrs(7), test::attrRow({{46, 78, "3E"}}));
  EXPECT_EQ(f.row(8), at(blank, 46, rep("─", 33)));
  EXPECT_EQ(f.row(9), at(blank, 51, "Begin  Chart   Same   On"));
  EXPECT_EQ(f.row(10), at(blank, 53, "RIN    No.    as   Chart"));
  const std::string row1 = at(at(at(at(at(blank, 48, "1"), 51, "00000"), 58, "    0"), 65, "    0"), 72, "    0");
  EXPECT_EQ(f.row(11), row1);
  EXPECT_EQ(f.attrs(11), test::attrRow({{46, 78, "30"}, {51, 55, "03"}}));
  EXPECT_EQ(f.row(20).substr(46, 2), "10");
  EXPECT_EQ(f.row(21), at(blank, 46, rep("─", 33)));
  EXPECT_EQ(f.row(22), at(blank, 48, "F1-Help          Esc-Quit"));
  EXPECT_EQ(f.row(23), at(blank, 48, "F3-Print F4-Auto F5-NameSearch"));
  EXPECT_EQ(f.attrs(24), test::attrRow({}));
}

}  // namespace
}  // namespace kl
