// The database as GEDCOM 5.5.1: cross-references and RIN lines from record
// numbers, so that our own files come back with the same numbers.
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "foundation/data/living.h"
#include "foundation/data/record_rules.h"
#include "interchange/charsets.h"
#include "interchange/dates.h"
#include "interchange/gedcom.h"
#include "interchange/gedcom_lines.h"

#ifndef KL_VERSION
// A build that sets no version writes this one in the VERS line of the header.
#define KL_VERSION "0.0.0"
#endif

namespace kl::gedcom {

namespace {

// In bytes, without the newline at the end of the line.
constexpr std::size_t kMaxLine = 255;
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Appends to a string the caller owns, which must outlive the writer. line() takes UTF-8 with "@"
// already doubled; text() takes a stored field and does both conversions first. Passing stored
// text with accents to line(), or converted text to text(), would garble it.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // One line; a value too long for a line goes on in CONC lines, never
  // splitting a UTF-8 character.
  void line(int level, std::string_view tag, std::string_view value = {}, std::string_view xref = {}) {
    const std::size_t start = out_.size();
    number(level);
    out_ += ' ';
    if (!xref.empty()) out_.append(xref).append(" ");
    out_.append(tag);
    // What is left for the value after the tag and one space: "1 NOTE" is 6 bytes, so 255 - 6 - 1
    // = 248.
    std::size_t room = kMaxLine - (out_.size() - start) - 1;
    if (value.size() <= room) {   // most values fit on the line
      if (!value.empty()) out_.append(" ").append(value);
      out_ += '\n';
      return;
    }
    std::string_view rest = value;
    bool first = true;
    while (first || !rest.empty()) {
      // The cut falls before rest[n], so it moves back while that byte continues a character. With
      // room for 248 and a two-byte character at 247 and 248, n drops to 247 and the whole
      // character opens the next line.
      std::size_t n = rest.size() <= room ? rest.size() : room;
      while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
      if (!first) {
        number(level + 1);
        out_ += " CONC";
      }
      if (n > 0) {
        out_ += ' ';
        out_.append(rest.substr(0, n));
      }
      out_ += '\n';
      rest.remove_prefix(n);
      // Eight bytes cover "10 CONC ", the prefix at a two-digit level; at a one-digit level the
      // line just ends a byte sooner.
      if (first) room = kMaxLine - 8;
      first = false;
    }
  }
  // Stored code-page-437 text, "@" doubled. Most is printable ASCII
  // without "@", the same in UTF-8 and escaped: written as it is.
  void text(int level, std::string_view tag, std::string_view stored) {
    if (plainAscii(stored, false))
      line(level, tag, stored);
    else
      line(level, tag, escape(fromCp437(stored)));
  }

 private:
  std::string& out_;

  void number(int n) {
    // Room for a sign and ten digits; to_chars writes no terminating zero, so the end comes from
    // r.ptr.
    char digits[12];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out_.append(digits, r.ptr);
  }
};

template <std::size_t N>
std::string clip(const FixedString<N>& f) {
  return f.clip();
}

// Whether entry `k` of `list` (from `from` on) is the first with its value.
template <typename List>
bool firstOf(const List& list, int k, int from) {
  // Children 5, 7, 5 give true for entries 1 and 2 and false for entry 3, so a repeated link is
  // written once. The lists have at most 20 entries, so comparing pairs is cheap.
  for (int j = from; j < k; ++j)
    if (list[j] == list[k]) return false;
  return true;
}

std::string number(int n) {
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof text, n).ptr);
}

std::string ref(char kind, int n) {
  // ref('I', 12) is "@I12@". The limit given to to_chars keeps one byte back for the closing "@".
  char text[16] = {'@', kind};
  char* end = std::to_chars(text + 2, text + sizeof text - 1, n).ptr;
  *end++ = '@';
  return std::string(text, end);
}

// The records are copied here with their flags before anything is written, because an individual
// links to families that come later in the output and a link may go out only when its target does.
// writeGedcom initialises the members by position, so a new member or another order must be
// matched there.
struct Exporter {
  Database& db;
  Writer w;
  std::vector<IndRecord> ind;     // index rin-1
  std::vector<bool> live;
  std::vector<MarRecord> mar;
  std::vector<bool> kept;         // marriage written
  // Names by place number, each looked up once. Only events being written add to it, and its size
  // at the end is the count of places.
  std::unordered_map<int, std::string> places;
  std::vector<int> noteSeenBy;    // per note line, the individual whose chain last passed it
  std::vector<std::string> noteLines;   // an individual's, in slots reused from one to the next

