// The chart layouts without drawing: small families at positions worked out
// by hand, the continuation pages of a pedigree, and on the demonstration
// family and on large generated families no two boxes overlapping and every
// line joining its two boxes without touching another line or box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/demo.h"
#include "charts/chart_layout.h"
#include "charts/chart_people.h"
#include "foundation/data/record_rules.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

using chart::Box;
using chart::Chart;
using chart::Family;
using chart::Line;
using chart::Paper;
using chart::Parents;
using chart::Point;

// A family held in maps: parents by child, marriages by person.
struct MemoryFamily : chart::FamilySource {
  std::set<int> people;
  std::map<int, Parents> parents;
  std::map<int, std::vector<Family>> families;

  bool exists(int rin) override { return people.count(rin) != 0; }
  Parents parentsOf(int rin) override { return parents.count(rin) ? parents[rin] : Parents{}; }
  std::vector<Family> familiesOf(int rin) override {
    return families.count(rin) ? families[rin] : std::vector<Family>{};
  }
  // A marriage of `a` and `b` (0: unknown) with `children`, listed for both.
  void marry(int mrin, int a, int b, std::vector<int> children) {
    for (int p : {a, b, 0})
      if (p != 0) people.insert(p);
    for (int c : children) {
      people.insert(c);
      parents[c] = {a, b};
    }
    families[a].push_back({mrin, b, children});
    if (b != 0) families[b].push_back({mrin, a, children});
  }
};

// Ahnentafel numbers: person n's father is 2n, his mother 2n + 1; everyone
// from 1 to `last` exists.
MemoryFamily ahnentafel(int last, std::set<int> missing = {}) {
  MemoryFamily f;
  for (int n = 1; n <= last; ++n) {
    if (missing.count(n)) continue;
    f.people.insert(n);
    const int father = 2 * n <= last && !missing.count(2 * n) ? 2 * n : 0;
    const int mother = 2 * n + 1 <= last && !missing.count(2 * n + 1) ? 2 * n + 1 : 0;
    f.parents[n] = {father, mother};
  }
  return f;
}

struct Rect {
  double x, y, w, h;
};
Rect rect(const Box& b) { return {b.x, b.y, b.w, b.h}; }
std::string describe(const Box& b) {
  return "box of RIN " + std::to_string(b.rin) + " at (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
}

// Whether an axis-parallel segment enters the open inside of a rectangle.
bool entersInside(Point a, Point z, const Rect& r) {
  const double e = 1e-6;
  return std::min(a.x, z.x) < r.x + r.w - e && std::max(a.x, z.x) > r.x + e &&
         std::min(a.y, z.y) < r.y + r.h - e && std::max(a.y, z.y) > r.y + e;
}
bool onEdge(Point p, const Rect& r) {
  const double e = 1e-6;
  const bool inX = p.x >= r.x - e && p.x <= r.x + r.w + e;
  const bool inY = p.y >= r.y - e && p.y <= r.y + r.h + e;
  return inX && inY &&
         (std::fabs(p.x - r.x) < e || std::fabs(p.x - r.x - r.w) < e || std::fabs(p.y - r.y) < e ||
          std::fabs(p.y - r.y - r.h) < e);
}
// Whether two axis-parallel segments share any point.
bool meet(Point a, Point b, Point c, Point d) {
  const double e = 1e-6;
  return std::min(a.x, b.x) <= std::max(c.x, d.x) + e && std::min(c.x, d.x) <= std::max(a.x, b.x) + e &&
         std::min(a.y, b.y) <= std::max(c.y, d.y) + e && std::min(c.y, d.y) <= std::max(a.y, b.y) + e;
}

