// The chart command against plain cairo: a twelve-generation pedigree
// (4,095 people, 273 pages), a descendant chart of 2,000 people and an
// eight-generation fan (255 segments) of the same ancestors, each
// written whole (database read, layout, Pango texts, PDF file) beside cairo
// drawing the same boxes, lines and texts at given places with its own
// simple text calls and no layout, in the same run. Prints the ratios.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/ratios.h"
#include "charts/chart_layout.h"
#include "charts/chart_people.h"
#include "charts/charts.h"
#include "foundation/base/cp437.h"
#include "foundation/data/database.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// parents is an MRIN, with 0 for a person without recorded parents, and marriages lists MRINs in
// the order they were added.
struct Person {
  std::string name;
  int parents = 0;
  std::vector<int> marriages;
};
// husband, wife and children are RINs, that is, index + 1 in the people vector.
struct Marriage {
  int husband = 0, wife = 0;
  std::vector<int> children;
};

// Writes the people (RIN = index + 1) and marriages (MRIN = index + 1) into
// a new database in `dir`.
void writeDatabase(const std::string& dir, const std::vector<Person>& people, const std::vector<Marriage>& marriages) {
  // The database is local to this call and is committed and detached at the end, so the charts
  // later open the finished files by directory like any other database.
  Database db;
  // The handler ends the process with status 2, so a store error during set-up cannot lead to
  // timings over half a database.
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    std::fprintf(stderr, "fatal store error: %s %d\n", file.c_str(), code);
    std::exit(2);
  });
  if (!db.store.attach(dir)) throw std::runtime_error("attach failed");
  db.nameFilesIn(dir);
  for (StoreFile* f : db.dataFiles())
    if (!f->create()) throw std::runtime_error("create failed");
  // Dates of every day of the year and a few places, as in a real family.
  const char* places[] = {"Stuttgart, Württemberg", "Ogden, Weber, Utah", "Strasbourg, Bas-Rhin, France",
                          "Liverpool, Lancashire, England", "Provo, Utah, Utah", "Sevilla, Andalucía, España"};
  for (const char* name : places) {
    // db.PLA is one buffer reused for each add, so it is cleared first to keep the last record's
    // fields out of the next one.
    clearRecord(db.PLA);
    // The literals here are UTF-8, while the records hold CP437 text, so names such as Württemberg
    // are converted before they are stored.
    db.PLA.NAME = utf8ToCp437(name);
    db.PLACE.add();
  }
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Days stay within 1 to 28, so the date is valid in every month. With n = 59 and year = 1800 the
  // day is 1 + 3, the month is months[2] and the year is 1800 + 9, giving "04 MAR 1809". The text
  // takes 11 characters, which text[16] holds with its end mark.
  const auto date = [&](int n, int year) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d %s %04d", 1 + n % 28, months[(n / 28) % 12], year + n % 50);
    return std::string(text);
  };
  int n = 0;
  for (const Person& p : people) {
    // n is raised before use so that it equals the person's RIN, index + 1, and not the index.
    ++n;
    clearRecord(db.IND);
    db.IND.NAME = utf8ToCp437(p.name);
    db.IND.SEX = "M";
    db.IND.BIRTHDATE = date(n, 1800);
    // 1 + n % 6 stays within 1 to 6, one number for each of the six places added above.
    db.IND.BIRTHPLACE = 1 + n % 6;
    // Births fall in 1800 to 1849 and deaths in 1860 to 1909, so nobody dies before being born,
    // whatever n is.
    db.IND.DEATHDATE = date(n * 7, 1860);
    // The death place moves on once in six people while the birth place moves with each, so the
    // pairs vary. Person 13 gets birth place 2 and death place 3.
    db.IND.DEATHPLACE = 1 + (n / 6) % 6;
    db.IND.PAR_MRIN = p.parents;
    // The record's MRIN array counts from 1 and the vector from 0. Marriages after the eighth are
    // left out of the record.
    for (std::size_t k = 0; k < p.marriages.size() && k < 8; ++k) db.IND.MRIN[static_cast<int>(k) + 1] = p.marriages[k];
    db.INDIVID.add();
  }
  for (const Marriage& m : marriages) {
    clearRecord(db.MAR);
    db.MAR.HUSBAND = m.husband;
    db.MAR.WIFE = m.wife;
    db.MAR.MARDATE = date(m.husband * 3, 1830);
    db.MAR.MARPLACE = 1 + m.wife % 6;
    // CHILD also counts from 1, and at most 20 children are stored.
    for (std::size_t k = 0; k < m.children.size() && k < 20; ++k) db.MAR.CHILD[static_cast<int>(k) + 1] = m.children[k];
    db.MARRIAGE.add();
  }
  if (!db.store.commit()) throw std::runtime_error("commit failed");
  db.store.detach();
}

