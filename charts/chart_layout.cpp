// Pedigree pages filled generation by generation, and a tidy tree for
// descendants (contours of subtrees pushed apart level by level, each parent
// centred over its first and last child), cut into overlapping tiles.
#include "charts/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace kl::chart {

// Sizes are in points of 1/72 inch, upright. The match is exact and lower case: "A4" gives
// nullopt.
std::optional<Paper> paperNamed(std::string_view name) {
  if (name == "a4") return Paper{595.276, 841.890};
  if (name == "letter") return Paper{612, 792};
  if (name == "a3") return Paper{841.890, 1190.551};
  return std::nullopt;
}

namespace {

// The most generations whose columns and last-column boxes fit the content
// area.
int pedigreeColumnsThatFit(double width, double height, const Style& s) {
  // One column is the answer even when a single box is larger than the area. Both needed sizes
  // grow with n, so the first that is too large ends the search.
  int fit = 1;
  for (int n = 2; n <= 12; ++n) {
    const double leaves = std::ldexp(1.0, n - 1);
    const double w = n * s.boxWidth + (n - 1) * s.columnGap;
    const double h = leaves * s.boxHeight + (leaves - 1) * s.rowGap;
    if (w > width || h > height) break;
    fit = n;
  }
  return fit;
}

// A page waiting to be laid out: the person in its first column, that person's generation counted
// over the whole chart, and the page that sent the reader here, 0 for the first page.
struct PendingPage {
  int rin;
  int generation;
  int fromPage;
};

// How many generations from `rin` hold somebody known, at most `most`.
int generationsHeld(FamilySource& family, int rin, int most) {
  // Walks up one generation at a time. A person with a known father and no known grandparents
  // gives 2: the father fills generation 2 and the next list is empty. An ancestor reached by two
  // lines is listed twice, and `most` bounds the walk even if the data loops.
  std::vector<int> current{rin};
  int held = 1;
  for (int g = 2; g <= most; ++g) {
    std::vector<int> next;
    for (int who : current) {
      const Parents p = family.parentsOf(who);
      for (int parent : {p.father, p.mother})
        if (parent != 0) next.push_back(parent);
    }
    if (next.empty()) break;
    held = g;
    current = std::move(next);
  }
  return held;
}

// The sizes of one pedigree page of `depth` columns: everything times the
// scale that fills the content area (at most style.largestScale), boxes as
// wide as the width allows up to the widest, as tall as the height allows
// up to the roomy height, and the rows spread over the height, each gap at
// most a box high.
struct PedigreeSizes {
  // The pitch is the distance from the top of one last-column box to the top of the next; left and
  // top are the margins that centre the page's boxes in the content area.
  double scale, boxW, boxH, columnGap, pitch, left, top;
};
PedigreeSizes pedigreeSizes(int depth, double width, double height, const Style& s) {
  const double leaves = std::ldexp(1.0, depth - 1);
  const double byWidth = width / (depth * s.boxWidth + (depth - 1) * s.columnGap);
  const double byHeight = height / (leaves * s.boxHeight + (leaves - 1) * s.rowGap);
  PedigreeSizes z{};
  z.scale = std::min({s.largestScale, byWidth, byHeight});
  z.columnGap = s.columnGap * z.scale;
  // The scale is at most byWidth, so the space shared out here is at least a box of the style's
  // width times the scale.
  z.boxW = std::min(s.maxBoxWidth * z.scale, (width - (depth - 1) * z.columnGap) / depth);
  z.boxH = std::min(s.roomyHeight * z.scale, (height - (leaves - 1) * s.rowGap * z.scale) / leaves);
  // A single leaf has no gap, and the test keeps the division from being by zero.
  const double gap = leaves > 1 ? std::min(z.boxH, (height - leaves * z.boxH) / (leaves - 1)) : 0;
  z.pitch = z.boxH + gap;
  z.top = (height - (leaves * z.boxH + (leaves - 1) * gap)) / 2;
  z.left = (width - (depth * z.boxW + (depth - 1) * z.columnGap)) / 2;
  return z;
}

}  // namespace

