// Pedigree charts: four generations on one page, from a table of charts to
// print (F3), or the whole tree as numbered continuation charts (F4).
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "choose/choose.h"
#include "foundation/base/keys.h"
#include "foundation/data/record_rules.h"
#include "reports/pedigree_internal.h"
#include "reports/report_output.h"
#include "reports/reports.h"

namespace kl {

namespace {

// ----- The window ------------------------------------------------------------

constexpr Text kTexts[] = {
    {2, 10, "PEDIGREE CHARTS"},
    {4, 7, "Begin  Chart   Same   On"},
    {5, 9, "RIN    No.    as   Chart"},
    {6, 4, "1"}, {7, 4, "2"}, {8, 4, "3"}, {9, 4, "4"}, {10, 4, "5"},
    {11, 4, "6"}, {12, 4, "7"}, {13, 4, "8"}, {14, 4, "9"}, {15, 3, "10"},
    {17, 4, "F1-Help          Esc-Quit"},
    {18, 4, "F3-Print F4-Auto F5-NameSearch"},
};
enum TableField { kBeginRin = 1, kChartNo, kSameAs, kOnChart };
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 6, .col = 7, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10, .group = 1},
    {.kind = FieldKind::kEntry, .row = 6, .col = 14, .width = 5, .picture = Picture::kNumber,
     .highlight = 0x03, .count = 10, .group = 1},
    {.kind = FieldKind::kEntry, .row = 6, .col = 21, .width = 5, .picture = Picture::kNumber,
     .highlight = 0x03, .count = 10, .group = 1},
    {.kind = FieldKind::kEntry, .row = 6, .col = 28, .width = 5, .picture = Picture::kNumber,
     .highlight = 0x03, .count = 10, .group = 1},
};
constexpr WindowLayout kWindow{.rows = 19, .cols = 34, .row = 6, .col = 45, .colour = 0x30,
                               .help = "PED", .texts = kTexts, .fields = kFields};

// The wait window: the table row being printed.
constexpr Text kWaitTexts[] = {{2, 4, "Please wait while printing"}, {3, 11, "Page:"}};
constexpr Field kWaitFields[] = {
    {.kind = FieldKind::kDisplay, .row = 3, .col = 17, .width = 4, .picture = Picture::kNumber},
};
constexpr Area kWaitAreas[] = {{4, 4, 1, 1, 0x00, AreaKind::kSeeThrough}};
constexpr WindowLayout kWaitWindow{.rows = 4, .cols = 31, .row = 8, .col = 32, .colour = 0x30,
                                   .areas = kWaitAreas, .texts = kWaitTexts, .fields = kWaitFields};

// ----- The report --------------------------------------------------------------

constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),                        // DR.SETUP1
    field(2, 17, 50),                       // the report title, centred
    text(3, 35, "PEDIGREE CHART"),
    field(4, 1, 80),                        // DR.SETUP2
    text(5, 1, "Name and Address of Submitter:"),
    text(5, 56, "Date:"),
    field(5, 62, 11),                       // today
    text(5, 110, "Chart No:"),
    field(5, 119, 4, Format::kNumber),      // CHART_NO
    field(6, 3, 30),                        // USR.UNAME
    field(7, 3, 30),                        // USR.UADD1
    field(8, 3, 30),                        // USR.UADD2
    text(9, 98, "No. 1 on this chart is"),
    text(10, 3, "Phone:"),
    field(10, 10, 14),                      // USR.PHONE
    text(10, 98, "the same person as No."),
    field(10, 121, 2, Format::kNumber),     // SAME_AS
    text(11, 3, "Stake:"),
    field(11, 10, 30),                      // USR.USTAKE
    text(11, 98, "on chart No."),
    field(11, 111, 4, Format::kNumber),     // ON_CHART
    text(12, 6, "No:"),
    field(12, 10, 30),                      // USR.STAKENO
    rule(13, 1, "=", 131),
};
constexpr Block kHeader{14, kHeaderPieces};
constexpr Piece kChartLinePieces[] = {field(1, 1, 130)};
constexpr Block kChartLine{1, kChartLinePieces};
constexpr Piece kClosingPieces[] = {rule(2, 1, "=", 131)};
constexpr Block kClosing{2, kClosingPieces};
constexpr Block kFooter{0, {}, true};
constexpr ReportDef kReport{&kHeader, &kFooter, 61};

// The chart line on which each person's block starts, persons 1 to 15.
constexpr std::array<int, 16> kStartLine = {0, 23, 12, 40, 5, 19, 33, 47, 1, 9, 15, 23, 29, 37, 43, 51};
constexpr int columnOf(int person) { return person < 4 ? 1 : person < 8 ? 2 : 3; }