// Every page's boxes apart (never touching), each line from the edge of its first box to the
// edge of its second in axis-parallel segments through no box, and lines
// from different boxes never meeting.
void expectTidy(const Chart& c, const std::string& what) {
  SCOPED_TRACE(what);
  std::map<int, std::vector<int>> onPage;
  for (std::size_t i = 0; i < c.boxes.size(); ++i) onPage[c.boxes[i].page].push_back(static_cast<int>(i));
  int overlaps = 0;
  for (const auto& [page, list] : onPage)
    for (std::size_t i = 0; i < list.size() && overlaps < 5; ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        const Rect a = rect(c.boxes[static_cast<std::size_t>(list[i])]);
        const Rect b = rect(c.boxes[static_cast<std::size_t>(list[j])]);
        // Boxes less than a point apart look as if they touched.
        const double apart = 1;
        if (a.x < b.x + b.w + apart && b.x < a.x + a.w + apart && a.y < b.y + b.h + apart && b.y < a.y + a.h + apart) {
          ADD_FAILURE() << describe(c.boxes[static_cast<std::size_t>(list[i])]) << " touches "
                        << describe(c.boxes[static_cast<std::size_t>(list[j])]);
          ++overlaps;
        }
      }
  int faults = 0;
  for (const Line& l : c.lines) {
    if (faults >= 5) break;
    const Box& from = c.boxes[static_cast<std::size_t>(l.from)];
    const Box& to = c.boxes[static_cast<std::size_t>(l.to)];
    const std::string which = "line from " + describe(from) + " to " + describe(to);
    ASSERT_GE(l.points.size(), 2u) << which;
    if (l.page != from.page || l.page != to.page) ADD_FAILURE() << which << " is on another page", ++faults;
    if (!onEdge(l.points.front(), rect(from))) ADD_FAILURE() << which << " does not start at its box", ++faults;
    if (!onEdge(l.points.back(), rect(to))) ADD_FAILURE() << which << " does not end at its box", ++faults;
    for (std::size_t s = 1; s < l.points.size(); ++s) {
      const Point a = l.points[s - 1], z = l.points[s];
      if (std::fabs(a.x - z.x) > 1e-9 && std::fabs(a.y - z.y) > 1e-9)
        ADD_FAILURE() << which << " has a slanting segment", ++faults;
      for (int k : onPage[l.page])
        if (entersInside(a, z, rect(c.boxes[static_cast<std::size_t>(k)])))
          ADD_FAILURE() << which << " runs through " << describe(c.boxes[static_cast<std::size_t>(k)]), ++faults;
    }
  }
  // Lines of different boxes: bucket the segments by page to keep it quick.
  std::map<int, std::vector<std::size_t>> linesOnPage;
  for (std::size_t i = 0; i < c.lines.size(); ++i) linesOnPage[c.lines[i].page].push_back(i);
  for (const auto& [page, list] : linesOnPage)
    for (std::size_t i = 0; i < list.size() && faults < 5; ++i)
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        const Line& a = c.lines[list[i]];
        const Line& b = c.lines[list[j]];
        if (a.from == b.from) continue;   // a fork shares its stem
        for (std::size_t s = 1; s < a.points.size(); ++s)
          for (std::size_t t = 1; t < b.points.size(); ++t)
            if (meet(a.points[s - 1], a.points[s], b.points[t - 1], b.points[t])) {
              ADD_FAILURE() << "the lines to " << describe(c.boxes[static_cast<std::size_t>(a.to)]) << " and to "
                            << describe(c.boxes[static_cast<std::size_t>(b.to)]) << " meet";
              ++faults;
              s = a.points.size();
              break;
            }
      }
}

void expectBox(const Chart& c, std::size_t i, int rin, double x, double y, double w, double h) {
  ASSERT_LT(i, c.boxes.size());
  const Box& b = c.boxes[i];
  EXPECT_EQ(b.rin, rin) << "box " << i;
  EXPECT_NEAR(b.x, x, 1e-6) << "box " << i;
  EXPECT_NEAR(b.y, y, 1e-6) << "box " << i;
  EXPECT_NEAR(b.w, w, 1e-6) << "box " << i;
  EXPECT_NEAR(b.h, h, 1e-6) << "box " << i;
}

void expectPoints(const Line& l, std::vector<Point> points) {
  ASSERT_EQ(l.points.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(l.points[i].x, points[i].x, 1e-6) << "point " << i;
    EXPECT_NEAR(l.points[i].y, points[i].y, 1e-6) << "point " << i;
  }
}

// A sheet of 600 x 800 points: content 540 wide, 722 high under the margins
// (30) and the title band (18).
constexpr Paper kSheet{600, 800};