// Lays out pages breadth first from a queue. Each page is a small binary tree growing rightwards,
// and a person in its last column who has a known parent is queued to open a later page.
Chart layoutPedigree(FamilySource& family, int rin, int generations, Paper paper, const Style& style) {
  Chart c;
  c.kind = ChartKind::kPedigree;
  c.paper = paper;
  c.style = style;
  // Twelve generations already mean 2,048 boxes in the last column.
  generations = std::clamp(generations, 1, 12);
  if (!style.blankGenerations) generations = generationsHeld(family, rin, generations);
  const double width = c.contentWidth(), height = c.contentHeight();
  const int perPage = pedigreeColumnsThatFit(width, height, style);
  c.generationsPerPage = perPage;

  std::deque<PendingPage> queue{{rin, 1, 0}};
  int pageNo = 0;
  while (!queue.empty()) {
    const PendingPage pending = queue.front();
    queue.pop_front();
    ++pageNo;
    // The last pages can be shallower. With 6 generations and 4 columns a page, the first page
    // shows 1 to 4, and a page opened by somebody of generation 4 shows 4 to 6, a depth of 3.
    const int depth = std::min(perPage, generations - pending.generation + 1);
    const PedigreeSizes z = pedigreeSizes(depth, width, height, style);
    Page page;
    page.width = paper.width;
    page.height = paper.height;
    page.firstBox = static_cast<int>(c.boxes.size());
    page.scale = z.scale;
    c.pages.push_back(page);

    // Box k of column r stands level with the middle of the leaves above it.
    auto addBox = [&](int who, int r, int k) {
      // The number of last-column rows one box of column r stands for. At depth 4, box 1 of column
      // 1 spans 4 rows and sits at (4 + 1.5) pitches, midway between rows 4 and 7.
      const int span = 1 << (depth - 1 - r);
      Box b;
      b.rin = who;
      b.page = pageNo;
      b.x = z.left + r * (z.boxW + z.columnGap);
      b.y = z.top + (k * span + (span - 1) / 2.0) * z.pitch;
      b.w = z.boxW;
      b.h = z.boxH;
      b.generation = pending.generation + r;
      c.boxes.push_back(b);
      return static_cast<int>(c.boxes.size()) - 1;
    };
    // Takes indexes into c.boxes, so both boxes must have been added already. The line leaves the
    // child's right side, turns in the middle of the column gap and enters the parent's left side.
    auto addLine = [&](int child, int parent) {
      const Box& a = c.boxes[static_cast<std::size_t>(child)];
      const Box& b = c.boxes[static_cast<std::size_t>(parent)];
      const double fork = a.x + a.w + z.columnGap / 2;
      Line l;
      l.from = child;
      l.to = parent;
      l.page = pageNo;
      l.points = {{a.x + a.w, a.y + a.h / 2}, {fork, a.y + a.h / 2}, {fork, b.y + b.h / 2},
                  {b.x, b.y + b.h / 2}};
      c.lines.push_back(l);
    };

    // Holds the box index for each place in the current column, -1 where there is no box. The
    // place number fixes the height, so empty places must be kept.
    std::vector<int> column{addBox(pending.rin, 0, 0)};
    c.boxes.back().continuedFrom = pending.fromPage;
    for (int r = 1; r < depth; ++r) {
      std::vector<int> next(static_cast<std::size_t>(1) << r, -1);
      for (std::size_t k = 0; k < column.size(); ++k) {
        const int child = column[k];
        // An unknown parent still gets a blank box and a line to it, but nothing is drawn beyond
        // that box.
        if (child < 0 || c.boxes[static_cast<std::size_t>(child)].rin == 0) continue;
        const Parents parents = family.parentsOf(c.boxes[static_cast<std::size_t>(child)].rin);
        for (int j = 0; j < 2; ++j) {
          // The father of box k goes to place 2k and the mother to 2k + 1, which keeps the father
          // above.
          const int slot = static_cast<int>(2 * k) + j;
          const int box = addBox(j == 0 ? parents.father : parents.mother, r, slot);
          next[static_cast<std::size_t>(slot)] = box;
          addLine(child, box);
        }
      }
      column = std::move(next);
    }
    // The page already reaches the chart's last generation, so its last column needs no further
    // pages.
    if (pending.generation + depth - 1 >= generations) continue;
    for (int box : column) {
      if (box < 0) continue;
      Box& b = c.boxes[static_cast<std::size_t>(box)];
      if (b.rin == 0) continue;
      const Parents parents = family.parentsOf(b.rin);
      // With neither parent known there is nothing to continue, even when blank generations are
      // shown.
      if (parents.father == 0 && parents.mother == 0) continue;
      // Pages are numbered in queue order, so this must be worked out before the push. On page 2
      // with page 3 still waiting, the next one queued becomes 2 + 1 + 1 = 4.
      b.continuedOn = pageNo + static_cast<int>(queue.size()) + 1;
      queue.push_back({b.rin, b.generation, pageNo});
    }
  }
  return c;
}

