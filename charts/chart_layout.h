// Where the boxes and lines of a pedigree or descendant chart go, in points
// (1/72 inch). Pure geometry: it asks a FamilySource who is related to whom
// and knows nothing of fonts, files or the database.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace kl::chart {

// A sheet of paper, portrait, in points.
struct Paper {
  double width = 0, height = 0;
};
// "a4", "letter" or "a3"; nothing for another name.
std::optional<Paper> paperNamed(std::string_view name);

// The sizes a chart is drawn with. Every page has `margin` all round and a
// title band of `header` at the top; coordinates of boxes and lines are
// relative to the content area below it.
struct Style {
  double margin = 30;
  double header = 18;
  double boxWidth = 96;       // pedigree: the least; descendants: exact
  double maxBoxWidth = 170;   // pedigree boxes widen to fill the page up to this
  double boxHeight = 38;      // a person
  double spouseHeight = 46;   // a spouse, with the marriage line
  double columnGap = 10;      // pedigree: between generations
  double rowGap = 3;          // pedigree: between boxes of a column
  double levelGap = 16;       // descendants: between rows
  double siblingGap = 8;      // descendants: between neighbouring boxes
  // A chart smaller than the sheet is drawn larger, boxes, gaps and type
  // alike, up to this many times the sizes above; its boxes grow taller up
  // to these heights (times the same factor), room for wrapped lines.
  double largestScale = 2;
  double roomyHeight = 62, roomySpouseHeight = 72;
  bool blankGenerations = false;  // pedigree, fan: generations with nobody known still drawn, empty
};

enum class BoxKind { kPerson, kSpouse };

struct Box {
  BoxKind kind = BoxKind::kPerson;
  int rin = 0;               // 0: an unknown parent or spouse, drawn empty
  int mrin = 0;              // a spouse box: the marriage
  int page = 0;              // pedigree: its page (from 1); descendants: 0, on every page it meets
  double x = 0, y = 0, w = 0, h = 0;
  int generation = 1;        // 1 = the chart's person
  int continuedOn = 0;       // pedigree: the page his ancestors continue on
  int continuedFrom = 0;     // pedigree: first box of a continuation page: where he came from
  bool shownElsewhere = false;  // descendants: already drawn; his descendants are not repeated
  // Fan: the segment, an annulus sector about Chart::centre from radius r0
  // to r1 and angle a0 to a1 (radians, clockwise from the right, as the
  // page's y grows downwards); x, y, w, h is then the text's rectangle
  // before it is turned by `turn` about its own middle.
  double r0 = 0, r1 = 0, a0 = 0, a1 = 0, turn = 0;
};

struct Point {
  double x = 0, y = 0;
};

// An axis-parallel polyline from the edge of one box to the edge of another:
// child to parent in a pedigree, parent to spouse and spouse to child in a
// descendant chart. Lines from one box share their first segment (a fork).
struct Line {
  int from = 0, to = 0;      // indices into Chart::boxes
  int page = 0;              // as for Box
  std::vector<Point> points;
};

// One sheet. Descendant charts too wide or tall for one sheet are cut into
// overlapping tiles so that every box is whole on at least one of them.
struct Page {
  double width = 0, height = 0;  // the sheet, in points
  double originX = 0, originY = 0;  // the chart point at the content area's top-left
  int row = 1, column = 1;       // the tile (descendants)
  int firstBox = 0;              // pedigree: the page's own person
  double scale = 1;              // the type's size against the style's
};

enum class ChartKind { kPedigree, kDescendants, kFan };

struct Chart {
  ChartKind kind = ChartKind::kPedigree;
  Paper paper;                   // as printed (landscape already turned)
  Style style;
  int generationsPerPage = 0;    // pedigree
  int tileRows = 1, tileColumns = 1;  // descendants
  std::vector<Page> pages;
  std::vector<Box> boxes;
  std::vector<Line> lines;
  Point centre;                  // fan: the middle of the circle
  double fanDegrees = 0;         // fan: 180 or 360

  double contentWidth() const { return paper.width - 2 * style.margin; }
  double contentHeight() const { return paper.height - 2 * style.margin - style.header; }
};

struct Parents {
  int father = 0, mother = 0;   // live individuals only, else 0
};
struct Family {
  int mrin = 0;
  int spouse = 0;               // a live individual, else 0
  std::vector<int> children;    // live individuals, in order
};

// Who is related to whom. Deleted or missing individuals are never named.
class FamilySource {
 public:
  virtual ~FamilySource() = default;
  virtual bool exists(int rin) = 0;
  virtual Parents parentsOf(int rin) = 0;
  virtual std::vector<Family> familiesOf(int rin) = 0;  // in the order of his marriages
};

// The pedigree of `rin` over `generations` columns (1 = him alone), or
// fewer when nobody is known further back (unless style.blankGenerations).
// Each page's boxes, gaps and type grow to fill the sheet. As many
// generations as fit go on one page; each person in a page's last column who
// has a known parent continues on a page of his own, in the order the pages
// are reached (page 1, then its continuations top to bottom, then theirs).
Chart layoutPedigree(FamilySource& family, int rin, int generations, Paper paper,
                     const Style& style = {});

// The descendants of `rin` over `generations` rows of people (1 = him
// alone): below each person a box for each marriage's spouse, below that
// the marriage's children; laid out as a tidy tree, so no two boxes and no
// two lines overlap. A tree smaller than the sheet grows to fill it.
Chart layoutDescendants(FamilySource& family, int rin, int generations, Paper paper,
                        const Style& style = {});

// The ancestors of `rin` as a fan: him in the middle, each generation a
// ring of segments (father's side first) over half a circle (`degrees`
// 180) or a whole one (360), as large as the sheet holds; `generations`
// as for a pedigree. Each segment's text rectangle is turned so that it
// reads upright or at most a quarter turn from it.
Chart layoutFan(FamilySource& family, int rin, int generations, double degrees, Paper paper,
                const Style& style = {});

// A descendant chart on one sheet, the paper grown to hold it whole: for a
// picture (SVG) that is not cut into pages.
void putOnOneSheet(Chart& chart);

}  // namespace kl::chart
