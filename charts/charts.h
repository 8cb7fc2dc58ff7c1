// Pedigree and descendant charts as PDF or SVG files, from the command line.
#pragma once

#include <ostream>
#include <string>

namespace kl {

struct ChartRequest {
  enum Kind { kPedigree, kDescendants };
  Kind kind = kPedigree;
  std::string dir;          // the data directory
  int rin = 0;
  std::string file;         // ends in .pdf or .svg
  int generations = 0;      // 0: the kind's default
  std::string paper = "a4";
  bool landscape = false;
};

inline constexpr int kPedigreeGenerations = 5, kDescendantGenerations = 4;
inline constexpr int kMostPedigreeGenerations = 12, kMostDescendantGenerations = 30;

// Whether `file` names a chart format we write (.pdf or .svg, any case).
bool isChartFile(const std::string& file);

// Reads the database in request.dir without changing it and writes the
// chart. Returns 0, 1 when the RIN names nobody (missing or deleted), 2 when
// the database cannot be read or the file cannot be written; says why on
// `err`. A file that cannot be finished is removed, an older one left alone.
int writeChart(const ChartRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kl
