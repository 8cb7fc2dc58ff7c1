// cairo and Pango, loaded when the first chart is drawn: a run that draws
// none (an import, an export, the family screen) does not spend its start-up
// mapping and linking them and the thirty libraries they bring.
#pragma once

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

namespace kl::chart {

// Every function the charts call, also through the headers' macros
// (PANGO_CAIRO_FONT).
#define KL_CAIRO_FUNCTIONS(X) \
  X(cairo_arc) \
  X(cairo_arc_negative) \
  X(cairo_close_path) \
  X(cairo_create) \
  X(cairo_destroy) \
  X(cairo_fill) \
  X(cairo_fill_preserve) \
  X(cairo_font_options_create) \
  X(cairo_font_options_destroy) \
  X(cairo_font_options_set_hint_metrics) \
  X(cairo_font_options_set_hint_style) \
  X(cairo_image_surface_create) \
  X(cairo_line_to) \
  X(cairo_move_to) \
  X(cairo_new_path) \
  X(cairo_paint) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_rectangle) \
  X(cairo_restore) \
  X(cairo_rotate) \
  X(cairo_save) \
  X(cairo_scale) \
  X(cairo_scaled_font_destroy) \
  X(cairo_scaled_font_reference) \
  X(cairo_set_dash) \
  X(cairo_set_line_width) \
  X(cairo_set_scaled_font) \
  X(cairo_set_source_rgb) \
  X(cairo_show_glyphs) \
  X(cairo_show_page) \
  X(cairo_show_text_glyphs) \
  X(cairo_status_to_string) \
  X(cairo_stroke) \
  X(cairo_surface_destroy) \
  X(cairo_surface_finish) \
  X(cairo_surface_flush) \
  X(cairo_surface_status) \
  X(cairo_surface_write_to_png_stream) \
  X(cairo_svg_surface_create_for_stream) \
  X(cairo_svg_surface_set_document_unit) \
  X(cairo_translate) \
  X(g_object_unref) \
  X(g_type_check_instance_cast) \
  X(pango_cairo_context_set_font_options) \
  X(pango_cairo_context_set_resolution) \
  X(pango_cairo_create_context) \
  X(pango_cairo_font_get_type) \
  X(pango_cairo_font_get_scaled_font) \
  X(pango_font_description_free) \
  X(pango_font_description_new) \
  X(pango_font_description_set_absolute_size) \
  X(pango_font_description_set_family) \
  X(pango_font_description_set_style) \
  X(pango_font_description_set_weight) \
  X(pango_layout_get_baseline) \
  X(pango_layout_get_iter) \
  X(pango_layout_get_size) \
  X(pango_layout_iter_free) \
  X(pango_layout_iter_get_run_readonly) \
  X(pango_layout_iter_next_run) \
  X(pango_layout_new) \
  X(pango_layout_set_font_description) \
  X(pango_layout_set_text)

struct CairoLibrary {
#define KL_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
  KL_CAIRO_FUNCTIONS(KL_CAIRO_POINTER)
#undef KL_CAIRO_POINTER
};

// The functions, loaded on the first call and kept; null with `error` set
// when a library or one of its functions cannot be found.
const CairoLibrary* cairoLibrary(std::string& error);

}  // namespace kl::chart
