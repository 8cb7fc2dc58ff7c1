#include "charts/chart_render.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace kl::chart {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr double kPad = 3;
constexpr double kNameSize = 7.5, kNameLeast = 5.5, kDetailSize = 6, kFootSize = 5.5;
constexpr double kSheetGap = 24;   // between the sheets of an SVG

struct Rgb {
  double r, g, b;
};
constexpr Rgb kInk{0.1, 0.1, 0.1};
constexpr Rgb kGrey{0.35, 0.35, 0.35};
constexpr Rgb kPersonFill{1.0, 0.99, 0.94};
constexpr Rgb kSpouseFill{0.94, 0.97, 1.0};
constexpr Rgb kEmptyFill{0.99, 0.99, 0.99};

void colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

cairo_status_t toSink(void* closure, const unsigned char* data, unsigned int length) {
  const Sink& sink = *static_cast<const Sink*>(closure);
  return sink(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Pango layouts for the texts of the chart, one for each font, size and
// width, so that setting a text reshapes only the text.
class Text {
 public:
  explicit Text(cairo_t* cr) : cr_(cr), context_(pango_cairo_create_context(cr)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
  }
  ~Text() {
    for (auto& [key, layout] : layouts_) g_object_unref(layout);
    g_object_unref(context_);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  // Sets `s` at `size` on one line; `width` > 0 ellipsizes at the end
  // beyond it.
  void set(const std::string& s, double size, bool bold, bool italic, double width) {
    const Key key{static_cast<int>(size * 64), bold, italic, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1};
    auto found = layouts_.find(key);
    if (found == layouts_.end()) {
      PangoLayout* layout = pango_layout_new(context_);
      PangoFontDescription* font = pango_font_description_new();
      pango_font_description_set_family(font, kFont);
      pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
      pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
      pango_layout_set_font_description(layout, font);
      pango_font_description_free(font);
      pango_layout_set_width(layout, key.width);
      pango_layout_set_ellipsize(layout, width > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
      found = layouts_.emplace(key, layout).first;
    }
    current_ = found->second;
    // The heading comes again on every page: a text the layout holds already
    // keeps its shaping.
    if (const char* held = pango_layout_get_text(current_); held && s == held) return;
    pango_layout_set_text(current_, s.data(), static_cast<int>(s.size()));
  }
  double width() const { return extent().first; }
  double height() const { return extent().second; }
  void draw(double x, double y) {
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, current_);
  }

  // A name on one line in the largest size from kNameSize down to
  // kNameLeast that fits; beyond that ellipsized, never cut silently.
  double fitName(const std::string& name, double width) {
    for (double size = kNameSize; size >= kNameLeast; size -= 0.5) {
      set(name, size, true, false, 0);
      if (this->width() <= width) return height();
    }
    set(name, kNameLeast, true, false, width);
    return height();
  }

 private:
  struct Key {
    int size;
    bool bold, italic;
    int width;
    bool operator<(const Key& o) const {
      return std::tie(size, bold, italic, width) < std::tie(o.size, o.bold, o.italic, o.width);
    }
  };
  std::pair<double, double> extent() const {
    int w = 0, h = 0;
    pango_layout_get_size(current_, &w, &h);
    return {static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
  }

  cairo_t* cr_;
  PangoContext* context_;
  std::map<Key, PangoLayout*> layouts_;
  PangoLayout* current_ = nullptr;
};

void drawBox(cairo_t* cr, Text& text, const Box& b, const BoxText& t, bool chartPerson) {
  const bool empty = t.name.empty();
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  colour(cr, empty ? kEmptyFill : b.kind == BoxKind::kSpouse ? kSpouseFill : kPersonFill);
  cairo_fill_preserve(cr);
  colour(cr, kGrey);
  cairo_set_line_width(cr, chartPerson ? 1.4 : 0.6);
  if (empty) {
    const double dash[] = {2.0, 1.5};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);

  const double inner = b.w - 2 * kPad;
  double y = b.y + kPad;
  colour(cr, kInk);
  if (!empty) {
    const double h = text.fitName(t.name, inner);
    text.draw(b.x + kPad, y);
    y += h;
  }
  // The detail lines in one layout, each ellipsized on its own; as many as
  // the box holds.
  for (std::size_t lines = t.details.size(); lines > 0; --lines) {
    std::string joined = t.details[0];
    for (std::size_t i = 1; i < lines; ++i) joined += "\n" + t.details[i];
    text.set(joined, kDetailSize, false, false, inner);
    if (y + text.height() <= b.y + b.h - kPad) {
      text.draw(b.x + kPad, y);
      break;
    }
  }
  if (!t.rin.empty()) {
    // "RIN n" is plain ASCII and needs no shaping: cairo's own text calls,
    // in the same font, set it several times faster than a Pango layout.
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFootSize);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_move_to(cr, b.x + kPad, b.y + b.h - kPad - font.descent);
    cairo_show_text(cr, t.rin.c_str());
  }
  if (!t.note.empty()) {
    text.set(t.note, kFootSize, false, true, 0);
    const double w = std::min(text.width(), inner);
    if (text.width() > inner) text.set(t.note, kFootSize, false, true, inner);
    text.draw(b.x + b.w - kPad - w, b.y + b.h - kPad - text.height());
  }
}

void drawPage(cairo_t* cr, Text& text, const Chart& c, const std::vector<BoxText>& texts,
              const std::string& title, std::size_t index) {
  const Page& page = c.pages[index];
  const int number = static_cast<int>(index) + 1;
  const Style& s = c.style;

  std::string heading = title;
  const bool pedigreePage = c.generationsPerPage > 0;
  if (pedigreePage && index > 0 && page.firstBox < static_cast<int>(texts.size())) {
    const Box& first = c.boxes[static_cast<std::size_t>(page.firstBox)];
    heading = "Ancestors of " + texts[static_cast<std::size_t>(page.firstBox)].name + " (RIN " +
              std::to_string(first.rin) + "), continued from page " + std::to_string(first.continuedFrom);
  }
  std::string pageText = "Page " + std::to_string(number) + " of " + std::to_string(c.pages.size());
  if (c.tileRows > 1 || c.tileColumns > 1)
    pageText += " (row " + std::to_string(page.row) + ", column " + std::to_string(page.column) + ")";
  colour(cr, kInk);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 7);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, pageText.c_str(), &extents);
  const double pageWidth = extents.x_advance;
  cairo_move_to(cr, c.paper.width - s.margin - pageWidth, s.margin + 9);
  cairo_show_text(cr, pageText.c_str());
  text.set(heading, 9, true, false, c.contentWidth() - pageWidth - 12);
  text.draw(s.margin, s.margin);

  const double w = c.contentWidth(), h = c.contentHeight();
  cairo_save(cr);
  cairo_translate(cr, s.margin - page.originX, s.margin + s.header - page.originY);
  // A tile shows the boxes wholly on it (each box is whole on one tile at
  // least) and the lines cut at its edges. Cut by hand, not by a cairo clip,
  // which makes the file several times slower to write.
  const double x0 = page.originX, y0 = page.originY, x1 = x0 + w, y1 = y0 + h, e = 0.5;
  colour(cr, kGrey);
  cairo_set_line_width(cr, 0.7);
  for (const Line& l : c.lines) {
    if (l.page != 0 && l.page != number) continue;
    // Each segment cut to the tile, in its own direction; a segment that
    // goes on from where the last one ended continues the same path, so
    // that the corners are joined.
    bool open = false;
    Point last;
    for (std::size_t i = 1; i < l.points.size(); ++i) {
      const Point a = l.points[i - 1], z = l.points[i];
      if (std::min(a.x, z.x) > x1 || std::max(a.x, z.x) < x0 || std::min(a.y, z.y) > y1 || std::max(a.y, z.y) < y0) {
        open = false;
        continue;
      }
      const Point from{std::clamp(a.x, x0, x1), std::clamp(a.y, y0, y1)};
      const Point to{std::clamp(z.x, x0, x1), std::clamp(z.y, y0, y1)};
      if (!open || from.x != last.x || from.y != last.y) cairo_move_to(cr, from.x, from.y);
      cairo_line_to(cr, to.x, to.y);
      open = true;
      last = to;
    }
  }
  cairo_stroke(cr);   // all the page's lines at once: far fewer drawing operations
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    const Box& b = c.boxes[i];
    if (b.page != 0 ? b.page != number
                    : b.x < x0 - e || b.x + b.w > x1 + e || b.y < y0 - e || b.y + b.h > y1 + e)
      continue;
    const bool chartPerson = pedigreePage ? static_cast<int>(i) == page.firstBox : i == 0;
    drawBox(cr, text, b, texts[i], chartPerson);
  }
  cairo_restore(cr);
}

}  // namespace

