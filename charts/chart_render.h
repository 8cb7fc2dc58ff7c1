// Drawing a laid-out chart with cairo, its texts set with Pango: PDF, one
// sheet a page, or SVG, the sheets one below the other in one picture.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_layout.h"
#include "charts/chart_people.h"

namespace kl::chart {

enum class Format { kPdf, kSvg };

// Takes the file's bytes as they are made; false stops the drawing.
using Sink = std::function<bool(const unsigned char* data, std::size_t length)>;

// Draws `chart` with `texts` (one per box) under the heading `title`. False
// with `error` set when the sink refuses a write or cairo fails.
bool renderChart(const Chart& chart, const std::vector<BoxText>& texts, const std::string& title,
                 Format format, const Sink& sink, std::string& error);

}  // namespace kl::chart
