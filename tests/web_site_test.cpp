// The web site that `kinledger --web` writes: the pages of the
// demonstration family valid for tidy and with no link that leads nowhere,
// texts escaped and converted, people presumed living kept private or left
// out, the refusals of a directory it did not write, and the whole site
// checked in headless Chromium.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "foundation/base/cp437.h"
#include "support/fixture.h"
#include "support/run_program.h"
#include "web/web_site.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Bytes come back unconverted, so UTF-8 text compares exactly. A file that cannot be opened reads
// as an empty string, not as an error, so a check that some text is absent also needs a check that
// the page was written.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The name goes to the shell unquoted, so callers pass plain command names only.
bool onPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The status stays -1 until the writer has returned its own.
struct Written {
  int status = -1;
  std::string out, err;
};
// Calls the site writer in this process and collects both of its streams. The date is fixed so
// that who counts as presumed living does not shift with the day the tests run.
Written web(const std::string& dir, const std::string& site, WebLiving living = WebLiving::kPrivate) {
  std::ostringstream out, err;
  Written w;
  w.status = writeWebSite(WebRequest{dir, site, living, Date{2026, 12, 25}}, out, err);
  w.out = out.str();
  w.err = err.str();
  return w;
}

// Builds the demonstration database by running the program, then writes its site through web(). A
// constructor cannot use the ASSERT macros, so a failure here is recorded and the test goes on.
struct Demo {
  Demo() {
    const test::RunResult r = test::kinledger(scratch, {"--demo", db.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    const Written w = web(db.path(), site());
    EXPECT_EQ(w.status, 0) << w.err;
  }
  // A name inside the temporary directory, not the directory itself: the first run has to create
  // it, and a test can list what lies beside it.
  std::string site() const { return out.file("site"); }
  // Kept apart so that logs and reports land in scratch and never turn up in a listing of the site
  // or its parent.
  TempDir db, scratch, out;
};

// Every href and src of a page, and the ids it holds.
std::vector<std::string> linksOf(const std::string& html) {
  std::vector<std::string> links;
  // The leading blank keeps an attribute that merely ends in href or src, such as data-href, from
  // matching.
  for (const std::string attribute : {" href=\"", " src=\""})
    for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      // With ' href="i3.html"' found at 10, the 7 characters of the pattern put start at 17; the
      // closing quote is at 24, which leaves the 7 characters of i3.html.
      const std::size_t start = at + attribute.size();
      links.push_back(html.substr(start, html.find('"', start) - start));
    }
  return links;
}

// i12.html, s12.html: a letter, digits, ".html".
bool rinFileName(const std::string& name) {
  // Seven is the length of the shortest valid name, i1.html, so i.html without a digit is refused
  // here.
  if (name.size() < 7 || (name[0] != 'i' && name[0] != 's') || name.substr(name.size() - 5) != ".html") return false;
  // The first character after the letter that is not a digit must be the dot of the ending. In
  // i12.html that is position 3, and 8 - 5 is 3; in ix2.html the search stops at 1 and the name is
  // refused.
  return name.find_first_not_of("0123456789", 1) == name.size() - 5;
}

TEST(WebSite, DemoFamilyPagesLinksAndValidity) {
  Demo demo;
  const fs::path site = demo.site();
  // Surnames with their counts, in order, from the thirty names of the family.
  const std::string index = read(site / "index.html");
  // Accented surnames sort among their plain neighbours, and the page numbers do not follow the
  // alphabet. The counts add up to the thirty names, and the closing "<" keeps a count of 1 from
  // matching 12.
  const std::vector<std::pair<std::string, std::string>> surnames = {
      {"s23.html", "Baker</a> <span class=\"count\">1<"},   {"s2.html", "Dubois</a> <span class=\"count\">2<"},
      {"s7.html", "Lefèvre</a> <span class=\"count\">1<"},  {"s1.html", "Müller</a> <span class=\"count\">20<"},
      {"s3.html", "Núñez</a> <span class=\"count\">1<"},    {"s5.html", "Schmidt</a> <span class=\"count\">1<"},
      {"s24.html", "Young</a> <span class=\"count\">4<"}};
  std::size_t at = 0;
  for (const auto& [file, text] : surnames) {
    const std::size_t found = index.find("<a href=\"" + file + "\">" + text);
    EXPECT_NE(found, std::string::npos) << file;
    EXPECT_GT(found, at) << file << " out of order";
    // A surname that is missing sets this to npos, and nothing found later can be greater, so the
    // surnames after it are reported out of order as well. Read the first failure.
    at = found;
  }
  EXPECT_TRUE(has(index, "Margaret Young Ellis<br>")) << "the submitter";
  EXPECT_TRUE(has(index, "<input id=\"q\""));

  // Elena (3): her events, ordinance, note, marriage to Johann (1) and children 21 and 22.
  const std::string elena = read(site / "i3.html");
  EXPECT_TRUE(has(elena, "<h1>Elena Núñez</h1>"));
  EXPECT_TRUE(has(elena, "<dt>Birth</dt><dd>11 JAN 1862, <a href=\"places.html#p8\">Sevilla, Andalucía, España</a></dd>"));
  EXPECT_TRUE(has(elena, "Came to Utah from Sevilla in 1884 with a small group of converts."));
  EXPECT_TRUE(has(elena, "With <a href=\"i1.html\">Johann Friedrich Müller</a> <span class=\"years\">1851–1923</span>"));
  // The <li> in front ties the search to list entries, so a link to the same child elsewhere on
  // the page does not count.
  const std::size_t antonio = elena.find("<li><a href=\"i21.html\">"), isabel = elena.find("<li><a href=\"i22.html\">");
  EXPECT_NE(antonio, std::string::npos);
  EXPECT_LT(antonio, isabel) << "children in order";
  EXPECT_TRUE(has(elena, "<svg class=\"chart\"")) << "pedigree";
  // The other end of the birth place link checked above: the anchor p8 must open the section of
  // that same place.
  EXPECT_TRUE(has(read(site / "places.html"), "<section id=\"p8\">\n<h2>Sevilla, Andalucía, España</h2>"));

  // Every link relative and to a file of the site, every anchor there.
  std::set<std::string> files;
  // This set is the measure for every link below. Only the top level of the site is listed, so a
  // link into a subdirectory or to another host fails as an unknown file.
  for (const auto& e : fs::directory_iterator(site)) files.insert(e.path().filename().string());
  for (int rin = 1; rin <= 30; ++rin) EXPECT_TRUE(files.count("i" + std::to_string(rin) + ".html")) << rin;
  for (const std::string& name : files) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    const std::string html = read(site / name);
    for (const std::string& link : linksOf(html)) {
      // A data: address carries its content within itself and names no file.
      if (link.rfind("data:", 0) == 0) continue;
      // For places.html#p8 the file is places.html and the anchor p8, looked for as id="p8".
      // Without a "#", find gives npos and substr keeps the whole link.
      const std::string file = link.substr(0, link.find('#'));
      EXPECT_TRUE(files.count(file)) << name << ": " << link;
      // The anchor is looked up only when the file exists, so a dead link is reported once and not
      // twice.
      if (link.find('#') != std::string::npos && files.count(file)) {
        EXPECT_TRUE(has(read(site / file), "id=\"" + link.substr(link.find('#') + 1) + "\"")) << name << ": " << link;
      }
    }
  }