bool renderChart(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title,
                 Format format, const Sink& sink, std::string& error) {
  if (texts.size() != chart.boxes.size()) {
    error = "the chart's texts do not match its boxes";
    return false;
  }
  const std::size_t pages = std::max<std::size_t>(chart.pages.size(), 1);
  const double sheetHeight = chart.paper.height;
  cairo_surface_t* surface = nullptr;
  if (format == Format::kPdf) {
    surface = cairo_pdf_surface_create_for_stream(toSink, const_cast<Sink*>(&sink), chart.paper.width, sheetHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "KINLEDGER");
  } else {
    const double total = static_cast<double>(pages) * sheetHeight + static_cast<double>(pages - 1) * kSheetGap;
    surface = cairo_svg_surface_create_for_stream(toSink, const_cast<Sink*>(&sink), chart.paper.width, total);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
  }
  cairo_t* cr = cairo_create(surface);
  {
    Text text(cr);
    for (std::size_t i = 0; i < chart.pages.size(); ++i) {
      if (format == Format::kSvg) {
        cairo_save(cr);
        cairo_translate(cr, 0, static_cast<double>(i) * (sheetHeight + kSheetGap));
        cairo_rectangle(cr, 0, 0, chart.paper.width, sheetHeight);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        drawPage(cr, text, chart, texts, title, i);
        cairo_restore(cr);
      } else {
        drawPage(cr, text, chart, texts, title, i);
        cairo_show_page(cr);
      }
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace kl::chart
