// The machines are shared and noisy, so benchmarks report ratios against a
// baseline measured in the same run. Run them through this reporter, then
// print ratio(a, b); with --benchmark_repetitions the medians are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kl {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of a benchmark's repetitions, else its one run; 0 when absent.
  double time(const std::string& name) const {
    if (auto it = times_.find(name + "_median"); it != times_.end()) return it->second;
    auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }
  void ratio(const std::string& a, const std::string& b) const {
    if (time(a) <= 0 || time(b) <= 0) return;
    std::printf("%-32s / %-32s = %.2f\n", a.c_str(), b.c_str(), time(a) / time(b));
  }

 private:
  std::map<std::string, double> times_;
};

// The main() of a benchmark program: runs the benchmarks the command line
// selects through a RatioReporter, then prints `title` and each pair's
// ratio, and `more` prints what else the program measures.
inline int runWithRatios(int argc, char** argv, const char* title,
                         std::initializer_list<std::pair<const char*, const char*>> pairs,
                         const std::function<void(const RatioReporter&)>& more = {}) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%s:\n", title);
  for (const auto& [a, b] : pairs) reporter.ratio(a, b);
  if (more) more(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kl