// Person n's parents are 2n and 2n + 1, from 1 to 4,095: twelve generations.
void ancestors(const std::string& dir) {
  // Twelve generations hold 2^12 - 1 = 4,095 people. Those with parents are the first eleven
  // generations, 2^11 - 1 = 2,047, so there is one marriage for each of them.
  std::vector<Person> people(4095);
  std::vector<Marriage> marriages(2047);
  for (int n = 1; n <= 4095; ++n) people[static_cast<std::size_t>(n - 1)].name = "Ahnen^Person " + std::to_string(n);
  for (int n = 1; n <= 2047; ++n) {
    // Marriage n joins the parents of person n, so its MRIN equals the child's RIN. Marriage 3 has
    // husband 6, wife 7 and child 3, and the last one, 2,047, reaches persons 4,094 and 4,095.
    marriages[static_cast<std::size_t>(n - 1)] = {2 * n, 2 * n + 1, {n}};
    people[static_cast<std::size_t>(n - 1)].parents = n;
    // RIN 2n lies at index 2n - 1 and RIN 2n + 1 at index 2n, hence the two different subscripts
    // for father and mother.
    people[static_cast<std::size_t>(2 * n - 1)].marriages.push_back(n);
    people[static_cast<std::size_t>(2 * n)].marriages.push_back(n);
  }
  writeDatabase(dir, people, marriages);
}

// One man's descendants: each person one or two marriages and one to three
// children a marriage, until there are 2,000 people with the spouses.
void descendants(const std::string& dir) {
  std::vector<Person> people{{"Stamm^Person 1", 0, {}}};
  std::vector<Marriage> marriages;
  std::vector<int> generation{1};
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed, so each run draws the same tree and timings
  // stay comparable. The unsigned product wraps by definition, and the result comes from bits 16
  // to 30 because the low bits of such a generator repeat quickly.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7fff);
  };
  // Returns the new person's RIN, which is the vector's size after the push. The name is built
  // before the push, hence the + 1 there.
  auto add = [&](int parents) {
    people.push_back({"Stamm^Person " + std::to_string(people.size() + 1), parents, {}});
    return static_cast<int>(people.size());
  };
  // The tree grows one generation at a time. The size is tested before each single add, so it
  // stops at exactly 2,000 people, and the last marriage may be left without children.
  while (!generation.empty() && people.size() < 2000) {
    std::vector<int> born;
    for (int parent : generation) {
      for (int m = 1 + next() % 2; m > 0 && people.size() < 2000; --m) {
        const int spouse = add(0);
        marriages.push_back({parent, spouse, {}});
        const int mrin = static_cast<int>(marriages.size());
        people[static_cast<std::size_t>(parent - 1)].marriages.push_back(mrin);
        people[static_cast<std::size_t>(spouse - 1)].marriages.push_back(mrin);
        // The children go to marriages.back(), which stays the current marriage because nothing in
        // this loop adds another.
        for (int k = 1 + next() % 3; k > 0 && people.size() < 2000; --k) {
          const int child = add(mrin);
          marriages.back().children.push_back(child);
          born.push_back(child);
        }
      }
    }
    // Only children are carried forward. Spouses are never in born, so they get no further
    // marriages or ancestors of their own.
    generation = born;
  }
  writeDatabase(dir, people, marriages);
}