  // Record 0, the empty link, and numbers beyond the file fail the range test, so callers may pass
  // a stored link unchecked.
  bool liveRin(int rin) const { return rin >= 1 && rin <= static_cast<int>(ind.size()) && live[rin - 1]; }
  bool keptMrin(int m) const { return m >= 1 && m <= static_cast<int>(mar.size()) && kept[m - 1]; }

  // The reference stays good when more places are added: an unordered_map does not move its
  // elements.
  const std::string& place(int n) {
    auto it = places.find(n);
    if (it == places.end()) it = places.emplace(n, clip(placeName(db, n))).first;
    return it->second;
  }

  void event(const char* tag, const FixedString<11>& date, int placeNumber) {
    const std::string d = dateToGedcom(date.view());
    // Place 0 means none; it is never looked up, so it is not counted as a place either.
    static const std::string none;
    const std::string& p = placeNumber != 0 ? place(placeNumber) : none;
    if (d.empty() && p.empty()) return;
    w.line(1, tag);
    if (!d.empty()) w.text(2, "DATE", d);
    if (!p.empty()) w.text(2, "PLAC", p);
  }

  // A `family` of 0 is no kept marriage, so those ordinances get no FAMC line.
  void ordinance(const char* tag, const FixedString<11>& date, const FixedString<3>& temple, int family) {
    const std::string d = dateToGedcom(date.view());
    const std::string t = clip(temple);
    if (d.empty() && t.empty()) return;
    w.line(1, tag);
    if (!d.empty()) w.text(2, "DATE", d);
    if (!t.empty()) w.text(2, "TEMP", t);
    if (keptMrin(family)) w.line(2, "FAMC", ref('F', family));
  }

  void submitter() {
    UsrRecord u{};
    // Without a readable user record `u` stays blank, but the SUBM record is still written, since
    // the header points to @U1@.
    if (db.USERID.records() >= 1 && db.USERID.get(1)) u = db.USR;
    w.line(0, "SUBM", {}, "@U1@");
    const std::string name = clip(u.UNAME);
    w.text(1, "NAME", name);   // required, even when blank
    const std::string a1 = clip(u.UADD1), a2 = clip(u.UADD2);
    // With only the second address line filled, an empty ADDR comes first, so that the second line
    // stays second.
    if (!a1.empty() || !a2.empty()) {
      w.text(1, "ADDR", a1);
      if (!a2.empty()) w.text(2, "CONT", a2);
    }
    if (!u.PHONE.blank()) w.text(1, "PHON", clip(u.PHONE));
    // GEDCOM has no place for these: a note of labelled lines, which other
    // programs keep as it is (they refuse tags of our own in a submitter).
    std::vector<std::string> note;
    if (!u.USTAKE.blank()) note.push_back(std::string(kStakeLabel) + clip(u.USTAKE));
    if (!u.STAKENO.blank()) note.push_back(std::string(kStakeNumberLabel) + clip(u.STAKENO));
    if (!u.RTITLE.blank()) note.push_back(std::string(kReportTitleLabel) + clip(u.RTITLE));
    for (std::size_t k = 0; k < note.size(); ++k) w.text(k == 0 ? 1 : 2, k == 0 ? "NOTE" : "CONT", note[k]);
  }

  void individual(int rin, const IndRecord& r) {
    w.line(0, "INDI", {}, ref('I', rin));
    const NameParts n = splitName(r.NAME.view());
    // "Ann" and "Smith" become "Ann /Smith/", a surname alone "/Smith/", a blank name "//". The
    // parts are converted here, so the result goes to line(), not text().
    std::string name = escape(fromCp437(n.given));
    if (!name.empty()) name += ' ';
    name += '/';
    name += escape(fromCp437(n.surname));
    name += '/';
    w.line(1, "NAME", name);
    if (r.SEX == "M") w.line(1, "SEX", "M");
    else if (r.SEX == "F") w.line(1, "SEX", "F");
    event("BIRT", r.BIRTHDATE, r.BIRTHPLACE);
    event("CHR", r.CHRDATE, r.CHRPLACE);
    event("DEAT", r.DEATHDATE, r.DEATHPLACE);
    event("BURI", r.BURDATE, r.BURPLACE);
    ordinance("BAPL", r.BAPDATE, r.BAPTEMP, 0);
    ordinance("ENDL", r.ENDDATE, r.ENDTEMP, 0);
    ordinance("SLGC", r.SEALDATE, r.SEALTEMP, r.PAR_MRIN);
    if (keptMrin(r.PAR_MRIN)) w.line(1, "FAMC", ref('F', r.PAR_MRIN));
    // Empty slots are passed over rather than ending the loop, so a gap in the list hides no later
    // marriage.
    for (int k = 1; k <= 8; ++k)
      if (keptMrin(r.MRIN[k]) && firstOf(r.MRIN, k, 1)) w.line(1, "FAMS", ref('F', r.MRIN[k]));
    w.line(1, "RIN", number(rin));
    notes(rin, r.HISTORY);
  }

