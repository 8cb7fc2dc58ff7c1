// The people and marriages the research commands read, and stored dates as
// ranges of days.
#include <algorithm>

#include "foundation/base/cp437.h"
#include "foundation/data/date_year.h"
#include "foundation/data/record_rules.h"
#include "research/research_internal.h"

namespace kl::research {

// One slot more than there are records, so that a RIN or MRIN is its own index and slot 0 stays
// unused. The counts size the vectors, so the class must declare them before the vectors: members
// are initialized in the order of declaration.
Kin::Kin(Database& db)
    : db_(db),
      peopleCount_(static_cast<int>(db.INDIVID.records())),
      marriageCount_(static_cast<int>(db.MARRIAGE.records())),
      persons_(static_cast<std::size_t>(peopleCount_) + 1),
      personRead_(static_cast<std::size_t>(peopleCount_) + 1, false),
      unions_(static_cast<std::size_t>(marriageCount_) + 1),
      unionRead_(static_cast<std::size_t>(marriageCount_) + 1, false) {}

// Reads a record at the first request and answers from memory after that. A number out of range
// gives a shared blank person. The vector keeps its size after construction, so a returned
// reference stays good while others are read.
const Person& Kin::person(int rin) {
  static const Person nobody;
  if (rin < 1 || rin > peopleCount_) return nobody;
  const auto at = static_cast<std::size_t>(rin);
  if (personRead_[at]) return persons_[at];
  // Marked before the read, so that a record that is not live is remembered too, as a blank
  // person, and not read again.
  personRead_[at] = true;
  Person& p = persons_[at];
  if (!readLiveIndividual(db_, rin)) return p;
  const IndRecord& r = db_.IND;
  p.live = true;
  p.name = r.NAME.clip();
  // Any other content counts as unknown and becomes a blank.
  p.sex = r.SEX == "M" ? 'M' : r.SEX == "F" ? 'F' : ' ';
  p.birth = std::string(r.BIRTHDATE.view());
  p.chr = std::string(r.CHRDATE.view());
  p.death = std::string(r.DEATHDATE.view());
  p.burial = std::string(r.BURDATE.view());
  p.baptism = std::string(r.BAPDATE.view());
  p.endowment = std::string(r.ENDDATE.view());
  p.sealing = std::string(r.SEALDATE.view());
  p.parMrin = r.PAR_MRIN;
  for (int k = 1; k <= 8; ++k) p.mrin[static_cast<std::size_t>(k - 1)] = r.MRIN[k];
  return p;
}

// Works like person(), and also drops links that lead nowhere: a partner or child counts only if
// that individual is live.
const Union& Kin::marriage(int mrin) {
  static const Union none;
  if (mrin < 1 || mrin > marriageCount_) return none;
  const auto at = static_cast<std::size_t>(mrin);
  if (unionRead_[at]) return unions_[at];
  unionRead_[at] = true;
  if (!readLiveMarriage(db_, mrin)) return unions_[at];
  const MarRecord m = db_.MAR;   // person() below reads into the buffers
  Union u;
  u.live = true;
  const int husband = m.HUSBAND, wife = m.WIFE;
  u.husband = person(husband).live ? husband : 0;
  // One RIN in both places is kept as the husband alone.
  u.wife = person(wife).live && wife != husband ? wife : 0;
  u.date = std::string(m.MARDATE.view());
  u.sealing = std::string(m.SEALDATE.view());
  for (int k = 1; k <= 20; ++k) {
    const int c = m.CHILD[k];
    // Leaves out empty places, people who are not live, a child who is also a partner of this
    // marriage, and repeats. The rest keep the order of the record.
    if (c != u.husband && c != u.wife && person(c).live &&
        std::find(u.children.begin(), u.children.end(), c) == u.children.end())
      u.children.push_back(c);
  }
  unions_[at] = std::move(u);
  return unions_[at];
}

std::array<int, 2> Kin::parents(int rin) {
  const int mrin = person(rin).parMrin;
  const Union& u = marriage(mrin);
  if (!u.live) return {0, 0};
  // Nobody is given as his own parent: a partner's place that holds `rin` itself comes back as 0,
  // as does an unknown parent.
  return {u.husband != rin ? u.husband : 0, u.wife != rin ? u.wife : 0};
}

std::vector<int> Kin::spouses(int rin) {
  std::vector<int> out;
  const std::array<int, 8> mrins = person(rin).mrin;
  for (int mrin : mrins) {
    const Union& u = marriage(mrin);
    // The link must hold from both sides: a marriage in the person's list that does not name him
    // as a partner is ignored.
    if (!u.live || (u.husband != rin && u.wife != rin)) continue;
    const int other = u.husband == rin ? u.wife : u.husband;
    // Two marriages to the same person give one entry, and an unknown partner gives none.
    if (other != 0 && other != rin && std::find(out.begin(), out.end(), other) == out.end())
      out.push_back(other);
  }
  return out;
}

std::string nameOf(const Person& p) { return cp437ToUtf8(displayName(p.name)); }

namespace {

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12; it indexes the table unchecked.
int daysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The limit on the length, besides fitting the field, keeps the numbers small enough for
// std::stoi.
bool allDigits(const std::string& s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isWordLike(const std::string& s) {
  return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

int64_t dayNumber(const Day& d) {
  // Days from 1 March of year 0, the leap day last in each year.
  const int y = d.month <= 2 ? d.year - 1 : d.year;
  // For negative years the division is made to round down, so that yoe stays between 0 and 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // March becomes 0 and February 11. The next line then finds the days before the month: for
  // April, (153 + 2) / 5 = 31.
  const int mp = (d.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + d.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years. 1 March 2000 gives 5 * 146097 + 0 = 730485, and 29
  // February 2000, counted in year 1999, gives 4 * 146097 + 146096 = 730484, the day before.
  return static_cast<int64_t>(era) * 146097 + doe;
}

// Counts completed years: from 10 May 1850 to 9 May 1900 is 49, a day later 50.
int yearsBetween(const Day& from, const Day& to) {
  int years = to.year - from.year;
  if (to.month < from.month || (to.month == from.month && to.day < from.day)) --years;
  return years;
}

Day addMonths(Day d, int months) {
  // Months counted from January of year 0. The year is rounded down below zero, so that the month
  // comes out as 1 to 12.
  int m = d.year * 12 + (d.month - 1) + months;
  d.year = m >= 0 ? m / 12 : (m - 11) / 12;
  d.month = m - d.year * 12 + 1;
  // A day that the new month lacks becomes its last: 29 FEB 1852 plus 12 months is 28 FEB 1853.
  d.day = std::min(d.day, daysIn(d.year, d.month));
  return d;
}

// Splits the text into words and reads them as an optional qualifier, then day, month and year, of
// which the first two may be missing. A blank text returns the result as constructed. From there
// on the date counts as unreadable, with a reason, until all its parts have been checked.
ReadDate readDate(std::string_view stored) {
  ReadDate r;
  std::vector<std::string> w;
  for (std::size_t i = 0; i < stored.size();) {
    while (i < stored.size() && stored[i] == ' ') ++i;
    std::size_t j = i;
    while (j < stored.size() && stored[j] != ' ') ++j;
    if (j > i) w.emplace_back(stored.substr(i, j - i));
    i = j;
  }
  if (w.empty()) return r;
  r.kind = ReadDate::kUnreadable;
  r.why = "not a date";
  std::string qualifier;
  std::size_t k = 0;
  const std::string first = upper(w[0]);
  if (first == "ABT" || first == "CAL" || first == "EST" || first == "BEF" || first == "AFT" ||
      first == "FROM" || first == "TO" || first == "BET" || first == "INT") {
    qualifier = first;
    k = 1;
  }
  // One word is a year, two are month and year, three are day, month and year.
  const std::size_t left = w.size() - k;
  if (left < 1 || left > 3) return r;
  // A dual year ("1741/42") is read as its first year, which alone fits
  // where the year is read.
  std::string yearText = w.back();
  const std::size_t slash = yearText.find('/');
  const bool dual = slash != std::string::npos && allDigits(yearText.substr(slash + 1), 2);
  if (dual) yearText.resize(slash);
  if (!allDigits(yearText, 4)) return r;
  const int year = std::stoi(yearText);
  if (year < 1) return r;
  int month = 0, day = 0;
  if (left >= 2) {
    const std::string m = upper(w[w.size() - 2]);
    for (int n = 1; n <= 12; ++n)
      if (m == kMonths[n - 1]) month = n;
    if (month == 0) {
      // Only a word of three letters is reported as an unknown month; anything else stays "not a
      // date".
      if (isWordLike(m)) r.why = "unknown month " + w[w.size() - 2];
      return r;
    }
  }
  if (left == 3) {
    if (!allDigits(w[k], 2)) return r;
    day = std::stoi(w[k]);
    // The length of the month depends on the year: "29 FEB 1851" is refused with "FEB 1851 has no
    // day 29".
    if (day < 1 || day > daysIn(year, month)) {
      r.why = std::string(kMonths[month - 1]) + " " + std::to_string(year) + " has no day " + w[k];
      return r;
    }
  }
  r.year = year;
  r.why.clear();
  // A missing part widens the range: "1850" runs from 1 January to 31 December, "FEB 1852" from
  // the 1st to the 29th.
  r.low = Day{year, month == 0 ? 1 : month, day == 0 ? 1 : day};
  r.high = Day{year, month == 0 ? 12 : month, day};
  if (day == 0) r.high.day = daysIn(year, r.high.month);
  r.hasLow = r.hasHigh = true;
  if (qualifier == "ABT" || qualifier == "CAL" || qualifier == "EST") {
    // A year of leeway on both sides: "ABT 1850" runs from 1 January 1849 to 31 December 1851.
    r.low = addMonths(r.low, -12);
    r.high = addMonths(r.high, 12);
  } else if (qualifier == "BEF") {
    r.hasLow = false;
    // "BEF 1850" is bounded by the first day of 1850, not its last; "AFT 1850" below likewise by
    // the last day.
    r.high = r.low;
  } else if (qualifier == "AFT") {
    r.hasHigh = false;
    r.low = r.high;
  } else if (qualifier == "TO") {   // a period that ends then
    r.hasLow = false;
  } else if (qualifier == "FROM" || qualifier == "BET") {   // begins then; a range cut short by the field
    r.hasHigh = false;
  }
  // dateYear is given the full 11 columns of a stored date. If it finds the same year there, the
  // date is read as it stands; if not, or for a dual year, it counts as misplaced and gets a text
  // to retype.
  std::string padded(stored);
  padded.resize(11, ' ');
  if (!dual && dateYear(padded) == year) {
    r.kind = ReadDate::kRead;
    return r;
  }
  r.kind = ReadDate::kMisplaced;
  std::string typed = qualifier;
  auto add = [&typed](const std::string& s) { typed += (typed.empty() ? "" : " ") + s; };
  if (day != 0) add((day < 10 ? "0" : "") + std::to_string(day));
  if (month != 0) add(kMonths[month - 1]);
  add(yearText);
  // More than 11 characters come about only with a qualifier and a month, so the month is known
  // here. "ABT 05 MAY 1850" is shortened to "MAY 1850".
  if (typed.size() > 11) typed = std::string(kMonths[month - 1]) + " " + yearText;
  // Moved to the right edge of the 11 columns: "1741/42" becomes seven blanks and "1741".
  r.retype = std::string(11 - std::min<std::size_t>(typed.size(), 11), ' ') + typed;
  return r;
}

}  // namespace kl::research
