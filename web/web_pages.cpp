/*
 * Builds each file of the site as one string and hands it to the sink, stopping at the first
 * refusal. A Site carries the family, the title and the surname groups; groupSurnames must fill
 * the groups before a page is made, since the pages only read them. Stored text is escaped where
 * it enters the markup, while fixed labels and the results of the link helpers are already markup
 * and go in as they are.
 */
#include "web/web_pages.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "web/web_assets.h"
#include "web/web_chart.h"
#include "web/web_html.h"

namespace kl::web {

namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string personFile(int rin) { return "i" + std::to_string(rin) + ".html"; }
std::string surnameFile(int rin) { return "s" + std::to_string(rin) + ".html"; }
std::string placeAnchor(int n) { return "p" + std::to_string(n); }

struct Site {
  // A reference, so the family must outlive the Site.
  const Family& f;
  std::string title;    // the site's own name
  std::string written;  // "25 December 2026"
  // Surname groups in order of their key; each group's people sorted.
  std::map<std::string, std::vector<int>> surnames;
  std::vector<int> surnameOf;   // RIN -> the lowest RIN of his surname group, 0 none

  // Leaves the main element open; tail closes it, so a page needs both.
  std::string head(const std::string& pageTitle) const {
    std::string s =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    s += escapeHtml(pageTitle);
    // The home page passes the site title itself, which would otherwise appear twice.
    if (pageTitle != title) s += " \xE2\x80\x94 " + escapeHtml(title);
    // The empty data address as icon keeps browsers from asking for a favicon.ico that the site
    // does not have.
    s += "</title>\n<link rel=\"icon\" href=\"data:,\">\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
         "<header><nav><a href=\"index.html\">Home</a> <a href=\"places.html\">Places</a></nav></header>\n<main>\n";
    return s;
  }
  std::string tail(const std::string& scripts = {}) const {
    return "</main>\n<footer><p>Written by KINLEDGER on " + written + ".</p></footer>\n" + scripts +
           "</body>\n</html>\n";
  }