  // The note chain, at most as long as the file, blank lines at its end left off.
  void notes(int rin, int first) {
    // Counts the slots this individual uses; noteLines may be longer, still holding text of
    // someone before.
    std::size_t lines = 0;
    const int count = db.HISTORY.records();
    // Sized on the first call, with 0 for nobody. The marks need no clearing between individuals,
    // as each has another number.
    if (noteSeenBy.size() != static_cast<std::size_t>(count) + 1) noteSeenBy.assign(static_cast<std::size_t>(count) + 1, 0);
    const auto unseen = [&](int n) {   // each individual's chain is followed once
      int& by = noteSeenBy[static_cast<std::size_t>(n)];
      if (by == rin) return false;
      by = rin;
      return true;
    };
    // A chain 4, 7, 4 stops at the second 4, already marked with this `rin`, and gives two lines.
    for (int n = first; n >= 1 && n <= count && unseen(n);) {
      // A chain that runs into another individual's note ends there, so nobody gets someone else's
      // text.
      if (!db.HISTORY.get(n) || db.HIS.INDIV != rin) break;
      std::string_view note = db.HIS.NOTE.view();
      while (!note.empty() && note.back() == ' ') note.remove_suffix(1);
      if (lines == noteLines.size()) noteLines.emplace_back();
      // Copied, because `note` looks into db.HIS, which the next get() fills anew.
      noteLines[lines++].assign(note);
      n = db.HIS.NEXTPTR;
    }
    while (lines > 0 && noteLines[lines - 1].empty()) --lines;
    for (std::size_t k = 0; k < lines; ++k) w.text(k == 0 ? 1 : 2, k == 0 ? "NOTE" : "CONT", noteLines[k]);
  }

  void family(int mrin, const MarRecord& m) {
    w.line(0, "FAM", {}, ref('F', mrin));
    if (liveRin(m.HUSBAND)) w.line(1, "HUSB", ref('I', m.HUSBAND));
    // Someone entered as both husband and wife is written as HUSB only.
    if (liveRin(m.WIFE) && m.WIFE != m.HUSBAND) w.line(1, "WIFE", ref('I', m.WIFE));
    for (int k = 1; k <= 20; ++k)
      if (liveRin(m.CHILD[k]) && firstOf(m.CHILD, k, 1)) w.line(1, "CHIL", ref('I', m.CHILD[k]));
    event("MARR", m.MARDATE, m.MARPLACE);
    // SEALPLACE holds a temple code, not a place number like MARPLACE.
    ordinance("SLGS", m.SEALDATE, m.SEALPLACE, 0);
    w.line(1, "RIN", number(mrin));
  }
};

