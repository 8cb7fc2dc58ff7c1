/*
 * Copies the whole database into one Family in passes that build on each other: places,
 * individuals, notes, marriages, and last the links from each person to his marriages. Later
 * passes ask f.person and f.marriage what the earlier ones kept, so a record left out early drops
 * out of the later lists by itself. The vectors are indexed by record number, slot 0 unused. The
 * database buffers hold one record at a time, so whatever a later pass needs is copied out first.
 */
#include "web/web_family.h"

#include <set>

#include "foundation/base/cp437.h"
#include "foundation/data/date_year.h"
#include "foundation/data/living.h"
#include "foundation/data/record_rules.h"
#include "foundation/data/soundex.h"

namespace kl::web {

namespace {

template <std::size_t N>
std::string text(const FixedString<N>& f) {
  return cp437ToUtf8(f.clip());
}

// Only blanks are cut, and a string of blanks becomes empty, which the callers take to mean that
// nothing was stored.
std::string trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Changes a to z only. Other bytes stay as stored, so the key does not depend on the locale.
std::string capitals(const std::string& bytes) {
  std::string out = bytes;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The note chain of `rin`, at most as long as the file, never round a loop.
std::vector<std::string> notesOf(Database& db, int rin, int first) {
  std::vector<std::string> lines;
  std::set<int> seen;
  const int count = db.HISTORY.records();
  // A chain 5, 9, 5 yields two lines, because insert refuses the second 5. A next pointer of 0
  // ends it too.
  for (int n = first; n >= 1 && n <= count && seen.insert(n).second;) {
    // A record that names another individual ends the chain, so a wrong link cannot put one
    // person's notes on another's page.
    if (!db.HISTORY.get(n) || db.HIS.INDIV != rin) break;
    lines.push_back(trimmed(text(db.HIS.NOTE)));
    n = db.HIS.NEXTPTR;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

Family readFamily(Database& db, WebLiving living, int currentYear) {
  Family f;
  const int placeCount = db.PLACE.records();
  f.places.assign(static_cast<std::size_t>(placeCount) + 1, std::string());
  for (int n = 1; n <= placeCount; ++n)
    if (isLivePlace(db, n)) f.places[n] = trimmed(text(db.PLA.NAME));
  // Gives the number back if it has a name in f.places, else 0. With 50 places, both 51 and a
  // deleted 7 become 0, so any nonzero result can index f.places unchecked.
  auto place = [&](int n) { return n > 0 && n <= placeCount && !f.places[n].empty() ? n : 0; };

  const std::vector<bool> presumed = presumedLiving(db, currentYear);
  const int indCount = db.INDIVID.records();
  const int marCount = db.MARRIAGE.records();
  f.people.assign(static_cast<std::size_t>(indCount) + 1, Person());
  f.marriages.assign(static_cast<std::size_t>(marCount) + 1, Marriage());
  std::vector<IndRecord> records(static_cast<std::size_t>(indCount) + 1);

  for (int rin = 1; rin <= indCount; ++rin) {
    if (!readLiveIndividual(db, rin)) continue;
    const bool isLiving = rin < static_cast<int>(presumed.size()) && presumed[rin];
    // The slot keeps its default, shown false, so f.person returns null for this RIN in all later
    // passes.
    if (isLiving && living == WebLiving::kOmit) continue;
    const IndRecord& r = db.IND;
    // The next read overwrites db.IND, while the notes and the family links need this record
    // later. The copy comes before the hidden case because hidden people keep their family links.
    records[rin] = r;
    Person& p = f.people[rin];
    p.shown = true;
    p.hidden = isLiving;
    p.sex = r.SEX == "M" ? "Male" : r.SEX == "F" ? "Female" : "";
    // Leaves before the fields below are filled, so they keep their empty defaults and the pages
    // need no privacy test for them.
    if (p.hidden) {
      p.name = "Living";
      continue;
    }
    const NameParts parts = splitName(r.NAME.view());
    p.surname = trimmed(cp437ToUtf8(parts.surname));
    p.given = trimmed(cp437ToUtf8(parts.given));
    p.name = p.given.empty() ? p.surname : p.surname.empty() ? p.given : p.given + " " + p.surname;
    if (p.name.empty()) p.name = "(no name)";
    p.surnameKey = capitals(trimmed(parts.surname));
    p.soundex = soundex(parts.surname);
    // The table holds references into db.IND, so no other individual may be read until both loops
    // are done.
    const struct {
      const char* label;
      const FixedString<11>& date;
      int place;
    } events[] = {{"Birth", r.BIRTHDATE, r.BIRTHPLACE},
                  {"Christening", r.CHRDATE, r.CHRPLACE},
                  {"Death", r.DEATHDATE, r.DEATHPLACE},
                  {"Burial", r.BURDATE, r.BURPLACE}};
    for (const auto& e : events) {
      Event ev{e.label, trimmed(text(e.date)), place(e.place)};
      if (!ev.date.empty() || ev.place != 0) p.events.push_back(std::move(ev));
    }
    const struct {
      const char* label;
      const FixedString<11>& date;
      const FixedString<3>& temple;
    } ordinances[] = {{"Baptism", r.BAPDATE, r.BAPTEMP},
                      {"Endowment", r.ENDDATE, r.ENDTEMP},
                      {"Sealed to parents", r.SEALDATE, r.SEALTEMP}};
    for (const auto& o : ordinances) {
      Ordinance ord{o.label, trimmed(text(o.date)), trimmed(text(o.temple))};
      if (!ord.date.empty() || !ord.temple.empty()) p.ordinances.push_back(std::move(ord));
    }
    p.birthYear = dateYear(r.BIRTHDATE.view());
    // Christening stands in for a birth without a year, burial for a death. A blank birth date and
    // a christening in 1809 give 1809.
    if (p.birthYear == 0) p.birthYear = dateYear(r.CHRDATE.view());
    p.deathYear = dateYear(r.DEATHDATE.view());
    if (p.deathYear == 0) p.deathYear = dateYear(r.BURDATE.view());
  }
  // Notes after the individuals: reading them moves the history buffer only.
  for (int rin = 1; rin <= indCount; ++rin) {
    Person& p = f.people[rin];
    if (p.shown && !p.hidden && records[rin].HISTORY != 0) p.notes = notesOf(db, rin, records[rin].HISTORY);
  }

  for (int mrin = 1; mrin <= marCount; ++mrin) {
    if (!readLiveMarriage(db, mrin)) continue;
    const MarRecord& r = db.MAR;
    Marriage& m = f.marriages[mrin];
    const int husband = r.HUSBAND, wife = r.WIFE;
    m.husband = f.person(husband) ? husband : 0;
    // A record naming the same person twice keeps him as husband only.
    m.wife = f.person(wife) && wife != husband ? wife : 0;
    std::set<int> seen;
    // CHILD counts from 1. Slots 7, 0, 7, 9 give 7 and 9 if both are shown.
    for (int k = 1; k <= 20; ++k) {
      const int child = r.CHILD[k];
      if (f.person(child) && child != m.husband && child != m.wife && seen.insert(child).second)
        m.children.push_back(child);
    }
    m.shown = m.husband != 0 || m.wife != 0;
    // Both partners private: the marriage keeps its people, not its facts.
    const bool bothHidden = (m.husband == 0 || f.people[m.husband].hidden) && (m.wife == 0 || f.people[m.wife].hidden);
    // An empty partner slot counts as hidden here, so a private person with an unknown spouse
    // reveals no date or place either. One open partner is enough to show the facts.
    if (!bothHidden) {
      m.event = Event{"Marriage", trimmed(text(r.MARDATE)), place(r.MARPLACE)};
      m.sealing = Ordinance{"Sealed to spouse", trimmed(text(r.SEALDATE)), trimmed(text(r.SEALPLACE))};
    }
  }

  // Each person's own marriages and the marriage he was born into, as the
  // marriages confirm them: a link the other side does not hold is left out.
  for (int rin = 1; rin <= indCount; ++rin) {
    Person& p = f.people[rin];
    if (!p.shown) continue;
    const IndRecord& r = records[rin];
    if (const Marriage* m = f.marriage(r.PAR_MRIN); m && m->husband != rin && m->wife != rin) p.parents = r.PAR_MRIN;
    std::set<int> seen;
    // The order of the slots is kept, because the person's page numbers the marriages by it. Slots
    // 4, 0, 4, 6 give 4 and 6 when both name him as a partner.
    for (int k = 1; k <= 8; ++k) {
      const int mrin = r.MRIN[k];
      const Marriage* m = f.marriage(mrin);
      if (m && (m->husband == rin || m->wife == rin) && seen.insert(mrin).second) p.marriages.push_back(mrin);
    }
  }

  UsrRecord u{};
  if (db.USERID.records() >= 1 && db.USERID.get(1)) u = db.USR;
  f.submitter = Submitter{trimmed(text(u.RTITLE)), trimmed(text(u.UNAME)),  trimmed(text(u.UADD1)),
                          trimmed(text(u.UADD2)),  trimmed(text(u.PHONE)),  trimmed(text(u.USTAKE)),
                          trimmed(text(u.STAKENO))};
  return f;
}

}  // namespace kl::web