  // A link to a shown person with his years after it; "" for nobody.
  std::string personLink(int rin) const {
    const Person* p = f.person(rin);
    if (!p) return {};
    std::string s = "<a href=\"" + personFile(rin) + "\">" + escapeHtml(p->name) + "</a>";
    const std::string years = yearsOf(*p);
    // Years need no escaping, being digits and a dash. Hidden people show none, because their
    // years stay 0.
    if (!years.empty()) s += " <span class=\"years\">" + years + "</span>";
    return s;
  }
  // Needs a live place number, as it indexes without a test. The anchor exists because placesPage
  // writes a section for every place that a shown event names.
  std::string placeLink(int n) const {
    return "<a href=\"places.html#" + placeAnchor(n) + "\">" + escapeHtml(f.places[n]) + "</a>";
  }
  // "12 FEB 1809, Hardin, Kentucky" with the place a link.
  std::string eventText(const Event& e) const {
    std::string s = escapeHtml(e.date);
    // Without a date the place stands alone, with no comma before it.
    if (e.place != 0) s += (s.empty() ? "" : ", ") + placeLink(e.place);
    return s;
  }
  static std::string ordinanceText(const Ordinance& o) {
    std::string s = escapeHtml(o.date);
    if (!o.temple.empty()) s += (s.empty() ? "" : ", ") + std::string("temple ") + escapeHtml(o.temple);
    return s;
  }
};

// Hidden people join no group and keep 0 in surnameOf. People without a surname share the empty
// key, which sorts first.
void groupSurnames(Site& site) {
  const Family& f = site.f;
  site.surnameOf.assign(f.people.size(), 0);
  for (int rin = 1; rin < static_cast<int>(f.people.size()); ++rin) {
    const Person& p = f.people[rin];
    if (p.shown && !p.hidden) site.surnames[p.surnameKey].push_back(rin);
  }
  for (auto& [key, rins] : site.surnames) {
    // Must come before the sort, which changes the front. RINs 3, 8 and 12 all get 3, so their
    // page stays s3.html even if 12 sorts first.
    for (int rin : rins) site.surnameOf[rin] = rins.front();   // RINs come in order: the first is the lowest
    // Orders by given names, then birth year, an unknown year (0) coming first. Being stable, it
    // leaves full namesakes in RIN order.
    std::stable_sort(rins.begin(), rins.end(), [&](int a, int b) {
      const Person &x = f.people[a], &y = f.people[b];
      return std::tie(x.given, x.birthYear) < std::tie(y.given, y.birthYear);
    });
  }
}

std::string homePage(const Site& site) {
  const Family& f = site.f;
  std::string s = site.head(site.title);
  s += "<h1>" + escapeHtml(site.title) + "</h1>\n";
  const Submitter& u = f.submitter;
  std::vector<std::string> lines;
  // Empty fields are skipped, so the address has no blank lines. The submitter's title is not
  // among them, as it serves as the site title.
  for (const std::string* t : {&u.name, &u.address1, &u.address2}) {
    if (!t->empty()) lines.push_back(escapeHtml(*t));
  }
  if (!u.phone.empty()) lines.push_back("Phone " + escapeHtml(u.phone));
  if (!u.stake.empty() || !u.stakeNumber.empty()) {
    std::string stake = "Stake " + escapeHtml(u.stake);
    // The std::string is needed because two character pointers cannot be added. Name X with number
    // 12 gives "Stake X, no. 12", the number alone "Stake no. 12".
    if (!u.stakeNumber.empty()) stake += (u.stake.empty() ? "" : ", ") + std::string("no. ") + escapeHtml(u.stakeNumber);
    lines.push_back(stake);
  }
  if (!lines.empty()) {
    s += "<section class=\"submitter\">\n<h2>Submitted by</h2>\n<p>";
    for (std::size_t k = 0; k < lines.size(); ++k) s += (k ? "<br>\n" : "") + lines[k];
    s += "</p>\n</section>\n";
  }
  s += "<section class=\"search\">\n<h2>Find a person</h2>\n"
       "<form id=\"search\" action=\"#\"><label for=\"q\">Name (sounds-like surnames too)</label>\n"
       "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\"></form>\n"
       "<ul id=\"results\"></ul>\n</section>\n";
  s += "<section>\n<h2>Surnames</h2>\n";
  if (site.surnames.empty()) s += "<p>No one is shown.</p>\n";
  else {
    s += "<ul class=\"surnames\">\n";
    for (const auto& [key, rins] : site.surnames) {
      // The group is sorted by now, so its front can be anyone; surnameOf leads back to the lowest
      // RIN. That person's spelling stands for the group when "Smith" and "SMITH" share a key.
      const std::string& shown = f.people[site.surnameOf[rins.front()]].surname;
      s += "<li><a href=\"" + surnameFile(site.surnameOf[rins.front()]) + "\">" +
           (shown.empty() ? std::string("(no surname)") : escapeHtml(shown)) + "</a> <span class=\"count\">" +
           std::to_string(rins.size()) + "</span></li>\n";
    }
    s += "</ul>\n";
  }
  s += "<p><a href=\"places.html\">Places</a></p>\n</section>\n";
  // Scripts run in the order written, so the list in people.js is there before search.js starts,
  // and the search form above is already parsed.
  return s + site.tail("<script src=\"people.js\"></script>\n<script src=\"search.js\"></script>\n");
}

// The group must not be empty, since its front is read at once. The heading is chosen as on the
// home page, so link and page agree.
std::string surnamePage(const Site& site, const std::vector<int>& rins) {
  const std::string& surname = site.f.people[site.surnameOf[rins.front()]].surname;
  const std::string heading = surname.empty() ? "(no surname)" : surname;
  std::string s = site.head(heading);
  s += "<h1>" + escapeHtml(heading) + "</h1>\n<ul>\n";
  for (int rin : rins) s += "<li>" + site.personLink(rin) + "</li>\n";
  return s + "</ul>\n" + site.tail();
}

// Indexes people directly, so the caller must have checked that the person is shown.
std::string personPage(const Site& site, int rin) {
  const Family& f = site.f;
  const Person& p = f.people[rin];
  std::string s = site.head(p.name);
  // Hidden people have no surname group, hence no link that could give the name away.
  if (site.surnameOf[rin] != 0) {
    const std::string& surname = f.people[site.surnameOf[rin]].surname;
    s += "<p><a href=\"" + surnameFile(site.surnameOf[rin]) + "\">" +
         (surname.empty() ? std::string("(no surname)") : escapeHtml(surname)) + "</a></p>\n";
  }
  s += "<h1>" + escapeHtml(p.name) + "</h1>\n<p>";
  if (!p.sex.empty()) s += p.sex + " \xC2\xB7 ";
  s += "<span class=\"rin\">RIN " + std::to_string(rin) + "</span></p>\n";
  if (p.hidden) s += "<p class=\"private\">Presumed living: the details are private.</p>\n";

  // For a hidden person the lists of events, ordinances and notes are empty, so these sections
  // drop out without a test of their own.
  if (!p.events.empty()) {
    s += "<section>\n<h2>Events</h2>\n<dl>\n";
    for (const Event& e : p.events) s += "<dt>" + e.label + "</dt><dd>" + site.eventText(e) + "</dd>\n";
    s += "</dl>\n</section>\n";
  }
  if (!p.ordinances.empty()) {
    s += "<section>\n<h2>LDS ordinances</h2>\n<dl>\n";
    for (const Ordinance& o : p.ordinances) s += "<dt>" + o.label + "</dt><dd>" + Site::ordinanceText(o) + "</dd>\n";
    s += "</dl>\n</section>\n";
  }
  if (!p.notes.empty()) {
    s += "<section>\n<h2>Notes</h2>\n<p class=\"notes\">";
    // Lines are joined by plain line ends, not breaks, so showing them as separate lines is up to
    // the stylesheet.
    for (std::size_t k = 0; k < p.notes.size(); ++k) s += (k ? "\n" : "") + escapeHtml(p.notes[k]);
    s += "</p>\n</section>\n";
  }

  // Without known parents the number is 0, for which marriage returns null.
  if (const Marriage* m = f.marriage(p.parents)) {
    s += "<section>\n<h2>Parents</h2>\n<dl>\n";
    if (m->husband) s += "<dt>Father</dt><dd>" + site.personLink(m->husband) + "</dd>\n";
    if (m->wife) s += "<dt>Mother</dt><dd>" + site.personLink(m->wife) + "</dd>\n";
    s += "</dl>\n";
    // Taken from this one marriage, so half brothers and sisters from a parent's other marriages
    // are not listed.
    std::vector<int> siblings;
    for (int child : m->children)
      if (child != rin) siblings.push_back(child);
    if (!siblings.empty()) {
      s += "<h3>Brothers and sisters</h3>\n<ul>\n";
      for (int child : siblings) s += "<li>" + site.personLink(child) + "</li>\n";
      s += "</ul>\n";
    }
    s += "</section>\n";
  }

  if (!p.marriages.empty()) {
    s += "<section>\n<h2>Marriages</h2>\n";
    int n = 0;
    for (int mrin : p.marriages) {
      // Direct indexing works because readFamily puts only shown marriages in this list.
      const Marriage& m = f.marriages[mrin];
      const int spouse = f.spouseOf(m, rin);
      s += "<div class=\"marriage\">\n<h3>" + std::to_string(++n) + ". " +
           (spouse ? "With " + site.personLink(spouse) : std::string("Spouse unknown")) + "</h3>\n";
      // Skipped also when both partners are hidden, as the event was then left empty.
      if (!m.event.date.empty() || m.event.place != 0) s += "<p>Married " + site.eventText(m.event) + "</p>\n";
      if (!m.sealing.date.empty() || !m.sealing.temple.empty())
        s += "<p>Sealed to spouse " + Site::ordinanceText(m.sealing) + "</p>\n";
      if (!m.children.empty()) {
        s += "<h4>Children</h4>\n<ol>\n";
        for (int child : m.children) s += "<li>" + site.personLink(child) + "</li>\n";
        s += "</ol>\n";
      }
      s += "</div>\n";
    }
    s += "</section>\n";
  }

  s += "<section>\n<h2>Pedigree</h2>\n" + chartSvg(f, rin, ChartKind::kPedigree) + "\n</section>\n";
  if (!p.marriages.empty())
    s += "<section>\n<h2>Descendants</h2>\n" + chartSvg(f, rin, ChartKind::kDescendants) + "\n</section>\n";
  return s + site.tail();
}

std::string placesPage(const Site& site) {
  const Family& f = site.f;
  // What happened at each place: "Birth: <link> 12 FEB 1809".
  std::vector<std::vector<std::string>> at(f.places.size());
  for (int rin = 1; rin < static_cast<int>(f.people.size()); ++rin) {
    const Person* p = f.person(rin);
    if (!p) continue;
    for (const Event& e : p->events)
      if (e.place != 0)
        at[e.place].push_back(e.label + ": " + site.personLink(rin) + (e.date.empty() ? "" : ", " + escapeHtml(e.date)));
  }
  // Done after the people, so a place lists their events in RIN order first and its marriages in
  // MRIN order after them.
  for (int mrin = 1; mrin < static_cast<int>(f.marriages.size()); ++mrin) {
    const Marriage* m = f.marriage(mrin);
    if (!m || m->event.place == 0) continue;
    // The link is empty for an absent husband, and then the wife stands alone without "and".
    std::string who = site.personLink(m->husband);
    if (m->wife) who += (who.empty() ? "" : " and ") + site.personLink(m->wife);
    at[m->event.place].push_back("Marriage: " + who + (m->event.date.empty() ? "" : ", " + escapeHtml(m->event.date)));
  }
  std::vector<int> order;
  for (int n = 1; n < static_cast<int>(f.places.size()); ++n)
    if (!at[n].empty()) order.push_back(n);
  // Folds a to z so that case does not split the order of the places. The name shown stays as
  // stored.
  auto key = [&](int n) {
    std::string k = f.places[n];
    for (char& c : k)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
  };
  // Places whose keys are equal stay in the order of their numbers.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });

  std::string s = site.head("Places");
  s += "<h1>Places</h1>\n";
  if (order.empty()) s += "<p>No place is named.</p>\n";
  for (int n : order) {
    s += "<section id=\"" + placeAnchor(n) + "\">\n<h2>" + escapeHtml(f.places[n]) + "</h2>\n<ul>\n";
    // The lines were escaped when they were collected; escaping them again would show the link
    // tags as text.
    for (const std::string& line : at[n]) s += "<li>" + line + "</li>\n";
    s += "</ul>\n</section>\n";
  }
  return s + site.tail();
}

// The search index: RIN, name, years and the surname's sound code of every
// person whose name is shown.
std::string peopleScript(const Site& site) {
  std::string s = "// The people the search box finds: RIN, name, years, Soundex of the surname.\nwindow.KL_PEOPLE = [\n";
  // Hidden people are missing from the index because they are in no surname group.
  for (const auto& [key, rins] : site.surnames)
    for (int rin : rins) {
      const Person& p = site.f.people[rin];
      s += '[';
      s += std::to_string(rin);
      for (const std::string& field : {scriptString(p.name), scriptString(yearsOf(p)), scriptString(p.soundex)}) {
        s += ',';
        s += field;
      }
      // JavaScript allows the comma after the last row and counts no extra element for it.
      s += "],\n";
    }
  return s + "];\n";
}

}  // namespace

