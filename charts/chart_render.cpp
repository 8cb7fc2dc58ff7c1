#include "charts/chart_render.h"
#include "charts/cairo_library.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

// The cairo and Pango functions, called through the library loaded when the
// first chart is drawn (renderChart sets
// cairoFns before any of them runs).
namespace kl::chart {
namespace {
const CairoLibrary* cairoFns = nullptr;
}  // namespace
}  // namespace kl::chart
#define cairo_arc cairoFns->cairo_arc
#define cairo_arc_negative cairoFns->cairo_arc_negative
#define cairo_close_path cairoFns->cairo_close_path
#define cairo_create cairoFns->cairo_create
#define cairo_destroy cairoFns->cairo_destroy
#define cairo_fill cairoFns->cairo_fill
#define cairo_fill_preserve cairoFns->cairo_fill_preserve
#define cairo_font_options_create cairoFns->cairo_font_options_create
#define cairo_font_options_destroy cairoFns->cairo_font_options_destroy
#define cairo_font_options_set_hint_metrics cairoFns->cairo_font_options_set_hint_metrics
#define cairo_font_options_set_hint_style cairoFns->cairo_font_options_set_hint_style
#define cairo_image_surface_create cairoFns->cairo_image_surface_create
#define cairo_line_to cairoFns->cairo_line_to
#define cairo_move_to cairoFns->cairo_move_to
#define cairo_new_path cairoFns->cairo_new_path
#define cairo_paint cairoFns->cairo_paint
#define cairo_pdf_surface_create_for_stream cairoFns->cairo_pdf_surface_create_for_stream
#define cairo_pdf_surface_set_metadata cairoFns->cairo_pdf_surface_set_metadata
#define cairo_rectangle cairoFns->cairo_rectangle
#define cairo_restore cairoFns->cairo_restore
#define cairo_rotate cairoFns->cairo_rotate
#define cairo_save cairoFns->cairo_save
#define cairo_scale cairoFns->cairo_scale
#define cairo_scaled_font_destroy cairoFns->cairo_scaled_font_destroy
#define cairo_scaled_font_reference cairoFns->cairo_scaled_font_reference
#define cairo_set_dash cairoFns->cairo_set_dash
#define cairo_set_line_width cairoFns->cairo_set_line_width
#define cairo_set_scaled_font cairoFns->cairo_set_scaled_font
#define cairo_set_source_rgb cairoFns->cairo_set_source_rgb
#define cairo_show_glyphs cairoFns->cairo_show_glyphs
#define cairo_show_page cairoFns->cairo_show_page
#define cairo_show_text_glyphs cairoFns->cairo_show_text_glyphs
#define cairo_status_to_string cairoFns->cairo_status_to_string
#define cairo_stroke cairoFns->cairo_stroke
#define cairo_surface_destroy cairoFns->cairo_surface_destroy
#define cairo_surface_finish cairoFns->cairo_surface_finish
#define cairo_surface_flush cairoFns->cairo_surface_flush
#define cairo_surface_status cairoFns->cairo_surface_status
#define cairo_surface_write_to_png_stream cairoFns->cairo_surface_write_to_png_stream
#define cairo_svg_surface_create_for_stream cairoFns->cairo_svg_surface_create_for_stream
#define cairo_svg_surface_set_document_unit cairoFns->cairo_svg_surface_set_document_unit
#define cairo_translate cairoFns->cairo_translate
#define g_object_unref cairoFns->g_object_unref
#define g_type_check_instance_cast cairoFns->g_type_check_instance_cast
#define pango_cairo_context_set_font_options cairoFns->pango_cairo_context_set_font_options
#define pango_cairo_context_set_resolution cairoFns->pango_cairo_context_set_resolution
#define pango_cairo_create_context cairoFns->pango_cairo_create_context
#define pango_cairo_font_get_type cairoFns->pango_cairo_font_get_type
#define pango_cairo_font_get_scaled_font cairoFns->pango_cairo_font_get_scaled_font
#define pango_font_description_free cairoFns->pango_font_description_free
#define pango_font_description_new cairoFns->pango_font_description_new
#define pango_font_description_set_absolute_size cairoFns->pango_font_description_set_absolute_size
#define pango_font_description_set_family cairoFns->pango_font_description_set_family
#define pango_font_description_set_style cairoFns->pango_font_description_set_style
#define pango_font_description_set_weight cairoFns->pango_font_description_set_weight
#define pango_layout_get_baseline cairoFns->pango_layout_get_baseline
#define pango_layout_get_iter cairoFns->pango_layout_get_iter
#define pango_layout_get_size cairoFns->pango_layout_get_size
#define pango_layout_iter_free cairoFns->pango_layout_iter_free
#define pango_layout_iter_get_run_readonly cairoFns->pango_layout_iter_get_run_readonly
#define pango_layout_iter_next_run cairoFns->pango_layout_iter_next_run
#define pango_layout_new cairoFns->pango_layout_new
#define pango_layout_set_font_description cairoFns->pango_layout_set_font_description
#define pango_layout_set_text cairoFns->pango_layout_set_text