using Line = FixedString<42>;

// The persons whose blocks start on each line, as bits 1 to 15.
constexpr std::array<uint16_t, 56> kStartsOn = [] {
  std::array<uint16_t, 56> on{};
  for (std::size_t n = 1; n <= 15; ++n)
    on[static_cast<std::size_t>(kStartLine[n])] |= static_cast<uint16_t>(1u << n);
  return on;
}();

// A short text built in place (no allocation); longer input is cut.
struct Builder {
  char b[128];
  std::size_t n = 0;
  void add(std::string_view s) {
    const std::size_t k = std::min(s.size(), sizeof b - n);
    if (k > 0) std::memcpy(b + n, s.data(), k);
    n += k;
  }
  void add(char c, std::size_t count) {
    const std::size_t k = std::min(count, sizeof b - n);
    std::memset(b + n, c, k);
    n += k;
  }
  // A number as digits, zeros on the left to four (five digits stay five).
  void fourDigits(int v) {
    if (v < 0) {
      add("-");
      v = -v;
    }
    char d[8];
    std::size_t k = 0;
    do {
      d[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (k < 4) add('0', 4 - k);
    while (k > 0) add(d[--k], 1);
  }
  std::string_view view() const { return {b, n}; }
};

std::string_view clipRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view clipLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// `a` then `b` into a 42-character text, cut or padded with blanks.
void compose(Line& dst, std::string_view a, std::string_view b) {
  const std::size_t na = std::min<std::size_t>(a.size(), 42);
  const std::size_t nb = std::min<std::size_t>(b.size(), 42 - na);
  std::memset(dst.b, ' ', 42);
  if (na > 0) std::memcpy(dst.b, a.data(), na);
  if (nb > 0) std::memcpy(dst.b + na, b.data(), nb);
}

// "Place: " and the name of place `number` (alone for 0).
void placeLine(Program& p, Line& dst, int number) {
  if (number == 0) {
    compose(dst, "Place: ", {});
    return;
  }
  const FixedString<32> name = placeName(p.db, number);
  compose(dst, "Place: ", name.view());
}

// Given names, surname, "-", the RIN, then dashes; leading blanks dropped.
Line nameLine(const IndRecord& ind, int rin) {
  const std::string_view stored = ind.NAME.view();
  const auto caret = stored.find('^');
  const bool split = caret != std::string_view::npos;
  const std::string_view surname = split ? clipRight(stored.substr(0, caret)) : std::string_view();
  const std::string_view given = clipLeft(clipRight(split ? stored.substr(caret + 1) : stored));
  Builder line;
  line.add(given);
  line.add(" ");
  line.add(surname);
  line.add("-");
  line.fourDigits(rin);
  line.add('-', 50);
  Line out;
  compose(out, clipLeft(line.view()), {});
  return out;
}

PedigreeTable& tableOf(Program& p) {
  if (!p.pedigreeTable) p.pedigreeTable = std::make_shared<PedigreeTable>();
  return *p.pedigreeTable;
}

// One chart: the persons, their texts and the 55 lines of the body.
struct Chart {
  Program& p;
  PedigreeTable& t;
  Array1<int16_t, 15> CHART_RIN{};
  Array1<Array1<Line, 7>, 16> PERSON_TEXT{};

  void blankForm(int n) {
    static constexpr std::string_view kForm[] = {" Born: ", "Place: ", " Marr: ", "Place: ", " Died: ", "Place: "};
    auto& x = PERSON_TEXT[n];
    std::memset(x[1].b, '-', 42);
    for (int line = 2; line <= 7; ++line) compose(x[line], kForm[line - 2], {});
  }

  // Lines 4 and 5 from marriage `mrin` (in the marriage buffer).
  void marriageLines(int n, int mrin) {
    Builder marr;
    marr.add(p.db.MAR.MARDATE.view());
    marr.add("   -");
    marr.fourDigits(mrin);
    compose(PERSON_TEXT[n][4], " Marr: ", marr.view());
    placeLine(p, PERSON_TEXT[n][5], p.db.MAR.MARPLACE);
  }

  void personText(int n, int rin) {
    const IndRecord ind = p.db.IND;
    auto& x = PERSON_TEXT[n];
    x[1] = nameLine(ind, rin);
    if (ind.BIRTHDATE.blank() && !ind.CHRDATE.blank()) {
      compose(x[2], "  Chr: ", ind.CHRDATE.view());
      placeLine(p, x[3], ind.CHRPLACE);
    } else {
      compose(x[2], " Born: ", ind.BIRTHDATE.view());
      placeLine(p, x[3], ind.BIRTHPLACE);
    }
    if (ind.DEATHDATE.blank() && !ind.BURDATE.blank()) {
      compose(x[6], " Bur: ", ind.BURDATE.view());
      placeLine(p, x[7], ind.BURPLACE);
    } else {
      compose(x[6], " Died: ", ind.DEATHDATE.view());
      placeLine(p, x[7], ind.DEATHPLACE);
    }
    compose(x[4], " Marr: ", {});
    compose(x[5], "Place: ", {});
    if (n == 1) {
      std::memset(PERSON_TEXT[16][1].b, '-', 42);
      const int mrin = ind.MRIN[1];
      if (mrin <= 0) return;
      readLiveMarriage(p.db, mrin);
      marriageLines(1, mrin);
      const int spouse = partnerOf(p.db.MAR, rin);
      if (spouse != 0 && readLiveIndividual(p.db, spouse)) PERSON_TEXT[16][1] = nameLine(p.db.IND, spouse);
      return;
    }
    // The marriage with the partner shown beside this person on the chart
    // (the last one that matches).
    const int chartPartner = n % 2 == 0 ? CHART_RIN[n + 1] : CHART_RIN[n - 1];
    for (int e = 1; e <= 8 && ind.MRIN[e] != 0; ++e) {
      const int mrin = ind.MRIN[e];
      readLiveMarriage(p.db, mrin);
      if (partnerOf(p.db.MAR, rin) == chartPartner) marriageLines(n, mrin);
    }
  }

  void persons(int16_t begin) {
    CHART_RIN[1] = begin;
    for (int n = 1; n <= 15; ++n) {
      const int rin = CHART_RIN[n];
      // A RIN with no readable record is a blank form, never another person.
      if (rin == 0 || !readLiveIndividual(p.db, rin)) {
        blankForm(n);
        continue;
      }
      const int parents = p.db.IND.PAR_MRIN;
      if (n < 8 && parents != 0) {
        const IndRecord keep = p.db.IND;
        if (readLiveMarriage(p.db, parents)) {
          CHART_RIN[2 * n] = p.db.MAR.HUSBAND;
          CHART_RIN[2 * n + 1] = p.db.MAR.WIFE;
        }
        p.db.IND = keep;
      }
      personText(n, rin);
    }
  }

  // The 55 lines of the chart body, each lead and three columns.
  void body(Report& r) {
    Array1<Line, 3> column{};
    char line[130];
    for (int L = 1; L <= 55; ++L) {
      for (unsigned on = kStartsOn[static_cast<std::size_t>(L)]; on != 0; on &= on - 1) {
        const int n = std::countr_zero(on);
        t.COLUMN_PERSON[columnOf(n)] = static_cast<int16_t>(n);
        t.COLUMN_SUBLINE[columnOf(n)] = 1;
      }
      for (int c = 1; c <= 3; ++c) {
        const int n = t.COLUMN_PERSON[c];
        int s = t.COLUMN_SUBLINE[c];
        std::string_view connector = n == 1 || (n > 0 && n % 2 == 0) ? "  | " : "    ";
        if (c > 1 && connector == "  | ") {
          const int left = t.COLUMN_PERSON[c - 1];
          if (left > 0 && kStartLine[left] == L) connector = "--| ";
        }
        if (n > 0 && s == 1) {
          char number[4] = {' ', static_cast<char>('0' + n % 10), '-', 0};
          if (n >= 10) {
            number[0] = static_cast<char>('0' + n / 10);
          }
          compose(column[c], {number, 3}, PERSON_TEXT[n][1].view());
        } else if (n > 0 && s > 1 && s < 8) {
          compose(column[c], connector, PERSON_TEXT[n][s].view());
        } else if (s > 7) {
          compose(column[c], connector, {});
        }
        if (c == 3 && s == 2) {
          std::string cont = "Cont ____";
          if (t.CHART_MODE == 2 && n > 0 && CHART_RIN[n] != 0)
            cont = "Cont  " + std::to_string(++t.NEXT_CONT_NO);
          // The first 33 characters stay; the label fills the rest.
          for (std::size_t i = 33; i < 42; ++i) column[c].b[i] = i - 33 < cont.size() ? cont[i - 33] : ' ';
        }
        if (n > 1 && n % 2 == 1 && s == 3) s += 2;
        t.COLUMN_SUBLINE[c] = static_cast<int16_t>(s + 1);
      }
      if (L == 31) compose(column[1], "  |", PERSON_TEXT[16][1].view());
      if (L == 32) compose(column[1], "  | Spouse", {});
      // Person 1's line starts in the lead: column 1 moves left by four.
      if (L == kStartLine[1]) {
        std::memcpy(line, column[1].b, 42);
        std::memset(line + 42, ' ', 4);
      } else {
        std::memset(line, ' ', 4);
        std::memcpy(line + 4, column[1].b, 42);
      }
      std::memcpy(line + 46, column[2].b, 42);
      std::memcpy(line + 88, column[3].b, 42);
      r.print(kChartLine, {std::string_view(line, sizeof line)});
    }
  }

};

// Prints the chart of table row `row` as one report run of the job; in an
// automatic run, appends a row for each great-grandparent shown.
void printChart(Program& p, PedigreeTable& t, PrintJob& job, int row) {
  const PedigreeTable::Row here = t.CHART_ROWS[row];
  Chart chart{p, t};
  chart.persons(here.BEGIN_RIN);

  p.db.USERID.get(1);   // read again for every chart
  const UsrRecord& u = p.db.USR;
  Report r(job, kReport);
  r.setHeader({p.db.DR.SETUP1, reportTitle(p), p.db.DR.SETUP2, reportToday(p), here.CHART_NO,
               u.UNAME, u.UADD1, u.UADD2, u.PHONE, here.SAME_AS, u.USTAKE, here.ON_CHART, u.STAKENO});
  r.header();
  chart.body(r);
  r.print(kClosing);

  if (t.CHART_MODE == 2) {
    for (int n = 8; n <= 15; ++n) {
      if (chart.CHART_RIN[n] == 0) continue;
      if (t.LAST_ROW >= 100) break;
      ++t.LAST_ROW;
      PedigreeTable::Row& next = t.CHART_ROWS[t.LAST_ROW];
      next.CHART_NO = static_cast<int16_t>(t.CHART_ROWS[t.LAST_ROW - 1].CHART_NO + 1);
      next.BEGIN_RIN = chart.CHART_RIN[n];
      next.SAME_AS = static_cast<int16_t>(n);
      next.ON_CHART = here.CHART_NO;
    }
  }
  r.close();
}

// One print command: the manual run (F3, up to 20 rows) or the automatic run
// (F4, the rows it generates, up to 100), one output for all its charts.
void run(Program& p, PedigreeTable& t, bool automatic) {
  readReportSettings(p);
  Window wait(p.scr, kWaitWindow, popupParts(PopupStyle{.rows = 4, .cols = 31, .ruleRows = {}, .titleRow = 0}));
  PrintJob job(p);
  t.CHART_MODE = automatic ? 2 : 1;
  if (automatic) {
    t.LAST_ROW = 1;
    t.NEXT_CONT_NO = t.CHART_ROWS[1].CHART_NO;
  }
  const int last = automatic ? 100 : 20;
  for (int row = 1; row <= last; ++row) {
    if (t.CHART_ROWS[row].BEGIN_RIN == 0) break;
    if (automatic && row > t.LAST_ROW) break;
    wait.show(1, static_cast<long>(row));
    p.scr.refresh();
    printChart(p, t, job, row);
  }
  job.finish();
}

}  // namespace

void PEDIGREE(Program& p) {
  PedigreeTable& t = tableOf(p);
  for (int row = 1; row <= 10; ++row) t.CHART_ROWS[row] = {};
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 19, .cols = 34, .ruleRows = {3, 16}}));
  for (int e = 1; e <= 10; ++e) {
    w.bind(kBeginRin, e, t.CHART_ROWS[e].BEGIN_RIN);
    w.bind(kChartNo, e, t.CHART_ROWS[e].CHART_NO);
    w.bind(kSameAs, e, t.CHART_ROWS[e].SAME_AS);
    w.bind(kOnChart, e, t.CHART_ROWS[e].ON_CHART);
  }
  w.select(kBeginRin, 1);
  for (;;) {
    w.display();
    const Accepted a = w.accept();
    switch (a.key) {
      case kEsc:
        return;
      case kF5:
        if (a.field == kBeginRin) t.CHART_ROWS[a.element].BEGIN_RIN = NAMESEARCH(p, SearchFor::kAnyone);
        w.select(a.field, a.element);
        break;
      case kF3:
      case kF4:
        // What is typed counts, finished with Enter or not.
        if (a.field >= kBeginRin && a.field <= kOnChart) w.update(a.field, a.element);
        run(p, t, a.key == kF4);
        w.select(kBeginRin, 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace kl