namespace {

// A box's place in the tree, held by indexes because the vectors grow while it is built. kidOffset
// runs parallel to kids and gives each child subtree's origin measured from this node's own.
struct Node {
  int box = 0;
  int level = 0;
  std::vector<int> kids;
  std::vector<double> kidOffset;
  double relX = 0;   // the box's left edge from the subtree's origin
};

// The left and right edges of a subtree at each level below its root.
struct Contour {
  // Entry 0 is the subtree's root, and both vectors have the same length. The values are measured
  // from the subtree's origin.
  std::vector<double> left, right;
};

// Builds the tree in steps that must keep their order: build makes nodes and boxes, place finds
// positions relative to each parent, assign turns them into chart positions, and connect draws
// lines from those. Place reads the box widths and the chart's style afresh, so it can run again
// after they change.
class DescendantTree {
 public:
  DescendantTree(FamilySource& family, int generations, Chart& chart)
      : family_(family), generations_(generations), c_(chart) {}

  int build(int rin, int generation) {
    // People take the even levels and spouses the odd ones: generation 3 puts a person on level 4
    // and the spouses on level 5.
    const int n = addNode(BoxKind::kPerson, rin, 0, generation, 2 * (generation - 1));
    // A person met again gets a box but no families below it. This also ends the recursion if
    // somebody turns up among their own descendants.
    if (!shown_.insert(rin).second) {
      box(n).shownElsewhere = true;
      return n;
    }
    for (const Family& f : family_.familiesOf(rin)) {
      // A family with children but no known spouse still gets a spouse box, with rin 0, for the
      // children to hang from.
      if (f.spouse == 0 && f.children.empty()) continue;
      const int s = addNode(BoxKind::kSpouse, f.spouse, f.mrin, generation, 2 * (generation - 1) + 1);
      // The node is looked up by index each time, because addNode can move the vector's contents.
      nodes_[static_cast<std::size_t>(n)].kids.push_back(s);
      // In the last generation the spouses are still shown, without their children.
      if (generation >= generations_ || f.children.empty()) continue;
      // When both partners descend from the root, the marriage is reached twice. The children are
      // drawn under the first box only, and the second is marked.
      if (!marriages_.insert(f.mrin).second) {
        box(s).shownElsewhere = true;
        continue;
      }
      for (int child : f.children) {
        const int k = build(child, generation + 1);
        nodes_[static_cast<std::size_t>(s)].kids.push_back(k);
      }
    }
    return n;
  }

