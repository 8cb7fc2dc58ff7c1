// The data check: stored dates read as ranges, and each kind of finding on a
// small family made to hold one of each.
#include <gtest/gtest.h>

#include <cstdlib>

#include "research/research.h"
#include "research/research_internal.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

using research::readDate;
using research::ReadDate;
using test::Fixture;

TEST(Verify, StoredDatesReadAsRanges) {
  // A well-placed date has 11 characters: the day in 1 and 2, the month or a word such as ABT
  // ending at 6, the year in 8 to 11. ABT widens the range by a year on each side, so 1850 runs
  // from 1849-1-1 to 1851-12-31. BEF 1850 ends on 1850-1-1, but TO 1850 takes in the whole year. A
  // double year such as 1741/42 is read as the first. Misplaced dates still yield a range, along
  // with the text to type instead.
  const struct {
    const char* stored;
    ReadDate::Kind kind;
    const char* low;    // "Y-M-D" of the earliest day, "" when open
    const char* high;   // of the latest day
    const char* extra;  // the retyping, or why it cannot be read
  } cases[] = {
      {"05 MAR 1851", ReadDate::kRead, "1851-3-5", "1851-3-5", ""},
      {"05 mar 1851", ReadDate::kRead, "1851-3-5", "1851-3-5", ""},
      {"   MAR 1851", ReadDate::kRead, "1851-3-1", "1851-3-31", ""},
      {"   FEB 1852", ReadDate::kRead, "1852-2-1", "1852-2-29", ""},
      {"       1851", ReadDate::kRead, "1851-1-1", "1851-12-31", ""},
      {"   ABT 1850", ReadDate::kRead, "1849-1-1", "1851-12-31", ""},
      {"EST 05 1850", ReadDate::kUnreadable, "", "", "not a date"},
      {"BEF 05 1850", ReadDate::kUnreadable, "", "", "not a date"},
      {"   BEF 1850", ReadDate::kRead, "", "1850-1-1", ""},
      {"    TO 1850", ReadDate::kRead, "", "1850-12-31", ""},
      {"  FROM 1850", ReadDate::kRead, "1850-1-1", "", ""},
      {"   INT 1850", ReadDate::kRead, "1850-1-1", "1850-12-31", ""},
      {"AFT MAR 185", ReadDate::kRead, "185-3-31", "", ""},
      {"29 FEB 1852", ReadDate::kRead, "1852-2-29", "1852-2-29", ""},
      {"29 FEB 1900", ReadDate::kUnreadable, "", "", "FEB 1900 has no day 29"},
      {"31 FEB 1850", ReadDate::kUnreadable, "", "", "FEB 1850 has no day 31"},
      {"00 MAR 1850", ReadDate::kUnreadable, "", "", "MAR 1850 has no day 00"},
      {"05 MRZ 1850", ReadDate::kUnreadable, "", "", "unknown month MRZ"},
      {"about then", ReadDate::kUnreadable, "", "", "not a date"},
      {"MAR 5 1850", ReadDate::kUnreadable, "", "", "not a date"},
      {"1893       ", ReadDate::kMisplaced, "1893-1-1", "1893-12-31", "       1893"},
      {"1893", ReadDate::kMisplaced, "1893-1-1", "1893-12-31", "       1893"},
      {"5 MAR 1851 ", ReadDate::kMisplaced, "1851-3-5", "1851-3-5", "05 MAR 1851"},
      {"MAR 1851   ", ReadDate::kMisplaced, "1851-3-1", "1851-3-31", "   MAR 1851"},
      {"ABT 1850   ", ReadDate::kMisplaced, "1849-1-1", "1851-12-31", "   ABT 1850"},
      {"    1741/42", ReadDate::kMisplaced, "1741-1-1", "1741-12-31", "       1741"},
      {"JAN 1740/41", ReadDate::kMisplaced, "1740-1-1", "1740-1-31", "   JAN 1740"},
      {"           ", ReadDate::kBlank, "", "", ""},
  };
  // The parts are not padded with zeros, so the table has 1851-3-5 and not 1851-03-05.
  const auto text = [](const research::Day& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
  };
  for (const auto& c : cases) {
    const ReadDate d = readDate(c.stored);
    EXPECT_EQ(d.kind, c.kind) << c.stored;
    // An unreadable date has a reason in place of a range, so the loop moves on before the bounds
    // are looked at.
    if (c.kind == ReadDate::kUnreadable) {
      EXPECT_EQ(d.why, c.extra) << c.stored;
      continue;
    }
    if (c.kind == ReadDate::kBlank) continue;
    // An open end is told by its flag. The day itself is read when the flag is set, and otherwise
    // "" stands for it.
    EXPECT_EQ(d.hasLow ? text(d.low) : "", c.low) << c.stored;
    EXPECT_EQ(d.hasHigh ? text(d.high) : "", c.high) << c.stored;
    // For a well-placed date this checks that no retyping is offered.
    EXPECT_EQ(d.retype, c.extra) << c.stored;
  }
}