TEST(ChartLayout, PaperSizes) {
  EXPECT_NEAR(chart::paperNamed("a4")->width, 595.276, 1e-3);
  EXPECT_NEAR(chart::paperNamed("a4")->height, 841.890, 1e-3);
  EXPECT_EQ(chart::paperNamed("letter")->width, 612);
  EXPECT_EQ(chart::paperNamed("letter")->height, 792);
  EXPECT_NEAR(chart::paperNamed("a3")->height, 1190.551, 1e-3);
  EXPECT_FALSE(chart::paperNamed("A4"));
  EXPECT_FALSE(chart::paperNamed("legal"));
}

// Tom (1), his father John (2) and mother Mary (3); John's parents 4 and 5;
// Mary's unknown. Three generations on a sheet of 522 x 570, content 462 x
// 492: four columns fit at the least sizes (4 x 96 + 3 x 10 = 414 <= 462;
// 8 x 38 + 7 x 3 = 325 <= 492), three are used. They fill the width at
// 462 / (3 x 96 + 2 x 10) = 1.5 times the sizes (the height would allow
// 492 / (4 x 38 + 3 x 3) = 3.06): boxes 144 wide, 15 apart; as high as the
// roomy 62 x 1.5 = 93; the four rows of the last column spread over the
// height, (492 - 4 x 93) / 3 = 40 apart, 133 from top to top; each box
// level with the middle of the boxes beyond it.
TEST(ChartLayout, PedigreeOfThreeGenerationsByHand) {
  MemoryFamily f;
  f.marry(1, 2, 3, {1});
  f.marry(2, 4, 5, {2});
  const Chart c = chart::layoutPedigree(f, 1, 3, Paper{522, 570});
  EXPECT_EQ(c.generationsPerPage, 4);
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_NEAR(c.pages[0].scale, 1.5, 1e-9);
  ASSERT_EQ(c.boxes.size(), 7u);
  expectBox(c, 0, 1, 0, 1.5 * 133, 144, 93);
  expectBox(c, 1, 2, 159, 0.5 * 133, 144, 93);
  expectBox(c, 2, 3, 159, 2.5 * 133, 144, 93);
  expectBox(c, 3, 4, 318, 0, 144, 93);
  expectBox(c, 4, 5, 318, 133, 144, 93);
  expectBox(c, 5, 0, 318, 266, 144, 93);   // Mary's parents: two empty boxes
  expectBox(c, 6, 0, 318, 399, 144, 93);
  for (const Box& b : c.boxes) EXPECT_EQ(b.continuedOn, 0);

  // From the middle of a child's right edge, along half the gap, up or down
  // to the parent's middle, into his left edge.
  ASSERT_EQ(c.lines.size(), 6u);
  EXPECT_EQ(c.lines[0].from, 0);
  EXPECT_EQ(c.lines[0].to, 1);
  expectPoints(c.lines[0], {{144, 246}, {151.5, 246}, {151.5, 113}, {159, 113}});
  expectPoints(c.lines[1], {{144, 246}, {151.5, 246}, {151.5, 379}, {159, 379}});
  EXPECT_EQ(c.lines[5].from, 2);
  EXPECT_EQ(c.lines[5].to, 6);
  expectPoints(c.lines[5], {{303, 379}, {310.5, 379}, {310.5, 445.5}, {318, 445.5}});
  expectTidy(c, "three generations");
}

// Generations with nobody known take no room, unless blank boxes are asked
// for. Alone, on the 600 x 800 sheet (content 540 x 722): one box at twice
// the sizes (the largest), as wide as the widest, 2 x 170 = 340, and 2 x 62
// = 124 high, in the middle.
TEST(ChartLayout, PedigreeOfOnePersonWithoutParents) {
  MemoryFamily f;
  f.people = {7};
  for (int asked : {1, 2, 5}) {
    const Chart alone = chart::layoutPedigree(f, 7, asked, kSheet);
    ASSERT_EQ(alone.boxes.size(), 1u) << asked;
    expectBox(alone, 0, 7, (540 - 340) / 2.0, (722 - 124) / 2.0, 340, 124);
    EXPECT_EQ(alone.pages[0].scale, 2);
  }
  // Two generations of blank boxes: his unknown parents as two empty boxes.
  chart::Style blank;
  blank.blankGenerations = true;
  const Chart two = chart::layoutPedigree(f, 7, 2, kSheet, blank);
  ASSERT_EQ(two.boxes.size(), 3u);
  EXPECT_EQ(two.boxes[1].rin, 0);
  EXPECT_EQ(two.boxes[2].rin, 0);
  EXPECT_EQ(two.lines.size(), 2u);
  expectTidy(two, "blank parents");
  // A father known and no one beyond him: two generations of five.
  f.marry(1, 8, 0, {7});
  EXPECT_EQ(chart::layoutPedigree(f, 7, 5, kSheet).boxes.size(), 3u);
}