// Both databases are built once under one temporary directory, which also takes the PDF files and
// is removed with the object.
struct BenchChart {
  BenchChart() {
    std::string tmpl = (fs::temp_directory_path() / "kinledger-chart-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and root is taken only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
    fs::create_directory(root / "ancestors");
    fs::create_directory(root / "descendants");
    ancestors((root / "ancestors").string());
    descendants((root / "descendants").string());
    pedigree = request(ChartRequest::kPedigree, "ancestors", 12);
    tree = request(ChartRequest::kDescendants, "descendants", 30);
    // The fan takes the first eight generations of the pedigree's database, 2^8 - 1 = 255
    // segments.
    fan = request(ChartRequest::kFan, "ancestors", 8);
  }
  ~BenchChart() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  ChartRequest request(ChartRequest::Kind kind, const char* dir, int generations) const {
    ChartRequest r;
    r.kind = kind;
    r.dir = (root / dir).string();
    r.rin = 1;
    // The output is named after the database directory, so the pedigree and the fan both write
    // ancestors.pdf, each run replacing the last.
    r.file = (root / (std::string(dir) + ".pdf")).string();
    r.generations = generations;
    return r;
  }
  fs::path root;
  ChartRequest pedigree, tree, fan;
};

// Built at the first call and destroyed at exit. The benchmarks call it before their loops first
// run, so the set-up is not timed.
BenchChart& bench() {
  static BenchChart b;
  return b;
}

// The laid-out chart and its texts, for the baseline to draw.
struct Drawn {
  chart::Chart chart;
  // texts[i] belongs to chart.boxes[i]; both drawing functions rely on the shared index.
  std::vector<chart::BoxText> texts;
};
// Does the work the baseline must not be charged for. Layout and texts both read the database, so
// they are finished before detach, and the result is then drawn from memory alone.
Drawn laidOut(const ChartRequest& r) {
  Database db;
  db.store.attach(r.dir);
  db.nameFilesIn(r.dir);
  chart::DatabaseFamilies family(db);
  const chart::Paper a4 = *chart::paperNamed("a4");
  Drawn d;
  d.chart = r.kind == ChartRequest::kPedigree ? chart::layoutPedigree(family, 1, r.generations, a4)
            : r.kind == ChartRequest::kFan     ? chart::layoutFan(family, 1, r.generations, r.fanDegrees, a4)
                                               : chart::layoutDescendants(family, 1, r.generations, a4);
  d.texts = chart::boxTexts(db, d.chart);
  db.store.detach();
  return d;
}

// cairo calls this with each piece of the PDF; closure is the FILE* given with the surface. A
// short write is reported as a write error, which cairo records on the surface.
cairo_status_t toFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                  : CAIRO_STATUS_WRITE_ERROR;
}

// Plain cairo: every box, line and text where the layout put it, on as many
// pages, with the toy text calls (no shaping, no fitting).
void drawPlain(const Drawn& d, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const chart::Chart& c = d.chart;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(toFile, f, c.paper.width, c.paper.height);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_line_width(cr, 0.6);
  // Each box and line once: on its page, or on the first tile it is whole on.
  std::vector<int> boxPage(c.boxes.size()), linePage(c.lines.size());
  // Pages count from 1, and 0 means the box has no page yet. The inner loop stops at the first
  // tile that contains the whole box, so a box lying in two overlapping tiles is drawn once.
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    const chart::Box& b = c.boxes[i];
    boxPage[i] = b.page;
    for (std::size_t p = 0; p < c.pages.size() && boxPage[i] == 0; ++p)
      if (b.x >= c.pages[p].originX && b.x + b.w <= c.pages[p].originX + c.contentWidth() &&
          b.y >= c.pages[p].originY && b.y + b.h <= c.pages[p].originY + c.contentHeight())
        boxPage[i] = static_cast<int>(p) + 1;
  }
  // A line without a page of its own goes where the box it leads to went, so this must follow the
  // box loop.
  for (std::size_t i = 0; i < c.lines.size(); ++i)
    linePage[i] = c.lines[i].page != 0 ? c.lines[i].page : boxPage[static_cast<std::size_t>(c.lines[i].to)];
  // At least one page is written, even when the layout lists none.
  for (std::size_t p = 0; p < std::max<std::size_t>(c.pages.size(), 1); ++p) {
    const int page = static_cast<int>(p) + 1;
    const double dx = c.pages.empty() ? 0 : c.pages[p].originX, dy = c.pages.empty() ? 0 : c.pages[p].originY;
    // Saved and restored around each page, so one tile's shift does not add to the next.
    cairo_save(cr);
    cairo_translate(cr, -dx, -dy);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const chart::Line& l = c.lines[i];
      if (linePage[i] != page) continue;
      // 30 and 48 move the layout's content coordinates onto the paper.
      cairo_move_to(cr, 30 + l.points.front().x, 48 + l.points.front().y);
      for (const chart::Point& q : l.points) cairo_line_to(cr, 30 + q.x, 48 + q.y);
      cairo_stroke(cr);
    }
    // Boxes come after the lines so that their fill covers any line running beneath them.
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const chart::Box& b = c.boxes[i];
      if (boxPage[i] != page) continue;
      cairo_rectangle(cr, 30 + b.x, 48 + b.y, b.w, b.h);
      cairo_set_source_rgb(cr, 1, 0.99, 0.94);
      // Keeps the rectangle as the current path, so the stroke below can outline it without
      // building it again.
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      // Baselines are measured from the box's top: the name at 9, then the details at 16, 23 and
      // so on.
      double y = 48 + b.y + 9;
      cairo_set_font_size(cr, 7.5);
      cairo_move_to(cr, 33 + b.x, y);
      cairo_show_text(cr, d.texts[i].name.c_str());
      cairo_set_font_size(cr, 6);
      for (const std::string& line : d.texts[i].details) {
        y += 7;
        cairo_move_to(cr, 33 + b.x, y);
        cairo_show_text(cr, line.c_str());
      }
      // The RIN is placed from the bottom edge, so its position does not depend on the number of
      // details.
      cairo_move_to(cr, 33 + b.x, 48 + b.y + b.h - 3);
      cairo_show_text(cr, d.texts[i].rin.c_str());
    }
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Destroying the surface finishes the PDF and sends the remaining bytes through toFile, so the
  // file may be closed only after it.
  cairo_surface_destroy(s);
  std::fclose(f);
}