// One person or marriage for each kind of finding, and close cases that
// must pass (an approximate date, twins, the limits themselves).
struct Flawed : Fixture {
  Flawed() {
    // Returns the new RIN so that a call can be passed straight to dates(). The numbers at the
    // ends of the lines depend on the order of these calls.
    const auto who = [this](std::string_view name, std::string_view sex, std::string_view birth,
                            std::string_view death = "") { return person(name, sex, birth, death); };
    // Sets both dates at once, so a caller who wants one of them passes "" for the other.
    const auto dates = [this](int rin, std::string_view chr, std::string_view burial) {
      edit(static_cast<int16_t>(rin), [&](IndRecord& r) {
        r.CHRDATE = chr;
        r.BURDATE = burial;
      });
    };
    // A lambda returning void, because a gtest ASSERT cannot stand directly in a constructor. If
    // it fails, it leaves the lambda and not the constructor.
    const auto married = [this](int mrin, std::string_view date) {
      // get() must come first: it loads the marriage into MAR, the record that is changed and that
      // put() then stores.
      ASSERT_TRUE(p.db.MARRIAGE.get(mrin));
      p.db.MAR.MARDATE = date;
      p.db.MARRIAGE.put();
      p.db.store.commit();
    };
    who("WOLF^Adam", "M", "10 MAY 1800", "01 JAN 1790");                     // 1
    // Month against month: the latest day of April is still before the earliest day of May, so the
    // order is wrong whichever days are meant.
    dates(who("WOLF^Bert", "M", "   MAY 1800"), "", "   APR 1800");         // 2
    // ABT 1800 begins on 1 January 1799, and all of 1797 lies before that. A christening in 1799
    // would overlap the range.
    dates(who("WOLF^Carl", "M", "   ABT 1800"), "       1797", "");         // 3
    dates(who("WOLF^Dirk", "M", "01 JAN 1800", "05 MAY 1850"), "", "01 MAY 1850");   // 4
    // Even if born on 1 March 1830, Paul is 11 at the end of February 1842, when Sam is born at
    // the latest.
    who("YOUNG^Paul", "M", "   MAR 1830");                                 // 5
    who("YOUNG^Rosa", "F", "01 JUN 1815");                                 // 6
    who("YOUNG^Sam", "M", "   FEB 1842");                                  // 7
    who("OLD^Tim", "M", "       1790", "01 JAN 1840");                     // 8
    // Una is at least 56 in May 1847, even if born on the last day of 1790. By then Tim has been
    // dead for 88 months.
    who("OLD^Una", "F", "       1790", "       1870");                     // 9
    who("OLD^Vera", "F", "05 MAY 1847");                                   // 10
    who("WED^Walt", "M", "10 OCT 1800", "01 JAN 1830");                    // 11
    // Xia is 12 at the wedding in June 1827 but already 14 when Yan is born, so she breaks the
    // marriage limit and not the one for parents.
    who("WED^Xia", "F", "01 JAN 1815");                                    // 12
    who("WED^Yan", "M", "01 JAN 1829");                                    // 13
    // Zed is born between four and just under five months after Yan, depending on the day in May.
    who("WED^Zed", "M", "   MAY 1829");                                    // 14
    who("LATE^Abe", "M", "01 JAN 1800", "01 JAN 1850");                    // 15
    who("LATE^Bea", "F", "01 JAN 1810");                                   // 16
    who("TWIN^Bo", "M", "");                                               // 17
    who("TWIN^Cy", "M", "03 APR 1850");                                    // 18
    // One day after Cy, so the two pass as twins although the gap is far below 8 months.
    who("TWIN^Di", "F", "04 APR 1850");                                    // 19
    who("DEAD^Eva", "F", "       1800", "10 JAN 1830");                    // 20
    // One day after Eva's death is enough: a mother gets no months of grace, unlike a father.
    who("DEAD^Finn", "M", "11 JAN 1830");                                  // 21
    who("LOOP^Gil", "M", "");                                              // 22
    who("LOOP^Hugo", "M", "");                                             // 23
    const int ivo = who("BAD^Ivo", "M", "31 FEB 1850", "about then");      // 24
    dates(ivo, "05 MRZ 1850", "1893");
    edit(static_cast<int16_t>(ivo), [](IndRecord& r) {
      // A valid leap day, put here to pass. The endowment date below fails because 1900 was not a
      // leap year.
      r.BAPDATE = "29 FEB 1852";
      r.ENDDATE = "29 FEB 1900";
    });
    who("BAD^Jo", "F", "5 MAR 1851");                                      // 25
    // ABT 1788 may mean as late as 1789, which still makes 111 years in 1900. Lena, born in 1790,
    // is at 110 and passes.
    who("AGED^Kurt", "M", "   ABT 1788");                                  // 26
    who("AGED^Lena", "F", "       1790");                                  // 27
    // MRINs follow the order of these calls, from 1 to 8, and the expected lines quote them.
    marriage(5, 6, {7});
    marriage(8, 9, {10});
    married(marriage(11, 12, {13, 14}), "01 JUN 1827");
    married(marriage(15, 16), "   MAR 1851");
    marriage(17, 0, {18, 19});
    marriage(0, 20, {21});
    marriage(22, 0, {23});
    // Together with the marriage before it, this makes Gil and Hugo each the father of the other.
    // The search for ancestors has to end in spite of the loop.
    marriage(23, 0, {22});
  }
};

