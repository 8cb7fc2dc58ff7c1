// Dates between GEDCOM and the 11-character stored form, both ways.
#include <gtest/gtest.h>

#include "interchange/dates.h"

namespace kl::gedcom {
namespace {

TEST(GedcomDates, ImportedDatesKeepTheYearInCharacters8To11) {
  const struct {
    const char* value;
    const char* stored;
    bool whole;
    const char* calendar = "";   // the calendar of an escape, not kept
  } cases[] = {
      {"5 MAR 1851", "05 MAR 1851", true},
      {"15 MAR 1851", "15 MAR 1851", true},
      {"MAR 1851", "   MAR 1851", true},
      {"1851", "       1851", true},
      {"ABT 1850", "   ABT 1850", true},
      {"  abt   1850 ", "   ABT 1850", true},       // case and blanks put right
      {"5 Mar 1851", "05 MAR 1851", true},
      {"FROM 1850", "  FROM 1850", true},
      {"(in the spring)", "in the spri", false},  // a phrase longer than the field
      {"(spring 1850)", "spring 1850", true},
      {"(  odd)", "  odd", true},                   // a phrase as it was written
      {"ABT 5 MAR 1850", "   ABT 1850", false},      // the qualifier and the year kept
      {"BET 1850 AND 1860", "   BET 1850", false},
      {"FROM 1850 TO 1860", "  FROM 1850", false},
      {"5 MAR 1750/51", "05 MAR 1750", false},
      {"INT 5 MAR 1851 (about then)", "05 MAR 1851", false},
      {"@#DJULIAN@ 5 MAR 1700", "05 MAR 1700", true, "JULIAN"},
      {"@#DGREGORIAN@ 5 MAY 1850", "05 MAY 1850", true},   // the Gregorian is ours
      {"@#DHEBREW@ 29 TMZ 4865", "29 TMZ 4865", true, "HEBREW"},   // no blank of the escape kept
      {"@#DHEBREW@ TMZ 4865", "   TMZ 4865", true, "HEBREW"},
      {"@#DFRENCH R@ 1 VEND 12", " 01 VEND 12", true, "FRENCH R"},
      {"the year of the flood", "the year of", false},   // free text, cut
      {"", "", true},
  };
  for (const auto& c : cases) {
    const StoredDate d = dateFromGedcom(c.value);
    EXPECT_EQ(d.text, c.stored) << c.value;
    EXPECT_EQ(d.whole, c.whole) << c.value;
    EXPECT_EQ(d.calendar, c.calendar) << c.value;
  }
}

TEST(GedcomDates, StoredDatesGoOutValidAndComeBackUnchanged) {
  const struct {
    const char* stored;
    const char* value;
  } cases[] = {
      {"05 MAR 1851", "05 MAR 1851"},
      {"   MAR 1851", "MAR 1851"},
      {"       1851", "1851"},
      {"   ABT 1850", "ABT 1850"},
      {"BET 1 AND 2", "BET 1 AND 2"},
      {"abt. 1900  ", "(abt. 1900)"},   // not a GEDCOM date: a phrase
      {"5/3/1851   ", "(5/3/1851)"},
      {"5  MAR 1851", "(5  MAR 1851)"},  // two blanks: not valid as it stands
      {"  odd      ", "(  odd)"},
      {"(x)        ", "((x))"},
      {"32 MAR 1851", "(32 MAR 1851)"},
      {"           ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateToGedcom(c.stored), c.value) << c.stored;
    if (*c.value == 0) continue;
    std::string back = dateFromGedcom(c.value).text;
    back.resize(11, ' ');
    EXPECT_EQ(back, c.stored) << c.stored;
  }
}

}  // namespace
}  // namespace kl::gedcom
