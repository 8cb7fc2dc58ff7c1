// Drawing a laid-out chart with cairo, its texts shaped with Pango: PDF, one
// sheet a page, or SVG or PNG, the sheets one below the other in one picture.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_layout.h"
#include "charts/chart_people.h"

namespace kl::chart {

enum class Format { kPdf, kSvg, kPng };

// Takes the file's bytes as they are made; false stops the drawing.
using Sink = std::function<bool(const unsigned char* data, std::size_t length)>;

inline constexpr int kDefaultDpi = 150;
// The largest picture a PNG is drawn as: pixels a side, and in all (a
// quarter of a gigabyte in memory).
inline constexpr double kMostPngSide = 32767, kMostPngPixels = 64.0 * 1024 * 1024;

// Draws `chart` with `texts` (one per box) under the heading `title`; a PNG
// at `dpi` pixels an inch. False with `error` set when the sink refuses a
// write, the picture would be too large, or cairo fails.
bool renderChart(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title,
                 Format format, const Sink& sink, std::string& error, int dpi = kDefaultDpi);

// The chart as an SVG document in memory, for pages that hold it inline.
// Empty when cairo fails.
std::string chartSvg(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title);

}  // namespace kl::chart