  // Places the children's subtrees first, then this node over them, and returns the outline of the
  // whole. The origin is that of the first child, which is never shifted; a node without children
  // keeps relX at 0.
  Contour place(int n) {
    Node& node = nodes_[static_cast<std::size_t>(n)];
    const double w = box(n).w;
    Contour merged;
    const std::vector<int> kids = node.kids;
    std::vector<double> offsets;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const Contour s = place(kids[i]);
      double shift = 0;
      if (i > 0) {
        // The shift is the largest that any shared level asks for. With right edges 100 and 180, a
        // gap of 10 and new left edges 0 and -20, the levels ask for 110 and 210, so 210 is used.
        // Each outline has at least its root level, so the result is finite.
        shift = -INFINITY;
        const std::size_t common = std::min(merged.left.size(), s.left.size());
        for (std::size_t l = 0; l < common; ++l)
          shift = std::max(shift, merged.right[l] + c_.style.siblingGap - s.left[l]);
      }
      offsets.push_back(shift);
      // On shared levels the new subtree is now the rightmost, so only the right edge moves. Where
      // it reaches deeper than the earlier ones, it supplies both edges. Levels it does not reach
      // keep the old edge, which a later, deeper sibling must still clear.
      for (std::size_t l = 0; l < s.left.size(); ++l) {
        if (l < merged.left.size()) {
          merged.right[l] = s.right[l] + shift;
        } else {
          merged.left.push_back(s.left[l] + shift);
          merged.right.push_back(s.right[l] + shift);
        }
      }
    }
    Node& me = nodes_[static_cast<std::size_t>(n)];
    me.kidOffset = offsets;
    if (!kids.empty()) {
      const Node& first = nodes_[static_cast<std::size_t>(kids.front())];
      const Node& last = nodes_[static_cast<std::size_t>(kids.back())];
      const double firstMid = offsets.front() + first.relX + box(kids.front()).w / 2;
      const double lastMid = offsets.back() + last.relX + box(kids.back()).w / 2;
      // Two children 100 wide with a gap of 20 have their middles at 50 and 170, so a parent 100
      // wide starts at 110 - 50 = 60. The result is negative when the parent is wider than what it
      // stands over.
      me.relX = (firstMid + lastMid) / 2 - w / 2;
    }
    Contour out;
    out.left.push_back(me.relX);
    out.right.push_back(me.relX + w);
    out.left.insert(out.left.end(), merged.left.begin(), merged.left.end());
    out.right.insert(out.right.end(), merged.right.begin(), merged.right.end());
    return out;
  }

  // Needs the results of the latest place. Offsets add up on the way down, and the height comes
  // from the level alone, so equal levels line up across the tree.
  void assign(int n, double origin, const std::vector<double>& levelTop) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    Box& b = box(n);
    b.x = origin + node.relX;
    b.y = levelTop[static_cast<std::size_t>(node.level)];
    for (std::size_t i = 0; i < node.kids.size(); ++i) assign(node.kids[i], origin + node.kidOffset[i], levelTop);
  }

  // Reads final box positions and the final level gap, since the line's points are stored as
  // absolute values and are not moved later.
  void connect(int n) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    for (int k : node.kids) {
      const Box& p = box(n);
      const Box& q = box(k);
      const double px = p.x + p.w / 2, bottom = p.y + p.h, qx = q.x + q.w / 2;
      // The crossbar lies halfway down the gap, so the lines to all children of one node share it.
      const double bar = bottom + c_.style.levelGap / 2;
      Line l;
      l.from = node.box;
      l.to = nodes_[static_cast<std::size_t>(k)].box;
      // A child straight below gets one plain stroke. The tolerance absorbs rounding in the
      // centring, which would otherwise leave a tiny jog.
      if (std::fabs(px - qx) < 1e-6)
        l.points = {{px, bottom}, {qx, q.y}};
      else
        l.points = {{px, bottom}, {px, bar}, {qx, bar}, {qx, q.y}};
      c_.lines.push_back(l);
      connect(k);
    }
  }

  int deepestLevel() const {
    int deepest = 0;
    for (const Node& n : nodes_) deepest = std::max(deepest, n.level);
    return deepest;
  }

 private:
  // Appends a box and its node together and returns the node's index. The box has its size but no
  // position until assign. References into either vector must not be kept across this call.
  int addNode(BoxKind kind, int rin, int mrin, int generation, int level) {
    Box b;
    b.kind = kind;
    b.rin = rin;
    b.mrin = mrin;
    b.generation = generation;
    b.w = c_.style.boxWidth;
    b.h = kind == BoxKind::kPerson ? c_.style.boxHeight : c_.style.spouseHeight;
    c_.boxes.push_back(b);
    Node node;
    node.box = static_cast<int>(c_.boxes.size()) - 1;
    node.level = level;
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
  }
  Box& box(int n) { return c_.boxes[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(n)].box)]; }

  FamilySource& family_;
  int generations_;
  Chart& c_;
  std::vector<Node> nodes_;
  // People whose families have already been drawn.
  std::set<int> shown_;
  // Marriages, by mrin, whose children have already been drawn.
  std::set<int> marriages_;
};