namespace kl::chart {

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr double kPad = 3;
constexpr double kNameSize = 7.5, kNameLeast = 5.5, kDetailSize = 6, kFootSize = 5.5;
constexpr double kSheetGap = 24;   // between the sheets of an SVG or PNG
constexpr double kPi = 3.14159265358979323846;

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

// One word shaped: its glyphs from its start on the baseline, each with the
// font it is drawn in (a fallback font for a letter the first one lacks).
struct Glyph {
  cairo_scaled_font_t* font;
  unsigned long index;
  double x, y, end;   // end: the pen after the glyph
  int bytes;          // of the word's text, from where the last glyph's ended
};
struct Word {
  std::string text;
  std::vector<Glyph> glyphs;
  double width = 0;
};

// A size, weight and slant of the chart's face: its Pango layout, used only
// to shape, and every word shaped in it so far. A chart's texts repeat the
// same words (dates, places, "b.", "RIN") over and over; each is shaped once.
struct Font {
  PangoLayout* layout = nullptr;
  double ascent = 0, height = 0;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Word, Hash, std::equal_to<>> words;
  const Word* space = nullptr;
  const Word* ellipsis = nullptr;
};

// A piece of a set line: the first `glyphs` of a shaped word from x,
// standing for their letters in the file's text layer; an ellipsis stands
// for `hidden`, all it leaves out.
struct Piece {
  const Word* word;
  double x;
  std::size_t glyphs;
  std::string hidden;
};
struct SetLine {
  std::vector<Piece> pieces;
  double width = 0;
};
struct SetText {
  Font* font = nullptr;
  std::vector<SetLine> lines;
  bool cut = false;
  double height() const { return static_cast<double>(lines.size()) * font->height; }
};

// Glyphs gathered font by font with their text, then shown in one call for
// each font: far fewer drawing operations than one a line.
class Batch {
 public:
  // Plain glyphs are shown without their text (the file maps each glyph
  // back to its letter); a line that ends in "…" keeps its text, the
  // ellipsis standing for all it leaves out, so that a search still finds it.
  void add(const Piece& p, double x, double y, bool withText) {
    const std::string& text = p.word->text;
    std::size_t from = 0;
    for (std::size_t k = 0; k < p.glyphs; ++k) {
      const Glyph& g = p.word->glyphs[k];
      Run& run = runFor(g.font, withText);
      run.glyphs.push_back({g.index, x + p.x + g.x, y + g.y});
      if (!withText) continue;
      const std::size_t bytes = std::min(static_cast<std::size_t>(g.bytes), text.size() - from);
      const bool stands = k == 0 && !p.hidden.empty();
      if (stands)
        run.utf8.append(p.hidden);
      else
        run.utf8.append(text, from, bytes);
      run.clusters.push_back({static_cast<int>(stands ? p.hidden.size() : bytes), 1});
      from += bytes;
    }
  }
  void show(cairo_t* cr) {
    for (Run& run : runs_) {
      if (run.glyphs.empty()) continue;
      cairo_set_scaled_font(cr, run.font);
      if (run.withText)
        cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()), run.glyphs.data(),
                               static_cast<int>(run.glyphs.size()), run.clusters.data(),
                               static_cast<int>(run.clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
      else
        cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
      run.glyphs.clear();
      run.utf8.clear();
      run.clusters.clear();
    }
  }