  // Placed after the link checks, which therefore run on machines without tidy too. The skip
  // leaves the test at this point.
  if (!onPath("tidy")) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  for (const std::string& name : files) {
    if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
    const test::RunResult r = [&] {
      test::RunResult res;
      const std::string report = demo.scratch.file("tidy.txt");
      // Tidy reports on its error stream, which goes to a scratch file overwritten for each page.
      // The quiet option matters because every line left in the report is judged below.
      const int rc = std::system(("tidy -errors -q '" + (site / name).string() + "' 2>'" + report + "'").c_str());
      res.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
      res.err = read(report);
      return res;
    }();
    EXPECT_LT(r.status, 2) << name << ":\n" << r.err;   // 2: errors
    // Tidy's tables predate links inside SVG, which HTML5 allows; any other warning counts.
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(has(line, "<a> proprietary attribute \"href\"")) << name << ": " << line;
  }
}

// Stored code page 437 becomes UTF-8, markup in a name or a note stays text,
// and the file names come from RINs alone.
TEST(WebSite, TextsEscapedConvertedAndNeverFileNames) {
  test::Fixture f;
  // Names are stored as surname^given and shown with the given name first. A recorded death keeps
  // this person and the next from being presumed living, so their pages show full names.
  const int16_t evil = f.person("<script>x</script>^Bob \"&\" 'x'", "M", "01 JAN 1800", "02 FEB 1870");
  // In code page 437, 0x81 is ü and 0x94 is ö.
  const int16_t accented = f.person(std::string("M\x81ller^J\x94rg"), "M", "01 JAN 1801", "01 JAN 1880");
  f.notes(evil, {"<b>bold</b> & </script>"});
  // The fixture lets go of the store before the site writer opens the same directory.
  f.p.db.store.detach();
  TempDir out;
  const Written w = web(f.dir.path(), out.file("site"));
  ASSERT_EQ(w.status, 0) << w.err;
  const fs::path site = out.file("site");
  const std::string page = read(site / ("i" + std::to_string(evil) + ".html"));
  EXPECT_TRUE(has(page, "<h1>Bob &quot;&amp;&quot; &#39;x&#39; &lt;script&gt;x&lt;/script&gt;</h1>")) << page;
  EXPECT_TRUE(has(page, "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;/script&gt;"));
  EXPECT_FALSE(has(page, "<script>")) << "no script on a person's page at all";
  EXPECT_TRUE(has(read(site / ("i" + std::to_string(accented) + ".html")), "<h1>Jörg Müller</h1>"));
  const std::string people = read(site / "people.js");
  EXPECT_FALSE(has(people, "</")) << people;
  EXPECT_TRUE(has(people, "\\u003cscript\\u003e")) << people;
  // M460 is the Soundex code of Müller: M is kept, the double l counts once as 4, r gives 6, and a
  // zero fills the fourth place.
  EXPECT_TRUE(has(people, "\"Jörg Müller\",\"1801–1880\",\"M460\"")) << people;
  const std::set<std::string> fixed = {"index.html", "places.html", "style.css", "search.js", "people.js", ".kinledger-web"};
  for (const auto& e : fs::directory_iterator(site)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(fixed.count(name) || rinFileName(name)) << name;
  }
}

