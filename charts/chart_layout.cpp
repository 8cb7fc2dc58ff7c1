// Pedigree pages filled generation by generation, and a tidy tree for
// descendants (contours of subtrees pushed apart level by level, each parent
// centred over its first and last child), cut into overlapping tiles.
#include "charts/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace kl::chart {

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

struct PendingPage {
  int rin;
  int generation;
  int fromPage;
};

}  // namespace

Chart layoutPedigree(FamilySource& family, int rin, int generations, Paper paper, const Style& style) {
  Chart c;
  c.paper = paper;
  c.style = style;
  generations = std::clamp(generations, 1, 12);
  const double width = c.contentWidth(), height = c.contentHeight();
  const int perPage = pedigreeColumnsThatFit(width, height, style);
  c.generationsPerPage = perPage;
  const int used = std::min(perPage, generations);
  const double boxW = std::min(style.maxBoxWidth, (width - (used - 1) * style.columnGap) / used);
  const double pitch = style.boxHeight + style.rowGap;

  std::deque<PendingPage> queue{{rin, 1, 0}};
  int pageNo = 0;
  while (!queue.empty()) {
    const PendingPage pending = queue.front();
    queue.pop_front();
    ++pageNo;
    Page page;
    page.width = paper.width;
    page.height = paper.height;
    page.firstBox = static_cast<int>(c.boxes.size());
    c.pages.push_back(page);

    const int depth = std::min(perPage, generations - pending.generation + 1);
    const int leaves = 1 << (depth - 1);
    // Centred on the page both ways.
    const double top = (height - (leaves * style.boxHeight + (leaves - 1) * style.rowGap)) / 2;
    const double left = (width - (depth * boxW + (depth - 1) * style.columnGap)) / 2;
    // Box k of column r stands level with the middle of the leaves above it.
    auto addBox = [&](int who, int r, int k) {
      const int span = 1 << (depth - 1 - r);
      Box b;
      b.rin = who;
      b.page = pageNo;
      b.x = left + r * (boxW + style.columnGap);
      b.y = top + (k * span + (span - 1) / 2.0) * pitch;
      b.w = boxW;
      b.h = style.boxHeight;
      b.generation = pending.generation + r;
      c.boxes.push_back(b);
      return static_cast<int>(c.boxes.size()) - 1;
    };
    auto addLine = [&](int child, int parent) {
      const Box& a = c.boxes[static_cast<std::size_t>(child)];
      const Box& b = c.boxes[static_cast<std::size_t>(parent)];
      const double fork = a.x + a.w + style.columnGap / 2;
      Line l;
      l.from = child;
      l.to = parent;
      l.page = pageNo;
      l.points = {{a.x + a.w, a.y + a.h / 2}, {fork, a.y + a.h / 2}, {fork, b.y + b.h / 2},
                  {b.x, b.y + b.h / 2}};
      c.lines.push_back(l);
    };

    std::vector<int> column{addBox(pending.rin, 0, 0)};
    c.boxes.back().continuedFrom = pending.fromPage;
    for (int r = 1; r < depth; ++r) {
      std::vector<int> next(static_cast<std::size_t>(1) << r, -1);
      for (std::size_t k = 0; k < column.size(); ++k) {
        const int child = column[k];
        if (child < 0 || c.boxes[static_cast<std::size_t>(child)].rin == 0) continue;
        const Parents parents = family.parentsOf(c.boxes[static_cast<std::size_t>(child)].rin);
        for (int j = 0; j < 2; ++j) {
          const int slot = static_cast<int>(2 * k) + j;
          const int box = addBox(j == 0 ? parents.father : parents.mother, r, slot);
          next[static_cast<std::size_t>(slot)] = box;
          addLine(child, box);
        }
      }
      column = std::move(next);
    }
    if (pending.generation + depth - 1 >= generations) continue;
    for (int box : column) {
      if (box < 0) continue;
      Box& b = c.boxes[static_cast<std::size_t>(box)];
      if (b.rin == 0) continue;
      const Parents parents = family.parentsOf(b.rin);
      if (parents.father == 0 && parents.mother == 0) continue;
      b.continuedOn = pageNo + static_cast<int>(queue.size()) + 1;
      queue.push_back({b.rin, b.generation, pageNo});
    }
  }
  return c;
}

namespace {

struct Node {
  int box = 0;
  int level = 0;
  std::vector<int> kids;
  std::vector<double> kidOffset;
  double relX = 0;   // the box's left edge from the subtree's origin
};

// The left and right edges of a subtree at each level below its root.
struct Contour {
  std::vector<double> left, right;
};

class DescendantTree {
 public:
  DescendantTree(FamilySource& family, int generations, Chart& chart)
      : family_(family), generations_(generations), c_(chart) {}