 private:
  struct Run {
    cairo_scaled_font_t* font;
    bool withText;
    std::vector<cairo_glyph_t> glyphs;
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
  };
  Run& runFor(cairo_scaled_font_t* font, bool withText) {
    for (Run& r : runs_)
      if (r.font == font && r.withText == withText) return r;
    runs_.push_back({font, withText, {}, {}, {}});
    return runs_.back();
  }
  std::vector<Run> runs_;
};

// The chart's texts: words shaped once with Pango, set into lines that
// wrap and, past the lines they may take, end in "…".
class Typesetter {
 public:
  explicit Typesetter(cairo_t* cr) : context_(pango_cairo_create_context(cr)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72);
  }
  ~Typesetter() {
    for (auto& [key, font] : fonts_) g_object_unref(font->layout);
    for (cairo_scaled_font_t* f : held_) cairo_scaled_font_destroy(f);
    g_object_unref(context_);
  }
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  Font& font(double size, bool bold, bool italic) {
    const Key key{static_cast<int>(std::lround(size * 64)), bold, italic};
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return *found->second;
    auto font = std::make_unique<Font>();
    font->layout = pango_layout_new(context_);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, kFont);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_layout_set_font_description(font->layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(font->layout, "Ag", 2);
    int w = 0, h = 0;
    pango_layout_get_size(font->layout, &w, &h);
    font->ascent = static_cast<double>(pango_layout_get_baseline(font->layout)) / PANGO_SCALE;
    font->height = static_cast<double>(h) / PANGO_SCALE;
    Font& f = *fonts_.emplace(key, std::move(font)).first->second;
    f.space = &word(f, " ");
    f.ellipsis = &word(f, "\u2026");
    return f;
  }

  const Word& word(Font& f, std::string_view text) {
    auto found = f.words.find(text);
    if (found != f.words.end()) return found->second;
    Word w;
    w.text = std::string(text);
    // Numbers (RINs, years) are nearly all different: put together from
    // their digits, each shaped once; the face's digits are all one width
    // and never kerned.
    if (text.size() > 1 && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      double pen = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        const Word& digit = word(f, text.substr(i, 1));
        for (Glyph g : digit.glyphs) {
          g.x += pen;
          g.end += pen;
          w.glyphs.push_back(g);
        }
        pen += digit.width;
      }
      w.width = pen;
      return f.words.emplace(std::string(text), std::move(w)).first->second;
    }
    pango_layout_set_text(f.layout, text.data(), static_cast<int>(text.size()));
    PangoLayoutIter* it = pango_layout_get_iter(f.layout);
    double pen = 0;
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
      if (!run) continue;
      cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
      if (font && held_.insert(font).second) cairo_scaled_font_reference(font);
      const int n = run->glyphs->num_glyphs;
      const int* clusters = run->glyphs->log_clusters;
      const int itemEnd = run->item->offset + run->item->length;
      int carried = 0;   // the letters of glyphs not drawn go with the next one
      for (int i = 0; i < n; ++i) {
        const PangoGlyphInfo& g = run->glyphs->glyphs[i];
        const double advance = static_cast<double>(g.geometry.width) / PANGO_SCALE;
        int bytes = 0;
        if (i == 0 || clusters[i] != clusters[i - 1]) {
          int next = i + 1;
          while (next < n && clusters[next] == clusters[i]) ++next;
          bytes = (next < n ? run->item->offset + clusters[next] : itemEnd) - (run->item->offset + clusters[i]);
        }
        // Pango's empty and unknown glyphs have no outline to draw.
        if (font && g.glyph != PANGO_GLYPH_EMPTY && (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
          w.glyphs.push_back({font, g.glyph, pen + static_cast<double>(g.geometry.x_offset) / PANGO_SCALE,
                              static_cast<double>(g.geometry.y_offset) / PANGO_SCALE, pen + advance,
                              bytes + carried});
          carried = 0;
        } else if (!w.glyphs.empty()) {
          w.glyphs.back().bytes += bytes;
        } else {
          carried += bytes;
        }
        pen += advance;
      }
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    w.width = pen;
    return f.words.emplace(std::string(text), std::move(w)).first->second;
  }

