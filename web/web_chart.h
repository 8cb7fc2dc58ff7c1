// The pedigree and descendant charts of a person as inline SVG pictures,
// laid out by the chart code, each box a link to its person's page.
#pragma once

#include <string>

#include "web/web_family.h"

namespace kl::web {

enum class ChartKind { kPedigree, kDescendants };

inline constexpr int kWebPedigreeGenerations = 4, kWebDescendantGenerations = 3;

// An <svg> element for the chart of `rin` (a shown person), only what the
// family shows: omitted people are not in it, private ones say "Living".
// Links are "i<RIN>.html".
std::string chartSvg(const Family& family, int rin, ChartKind kind);

}  // namespace kl::web