// Seven generations, five a page: page 1 holds 1 to 31; each of 16 to 31
// has parents and continues, in order, on pages 2 to 17 with three
// generations of his own. Without 40 and 41 (the parents of 20), 20 has no
// continuation and the later pages move up by one.
TEST(ChartLayout, PedigreeContinuesPageByPage) {
  struct Case {
    const char* name;
    std::set<int> missing;
    std::size_t pages;
    std::map<int, int> continuedOn;   // RIN on page 1 -> page
  };
  const Case cases[] = {
      {"full", {}, 17, {{16, 2}, {17, 3}, {20, 6}, {21, 7}, {31, 17}}},
      {"20 without parents", {40, 41}, 16, {{16, 2}, {19, 5}, {20, 0}, {21, 6}, {31, 16}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MemoryFamily f = ahnentafel(127, k.missing);
    const Chart c = chart::layoutPedigree(f, 1, 7, kSheet);
    ASSERT_EQ(c.pages.size(), k.pages);
    std::map<int, int> onFirst;
    for (const Box& b : c.boxes)
      if (b.page == 1) onFirst[b.rin] = b.continuedOn;
    EXPECT_EQ(onFirst.size(), 31u);
    for (const auto& [rin, page] : k.continuedOn) EXPECT_EQ(onFirst[rin], page) << "RIN " << rin;
    // Each continuation page starts with its person, marked with the page he
    // came from, and ends at the seventh generation.
    for (const auto& [rin, page] : k.continuedOn) {
      if (page == 0) continue;
      const Box& first = c.boxes[static_cast<std::size_t>(c.pages[static_cast<std::size_t>(page - 1)].firstBox)];
      EXPECT_EQ(first.rin, rin);
      EXPECT_EQ(first.page, page);
      EXPECT_EQ(first.continuedFrom, 1);
      EXPECT_EQ(first.generation, 5);
    }
    int deepest = 0;
    for (const Box& b : c.boxes) {
      deepest = std::max(deepest, b.generation);
      if (b.page > 1) {
        EXPECT_EQ(b.continuedOn, 0);
      }
    }
    EXPECT_EQ(deepest, 7);
    expectTidy(c, k.name);
  }
}

// Anne (1) and Bert (2) with children Carl (3) and Dora (4); Carl and Eve
// (5) with Finn (6). At the least sizes, boxes 96 wide and 8 apart, the tree
// is 200 wide; rows 38 (people) and 46 (spouses) high and 16 apart, 270
// high. On a sheet 360 x 800 (content 300 x 722) that is 1.5 times: boxes
// 144 wide, 12 apart. Rows as high as the roomy 62 and 72 x 1.5 = 93 and
// 108, apart at most twice 16 x 1.5: 48. The tree is then 3 x 93 + 2 x 108
// + 4 x 48 = 687 high, in the middle of the 722. Bottom up: Finn, Eve and
// Carl at 0; Dora pushed right of Carl's subtree, 144 + 12 = 156; Bert
// centred over Carl and Dora, (72 + 228) / 2 - 72 = 78; Anne over Bert.
// Rows at 0, 141, 297, 438 and 594.
TEST(ChartLayout, DescendantsByHand) {
  MemoryFamily f;
  f.marry(1, 1, 2, {3, 4});
  f.marry(2, 3, 5, {6});
  const Chart c = chart::layoutDescendants(f, 1, 3, Paper{360, 800});
  ASSERT_EQ(c.boxes.size(), 6u);
  expectBox(c, 0, 1, 78, 0, 144, 93);
  expectBox(c, 1, 2, 78, 141, 144, 108);
  EXPECT_EQ(c.boxes[1].kind, chart::BoxKind::kSpouse);
  EXPECT_EQ(c.boxes[1].mrin, 1);
  expectBox(c, 2, 3, 0, 297, 144, 93);
  expectBox(c, 3, 5, 0, 438, 144, 108);
  expectBox(c, 4, 6, 0, 594, 144, 93);
  expectBox(c, 5, 4, 156, 297, 144, 93);

  ASSERT_EQ(c.lines.size(), 5u);
  expectPoints(c.lines[0], {{150, 93}, {150, 141}});                           // Anne to Bert
  expectPoints(c.lines[1], {{150, 249}, {150, 273}, {72, 273}, {72, 297}});    // to Carl
  expectPoints(c.lines[2], {{72, 390}, {72, 438}});                            // Carl to Eve
  expectPoints(c.lines[3], {{72, 546}, {72, 594}});                            // to Finn
  expectPoints(c.lines[4], {{150, 249}, {150, 273}, {228, 273}, {228, 297}});  // to Dora
  ASSERT_EQ(c.pages.size(), 1u);
  EXPECT_NEAR(c.pages[0].originX, 0, 1e-6);
  EXPECT_NEAR(c.pages[0].originY, -17.5, 1e-6);
  EXPECT_NEAR(c.pages[0].scale, 1.5, 1e-9);
  expectTidy(c, "small family");

  // Two generations: Carl's marriage shown, Finn not.
  const Chart two = chart::layoutDescendants(f, 1, 2, kSheet);
  EXPECT_EQ(two.boxes.size(), 5u);
}

// A marriage between two descendants is shown under both, its children once;
// an unknown spouse with children gets an empty box; one with no children
// and no spouse none.
TEST(ChartLayout, DescendantsShowEachMarriagesChildrenOnce) {
  MemoryFamily f;
  f.marry(1, 1, 2, {3, 4});
  f.marry(2, 3, 4, {5});      // the two children married each other
  f.marry(3, 4, 0, {6});      // Dora's second marriage, spouse unknown
  f.marry(4, 4, 0, {});       // an empty one
  const Chart c = chart::layoutDescendants(f, 1, 4, kSheet);
  std::vector<std::string> seen;
  for (const Box& b : c.boxes)
    seen.push_back((b.kind == chart::BoxKind::kSpouse ? "s" : "p") + std::to_string(b.rin) +
                   (b.shownElsewhere ? "*" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"p1", "s2", "p3", "s4", "p5", "p4", "s3*", "s0", "p6"}));
  expectTidy(c, "married cousins");
}

// A circle in damaged data: 1's child is 2, 2's child is 1.
TEST(ChartLayout, DescendantsStopAtACircle) {
  MemoryFamily f;
  f.people = {1, 2};
  f.families[1] = {{1, 0, {2}}};
  f.families[2] = {{2, 0, {1}}};
  const Chart c = chart::layoutDescendants(f, 1, 30, kSheet);
  ASSERT_EQ(c.boxes.size(), 5u);
  EXPECT_TRUE(c.boxes[4].shownElsewhere);
  EXPECT_EQ(c.boxes[4].rin, 1);
}

// A chart wider than the sheet is cut into tiles that overlap by a box
// width (540 - 96 = 444 apart), so each box is whole on one; tiles with
// nothing on them are left out.
TEST(ChartLayout, WideDescendantsAreTiled) {
  MemoryFamily f;
  std::vector<int> children;
  for (int k = 0; k < 12; ++k) children.push_back(10 + k);
  f.marry(1, 1, 2, children);
  const Chart c = chart::layoutDescendants(f, 1, 2, kSheet);
  // 12 children: 12 x 96 + 11 x 8 = 1240 wide: 1 + ceil((1240 - 540) / 444) = 3 columns.
  EXPECT_EQ(c.tileColumns, 3);
  EXPECT_EQ(c.tileRows, 1);
  ASSERT_EQ(c.pages.size(), 3u);
  EXPECT_NEAR(c.pages[1].originX, 444, 1e-6);
  EXPECT_NEAR(c.pages[2].originX, 888, 1e-6);
  for (const Box& b : c.boxes) {
    bool whole = false;
    for (const chart::Page& p : c.pages)
      whole = whole || (b.x >= p.originX && b.x + b.w <= p.originX + c.contentWidth());
    EXPECT_TRUE(whole) << describe(b);
  }
  expectTidy(c, "twelve children");

  chart::Chart sheet = c;
  chart::putOnOneSheet(sheet);
  ASSERT_EQ(sheet.pages.size(), 1u);
  EXPECT_NEAR(sheet.paper.width, 1240 + 60, 1e-6);
  EXPECT_NEAR(sheet.paper.height, 800, 1e-6);
}

// A chart smaller than the sheet grows until it fills the width or the
// height of the content area, or its type reaches the largest size; it
// stays inside the area and tidy. Upright and turned A4.
TEST(ChartLayout, ChartsFillTheSheet) {
  MemoryFamily small;
  small.marry(1, 1, 2, {3, 4});
  small.marry(2, 3, 5, {6});
  for (bool turned : {false, true}) {
    Paper paper = *chart::paperNamed("a4");
    if (turned) std::swap(paper.width, paper.height);
    std::vector<std::pair<std::string, Chart>> charts;
    for (int g = 2; g <= (turned ? 4 : 5); ++g) {   // what one page holds
      MemoryFamily f = ahnentafel((1 << g) - 1);
      charts.emplace_back("pedigree of " + std::to_string(g), chart::layoutPedigree(f, 1, g, paper));
    }
    charts.emplace_back("descendants", chart::layoutDescendants(small, 1, 3, paper));
    for (const auto& [what, c] : charts) {
      const std::string name = what + (turned ? ", turned" : "");
      SCOPED_TRACE(name);
      ASSERT_EQ(c.pages.size(), 1u);
      const chart::Page& page = c.pages[0];
      double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
      for (const Box& b : c.boxes) {
        left = std::min(left, b.x - page.originX);
        top = std::min(top, b.y - page.originY);
        right = std::max(right, b.x + b.w - page.originX);
        bottom = std::max(bottom, b.y + b.h - page.originY);
      }
      EXPECT_GE(left, -1e-6);
      EXPECT_GE(top, -1e-6);
      EXPECT_LE(right, c.contentWidth() + 1e-6);
      EXPECT_LE(bottom, c.contentHeight() + 1e-6);
      const bool wide = right - left >= 0.98 * c.contentWidth();
      const bool high = bottom - top >= 0.98 * c.contentHeight();
      EXPECT_TRUE(wide || high || page.scale == c.style.largestScale)
          << "uses " << right - left << " x " << bottom - top << " at " << page.scale;
      EXPECT_GE(page.scale, 1);
      EXPECT_LE(page.scale, c.style.largestScale);
      expectTidy(c, name);
    }
  }
}

// Whether point p lies in a fan segment (with a hair's room for rounding).
bool inSegment(const Chart& c, const Box& b, Point p) {
  const double dx = p.x - c.centre.x, dy = p.y - c.centre.y;
  const double r = std::hypot(dx, dy);
  if (r < b.r0 - 1e-6 || r > b.r1 + 1e-6) return false;
  if (b.generation == 1 && c.fanDegrees == 360) return true;
  double a = std::atan2(dy, dx);
  if (a < b.a0 - 1e-6) a += 2 * M_PI;
  return a >= b.a0 - 1e-6 && a <= b.a1 + 1e-6;
}

// The fan of a full tree of five generations: the person in the middle and
// 2, 4, 8, 16 segments a ring, each parent's half of his child's angle
// (father first), rings meeting edge to edge; each text rectangle inside its
// segment and turned no more than a quarter; the whole within the content
// area. Half a fan stays above its middle.
TEST(ChartLayout, FanRingsHalveTheirChildsAngle) {
  MemoryFamily f = ahnentafel(31);
  for (double degrees : {360.0, 180.0}) {
    SCOPED_TRACE(degrees);
    const Chart c = chart::layoutFan(f, 1, 5, degrees, *chart::paperNamed("a4"));
    EXPECT_EQ(c.kind, chart::ChartKind::kFan);
    ASSERT_EQ(c.boxes.size(), 31u);
    std::map<int, const Box*> byRin;
    for (const Box& b : c.boxes) byRin[b.rin] = &b;
    ASSERT_EQ(byRin.size(), 31u);
    const double span = degrees * M_PI / 180;
    EXPECT_NEAR(byRin[1]->a1 - byRin[1]->a0, span, 1e-9);
    for (int n = 1; n <= 15; ++n) {
      const Box& child = *byRin[n];
      const Box& father = *byRin[2 * n];
      const Box& mother = *byRin[2 * n + 1];
      EXPECT_NEAR(father.a0, child.a0, 1e-9) << n;
      EXPECT_NEAR(father.a1, mother.a0, 1e-9) << n;
      EXPECT_NEAR(mother.a1, child.a1, 1e-9) << n;
      EXPECT_NEAR(father.r0, child.r1, 1e-9) << n;
      EXPECT_EQ(father.generation, child.generation + 1);
    }
    for (const Box& b : c.boxes) {
      SCOPED_TRACE("RIN " + std::to_string(b.rin));
      EXPECT_LE(std::fabs(b.turn), M_PI / 2 + 1e-9);
      EXPECT_GT(b.w, 0);
      EXPECT_GT(b.h, 0);
      const double mx = b.x + b.w / 2, my = b.y + b.h / 2;
      for (const auto& [sx, sy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
        const double ux = sx * b.w / 2, uy = sy * b.h / 2;
        const Point corner{mx + ux * std::cos(b.turn) - uy * std::sin(b.turn),
                           my + ux * std::sin(b.turn) + uy * std::cos(b.turn)};
        EXPECT_TRUE(inSegment(c, b, corner)) << "corner (" << sx << ", " << sy << ")";
      }
      if (degrees == 180) {
        EXPECT_LE(b.a1, 1e-9);
      }
    }
    const double outer = byRin[16]->r1;
    EXPECT_GE(c.centre.x - outer, -1e-6);
    EXPECT_LE(c.centre.x + outer, c.contentWidth() + 1e-6);
    EXPECT_GE(c.centre.y - outer, -1e-6);
    EXPECT_LE(c.centre.y + (degrees == 360 ? outer : 0), c.contentHeight() + 1e-6);
  }
  // Rings with nobody known take no room unless asked for; unknown parents
  // of a known child are empty segments.
  MemoryFamily three = ahnentafel(3);
  EXPECT_EQ(chart::layoutFan(three, 1, 5, 360, *chart::paperNamed("a4")).boxes.size(), 3u);
  chart::Style blank;
  blank.blankGenerations = true;
  EXPECT_EQ(chart::layoutFan(three, 1, 5, 360, *chart::paperNamed("a4"), blank).boxes.size(), 7u);
}

// The demonstration family read through the database: every live person's
// pedigree and descendants on A4 and on A4 turned.
TEST(ChartLayout, DemoFamilyIsTidy) {
  test::Fixture fx;
  ASSERT_TRUE(buildDemoFamily(fx.p.db));
  chart::DatabaseFamilies family(fx.p.db);
  const int people = fx.p.db.INDIVID.records();
  ASSERT_EQ(people, 30);
  for (bool turned : {false, true}) {
    Paper paper = *chart::paperNamed("a4");
    if (turned) std::swap(paper.width, paper.height);
    for (int rin = 1; rin <= people; ++rin) {
      expectTidy(chart::layoutPedigree(family, rin, 5, paper), "pedigree of " + std::to_string(rin));
      expectTidy(chart::layoutDescendants(family, rin, 4, paper), "descendants of " + std::to_string(rin));
    }
  }
  // Friedrich (4): his son Johann (1) with two wives and fourteen children,
  // two of whom married: 23 people and 5 spouses.
  const Chart c = chart::layoutDescendants(family, 4, 4, *chart::paperNamed("a4"));
  int persons = 0, spouses = 0;
  for (const Box& b : c.boxes) (b.kind == chart::BoxKind::kPerson ? persons : spouses)++;
  EXPECT_EQ(persons, 23);
  EXPECT_EQ(spouses, 5);
}

// The database's view: deleted people are never named, parents come from
// the parents' marriage, marriages in their entry order.
TEST(ChartLayout, DatabaseFamiliesSkipDeletedPeople) {
  test::Fixture fx;
  fx.person("SMITH^John", "M");     // 1
  fx.person("JONES^Mary", "F");     // 2
  fx.person("SMITH^Tom", "M");      // 3
  fx.person("@^@", "");             // 4, deleted but still listed
  fx.person("BROWN^Ann", "F");      // 5
  fx.marriage(1, 2, {3, 4});
  fx.marriage(1, 4, {5});
  chart::DatabaseFamilies family(fx.p.db);
  EXPECT_TRUE(family.exists(3));
  EXPECT_FALSE(family.exists(4));
  EXPECT_FALSE(family.exists(99));
  EXPECT_EQ(family.parentsOf(3).father, 1);
  EXPECT_EQ(family.parentsOf(3).mother, 2);
  EXPECT_EQ(family.parentsOf(5).mother, 0);   // the deleted wife
  const std::vector<Family> all = family.familiesOf(1);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].spouse, 2);
  EXPECT_EQ(all[0].children, std::vector<int>{3});
  EXPECT_EQ(all[1].spouse, 0);
  EXPECT_EQ(all[1].children, std::vector<int>{5});
  EXPECT_EQ(chart::displayName(fx.p.db, 1), "John SMITH");
  EXPECT_EQ(chart::displayName(fx.p.db, 4), "");
}