  // `text` in lines no wider than `width`, broken between words, at most
  // `most` of them; what is left over, or a word wider than a line, ends
  // in "…".
  SetText set(Font& f, std::string_view text, double width, int most) {
    SetText out;
    out.font = &f;
    std::vector<const Word*> words;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      if (end > at) words.push_back(&word(f, text.substr(at, end - at)));
      at = end + 1;
    }
    std::size_t i = 0;
    while (i < words.size()) {
      const bool last = static_cast<int>(out.lines.size()) + 1 >= most;
      std::size_t j = i + 1;
      double w = words[i]->width;
      while (j < words.size() && w + f.space->width + words[j]->width <= width) w += f.space->width + words[j++]->width;
      if (last) j = words.size();
      out.lines.push_back(line(f, words, i, j, width, out.cut));
      i = j;
    }
    return out;
  }

  void draw(Batch& batch, const SetText& t, double x, double y, double width, bool centred) {
    for (const SetLine& l : t.lines) {
      const double left = centred ? x + (width - l.width) / 2 : x;
      const bool withText = !l.pieces.empty() && !l.pieces.back().hidden.empty();
      for (const Piece& p : l.pieces) batch.add(p, left, y + t.font->ascent, withText);
      y += t.font->height;
    }
  }

 private:
  // Words i to j on one line, cut with "…" when wider than `width`.
  SetLine line(Font& f, const std::vector<const Word*>& words, std::size_t i, std::size_t j, double width,
               bool& cut) {
    SetLine l;
    double x = 0;
    for (std::size_t k = i; k < j; ++k) {
      if (k > i) {
        l.pieces.push_back({f.space, x, f.space->glyphs.size(), {}});
        x += f.space->width;
      }
      l.pieces.push_back({words[k], x, words[k]->glyphs.size(), {}});
      x += words[k]->width;
    }
    l.width = x;
    if (x <= width + 1e-9) return l;
    cut = true;
    const double room = width - f.ellipsis->width;
    // Keep the pieces wholly in the room, then the glyphs of the one cut
    // that still fit; the ellipsis after them stands for the rest.
    std::size_t keep = 0;
    while (keep < l.pieces.size() && l.pieces[keep].x + l.pieces[keep].word->width <= room) ++keep;
    std::size_t partial = 0;
    if (keep < l.pieces.size() && l.pieces[keep].word != f.space) {
      const Piece& p = l.pieces[keep];
      while (partial < p.word->glyphs.size() && p.x + p.word->glyphs[partial].end <= room) ++partial;
    }
    while (partial == 0 && keep > 0 && l.pieces[keep - 1].word == f.space) --keep;
    std::string hidden;
    if (partial > 0) {
      std::size_t bytes = 0;
      for (std::size_t g = 0; g < partial; ++g) bytes += static_cast<std::size_t>(l.pieces[keep].word->glyphs[g].bytes);
      hidden = l.pieces[keep].word->text.substr(std::min(bytes, l.pieces[keep].word->text.size()));
    }
    for (std::size_t k = keep + (partial > 0 ? 1 : 0); k < l.pieces.size(); ++k)
      hidden += l.pieces[k].word == f.space ? std::string(" ") : l.pieces[k].word->text;
    std::vector<Piece> kept(l.pieces.begin(), l.pieces.begin() + static_cast<std::ptrdiff_t>(keep));
    double end = kept.empty() ? 0 : kept.back().x + kept.back().word->width;
    if (partial > 0) {
      const Piece& p = l.pieces[keep];
      kept.push_back({p.word, p.x, partial, {}});
      end = p.x + p.word->glyphs[partial - 1].end;
    }
    kept.push_back({f.ellipsis, end, f.ellipsis->glyphs.size(), hidden.empty() ? std::string("\u2026") : hidden});
    l.pieces = std::move(kept);
    l.width = end + f.ellipsis->width;
    return l;
  }

  struct Key {
    int size;
    bool bold, italic;
    bool operator<(const Key& o) const { return std::tie(size, bold, italic) < std::tie(o.size, o.bold, o.italic); }
  };
  PangoContext* context_;
  std::map<Key, std::unique_ptr<Font>> fonts_;
  std::set<cairo_scaled_font_t*> held_;
};