// Whether two rectangles, each given by corner and size, overlap. Edges that merely touch do not
// count.
bool meets(double x, double y, double w, double h, double px, double py, double pw, double ph) {
  return x < px + pw && px < x + w && y < py + ph && py < y + h;
}

}  // namespace

Chart layoutDescendants(FamilySource& family, int rin, int generations, Paper paper, const Style& style) {
  Chart c;
  c.kind = ChartKind::kDescendants;
  c.paper = paper;
  c.style = style;
  generations = std::max(generations, 1);
  DescendantTree tree(family, generations, c);
  const int root = tree.build(rin, 1);
  const double width = c.contentWidth(), height = c.contentHeight();

  // At the style's sizes first; a tree smaller than the sheet then grows,
  // widths and gaps by one factor (a tidy tree scales with its boxes), and
  // its rows taller, up to the roomy heights, and further apart, up to
  // twice the gap, to fill the height.
  const int levels = tree.deepestLevel() + 1;
  // Rows alternate and begin with people: 5 levels are 3 rows of people and 2 of spouses.
  const int personRows = (levels + 1) / 2, spouseRows = levels / 2;
  // This first placement, at the style's own sizes, only measures the width; it is also the final
  // one when the scale turns out to be 1.
  const Contour natural = tree.place(root);
  double naturalWidth = 0;
  {
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t l = 0; l < natural.left.size(); ++l) {
      lo = std::min(lo, natural.left[l]);
      hi = std::max(hi, natural.right[l]);
    }
    naturalWidth = hi - lo;
  }
  auto treeHeight = [&](double person, double spouse, double gap) {
    return personRows * person + spouseRows * spouse + (levels - 1) * gap;
  };
  // The lower bound of 1 means a tree too large for the sheet is never shrunk; it is cut into
  // tiles instead. If the width would allow 2 and the height 1.5, the factor is 1.5.
  const double t = std::clamp(std::min(width / naturalWidth, height / treeHeight(style.boxHeight, style.spouseHeight,
                                                                                   style.levelGap)),
                              1.0, style.largestScale);
  // A reference into the chart, so the tree, which reads the chart's style, sees the new sizes.
  // The parameter `style` keeps the unscaled ones for the sums below.
  Style& z = c.style;
  z.boxWidth = style.boxWidth * t;
  z.siblingGap = style.siblingGap * t;
  z.levelGap = style.levelGap * t;
  z.boxHeight = style.boxHeight * t;
  z.spouseHeight = style.spouseHeight * t;
  const double least = treeHeight(z.boxHeight, z.spouseHeight, z.levelGap);
  if (least < height) {
    const double roomy = treeHeight(style.roomyHeight * t, style.roomySpouseHeight * t, z.levelGap);
    // The share of the extra row height that there is room for. With 400 used, 500 available and
    // 600 at the roomy heights, rows grow by half the difference.
    const double grow = std::min(1.0, (height - least) / (roomy - least));
    z.boxHeight += grow * (style.roomyHeight - style.boxHeight) * t;
    z.spouseHeight += grow * (style.roomySpouseHeight - style.spouseHeight) * t;
    // What height is left goes to the gaps. A single level has none, and the test avoids dividing
    // by zero.
    if (levels > 1)
      z.levelGap = std::min(2 * z.levelGap, (height - treeHeight(z.boxHeight, z.spouseHeight, 0)) / (levels - 1));
  }
  // The boxes still have the sizes from when they were built, and place reads widths from them, so
  // they are updated first.
  for (Box& b : c.boxes) {
    b.w = z.boxWidth;
    b.h = b.kind == BoxKind::kPerson ? z.boxHeight : z.spouseHeight;
  }
  // Only a change in widths or sibling gaps moves anything sideways; taller rows alone leave the
  // first placement valid.
  if (t != 1) tree.place(root);

  std::vector<double> levelTop(static_cast<std::size_t>(levels), 0.0);
  // The row above an odd level holds people, the row above an even one spouses, and its height
  // decides where this row starts.
  for (std::size_t l = 1; l < levelTop.size(); ++l)
    levelTop[l] = levelTop[l - 1] + (l % 2 == 1 ? z.boxHeight : z.spouseHeight) + z.levelGap;
  tree.assign(root, 0, levelTop);
  double minX = INFINITY, maxX = -INFINITY, maxY = 0;
  for (const Box& b : c.boxes) {
    minX = std::min(minX, b.x);
    maxX = std::max(maxX, b.x + b.w);
    maxY = std::max(maxY, b.y + b.h);
  }
  // The tree's origin is its first child's, so boxes can lie left of 0. Everything is moved to
  // start at 0 before connect, which copies the positions into the lines.
  for (Box& b : c.boxes) b.x -= minX;
  maxX -= minX;
  tree.connect(root);

  // Tiles overlap by the largest box, so every box is whole on one of them.
  const double tallest = std::max(z.boxHeight, z.spouseHeight);
  // A box cut by a tile's right edge starts no further left than the next tile does. The minimum
  // of 1 keeps the step positive when a box is as wide as the content area.
  const double stepX = std::max(1.0, width - z.boxWidth);
  const double stepY = std::max(1.0, height - tallest);
  // With a width of 500, boxes of 100 and a tree of 1,300, the step is 400 and 1 + 800 / 400 = 3
  // tiles are needed. The small subtraction keeps rounding from adding another one.
  c.tileColumns = maxX <= width ? 1 : 1 + static_cast<int>(std::ceil((maxX - width) / stepX - 1e-9));
  c.tileRows = maxY <= height ? 1 : 1 + static_cast<int>(std::ceil((maxY - height) / stepY - 1e-9));
  for (int r = 0; r < c.tileRows; ++r) {
    for (int col = 0; col < c.tileColumns; ++col) {
      Page page;
      page.width = paper.width;
      page.height = paper.height;
      page.row = r + 1;
      page.column = col + 1;
      // A lone column is centred: a tree 300 wide in 500 gives an origin of -100, which leaves 100
      // free on each side.
      page.originX = c.tileColumns == 1 ? -(width - maxX) / 2 : col * stepX;
      page.originY = c.tileRows == 1 ? -(height - maxY) / 2 : r * stepY;
      page.scale = t;
      // Tiles that no box or line touches are dropped. The others keep their row and column in the
      // full grid, so there can be fewer pages than rows times columns.
      bool used = false;
      for (const Box& b : c.boxes)
        used = used || meets(b.x, b.y, b.w, b.h, page.originX, page.originY, width, height);
      for (const Line& l : c.lines)
        for (std::size_t i = 1; i < l.points.size() && !used; ++i) {
          const Point a = l.points[i - 1], z = l.points[i];
          // The added hair gives upright and level strokes some thickness, so one lying exactly on
          // the tile's left or top edge counts.
          used = meets(std::min(a.x, z.x), std::min(a.y, z.y), std::fabs(a.x - z.x) + 1e-6,
                       std::fabs(a.y - z.y) + 1e-6, page.originX, page.originY, width, height);
        }
      if (used) c.pages.push_back(page);
    }
  }
  return c;
}