// Large generated families, fuller than the presidents' file: a full
// twelve-generation pedigree of 4,095 people on A4, and the descendants of
// one couple over ten generations, about 2,000 people.
TEST(ChartLayout, LargeFamiliesAreTidy) {
  MemoryFamily ancestors = ahnentafel(4095);
  const Chart p = chart::layoutPedigree(ancestors, 1, 12, *chart::paperNamed("a4"));
  // Five generations a page: page 1, then 16 pages from generation 5 (31
  // boxes each), then 256 from generation 9 (four generations, 15 boxes).
  EXPECT_EQ(p.pages.size(), 1u + 16u + 256u);
  EXPECT_EQ(p.boxes.size(), 31u + 16u * 31u + 256u * 15u);
  expectTidy(p, "twelve generations");

  MemoryFamily d;
  int next = 2, mrin = 0;
  unsigned seed = 12345;
  std::vector<int> generation{1};
  d.people.insert(1);
  for (int g = 1; g < 10 && next < 2000; ++g) {
    std::vector<int> born;
    for (int parent : generation) {
      seed = seed * 1103515245u + 12345u;
      const int marriages = 1 + static_cast<int>((seed >> 16) % 2);
      for (int m = 0; m < marriages && next < 2000; ++m) {
        const int spouse = next++;
        seed = seed * 1103515245u + 12345u;
        std::vector<int> children;
        for (int k = 1 + static_cast<int>((seed >> 16) % 3); k > 0 && next < 2000; --k) children.push_back(next++);
        d.marry(++mrin, parent, spouse, children);
        born.insert(born.end(), children.begin(), children.end());
      }
    }
    generation = born;
  }
  const Chart c = chart::layoutDescendants(d, 1, 10, *chart::paperNamed("a4"));
  EXPECT_GT(c.boxes.size(), 1900u);
  expectTidy(c, "two thousand descendants");
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// The presidents' file imported: the pedigree and the descendants of every
// 20th person (and of the first) are tidy on A4.
TEST(ChartLayout, ImportedPresidentsAreTidy) {
  test::TempDir t;
  const std::string dir = t.file("pres");
  const test::RunResult r = test::kinledger(t, {"--import-gedcom", test::testData("pres2020.ged"), dir});
  ASSERT_EQ(r.status, 0) << r.err;
  Database db;
  db.nameFilesIn(dir);
  ASSERT_TRUE(db.store.attach(dir));
  chart::DatabaseFamilies family(db);
  const int people = db.INDIVID.records();
  ASSERT_EQ(people, 2322);
  const Paper a4 = *chart::paperNamed("a4");
  for (int rin = 1; rin <= people; rin += 20) {
    if (!family.exists(rin)) continue;
    expectTidy(chart::layoutPedigree(family, rin, 8, a4), "pedigree of " + std::to_string(rin));
    expectTidy(chart::layoutDescendants(family, rin, 5, a4), "descendants of " + std::to_string(rin));
  }
  db.store.detach();
}

}  // namespace
}  // namespace kl