// A box's texts set for its inner width and height: the name on one line,
// or on two; each event on one line or two; past that the name set smaller
// on one line, the events on one line each; past that "…", and the events
// that do not fit left out, last first.
struct BoxSet {
  SetText name;
  std::vector<SetText> details;
  double height() const {
    double h = name.lines.empty() ? 0 : name.height();
    for (const SetText& d : details) h += d.height();
    return h;
  }
};
BoxSet setBox(Typesetter& ts, const BoxText& t, double width, double height, double scale) {
  auto attempt = [&](double nameSize, double detailSize, int nameLines, int detailLines) {
    BoxSet s;
    if (!t.name.empty()) s.name = ts.set(ts.font(nameSize, true, false), t.name, width, nameLines);
    Font& detail = ts.font(detailSize, false, false);
    for (const std::string& d : t.details) s.details.push_back(ts.set(detail, d, width, detailLines));
    return s;
  };
  // Wrapped, in the page's sizes or, on a page drawn larger, smaller ones
  // down to the least; then each event on one line.
  for (double s = scale;; s = std::max(1.0, s - 0.1 * scale)) {
    BoxSet set = attempt(kNameSize * s, kDetailSize * s, 2, 2);
    if (set.height() <= height + 1e-9) return set;
    if (s <= 1.0 + 1e-9) break;
  }
  if (BoxSet set = attempt(kNameSize * scale, kDetailSize * scale, 2, 1); set.height() <= height + 1e-9) return set;
  BoxSet s;
  for (double size = kNameSize; size >= kNameLeast - 1e-9; size -= 0.5) {
    s = attempt(size * scale, kDetailSize * scale, 1, 1);
    if (!s.name.cut) break;
  }
  while (!s.details.empty() && s.height() > height + 1e-9) s.details.pop_back();
  return s;
}

void drawBoxTexts(Typesetter& ts, Batch& batch, const BoxText& t, double x, double y, double w, double h,
                  double scale, bool centred) {
  const double pad = kPad * scale;
  const double inner = w - 2 * pad;
  if (inner <= 0 || h <= 2 * pad) return;
  Font& foot = ts.font(kFootSize * scale, false, false);
  const bool footed = !t.rin.empty() || !t.note.empty();
  // A box keeps its foot line; a fan's segment gives it up first, the name
  // and the events going before the RIN.
  const double room = h - 2 * pad - (footed && !centred ? foot.height : 0);
  BoxSet s = setBox(ts, t, inner, room, scale);
  const bool footFits = footed && (!centred || s.height() + foot.height <= room + 1e-9);
  double top = y + pad;
  if (centred) top += std::max(0.0, (room - s.height() - (footFits ? foot.height : 0)) / 2);
  if (!s.name.lines.empty() && s.name.height() <= room + 1e-9) {
    ts.draw(batch, s.name, x + pad, top, inner, centred);
    top += s.name.height();
  }
  for (const SetText& d : s.details) {
    ts.draw(batch, d, x + pad, top, inner, centred);
    top += d.height();
  }
  if (!footFits || h - 2 * pad < foot.height) return;
  const double footTop = centred ? top : y + h - pad - foot.height;
  if (centred) {
    ts.draw(batch, ts.set(foot, t.rin, inner, 1), x + pad, footTop, inner, true);
    return;
  }
  if (!t.rin.empty()) ts.draw(batch, ts.set(foot, t.rin, inner, 1), x + pad, footTop, inner, false);
  if (!t.note.empty()) {
    const SetText note = ts.set(ts.font(kFootSize * scale, false, true), t.note, inner, 1);
    ts.draw(batch, note, x + w - pad - note.lines.front().width, footTop, inner, false);
  }
}