// The people presumed living as `options` asks: "Living" with their links
// and nothing else (no dates, places, ordinances or notes), or left out with
// every link to them, a family left with nobody left out too. A marriage of
// two living people loses its dates and place.
void hideLiving(Database& db, const ExportOptions& options, std::vector<IndRecord>& ind, std::vector<bool>& live,
                std::vector<MarRecord>& mar, std::vector<bool>& kept) {
  // Indexed by the record number itself, while `live` and `kept` are indexed by the number less
  // one; the two lambdas below hide the difference.
  const std::vector<bool> living = presumedLiving(db, options.currentYear);
  const auto isLiving = [&living](int rin) {
    return rin >= 1 && rin < static_cast<int>(living.size()) && living[static_cast<std::size_t>(rin)];
  };
  // Kept from before anyone is left out, to tell a family emptied here from one that already had
  // nobody, which stays.
  const std::vector<bool> wasLive = live;
  const auto written = [&ind](const std::vector<bool>& flags, int rin) {
    return rin >= 1 && rin <= static_cast<int>(ind.size()) && flags[static_cast<std::size_t>(rin - 1)];
  };
  for (std::size_t i = 0; i < ind.size(); ++i) {
    if (!live[i] || !isLiving(static_cast<int>(i) + 1)) continue;
    if (options.living == LivingPeople::kOmit) {
      live[i] = false;
      continue;
    }
    // Starting from a blank record means that a field is withheld unless it is copied below, one
    // added to the record later included.
    IndRecord hidden{};
    hidden.NAME = "^Living";
    hidden.SEX = ind[i].SEX;
    hidden.PAR_MRIN = ind[i].PAR_MRIN;
    hidden.MRIN = ind[i].MRIN;
    ind[i] = hidden;
  }
  // Runs after the loop over the people, since it needs their final flags.
  for (std::size_t m = 0; m < mar.size(); ++m) {
    if (!kept[m]) continue;
    MarRecord& r = mar[m];
    // With one partner living and the other dead or not recorded, the dates and place stay.
    if (isLiving(r.HUSBAND) && isLiving(r.WIFE)) {
      r.MARDATE = "";
      r.MARPLACE = 0;
      r.SEALDATE = "";
      r.SEALPLACE = "";
    }
    bool had = written(wasLive, r.HUSBAND) || written(wasLive, r.WIFE);
    bool has = written(live, r.HUSBAND) || written(live, r.WIFE);
    for (int k = 1; k <= 20; ++k) {
      had = had || written(wasLive, r.CHILD[k]);
      has = has || written(live, r.CHILD[k]);
    }
    // One remaining partner or child is enough to keep the family. With kPrivate nobody leaves
    // `live`, so no family is dropped.
    if (had && !has) kept[m] = false;
  }
}

}  // namespace

std::string writeGedcom(Database& db, const Date& today, Counts& counts, Progress* progress,
                        const ExportOptions& options) {
  std::string out;
  Exporter e{db, Writer(out), {}, {}, {}, {}, {}, {}, {}};
  const int inds = db.INDIVID.records(), mars = db.MARRIAGE.records();
  out.reserve(static_cast<std::size_t>(inds) * 300 + static_cast<std::size_t>(mars) * 120 + 1024);
  for (int rin = 1; rin <= inds; ++rin) {
    const bool ok = readLiveIndividual(db, rin);
    // Added even when the read fails, so that record n stays at index n-1; the flag keeps it out
    // of the output.
    e.ind.push_back(db.IND);
    e.live.push_back(ok);
  }
  for (int mrin = 1; mrin <= mars; ++mrin) {
    const bool ok = readLiveMarriage(db, mrin);
    e.mar.push_back(db.MAR);
    e.kept.push_back(ok);
  }
  // Must come before the first individual is written: links, places and counts all follow from the
  // flags and records as they stand then.
  if (options.living != LivingPeople::kAll) hideLiving(db, options, e.ind, e.live, e.mar, e.kept);

  Writer& w = e.w;
  w.line(0, "HEAD");
  w.line(1, "SOUR", "KINLEDGER");
  w.line(2, "VERS", KL_VERSION);
  w.line(2, "NAME", "KINLEDGER");
  // A month outside 1 to 12 would index past kMonths, so the header then has no DATE line.
  if (today.month >= 1 && today.month <= 12)
    w.line(1, "DATE", std::to_string(today.day) + " " + kMonths[today.month - 1] + " " + std::to_string(today.year));
  w.line(1, "SUBM", "@U1@");
  w.line(1, "GEDC");
  w.line(2, "VERS", "5.5.1");
  w.line(2, "FORM", "LINEAGE-LINKED");
  w.line(1, "CHAR", "UTF-8");
  e.submitter();

  counts = Counts{};
  for (int rin = 1; rin <= inds; ++rin) {
    if (!e.live[static_cast<std::size_t>(rin - 1)]) continue;
    e.individual(rin, e.ind[static_cast<std::size_t>(rin - 1)]);
    ++counts.individuals;
    if (progress != nullptr) progress->step(rin, inds, "individuals");
  }
  for (int mrin = 1; mrin <= mars; ++mrin) {
    if (!e.kept[static_cast<std::size_t>(mrin - 1)]) continue;
    e.family(mrin, e.mar[static_cast<std::size_t>(mrin - 1)]);
    ++counts.families;
  }
  // Taken after both loops, as marriages add places too.
  counts.places = static_cast<long>(e.places.size());
  w.line(0, "TRLR");
  if (progress != nullptr) progress->finish();
  return out;
}

}  // namespace kl::gedcom
