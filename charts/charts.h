// Pedigree, descendant and fan charts as PDF, SVG or PNG files, from the
// command line.
#pragma once

#include <ostream>
#include <string>

namespace kl {

struct ChartRequest {
  enum Kind { kPedigree, kDescendants, kFan };
  Kind kind = kPedigree;
  std::string dir;          // the data directory
  int rin = 0;
  std::string file;         // ends in .pdf, .svg or .png
  int generations = 0;      // 0: the kind's default
  std::string paper = "a4";
  bool landscape = false;
  int fanDegrees = 360;     // fan: 180 or 360
  int dpi = 150;            // PNG: pixels an inch
  bool blankGenerations = false;  // pedigree, fan: generations with nobody known drawn empty
};

inline constexpr int kPedigreeGenerations = 5, kDescendantGenerations = 4;
inline constexpr int kMostPedigreeGenerations = 12, kMostDescendantGenerations = 30;
inline constexpr int kFanGenerations = 5, kMostFanGenerations = 8;
inline constexpr int kLeastDpi = 36, kMostDpi = 1200;

// Whether `file` names a chart format we write (.pdf, .svg or .png, any
// case).
bool isChartFile(const std::string& file);

// Reads the database in request.dir without changing it and writes the
// chart. Returns 0, 1 when the RIN names nobody (missing or deleted), 2 when
// the database cannot be read or the file cannot be written; says why on
// `err`. A file that cannot be finished is removed, an older one left alone.
int writeChart(const ChartRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kl