void drawBox(cairo_t* cr, Typesetter& ts, Batch& batch, const Box& b, const BoxText& t, bool chartPerson,
             double scale) {
  const bool empty = t.name.empty();
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  colour(cr, empty ? kEmptyFill : b.kind == BoxKind::kSpouse ? kSpouseFill : kPersonFill);
  cairo_fill_preserve(cr);
  colour(cr, kGrey);
  cairo_set_line_width(cr, (chartPerson ? 1.4 : 0.6) * std::sqrt(scale));
  if (empty) {
    const double dash[] = {2.0, 1.5};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  drawBoxTexts(ts, batch, t, b.x, b.y, b.w, b.h, scale, false);
}

void drawHeading(cairo_t* cr, Typesetter& ts, const Chart& c, const std::string& heading, std::size_t index) {
  const Page& page = c.pages[index];
  const Style& s = c.style;
  std::string pageText = "Page " + std::to_string(index + 1) + " of " + std::to_string(c.pages.size());
  if (c.tileRows > 1 || c.tileColumns > 1)
    pageText += " (row " + std::to_string(page.row) + ", column " + std::to_string(page.column) + ")";
  Batch batch;
  Font& small = ts.font(7, false, false);
  const SetText number = ts.set(small, pageText, c.contentWidth(), 1);
  const double numberWidth = number.lines.front().width;
  ts.draw(batch, number, c.paper.width - s.margin - numberWidth, s.margin + 9 - small.ascent, numberWidth, false);
  Font& bold = ts.font(9, true, false);
  ts.draw(batch, ts.set(bold, heading, c.contentWidth() - numberWidth - 12, 1), s.margin, s.margin,
          c.contentWidth(), false);
  colour(cr, kInk);
  batch.show(cr);
}

void drawPage(cairo_t* cr, Typesetter& ts, const Chart& c, const std::vector<BoxText>& texts,
              const std::string& title, std::size_t index) {
  const Page& page = c.pages[index];
  const int number = static_cast<int>(index) + 1;
  const Style& s = c.style;

  std::string heading = title;
  const bool pedigreePage = c.kind == ChartKind::kPedigree;
  if (pedigreePage && index > 0 && page.firstBox < static_cast<int>(texts.size())) {
    const Box& first = c.boxes[static_cast<std::size_t>(page.firstBox)];
    heading = "Ancestors of " + texts[static_cast<std::size_t>(page.firstBox)].name + " (RIN " +
              std::to_string(first.rin) + "), continued from page " + std::to_string(first.continuedFrom);
  }
  drawHeading(cr, ts, c, heading, index);

  const double w = c.contentWidth(), h = c.contentHeight();
  cairo_save(cr);
  cairo_translate(cr, s.margin - page.originX, s.margin + s.header - page.originY);
  // A tile shows the boxes wholly on it (each box is whole on one tile at
  // least) and the lines cut at its edges. Cut by hand, not by a cairo clip,
  // which makes the file several times slower to write.
  const double x0 = page.originX, y0 = page.originY, x1 = x0 + w, y1 = y0 + h, e = 0.5;
  colour(cr, kGrey);
  cairo_set_line_width(cr, 0.7 * std::sqrt(page.scale));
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
  Batch batch;
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    const Box& b = c.boxes[i];
    if (b.page != 0 ? b.page != number
                    : b.x < x0 - e || b.x + b.w > x1 + e || b.y < y0 - e || b.y + b.h > y1 + e)
      continue;
    const bool chartPerson = pedigreePage ? static_cast<int>(i) == page.firstBox : i == 0;
    drawBox(cr, ts, batch, b, texts[i], chartPerson, page.scale);
  }
  colour(cr, kInk);
  batch.show(cr);   // every text of the page after the boxes, a call a font
  cairo_restore(cr);
}

