// The machines are shared and noisy, so benchmarks report ratios against a
// baseline measured in the same run. Run them through this reporter, then
// print ratio(a, b); with --benchmark_repetitions the medians are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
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

}  // namespace kl