// Grandfather Adam (dead) and his wife Eva, who has no dates; their son Carl,
// born 1960 with no death, so presumed living in 2026; Carl's wife Dora
// (living) married 1985; their son Emil with no dates, living through his
// parents. Eva is living too: no dates and a living child.
TEST(WebSite, LivingPeoplePrivateOrOmitted) {
  test::Fixture f;
  const int16_t adam = f.person("OLD^Adam", "M", "01 JAN 1900", "05 MAY 1970");
  const int16_t eva = f.person("OLD^Eva", "F");
  const int16_t carl = f.person("OLD^Carl", "M", "03 MAR 1960");
  const int16_t dora = f.person("NEW^Dora", "F", "04 APR 1962");
  const int16_t emil = f.person("OLD^Emil", "M");
  f.marriage(adam, eva, {carl});
  const int16_t young = f.marriage(carl, dora, {emil});
  f.notes(carl, {"Secret note"});
  // Gives Carl an ordinance date, so that 1968 can be searched for among the hidden facts.
  f.edit(carl, [](IndRecord& r) { r.BAPDATE = "07 JUL 1968"; });
  f.p.db.store.detach();
  // The marriage date of Carl and Dora, written through a store of its own.
  {
    Database db;
    ASSERT_TRUE(db.store.attach(f.dir.path()));
    db.nameFilesIn(f.dir.path());
    for (StoreFile* file : db.dataFiles()) ASSERT_TRUE(file->open());
    // get loads the record into db.MAR, the line below changes it there, and put writes it back.
    // The commit must come before the detach for web() to find the date.
    ASSERT_TRUE(db.MARRIAGE.get(young));
    db.MAR.MARDATE = "09 SEP 1985";
    ASSERT_TRUE(db.MARRIAGE.put());
    ASSERT_TRUE(db.store.commit());
    db.store.detach();
  }
  const std::string hiddenNames[] = {"Eva", "Carl", "Dora", "Emil"};
  // NEW is here because its only bearer, Dora, is living. OLD is not, since Adam, who is dead,
  // bears it openly.
  const std::string hiddenFacts[] = {"1960", "1962", "1968", "Secret", "1985", "NEW"};
  // Joins every file of the site, so a name that leaks into the search data or the surname index
  // is caught as surely as one on a page.
  auto everything = [](const fs::path& site) {
    std::string all;
    for (const auto& e : fs::directory_iterator(site)) all += read(e.path());
    return all;
  };
  auto page = [](const fs::path& site, int rin) { return site / ("i" + std::to_string(rin) + ".html"); };

  TempDir out;
  const fs::path priv = out.file("private"), omit = out.file("omit");
  ASSERT_EQ(web(f.dir.path(), priv.string()).status, 0);
  const std::string all = everything(priv);
  for (const std::string& s : hiddenNames) EXPECT_FALSE(has(all, s)) << s;
  for (const std::string& s : hiddenFacts) EXPECT_FALSE(has(all, s)) << s;
  for (int rin : {eva, carl, dora, emil}) EXPECT_TRUE(has(read(page(priv, rin)), "<h1>Living</h1>")) << rin;
  const std::string adamPage = read(page(priv, adam));
  EXPECT_TRUE(has(adamPage, "<dt>Birth</dt><dd>01 JAN 1900</dd>"));
  // In private mode the family ties stay: Adam's page still links to his wife and son, with
  // "Living" in place of their names.
  EXPECT_TRUE(has(adamPage, "With <a href=\"i" + std::to_string(eva) + ".html\">Living</a>"));
  EXPECT_TRUE(has(adamPage, "<li><a href=\"i" + std::to_string(carl) + ".html\">Living</a></li>"));
  EXPECT_TRUE(has(read(priv / "index.html"), "OLD</a> <span class=\"count\">1<")) << "Adam alone";

  ASSERT_EQ(web(f.dir.path(), omit.string(), WebLiving::kOmit).status, 0);
  for (int rin : {eva, carl, dora, emil}) EXPECT_FALSE(fs::exists(page(omit, rin))) << rin;
  const std::string alone = everything(omit);
  for (const std::string& s : hiddenNames) EXPECT_FALSE(has(alone, s)) << s;
  // With the opening quote included, the match is on the whole file name, in links and in search
  // data alike.
  for (int rin : {eva, carl, dora, emil}) EXPECT_FALSE(has(alone, "\"i" + std::to_string(rin) + ".html\"")) << rin;
  EXPECT_TRUE(has(read(page(omit, adam)), "Spouse unknown"));
}