// A fan: each segment filled and outlined, its text turned to read upright
// or at most a quarter turn from it.
void drawFan(cairo_t* cr, Typesetter& ts, const Chart& c, const std::vector<BoxText>& texts,
             const std::string& title) {
  drawHeading(cr, ts, c, title, 0);
  const Page& page = c.pages.front();
  cairo_save(cr);
  cairo_translate(cr, c.style.margin, c.style.margin + c.style.header);
  const Point m = c.centre;
  for (std::size_t i = 0; i < c.boxes.size(); ++i) {
    const Box& b = c.boxes[i];
    cairo_new_path(cr);
    if (b.generation == 1) {
      if (c.fanDegrees >= 360) {
        cairo_arc(cr, m.x, m.y, b.r1, 0, 2 * kPi);
      } else {
        cairo_arc(cr, m.x, m.y, b.r1, b.a0, b.a1);
        cairo_close_path(cr);
      }
    } else {
      cairo_arc(cr, m.x, m.y, b.r1, b.a0, b.a1);
      cairo_arc_negative(cr, m.x, m.y, b.r0, b.a1, b.a0);
      cairo_close_path(cr);
    }
    const bool empty = texts[i].name.empty();
    colour(cr, empty ? kEmptyFill : kPersonFill);
    cairo_fill_preserve(cr);
    colour(cr, kGrey);
    cairo_set_line_width(cr, i == 0 ? 1.4 : 0.6);
    if (empty) {
      const double dash[] = {2.0, 1.5};
      cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    if (empty) continue;
    Batch batch;
    cairo_save(cr);
    cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
    cairo_rotate(cr, b.turn);
    // A narrow segment of an outer ring sets its type smaller, so that a
    // name line (about 15 times the scale with its margins) still fits.
    const double scale = std::clamp(std::min(b.h, b.w / 4) / 15, std::min(0.45, page.scale), page.scale);
    drawBoxTexts(ts, batch, texts[i], -b.w / 2, -b.h / 2, b.w, b.h, scale, true);
    colour(cr, kInk);
    batch.show(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

void drawSheet(cairo_t* cr, Typesetter& ts, const Chart& chart, const std::vector<BoxText>& texts,
               const std::string& title, std::size_t index) {
  if (chart.kind == ChartKind::kFan)
    drawFan(cr, ts, chart, texts, title);
  else
    drawPage(cr, ts, chart, texts, title, index);
}

}  // namespace

bool renderChart(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title,
                 Format format, const Sink& sink, std::string& error, int dpi) {
  if (texts.size() != chart.boxes.size()) {
    error = "the chart's texts do not match its boxes";
    return false;
  }
  if (cairoFns == nullptr && (cairoFns = cairoLibrary(error)) == nullptr) return false;
  const std::size_t pages = chart.kind == ChartKind::kFan ? 1 : chart.pages.size();
  const double sheetHeight = chart.paper.height;
  const double total = static_cast<double>(std::max<std::size_t>(pages, 1)) * sheetHeight +
                       static_cast<double>(std::max<std::size_t>(pages, 1) - 1) * kSheetGap;
  const double pixels = std::max(dpi, 1) / 72.0;
  cairo_surface_t* surface = nullptr;
  if (format == Format::kPdf) {
    surface = cairo_pdf_surface_create_for_stream(toSink, const_cast<Sink*>(&sink), chart.paper.width, sheetHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "KINLEDGER");
  } else if (format == Format::kSvg) {
    surface = cairo_svg_surface_create_for_stream(toSink, const_cast<Sink*>(&sink), chart.paper.width, total);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
  } else {
    const double w = std::ceil(chart.paper.width * pixels), h = std::ceil(total * pixels);
    if (w > kMostPngSide || h > kMostPngSide || w * h > kMostPngPixels) {
      error = "the picture would be " + std::to_string(static_cast<long>(w)) + " x " +
              std::to_string(static_cast<long>(h)) + " pixels, too large for a PNG; write a PDF or give a smaller --dpi";
      return false;
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
  }
  cairo_t* cr = cairo_create(surface);
  {
    Typesetter ts(cr);
    if (format == Format::kPng) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_scale(cr, pixels, pixels);
    }
    for (std::size_t i = 0; i < pages; ++i) {
      if (format == Format::kPdf) {
        drawSheet(cr, ts, chart, texts, title, i);
        cairo_show_page(cr);
        continue;
      }
      cairo_save(cr);
      cairo_translate(cr, 0, static_cast<double>(i) * (sheetHeight + kSheetGap));
      cairo_rectangle(cr, 0, 0, chart.paper.width, sheetHeight);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
      drawSheet(cr, ts, chart, texts, title, i);
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_status(surface);
  if (format == Format::kPng && status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    status = cairo_surface_write_to_png_stream(surface, toSink, const_cast<Sink*>(&sink));
  }
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

std::string chartSvg(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title) {
  std::string svg, error;
  const Sink sink = [&svg](const unsigned char* data, std::size_t n) {
    svg.append(reinterpret_cast<const char*>(data), n);
    return true;
  };
  if (!renderChart(chart, texts, title, Format::kSvg, sink, error)) return {};
  return svg;
}

}  // namespace kl::chart