bool writePages(const Family& family, const Date& written, const FileSink& sink) {
  Site site{family, family.submitter.title.empty() ? "Family history" : family.submitter.title, {}, {}, {}};
  // Any other month would index outside kMonthNames, so the year then stands alone.
  if (written.month >= 1 && written.month <= 12)
    site.written = std::to_string(written.day) + " " + kMonthNames[written.month - 1] + " " + std::to_string(written.year);
  else
    site.written = std::to_string(written.year);
  groupSurnames(site);

  // The || chain stops at the first failure, so later pages are not even built.
  if (!sink("style.css", std::string(kStyleSheet)) || !sink("search.js", std::string(kSearchScript)) ||
      !sink("people.js", peopleScript(site)) || !sink("index.html", homePage(site)) ||
      !sink("places.html", placesPage(site)))
    return false;
  for (const auto& [key, rins] : site.surnames)
    if (!sink(surnameFile(site.surnameOf[rins.front()]), surnamePage(site, rins))) return false;
  // Hidden people get a page too, omitted ones none, so the numbers in the file names may have
  // gaps.
  for (int rin = 1; rin < static_cast<int>(family.people.size()); ++rin)
    if (family.person(rin) && !sink(personFile(rin), personPage(site, rin))) return false;
  return true;
}

}  // namespace kl::web