TEST(Verify, EachKindOfFinding) {
  Flawed f;
  using Lines = std::vector<std::string>;
  // Groups and lines are compared in order and word for word. Dates appear as typed, without
  // leading blanks, and Kurt's 112 years are counted from the typed 1788, although the limit is
  // tested against the latest possible year.
  const std::vector<std::pair<std::string, Lines>> expected = {
      {"Death before birth", {"RIN 1 Adam WOLF: born 10 MAY 1800, died 01 JAN 1790"}},
      {"Burial before birth", {"RIN 2 Bert WOLF: born MAY 1800, buried APR 1800"}},
      {"Christening before birth", {"RIN 3 Carl WOLF: born ABT 1800, christened 1797"}},
      {"Burial before death", {"RIN 4 Dirk WOLF: died 05 MAY 1850, buried 01 MAY 1850"}},
      {"A parent younger than 13 at a child's birth",
       {"RIN 5 (MRIN 1) Paul YOUNG: born MAR 1830; child RIN 7 Sam YOUNG born FEB 1842"}},
      {"A mother older than 55 at a child's birth",
       {"RIN 9 (MRIN 2) Una OLD: born 1790; child RIN 10 Vera OLD born 05 MAY 1847"}},
      {"A child born more than 12 months after his father's death",
       {"RIN 8 (MRIN 2) Tim OLD: died 01 JAN 1840; child RIN 10 Vera OLD born 05 MAY 1847"}},
      {"A child born after his mother's death",
       {"RIN 20 (MRIN 6) Eva DEAD: died 10 JAN 1830; child RIN 21 Finn DEAD born 11 JAN 1830"}},
      {"Married younger than 13", {"RIN 12 (MRIN 3) Xia WED: born 01 JAN 1815, married 01 JUN 1827"}},
      {"Married after a partner's death", {"RIN 15 (MRIN 4) Abe LATE: died 01 JAN 1850, married MAR 1851"}},
      {"Older than 110 with no death or burial",
       {"RIN 26 Kurt AGED: born ABT 1788, no death or burial, 112 years ago"}},
      {"Children of one marriage born less than 8 months apart (twins aside)",
       {"RIN 13 (MRIN 3) Yan WED: born 01 JAN 1829; RIN 14 Zed WED born MAY 1829"}},
      {"His own ancestor",
       {"RIN 22 Gil LOOP: his own ancestor, child to parent through RIN 22, 23, 22",
        "RIN 23 Hugo LOOP: his own ancestor, child to parent through RIN 23, 22, 23"}},
      {"Dates that cannot be read as dates",
       {"RIN 24 Ivo BAD: birth date \"31 FEB 1850\": FEB 1850 has no day 31",
        "RIN 24 Ivo BAD: christening date \"05 MRZ 1850\": unknown month MRZ",
        "RIN 24 Ivo BAD: death date \"about then\": not a date",
        "RIN 24 Ivo BAD: endowment date \"29 FEB 1900\": FEB 1900 has no day 29"}},
      {"Dates whose year is not in characters 8 to 11",
       {"RIN 24 Ivo BAD: burial date \"1893\" is not read as the year 1893; type it as \"       1893\", the "
        "year in characters 8 to 11",
        "RIN 25 Jo BAD: birth date \"5 MAR 1851\" is not read as the year 1851; type it as \"05 MAR 1851\", "
        "the year in characters 8 to 11"}},
  };
  // Empty braces take the default limits, and the year is fixed at 1900 so that the ages do not
  // change with the clock.
  const std::vector<research::FindingGroup> found = research::verifyFamily(f.p.db, {}, 1900);
  // Stops on a wrong number of groups, since the loop indexes both lists by the same k.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(found[k].title, expected[k].first);
    EXPECT_EQ(found[k].lines, expected[k].second) << expected[k].first;
  }

  // Limits moved past the cases: those findings go, the titles follow.
  research::VerifyLimits loose;
  // Each new limit just lets its case through: Paul is 11, Una 56, Xia 12 and Kurt 111, Tim's 88
  // months are under 100, and the gap between Yan and Zed is not surely under 4 months.
  loose.minParentAge = 11;
  loose.maxMotherAge = 56;
  loose.fatherDeadMonths = 100;
  loose.minMarriageAge = 12;
  loose.maxAge = 111;
  loose.minBirthGapMonths = 4;
  std::vector<std::string> titles;
  for (const auto& g : research::verifyFamily(f.p.db, loose, 1900)) titles.push_back(g.title);
  // A group without findings is left out altogether. The nine that remain have no limit in their
  // titles.
  EXPECT_EQ(titles, (std::vector<std::string>{"Death before birth", "Burial before birth",
                                              "Christening before birth", "Burial before death",
                                              "A child born after his mother's death",
                                              "Married after a partner's death", "His own ancestor",
                                              "Dates that cannot be read as dates",
                                              "Dates whose year is not in characters 8 to 11"}));
  // One step back brings two findings in again: a gap of under 5 months, and Paul, who is younger
  // than 12. Their titles must show the new numbers.
  loose.minBirthGapMonths = 5;
  loose.minParentAge = 12;
  const auto tighter = research::verifyFamily(f.p.db, loose, 1900);
  // The fixed places hold because groups keep their order: four groups about a person's own dates
  // come before this one.
  EXPECT_EQ(tighter[4].title, "A parent younger than 12 at a child's birth");
  EXPECT_EQ(tighter[7].title, "Children of one marriage born less than 5 months apart (twins aside)");
}