// Plain cairo for a fan: each segment filled and outlined, its texts with
// the toy calls turned as the layout says, one line under the other.
void drawPlainFan(const Drawn& d, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const chart::Chart& c = d.chart;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(toFile, f, c.paper.width, c.paper.height);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_line_width(cr, 0.6);
  // One shift serves the whole drawing, because a fan is a single page.
  cairo_translate(cr, 30, 48);
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    const chart::Box& b = c.boxes[i];
    // The texts of the last segment leave a current point, which cairo_restore does not remove.
    // Without a new path the arc would begin with a line from there.
    cairo_new_path(cr);
    cairo_arc(cr, c.centre.x, c.centre.y, b.r1, b.a0, b.a1);
    // The inner arc runs back from a1 to a0, so the two arcs and their joining lines enclose a
    // ring segment. The first generation has no inner edge.
    if (b.generation > 1) cairo_arc_negative(cr, c.centre.x, c.centre.y, b.r0, b.a1, b.a0);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 0.99, 0.94);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_stroke(cr);
    cairo_save(cr);
    // The origin moves to the segment's middle before the turn, so the text offsets below are
    // relative to that middle.
    cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
    cairo_rotate(cr, b.turn);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // For a segment with h = 40 the name's baseline is at -12, the first detail at -6, and the RIN
    // 6 below the last text.
    double y = -b.h / 2 + 8;
    cairo_set_font_size(cr, 6);
    cairo_move_to(cr, -b.w / 2 + 3, y);
    cairo_show_text(cr, d.texts[i].name.c_str());
    cairo_set_font_size(cr, 5);
    for (const std::string& line : d.texts[i].details) {
      y += 6;
      cairo_move_to(cr, -b.w / 2 + 3, y);
      cairo_show_text(cr, line.c_str());
    }
    cairo_move_to(cr, -b.w / 2 + 3, y + 6);
    cairo_show_text(cr, d.texts[i].rin.c_str());
    cairo_restore(cr);
  }
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  std::fclose(f);
}

// Times the whole command, database reading included. A nonzero result marks the benchmark as
// failed with the command's own message and leaves the loop.
void runChart(benchmark::State& state, const ChartRequest& r) {
  std::ostringstream out, err;
  for (auto _ : state) {
    if (writeChart(r, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    // Empties the collected output so it does not grow from one iteration to the next.
    out.str("");
  }
}

void BM_PedigreeChart(benchmark::State& state) { runChart(state, bench().pedigree); }
void BM_DescendantChart(benchmark::State& state) { runChart(state, bench().tree); }

void BM_PedigreePlainCairo(benchmark::State& state) {
  // Laid out before the loop, so only the drawing is timed.
  const Drawn d = laidOut(bench().pedigree);
  state.counters["boxes"] = static_cast<double>(d.chart.boxes.size());
  state.counters["pages"] = static_cast<double>(d.chart.pages.size());
  for (auto _ : state) drawPlain(d, (bench().root / "plain.pdf").string());
}
void BM_DescendantPlainCairo(benchmark::State& state) {
  const Drawn d = laidOut(bench().tree);
  state.counters["boxes"] = static_cast<double>(d.chart.boxes.size());
  state.counters["pages"] = static_cast<double>(d.chart.pages.size());
  for (auto _ : state) drawPlain(d, (bench().root / "plain.pdf").string());
}

void BM_FanChart(benchmark::State& state) { runChart(state, bench().fan); }
void BM_FanPlainCairo(benchmark::State& state) {
  const Drawn d = laidOut(bench().fan);
  state.counters["boxes"] = static_cast<double>(d.chart.boxes.size());
  for (auto _ : state) drawPlainFan(d, (bench().root / "plain.pdf").string());
}

BENCHMARK(BM_PedigreeChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PedigreePlainCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescendantChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescendantPlainCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanPlainCairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

// The strings repeat the names registered above, so a renamed benchmark must be changed here too.
// Each pair puts the chart command first and plain cairo second.
int main(int argc, char** argv) {
  return kl::runWithRatios(argc, argv, "Ratios (target: pedigree and descendants within 2x of plain cairo, the fan within 3x)",
                           {{"BM_PedigreeChart", "BM_PedigreePlainCairo"},
                            {"BM_DescendantChart", "BM_DescendantPlainCairo"},
                            {"BM_FanChart", "BM_FanPlainCairo"}});
}