TEST(WebSite, ForeignDirectoriesRefusedOwnSiteReplacedWhole) {
  Demo demo;
  const fs::path site = demo.site();
  // Replaced whole: a file put into the old site is gone, nothing left beside it.
  { std::ofstream(site / "stray.html") << "x"; }
  Written w = web(demo.db.path(), site.string());
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_FALSE(fs::exists(site / "stray.html"));
  EXPECT_TRUE(fs::exists(site / "index.html"));
  // The parent must hold the site alone, so no temporary or set-aside copy may remain after the
  // replacement.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(demo.out.path())) beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"site"});
  EXPECT_TRUE(has(w.out, "Wrote a web site of 30 individuals to " + site.string() + " ("));

  fs::create_directory(demo.out.file("empty"));
  EXPECT_EQ(web(demo.db.path(), demo.out.file("empty")).status, 0) << "an empty directory holds nothing to lose";

  fs::create_directory(demo.out.file("mine"));
  { std::ofstream(demo.out.file("mine/letter.txt")) << "keep me"; }
  { std::ofstream(demo.out.file("plain")) << "a file"; }
  struct Case {
    std::string dir, target, message;
    int status;
  };
  // The parent of the database is refused like the database directory itself, since replacing it
  // whole would take the database along. The last case has a good target but no database to read.
  const Case cases[] = {
      {demo.db.path(), demo.out.file("mine"), "holds files that kinledger --web did not write", 1},
      {demo.db.path(), demo.out.file("plain"), "is not a directory", 1},
      {demo.db.path(), demo.db.path(), "holds the database itself", 1},
      {demo.db.path(), fs::path(demo.db.path()).parent_path().string(), "holds the database itself", 1},
      {demo.out.file("nowhere"), demo.out.file("new"), "cannot read", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    w = web(c.dir, c.target);
    EXPECT_EQ(w.status, c.status);
    EXPECT_TRUE(has(w.err, c.message)) << w.err;
  }
  // A refusal must come before anything is touched: the existing files keep their contents, and
  // the failed read leaves no new directory behind.
  EXPECT_EQ(read(demo.out.file("mine/letter.txt")), "keep me");
  EXPECT_EQ(read(demo.out.file("plain")), "a file");
  EXPECT_FALSE(fs::exists(demo.out.file("new")));
}

TEST(WebSite, CommandLine) {
  struct Case {
    std::vector<const char*> args;
    std::string error;   // empty: accepted
    WebLiving living;
  };
  // The third case puts --living before --web, so the order of the options must not matter. The
  // living value of the refused cases is not looked at.
  const Case cases[] = {
      {{"--web", "db", "site"}, "", WebLiving::kPrivate},
      {{"--web", "db", "site", "--living", "omit"}, "", WebLiving::kOmit},
      {{"--living", "private", "--web", "db", "site"}, "", WebLiving::kPrivate},
      {{"--web", "db"}, "option '--web' requires a directory and a directory for the site", {}},
      {{"--web", "db", "site", "--living", "all"}, "unknown value 'all' for --living (private or omit)", {}},
      {{"--check", "db", "--living", "omit"}, "--living goes with --export-gedcom or --web", {}},
  };
  for (const Case& c : cases) {
    // The parser gets the program name as its first argument, as main would.
    std::vector<const char*> argv{"kinledger"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine cmd = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(c.args.back());
    if (!c.error.empty()) {
      EXPECT_EQ(cmd.action, CommandLine::kError);
      EXPECT_EQ(cmd.error, c.error);
      continue;
    }
    ASSERT_EQ(cmd.action, CommandLine::kWeb) << cmd.error;
    EXPECT_EQ(cmd.web.dir, "db");
    EXPECT_EQ(cmd.web.outDir, "site");
    EXPECT_EQ(cmd.web.living, c.living);
  }
}

// The demonstration family's site in headless Chromium: every page from the
// home page, searches by name, by a name without its accents and by a
// surname that only sounds alike, and Johann's page at 360 and 1280 pixels.
TEST(WebBrowser, DemoSiteInChromium) {
  const std::string script = std::string(KL_SOURCE_DIR) + "/tests/browser/web_site_check.mjs";
  const std::string modules = std::string(KL_SOURCE_DIR) + "/tests/browser/node_modules/playwright-core";
  if (!onPath("node") || !fs::exists(modules)) GTEST_SKIP() << "node and tests/browser's npm packages are needed (./run installs them)";
  // Any one of the three command names will do, or KL_CHROMIUM set in the environment.
  if (!onPath("chromium") && !onPath("chromium-browser") && !onPath("chromium-headless-shell") && !std::getenv("KL_CHROMIUM"))
    GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  Demo demo;
  // Pairs of a search text and the page it should lead to. "nunez" has to find Núñez without its
  // accents; "Muler" has the same Soundex code as Müller, M460. The JSON contains no single quote,
  // so it can stand between single quotes in the shell command.
  const std::string searches = R"([["Elena","i3.html"],["nunez","i3.html"],["Thomas Young","i28.html"],["Muler","i1.html"]])";
  const std::string report = demo.scratch.file("browser.txt");
  const std::string cmd = "KL_SEARCHES='" + searches + "' KL_LAYOUT_PAGE=i1.html node '" + script + "' '" + demo.site() +
                          "' '" + demo.scratch.path() + "' >'" + report + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string said = read(report);
  // Both streams of the script went into the report, so its own account of what failed becomes the
  // failure message.
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << said;
  // 1 + 1 + 7 + 30 = 39, so a page that the home page does not lead to shows up as a lower number.
  EXPECT_TRUE(has(said, "checked 39 pages")) << said;   // index, places, 7 surnames, 30 people
}

}  // namespace
}  // namespace kl
