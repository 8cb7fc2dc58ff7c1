/*
 * Draws a person's pedigree or descendants as SVG text in which every box of a known person links
 * to that person's page. chartSvg wraps the family in an adapter, through which the chart layout
 * asks who is related to whom. The layout answers with boxes and lines placed on numbered pages,
 * and draw turns those of one page into markup. An unknown person gives an empty string.
 */
#include "web/web_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/chart_layout.h"
#include "web/web_html.h"

namespace kl::web {

namespace {

// Who is related to whom, as the site shows it.
class ShownFamilies : public chart::FamilySource {
 public:
  // Keeps only a reference: the family must outlive this object.
  explicit ShownFamilies(const Family& f) : f_(f) {}
  bool exists(int rin) override { return f_.person(rin) != nullptr; }
  chart::Parents parentsOf(int rin) override {
    const Person* p = f_.person(rin);
    // A person's parents are stored as a marriage number; when it leads to no marriage, both
    // parents stay at their defaults.
    const Marriage* m = p ? f_.marriage(p->parents) : nullptr;
    return m ? chart::Parents{m->husband, m->wife} : chart::Parents{};
  }
  std::vector<chart::Family> familiesOf(int rin) override {
    std::vector<chart::Family> out;
    if (const Person* p = f_.person(rin))
      for (int mrin : p->marriages) {
        // Indexed directly, so each number in a person's list must be a valid one.
        const Marriage& m = f_.marriages[mrin];
        out.push_back(chart::Family{mrin, f_.spouseOf(m, rin), m.children});
      }
    return out;
  }

 private:
  const Family& f_;
};

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  // Whole numbers lose their ".0", which keeps the markup short: 12.0 becomes "12", 12.34 becomes
  // "12.3".
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// At most `room` characters of a UTF-8 text, an ellipsis when cut.
std::string fitted(const std::string& s, std::size_t room) {
  std::size_t chars = 0, at = 0;
  while (at < s.size()) {
    std::size_t next = at + 1;
    while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
    // Cuts only once a character beyond the room turns up, and at its first byte, so no character
    // is split: with room for 3, "Ann" stays whole and "Anna" becomes "Ann" and the ellipsis.
    if (++chars > room) return s.substr(0, at) + "\xE2\x80\xA6";
    at = next;
  }
  return s;
}

// The SVG of a laid-out chart: what lies on its first sheet (the pedigree's
// own page, the descendants' one sheet), cropped to what is drawn.
std::string draw(const Family& f, const chart::Chart& c, int page, const std::string& label) {
  // The limits start inside out, so the first box sets all four; if they are still crossed
  // afterwards, the page has no boxes.
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  auto grow = [&](double x, double y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  };
  for (const chart::Box& b : c.boxes)
    if (b.page == page) {
      grow(b.x, b.y);
      grow(b.x + b.w, b.y + b.h);
    }
  if (left > right) return {};
  left -= 2;
  top -= 2;
  // Left has already moved out by 2, so adding 2 leaves the same margin on the right: boxes from
  // 10 to 110 give a start of 8 and a width of 104.
  const double width = std::ceil(right - left + 2), height = std::ceil(bottom - top + 2);
  std::string s = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" +
                  number(left) + " " + number(top) + " " + number(width) + " " + number(height) + "\" width=\"" +
                  number(width) + "\" height=\"" + number(height) + "\"><title>" + escapeHtml(label) + "</title>";
  // SVG paints in document order: lines go first so that the boxes cover them where they meet.
  for (const chart::Line& l : c.lines) {
    if (l.page != page || l.points.empty()) continue;
    s += "<polyline points=\"";
    for (std::size_t k = 0; k < l.points.size(); ++k) {
      if (k) s += ' ';
      s += number(l.points[k].x) + "," + number(l.points[k].y);
    }
    s += "\"/>";
  }
  for (const chart::Box& b : c.boxes) {
    if (b.page != page) continue;
    const Person* p = f.person(b.rin);
    const std::string rect = "<rect x=\"" + number(b.x) + "\" y=\"" + number(b.y) + "\" width=\"" + number(b.w) +
                             "\" height=\"" + number(b.h) + "\"/>";
    if (!p) {
      s += "<g class=\"empty\">" + rect + "</g>";
      continue;
    }
    // About 5.5 points a character at the chart's 10-point text.
    const std::size_t chars = static_cast<std::size_t>(std::max(4.0, (b.w - 8) / 5.5));
    s += "<a href=\"i" + std::to_string(b.rin) + ".html\">" + rect;
    // Shortened before escaping, so that an entity such as "&amp;" counts as one character and is
    // never cut in half.
    s += "<text x=\"" + number(b.x + 4) + "\" y=\"" + number(b.y + 14) + "\">" + escapeHtml(fitted(p->name, chars)) +
         "</text>";
    const std::string years = yearsOf(*p);
    std::string detail = years;
    // A spouse's box puts the marriage date before the years, as in "m. 1850, " and then the
    // years.
    if (b.kind == chart::BoxKind::kSpouse) {
      const Marriage* m = f.marriage(b.mrin);
      if (m && !m->event.date.empty()) detail = "m. " + m->event.date + (years.empty() ? "" : ", " + years);
    }
    // This line is set in 8-point type, so it gets a quarter more characters than the name: 25
    // where the name has 20.
    if (!detail.empty())
      s += "<text class=\"small\" x=\"" + number(b.x + 4) + "\" y=\"" + number(b.y + 28) + "\">" +
           escapeHtml(fitted(detail, chars + chars / 4)) + "</text>";
    s += "</a>";
  }
  s += "</svg>";
  return s;
}

}  // namespace

std::string chartSvg(const Family& family, int rin, ChartKind kind) {
  ShownFamilies source(family);
  const Person* p = family.person(rin);
  if (!p) return {};
  // A sheet that holds the web pedigree's generations on one page.
  const chart::Paper paper{840, 440};
  if (kind == ChartKind::kPedigree) {
    const chart::Chart c = chart::layoutPedigree(source, rin, kWebPedigreeGenerations, paper);
    return draw(family, c, 1, "Pedigree of " + p->name);
  }
  chart::Chart c = chart::layoutDescendants(source, rin, kWebDescendantGenerations, paper);
  // Must come before draw, which skips whatever is not on the page it is given.
  chart::putOnOneSheet(c);
  return draw(family, c, 0, "Descendants of " + p->name);
}

}  // namespace kl::web