// Replaces the pages by a single one, enlarging the paper where the boxes need it but never
// reducing it. Extents are measured from 0, so the boxes must already start there, as
// layoutDescendants leaves them.
void putOnOneSheet(Chart& c) {
  double maxX = 0, maxY = 0;
  for (const Box& b : c.boxes) {
    maxX = std::max(maxX, b.x + b.w);
    maxY = std::max(maxY, b.y + b.h);
  }
  c.paper.width = std::max(c.paper.width, maxX + 2 * c.style.margin);
  c.paper.height = std::max(c.paper.height, maxY + 2 * c.style.margin + c.style.header);
  Page page;
  page.width = c.paper.width;
  page.height = c.paper.height;
  page.originX = -(c.contentWidth() - maxX) / 2;
  page.originY = -(c.contentHeight() - maxY) / 2;
  // Must be read before the old pages are replaced on the next line.
  page.scale = c.pages.empty() ? 1 : c.pages.front().scale;
  c.pages = {page};
  c.tileRows = c.tileColumns = 1;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// The largest text rectangle of a ring's segment from radius r0 to r1 whose
// half angle is `half`: across the ray (lines running along the ring) or
// along it (lines running outwards). Returns the rectangle's width along its
// lines, its height, and its middle's distance from the centre.
struct SegmentText {
  // The middle is measured along the ray through the segment's centre; the caller turns it into a
  // point.
  double w, h, middle;
};
SegmentText acrossRay(double r0, double r1, double half, double pad) {
  const double in = r0 + pad, out = r1 - pad;
  // The inner edge is where the segment is narrowest. From a half angle of 90 degrees the sides no
  // longer limit the width, and the tangent would be useless, so only the outer arc counts.
  double halfW = half < kPi / 2 - 1e-6 ? in * std::tan(half) - pad : INFINITY;
  // Leave at least three quarters of the ring's depth to the lines.
  const double deep = in + 0.75 * (out - in);
  halfW = std::max(0.0, std::min(halfW, std::sqrt(std::max(0.0, out * out - deep * deep))));
  // The upper corners touch the outer arc. For radii 97 and 123, pad 3 and a wide angle, in is
  // 100, out is 120 and deep is 115; the half width is 34.3, top is 115 and the height is 15.
  const double top = std::sqrt(std::max(0.0, out * out - halfW * halfW));
  return {2 * halfW, std::max(0.0, top - in), (in + top) / 2};
}
SegmentText alongRay(double r0, double r1, double half, double pad, double tallest) {
  const double in = r0 + pad, out = r1 - pad;
  double halfH = half < kPi / 2 - 1e-6 ? in * std::tan(half) - pad : INFINITY;
  // The height is limited by the narrow inner end and by `tallest`; the zero keeps a segment
  // thinner than its padding from giving a negative size.
  halfH = std::max(0.0, std::min(halfH, tallest / 2));
  const double end = std::sqrt(std::max(0.0, out * out - halfH * halfH));
  return {std::max(0.0, end - in), 2 * halfH, (in + end) / 2};
}

}  // namespace