  int build(int rin, int generation) {
    const int n = addNode(BoxKind::kPerson, rin, 0, generation, 2 * (generation - 1));
    if (!shown_.insert(rin).second) {
      box(n).shownElsewhere = true;
      return n;
    }
    for (const Family& f : family_.familiesOf(rin)) {
      if (f.spouse == 0 && f.children.empty()) continue;
      const int s = addNode(BoxKind::kSpouse, f.spouse, f.mrin, generation, 2 * (generation - 1) + 1);
      nodes_[static_cast<std::size_t>(n)].kids.push_back(s);
      if (generation >= generations_ || f.children.empty()) continue;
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
        shift = -INFINITY;
        const std::size_t common = std::min(merged.left.size(), s.left.size());
        for (std::size_t l = 0; l < common; ++l)
          shift = std::max(shift, merged.right[l] + c_.style.siblingGap - s.left[l]);
      }
      offsets.push_back(shift);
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
      me.relX = (firstMid + lastMid) / 2 - w / 2;
    }
    Contour out;
    out.left.push_back(me.relX);
    out.right.push_back(me.relX + w);
    out.left.insert(out.left.end(), merged.left.begin(), merged.left.end());
    out.right.insert(out.right.end(), merged.right.begin(), merged.right.end());
    return out;
  }

  void assign(int n, double origin, const std::vector<double>& levelTop) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    Box& b = box(n);
    b.x = origin + node.relX;
    b.y = levelTop[static_cast<std::size_t>(node.level)];
    for (std::size_t i = 0; i < node.kids.size(); ++i) assign(node.kids[i], origin + node.kidOffset[i], levelTop);
  }

  void connect(int n) {
    const Node& node = nodes_[static_cast<std::size_t>(n)];
    for (int k : node.kids) {
      const Box& p = box(n);
      const Box& q = box(k);
      const double px = p.x + p.w / 2, bottom = p.y + p.h, qx = q.x + q.w / 2;
      const double bar = bottom + c_.style.levelGap / 2;
      Line l;
      l.from = node.box;
      l.to = nodes_[static_cast<std::size_t>(k)].box;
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
  std::set<int> shown_;
  std::set<int> marriages_;
};

bool meets(double x, double y, double w, double h, double px, double py, double pw, double ph) {
  return x < px + pw && px < x + w && y < py + ph && py < y + h;
}

}  // namespace

Chart layoutDescendants(FamilySource& family, int rin, int generations, Paper paper, const Style& style) {
  Chart c;
  c.paper = paper;
  c.style = style;
  generations = std::max(generations, 1);
  DescendantTree tree(family, generations, c);
  const int root = tree.build(rin, 1);
  tree.place(root);

  std::vector<double> levelTop(static_cast<std::size_t>(tree.deepestLevel()) + 1, 0.0);
  for (std::size_t l = 1; l < levelTop.size(); ++l)
    levelTop[l] = levelTop[l - 1] + (l % 2 == 1 ? style.boxHeight : style.spouseHeight) + style.levelGap;
  tree.assign(root, 0, levelTop);
  double minX = INFINITY, maxX = -INFINITY, maxY = 0;
  for (const Box& b : c.boxes) {
    minX = std::min(minX, b.x);
    maxX = std::max(maxX, b.x + b.w);
    maxY = std::max(maxY, b.y + b.h);
  }
  for (Box& b : c.boxes) b.x -= minX;
  maxX -= minX;
  tree.connect(root);

  // Tiles overlap by the largest box, so every box is whole on one of them.
  const double width = c.contentWidth(), height = c.contentHeight();
  const double tallest = std::max(style.boxHeight, style.spouseHeight);
  const double stepX = std::max(1.0, width - style.boxWidth);
  const double stepY = std::max(1.0, height - tallest);
  c.tileColumns = maxX <= width ? 1 : 1 + static_cast<int>(std::ceil((maxX - width) / stepX - 1e-9));
  c.tileRows = maxY <= height ? 1 : 1 + static_cast<int>(std::ceil((maxY - height) / stepY - 1e-9));
  for (int r = 0; r < c.tileRows; ++r) {
    for (int col = 0; col < c.tileColumns; ++col) {
      Page page;
      page.width = paper.width;
      page.height = paper.height;
      page.row = r + 1;
      page.column = col + 1;
      page.originX = c.tileColumns == 1 ? -(width - maxX) / 2 : col * stepX;
      page.originY = r * stepY;
      bool used = false;
      for (const Box& b : c.boxes)
        used = used || meets(b.x, b.y, b.w, b.h, page.originX, page.originY, width, height);
      for (const Line& l : c.lines)
        for (std::size_t i = 1; i < l.points.size() && !used; ++i) {
          const Point a = l.points[i - 1], z = l.points[i];
          used = meets(std::min(a.x, z.x), std::min(a.y, z.y), std::fabs(a.x - z.x) + 1e-6,
                       std::fabs(a.y - z.y) + 1e-6, page.originX, page.originY, width, height);
        }
      if (used) c.pages.push_back(page);
    }
  }
  return c;
}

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
  c.pages = {page};
  c.tileRows = c.tileColumns = 1;
}

}  // namespace kl::chart
