// The chart files the built kinledger writes: a PDF that pdftotext reads
// back with every name and pdfinfo with the pages worked out, an SVG that
// parses as XML with one box for each person shown, the refusals, and the
// database left as it was.
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "charts/chart_render.h"
#include "foundation/base/cp437.h"
#include "support/fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs `program` with `args` (each quoted), output captured in `scratch`.
Result run(const TempDir& scratch, const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = "'" + program + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >" + scratch.file("stdout") + " 2>" + scratch.file("stderr") + " </dev/null";
  const int rc = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = slurp(scratch.file("stdout"));
  r.err = slurp(scratch.file("stderr"));
  return r;
}
Result kinledger(const TempDir& scratch, const std::vector<std::string>& args) {
  return run(scratch, KL_BINARY, args);
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return files;
}

// The text of a PDF, words joined by single blanks.
std::string pdfText(const TempDir& scratch, const std::string& pdf) {
  const Result r = run(scratch, "pdftotext", {"-raw", "-enc", "UTF-8", pdf, scratch.file("text.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string words;
  for (char ch : slurp(scratch.file("text.txt"))) {
    const bool space = ch == ' ' || ch == '\n' || ch == '\f' || ch == '\t';
    if (space && (words.empty() || words.back() == ' ')) continue;
    words += space ? ' ' : ch;
  }
  return " " + words + " ";
}

int pdfPages(const TempDir& scratch, const std::string& pdf) {
  const Result r = run(scratch, "pdfinfo", {pdf});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

// The demonstration family's display names by RIN.
const std::map<int, std::string> kDemoNames = {
    {1, "Johann Friedrich Müller"}, {2, "Marie Louise Dubois"}, {3, "Elena Núñez"},
    {4, "Friedrich Müller"},        {5, "Anna Maria Schmidt"},  {6, "Pierre Dubois"},
    {7, "Françoise Lefèvre"},       {8, "Katharina Müller"},    {9, "Wilhelm Müller"},
    {10, "Louise Müller"},          {11, "Heinrich Müller"},    {12, "Margarethe Müller"},
    {13, "Karl Müller"},            {14, "Emma Müller"},        {15, "Friedrich Müller"},
    {16, "Sophie Müller"},          {17, "Paul Müller"},        {18, "Clara Müller"},
    {19, "Otto Müller"},            {20, "Rosa Müller"},        {21, "Antonio Müller"},
    {22, "Isabel Müller"},          {23, "Sarah Ann Baker"},    {24, "Thomas Edward Young"},
    {25, "Johann Wilhelm Müller"},  {26, "Elizabeth Müller"},   {27, "George Müller"},
    {28, "Thomas Müller Young"},    {29, "Anna Louise Young"},  {30, "Henry Young"},
};

struct Demo {
  Demo() {
    const Result r = kinledger(scratch, {"--demo", db.path()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  TempDir db, scratch, out;
};

// Thomas Müller Young (28): his father Thomas Edward Young (24) without
// parents, his mother Louise (10), her parents Johann (1) and Marie (2), and
// theirs, 4 and 5, 6 and 7, whose parents are not known. Five generations
// fit one A4 page.
TEST(ChartFiles, PedigreePdfHasEveryNameOnOnePage) {
  Demo demo;
  const std::string pdf = demo.out.file("thomas.pdf");
  const Result r = kinledger(demo.scratch, {"--chart", "pedigree", demo.db.path(), "28", pdf});
  ASSERT_EQ(r.status, 0) << r.err;
  // Four generations hold somebody: 1 + 2 + 4 + 4 boxes (the parents of 1
  // and 2, none for 24's unknown parents).
  EXPECT_EQ(r.out, "Wrote Pedigree of Thomas Müller Young (RIN 28): 11 boxes on 1 page to " + pdf + ".\n");
  EXPECT_EQ(pdfPages(demo.scratch, pdf), 1);
  const std::string text = pdfText(demo.scratch, pdf);
  EXPECT_NE(text.find(" Pedigree of Thomas Müller Young (RIN 28) "), std::string::npos) << text;
  EXPECT_NE(text.find(" Page 1 of 1 "), std::string::npos) << text;
  for (int rin : {28, 24, 10, 1, 2, 4, 5, 6, 7}) {
    EXPECT_NE(text.find(" " + kDemoNames.at(rin) + " "), std::string::npos) << "RIN " << rin << " in" << text;
    EXPECT_NE(text.find(" RIN " + std::to_string(rin) + " "), std::string::npos) << "RIN " << rin;
  }
  EXPECT_NE(text.find(" b. 05 MAR 1851, Stuttgart,"), std::string::npos) << text;   // Johann's birth
  EXPECT_EQ(text.find("Wilhelm"), std::string::npos);

  // Asked for blank boxes, the fifth generation comes back, all empty.
  const Result blank = kinledger(demo.scratch, {"--chart", "pedigree", demo.db.path(), "28", pdf, "--blank"});
  ASSERT_EQ(blank.status, 0) << blank.err;
  EXPECT_EQ(blank.out, "Wrote Pedigree of Thomas Müller Young (RIN 28): 19 boxes on 1 page to " + pdf + ".\n");
}

// A PNG is the sheet at the asked resolution: A4 at 150 dots an inch is
// 595.276 x 150 / 72 = 1240.2, so 1241 pixels wide, and 841.89 x 150 / 72 =
// 1753.9, so 1754 high; turned at 72, 842 x 596. Its header says so.
TEST(ChartFiles, PngAtTheAskedResolution) {
  Demo demo;
  struct Case {
    std::vector<std::string> options;
    unsigned width, height;
  };
  const Case cases[] = {
      {{}, 1241, 1754},
      {{"--dpi", "72", "--landscape"}, 842, 596},
  };
  for (const Case& k : cases) {
    const std::string png = demo.out.file("thomas.png");
    std::vector<std::string> args{"--chart", "fan", demo.db.path(), "28", png};
    args.insert(args.end(), k.options.begin(), k.options.end());
    const Result r = kinledger(demo.scratch, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = slurp(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    const auto number = [&](std::size_t at) {
      unsigned n = 0;
      for (std::size_t i = at; i < at + 4; ++i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
      return n;
    };
    EXPECT_EQ(number(16), k.width);
    EXPECT_EQ(number(20), k.height);
  }
}

// The fan of Thomas (28) names the nine people known, upright or turned;
// its segments are those of his pedigree: 1 + 2 + 4 + 4.
TEST(ChartFiles, FanPdfNamesEveryAncestor) {
  Demo demo;
  for (const char* degrees : {"360", "180"}) {
    SCOPED_TRACE(degrees);
    const std::string pdf = demo.out.file("fan.pdf");
    const Result r = kinledger(demo.scratch, {"--chart", "fan", demo.db.path(), "28", pdf, "--fan", degrees});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote Ancestors of Thomas Müller Young (RIN 28): 11 boxes on 1 page to " + pdf + ".\n");
    // pdftotext spaces out the letters of turned lines: compared without blanks.
    const auto solid = [](std::string s) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return s;
    };
    const std::string text = solid(pdfText(demo.scratch, pdf));
    for (int rin : {28, 24, 10, 1, 2, 4, 5, 6, 7})
      EXPECT_NE(text.find(solid(kDemoNames.at(rin))), std::string::npos) << "RIN " << rin << " in" << text;
  }
}

// Friedrich (4): everyone of the family but Pierre (6) and Françoise (7);
// his wife Anna (5), his daughter-in-law Marie (2) and Elena (3), Sarah (23)
// and Thomas Edward (24) as spouses.
TEST(ChartFiles, DescendantsPdfHasEveryDescendant) {
  Demo demo;
  const std::string pdf = demo.out.file("friedrich.pdf");
  const Result r = kinledger(demo.scratch, {"--chart", "descendants", demo.db.path(), "4", pdf, "--paper=a3",
                                            "--landscape"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = pdfText(demo.scratch, pdf);
  for (const auto& [rin, name] : kDemoNames) {
    const bool shown = rin != 6 && rin != 7;
    EXPECT_EQ(text.find(" " + name + " ") != std::string::npos, shown) << "RIN " << rin;
  }
  EXPECT_NE(text.find(" m. 20 APR 1898, Salt"), std::string::npos) << text;  // Wilhelm and Sarah
}

// A family of Ahnentafel numbers: person n's parents are 2n and 2n + 1, for
// everyone from 1 to 63 (six generations), named "Person n Ström".
struct Ancestors {
  Ancestors() {
    for (int n = 1; n <= 63; ++n)
      f.person(utf8ToCp437("Ström^Person " + std::to_string(n)), n % 2 == 0 ? "M" : "F");
    f.person("@^@", "");   // 64, deleted
    for (int n = 1; n <= 31; ++n)
      f.marriage(static_cast<int16_t>(2 * n), static_cast<int16_t>(2 * n + 1), {static_cast<int16_t>(n)});
    f.p.db.store.detach();   // the program takes the directory's lock
  }
  test::Fixture f;
  TempDir scratch, out;
};

// A4 holds five generations a page, turned four. Six generations upright:
// 1 to 31 on page 1, each of 16 to 31 with his parents on one of 16 more.
// Turned: 1 to 15 on page 1, each of 8 to 15 with two generations more on
// one of 8 more.
TEST(ChartFiles, PedigreeContinuationPages) {
  struct Case {
    std::vector<std::string> options;
    int pages;
    int names;   // persons 1 to `names` on the chart
  };
  const Case cases[] = {
      {{}, 1, 31},
      {{"--generations", "6"}, 17, 63},
      {{"--generations=6", "--landscape"}, 9, 63},
      {{"--generations", "3", "--paper", "letter"}, 1, 7},
  };
  Ancestors a;
  for (const Case& k : cases) {
    std::vector<std::string> args{"--chart", "pedigree", a.f.dir.path(), "1", a.out.file("p.pdf")};
    args.insert(args.end(), k.options.begin(), k.options.end());
    SCOPED_TRACE(args.size() > 5 ? args[5] + (args.size() > 6 ? " " + args[6] : "") : "defaults");
    const Result r = kinledger(a.scratch, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pdfPages(a.scratch, a.out.file("p.pdf")), k.pages);
    const std::string text = pdfText(a.scratch, a.out.file("p.pdf"));
    for (int n = 1; n <= 63; ++n)
      EXPECT_EQ(text.find(" Person " + std::to_string(n) + " Ström ") != std::string::npos, n <= k.names)
          << "person " << n;
    if (k.pages == 17) {
      EXPECT_NE(text.find(" cont. p. 2 "), std::string::npos);    // 16, on page 1
      EXPECT_NE(text.find(" cont. p. 17 "), std::string::npos);   // 31
      EXPECT_NE(text.find(" Ancestors of Person 31 Ström (RIN 31), continued from page 1 "), std::string::npos) << text;
      EXPECT_NE(text.find(" Page 17 of 17 "), std::string::npos);
    }
  }
}

// Counts the SVG's elements by the fill of their style.
struct SvgCount {
  std::map<std::string, int> fills;
  bool parsed = false;
};
SvgCount countFills(const std::string& svg) {
  SvgCount count;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &count);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attrs) {
    if (std::string(name) != "path") return;
    for (int i = 0; attrs[i]; i += 2) {
      if (std::string(attrs[i]) != "style") continue;
      const std::string style = attrs[i + 1];
      const auto at = style.find("fill:rgb(");
      if (at != std::string::npos)
        static_cast<SvgCount*>(data)->fills[style.substr(at + 9, style.find(')', at) - at - 9)]++;
    }
  });
  count.parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return count;
}

// Boxes are filled by kind: people cream, spouses pale blue, unknown people
// near white (the sheet itself is white).
constexpr const char* kPersonFill = "100%,99%,94%";
constexpr const char* kSpouseFill = "94%,97%,100%";
constexpr const char* kEmptyFill = "99%,99%,99%";

TEST(ChartFiles, SvgHasOneBoxForEachPersonShown) {
  struct Case {
    const char* kind;
    const char* rin;
    bool blank;
    int people, spouses, empty;
  };
  // Pedigree of 28: nine known (see above) and two unknown, 24's parents;
  // with blank boxes eight more, the parents of 4, 5, 6 and 7. Descendants
  // of 4: 23 people (4, 1, 8, the fourteen children of 1, the six
  // grandchildren of 9 and 10) and 5 spouses. The fan of 28 holds the same
  // segments as his pedigree.
  const Case cases[] = {
      {"pedigree", "28", false, 9, 0, 2},
      {"pedigree", "28", true, 9, 0, 10},
      {"descendants", "4", false, 23, 5, 0},
      {"fan", "28", false, 9, 0, 2},
  };
  Demo demo;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    const std::string svg = demo.out.file("chart.SVG");
    std::vector<std::string> args{"--chart", k.kind, demo.db.path(), k.rin, svg};
    if (k.blank) args.push_back("--blank");
    const Result r = kinledger(demo.scratch, args);
    ASSERT_EQ(r.status, 0) << r.err;
    SvgCount count = countFills(slurp(svg));
    EXPECT_TRUE(count.parsed);
    EXPECT_EQ(count.fills[kPersonFill], k.people);
    EXPECT_EQ(count.fills[kSpouseFill], k.spouses);
    EXPECT_EQ(count.fills[kEmptyFill], k.empty);
  }
}

// In a box 96 points wide a name is set in 7.5 points: on two lines when it
// is too long for one, and the events too while the box holds them; a box
// too low for that sets the name smaller on one line and past that ends it
// in an ellipsis, never cut unseen. Boxes from the top: 62 high (room for
// everything wrapped), 38 (the name wrapped, the event on one line, cut),
// 26 (the name alone, shrunk and cut), and 26 for a short name.
TEST(ChartFiles, LongTextsWrapThenShrinkThenShowTheyAreCut) {
  TempDir scratch;
  chart::Chart c;
  c.paper = *chart::paperNamed("a4");
  c.pages = {chart::Page{.width = c.paper.width, .height = c.paper.height}};
  const char* names[] = {"Johann Friedrich Müller", "Johann Friedrich Müller", "Maximiliana Wolfeschlegelstein",
                         "Ann Lee"};
  const double tops[] = {0, 80, 150, 190}, heights[] = {62, 38, 26, 26};
  std::vector<chart::BoxText> texts;
  for (int i = 0; i < 4; ++i) {
    c.boxes.push_back(chart::Box{.rin = i + 1, .x = 0, .y = tops[i], .w = 96, .h = heights[i]});
    texts.push_back({names[i], {"b. 05 MAR 1851, Stuttgart, Württemberg, Deutschland"}, "RIN 1", ""});
  }
  std::ofstream file(scratch.file("names.pdf"), std::ios::binary);
  std::string error;
  ASSERT_TRUE(chart::renderChart(c, texts, "Names", chart::Format::kPdf,
                                 [&](const unsigned char* d, std::size_t n) {
                                   file.write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
                                   return static_cast<bool>(file);
                                 },
                                 error))
      << error;
  file.close();
  // pdftotext -bbox: each word with its box (the first of each text), on
  // the page 30 + 18 below the top of the content area. An ellipsis stands
  // for the whole text it replaces, so that a search still finds it.
  const Result r = run(scratch, "pdftotext", {"-bbox", scratch.file("names.pdf"), scratch.file("words.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Word {
    double x0, y0, x1, y1;
    std::string text;
  };
  std::map<std::string, Word> words;
  std::vector<Word> all;
  const std::string html = slurp(scratch.file("words.html"));
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    Word w{};
    std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.x0, &w.y0,
                &w.x1, &w.y1);
    const auto open = html.find('>', at) + 1;
    w.text = html.substr(open, html.find("</word>", open) - open);
    if (!words.count(w.text)) words[w.text] = w;
    all.push_back(w);
  }
  for (const char* word : {"Johann", "Müller", "b.", "Deutschland", "Maximiliana", "Wolfeschlegelstein", "Ann"})
    ASSERT_TRUE(words.count(word)) << word << " in " << html;
  for (const Word& w : all)
    if (w.y0 > 48) {
      EXPECT_LE(w.x1, 30 + 96 - 3 + 0.01) << w.text << " runs out of its box";
    }
  const auto size = [&](const char* word) { return words[word].y1 - words[word].y0; };
  // The first box: the surname on the name's second line, the country on
  // the event's second line, in the full sizes.
  EXPECT_GT(words["Müller"].y0, words["Johann"].y1 - 1);
  EXPECT_GT(words["Deutschland"].y0, words["b."].y1 - 1);
  EXPECT_LT(words["Deutschland"].y1, 48 + 62);
  EXPECT_NEAR(size("Johann"), size("Ann"), 0.01);
  // The second: the event on one line ending in "…" that stands for the rest.
  int lines = 0;
  for (const Word& w : all)
    if (w.y0 > 48 + 80 && w.y1 < 48 + 80 + 38 && w.text == "b.") ++lines;
  EXPECT_EQ(lines, 1);
  // The third: shrunk to the least and cut: drawn whole the 18 letters of
  // the surname would take about 18 / 11 of the 11 of the given name.
  EXPECT_GT(size("Johann"), size("Maximiliana") + 0.2);
  const auto width = [&](const char* word) { return words[word].x1 - words[word].x0; };
  EXPECT_LT(width("Wolfeschlegelstein"), 1.4 * width("Maximiliana")) << "not cut";

  // The same boxes as an SVG document in memory: four people's boxes.
  const SvgCount count = countFills(chart::chartSvg(c, texts, "Names"));
  EXPECT_TRUE(count.parsed);
  EXPECT_EQ(count.fills.at(kPersonFill), 4);
}

// The renderer refuses a sink that fails.
TEST(ChartFiles, FailedWriteIsAnError) {
  chart::Chart c;
  c.paper = *chart::paperNamed("letter");
  c.pages = {chart::Page{.width = c.paper.width, .height = c.paper.height}};
  std::string error;
  EXPECT_FALSE(chart::renderChart(c, {}, "Nothing", chart::Format::kSvg,
                                  [](const unsigned char*, std::size_t) { return false; }, error));
  EXPECT_EQ(error, "error while writing to output stream");
}

TEST(ChartFiles, RefusalsSayWhyAndChangeNothing) {
  Ancestors a;
  const std::string dir = a.f.dir.path();
  const auto before = snapshot(dir);
  const std::string pdf = a.out.file("c.pdf");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;   // part of the error output
  };
  const Case cases[] = {
      {{"--chart", "pedigree", dir, "99", pdf}, 1, "there is no individual with RIN 99 in " + dir},
      {{"--chart", "descendants", dir, "64", pdf}, 1, "there is no individual with RIN 64"},   // deleted
      {{"--chart", "pedigree", dir, "1", a.out.file("c.gif")}, 2, "must end in .pdf, .svg or .png"},
      {{"--chart", "pedigree", dir, "1", a.out.file("missing/c.pdf")}, 2,
       "cannot write " + a.out.file("missing/c.pdf") + ": No such file or directory"},
      {{"--chart", "pedigree", a.out.file("nowhere"), "1", pdf}, 2, "cannot"},
      {{"--chart", "family", dir, "1", pdf}, 2, "unknown chart 'family' (pedigree, descendants or fan)"},
      {{"--chart", "pedigree", dir, "1x", pdf}, 2, "'1x' is not a RIN"},
      {{"--chart", "pedigree", dir, "0", pdf}, 2, "'0' is not a RIN"},
      {{"--chart", "pedigree", dir, "1"}, 2, "requires a kind"},
      {{"--chart", "pedigree", dir, "1", pdf, "--paper", "b5"}, 2, "unknown paper 'b5'"},
      {{"--chart", "pedigree", dir, "1", pdf, "--generations", "13"}, 2, "at most 12 generations"},
      {{"--chart", "pedigree", dir, "1", pdf, "--generations", "0"}, 2, "'0' is not a number of generations"},
      {{"--chart", "descendants", dir, "1", pdf, "--generations=31"}, 2, "at most 30 generations"},
      {{"--chart", "fan", dir, "1", pdf, "--generations", "9"}, 2, "a fan chart has at most 8 generations"},
      {{"--chart", "fan", dir, "1", pdf, "--fan", "270"}, 2, "'270' is not a fan (180 or 360 degrees)"},
      {{"--chart", "pedigree", dir, "1", a.out.file("c.png"), "--dpi=20"}, 2, "'20' is not a resolution"},
      {{"--chart", "pedigree", dir, "1", a.out.file("c.png"), "--dpi", "1201"}, 2, "'1201' is not a resolution"},
      // Six generations of continuation pages one below the other: taller
      // than a PNG may be at 1200 dots an inch.
      {{"--chart", "pedigree", dir, "1", a.out.file("c.png"), "--dpi", "1200", "--generations", "6"}, 2,
       "too large for a PNG"},
      {{"--dpi", "100", "--check", dir}, 2, "go with --chart"},
      {{"--landscape", "--check", dir}, 2, "go with --chart"},
      {{"--chart", "pedigree", dir, "1", pdf, "--check", dir}, 2, "only one option"},
  };
  for (const Case& k : cases) {
    std::string line;
    for (const auto& s : k.args) line += s + " ";
    SCOPED_TRACE(line);
    const Result r = kinledger(a.scratch, k.args);
    EXPECT_EQ(r.status, k.status);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(fs::is_empty(a.out.path()));   // no half-written file left behind

  // Charts that are written leave the database as it was too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--chart", "descendants", dir, "32", a.out.file("d.svg")},
                                                std::vector<std::string>{"--chart", "pedigree", dir, "1", pdf}}) {
    const Result r = kinledger(a.scratch, args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
}  // namespace kl