// Works out the rings at the style's sizes, scales them all by one factor to fit the sheet, then
// fills them outwards from the person, each segment splitting into father and mother.
Chart layoutFan(FamilySource& family, int rin, int generations, double degrees, Paper paper, const Style& style) {
  Chart c;
  c.kind = ChartKind::kFan;
  c.paper = paper;
  c.style = style;
  // Only a half and a whole circle are drawn: 200 degrees becomes 180, and 270 becomes 360.
  c.fanDegrees = degrees >= 270 ? 360 : 180;
  const bool whole = c.fanDegrees == 360;
  generations = std::clamp(generations, 1, 8);
  if (!style.blankGenerations) generations = generationsHeld(family, rin, generations);
  const double width = c.contentWidth(), height = c.contentHeight();
  // The y axis points down, so angles from -pi run from the left over the top to the right. A half
  // fan ends there at 0.
  const double span = c.fanDegrees * kPi / 180, start = -kPi;

  // The rings at the style's sizes: the person's disc, then a shallow ring
  // where a segment is wide enough for a box's lines to run along it, a
  // deep one where they must run outwards.
  const double pad = 3;
  // Entry g - 1 is the outer radius of generation g and the inner radius of the next. `along` has
  // the same indexes and is true where lines run outwards.
  std::vector<double> radius{whole ? 64.0 : 70.0};
  std::vector<bool> along{false};
  for (int g = 2; g <= generations; ++g) {
    // Ring g has 2^(g-1) segments, so half of one is span / 2^g: in a half fan, generation 3 has
    // four of 45 degrees and a half angle of 22.5.
    const double half = span / std::ldexp(1.0, g) ;
    const double r0 = radius.back();
    const bool wide = acrossRay(r0, r0 + style.boxHeight + 2 * pad, half, pad).w >= style.boxWidth;
    along.push_back(!wide);
    radius.push_back(r0 + (wide ? style.boxHeight + 2 * pad : style.boxWidth + 2 * pad));
  }
  const double fits = whole ? std::min(width, height) / 2 : std::min(width / 2, height - 8);
  // Unlike the descendants' tree, a fan may shrink, as there is no lower limit here.
  const double t = std::min(style.largestScale, fits / radius.back());
  for (double& r : radius) r *= t;
  // For a half fan the centre is its bottom edge, put so that the space above and below the fan is
  // equal.
  c.centre = whole ? Point{width / 2, height / 2} : Point{width / 2, (height + radius.back()) / 2};

  Page page;
  page.width = paper.width;
  page.height = paper.height;
  page.scale = std::clamp(t, 0.8, style.largestScale);
  c.pages.push_back(page);

  // The rectangle is stored unturned around its middle, with the turn beside it. The box's two
  // angles must be set before the call.
  auto place = [&](Box& b, const SegmentText& text, double turn) {
    const double mid = (b.a0 + b.a1) / 2;
    const double cx = c.centre.x + text.middle * std::cos(mid), cy = c.centre.y + text.middle * std::sin(mid);
    b.w = text.w;
    b.h = text.h;
    b.x = cx - b.w / 2;
    b.y = cy - b.h / 2;
    b.turn = turn;
  };
  Box me;
  me.rin = rin;
  me.page = 1;
  me.r1 = radius[0];
  me.a0 = start;
  me.a1 = start + span;
  // The person's text: the widest rectangle the disc holds, or for half a
  // disc one standing on the middle line.
  const double rc = radius[0];
  // Before padding, the corners just reach the disc's edge: half of 1.7 and half of 1.05 give a
  // diagonal of 0.999 radii, and for the half disc 0.8 and 0.6 give exactly 1.
  me.w = (whole ? 1.7 : 1.6) * rc - 2 * pad;
  me.h = whole ? 1.05 * rc - 2 * pad : 0.6 * rc - pad;
  me.x = c.centre.x - me.w / 2;
  me.y = whole ? c.centre.y - me.h / 2 : c.centre.y - pad / 2 - me.h;
  c.boxes.push_back(me);

  // Box indexes by place in the current ring, -1 where there is no segment, as with the columns of
  // a pedigree page.
  std::vector<int> ring{0};
  for (int g = 2; g <= generations; ++g) {
    const std::size_t count = std::size_t{1} << (g - 1);
    const double step = span / static_cast<double>(count);
    std::vector<int> next(count, -1);
    for (std::size_t k = 0; k < ring.size(); ++k) {
      if (ring[k] < 0 || c.boxes[static_cast<std::size_t>(ring[k])].rin == 0) continue;
      const Parents parents = family.parentsOf(c.boxes[static_cast<std::size_t>(ring[k])].rin);
      for (std::size_t j = 0; j < 2; ++j) {
        Box b;
        b.rin = j == 0 ? parents.father : parents.mother;
        b.page = 1;
        b.generation = g;
        b.r0 = radius[static_cast<std::size_t>(g - 2)];
        b.r1 = radius[static_cast<std::size_t>(g - 1)];
        // In a half fan's second generation the step is 90 degrees: the father takes -180 to -90
        // on the left, the mother -90 to 0 on the right.
        b.a0 = start + static_cast<double>(2 * k + j) * step;
        b.a1 = b.a0 + step;
        const double mid = (b.a0 + b.a1) / 2;
        // For outward lines, a middle of -45 degrees is used as it is, while -135 on the left
        // becomes 45.
        if (along[static_cast<std::size_t>(g - 1)]) {
          // Outwards on the right, inwards on the left: never past upright.
          const double turn = std::cos(mid) >= 0 ? mid : mid + (mid < 0 ? kPi : -kPi);
          place(b, alongRay(b.r0, b.r1, step / 2, pad * t, style.roomyHeight * t), turn);
        } else {
          // Along the ring, the tops of the letters outwards above the
          // middle and inwards below it.
          const double turn = std::sin(mid) <= 0 ? mid + kPi / 2 : mid - kPi / 2;
          // Straight above the centre the middle is -90 degrees and the turn 0, so the text there
          // is level.
          place(b, acrossRay(b.r0, b.r1, step / 2, pad * t), turn);
        }
        c.boxes.push_back(b);
        next[2 * k + j] = static_cast<int>(c.boxes.size()) - 1;
      }
    }
    ring = std::move(next);
  }
  return c;
}

}  // namespace kl::chart