// The command: its report, its status and its limits on the command line.
TEST(Verify, CommandLine) {
  test::TempDir t;
  const std::string demo = t.file("demo");
  ASSERT_EQ(test::kinledger(t, {"--demo", demo}).status, 0);
  ::setenv("KINLEDGER_TODAY", "1990-06-01", 1);
  // The program takes its date from the KINLEDGER_TODAY variable it inherits. In June 1990 Emma,
  // born in February 1880, is 110 and not yet over the limit.
  test::RunResult r = test::kinledger(t, {"--verify", demo});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Nothing found.\n");
  ::setenv("KINLEDGER_TODAY", "1991-06-01", 1);
  r = test::kinledger(t, {"--verify", demo});
  // A year later she is 111, and a finding turns the status from 0 to 1.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "Older than 110 with no death or burial (1):\n"
            "  RIN 14 Emma M\xC3\xBCller: born 16 FEB 1880, no death or burial, 111 years ago\n"
            "\n"
            "1 finding.\n");
  // Raising the limit to 111 clears her again, since the age has to exceed it. This run also
  // covers the form with an equals sign; the list below uses two separate arguments.
  r = test::kinledger(t, {"--verify", demo, "--max-age=111"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ::unsetenv("KINLEDGER_TODAY");

  // Each row fails for its own reason: a missing directory, a limit that is not a number, a limit
  // given with another command, and no directory argument. All must end with status 2, apart from
  // the 1 that reports findings.
  const struct {
    std::vector<std::string> args;
    const char* inErr;
  } bad[] = {
      {{"--verify", t.file("nothing-here")}, "cannot"},
      {{"--verify", demo, "--max-age", "old"}, "'old' is not a number for --max-age"},
      {{"--check", demo, "--max-age", "90"}, "go with --verify"},
      {{"--verify"}, "requires a directory"},
  };
  for (const auto& c : bad) {
    r = test::kinledger(t, c.args);
    EXPECT_EQ(r.status, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kl
