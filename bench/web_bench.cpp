// The web site of the presidents' file (tests/data/pres2020.ged, 2,322
// people): `--web` into a new directory, database read, pages, charts and
// files written, beside a baseline that writes the same files with the same
// bytes and nothing else, in the same run. Prints the ratio, the seconds
// against the one-second target, and the site's files and bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/gedcom_commands.h"
#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "web/web_site.h"

#ifndef KL_SOURCE_DIR
#define KL_SOURCE_DIR "."
#endif

namespace kl {
namespace {

namespace fs = std::filesystem;

struct BenchSite {
  BenchSite() {
    root = newBenchDirectory();
    std::ostringstream out, err;
    const std::string ged = std::string(KL_SOURCE_DIR) + "/tests/data/pres2020.ged";
    fs::copy_file(ged, root / "pres2020.ged");
    if (importGedcomCommand((root / "pres2020.ged").string(), (root / "db").string(), out, err) != 0)
      throw std::runtime_error("import failed: " + err.str());
    // The site once, for the baseline's files and the counts.
    if (write("first") != 0) throw std::runtime_error("web failed");
    for (const auto& e : fs::directory_iterator(root / "first")) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string& text = files[e.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      bytes += text.size();
    }
  }
  ~BenchSite() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  int write(const std::string& name) const {
    std::ostringstream out, err;
    return writeWebSite(WebRequest{(root / "db").string(), (root / name).string(), WebLiving::kPrivate, {2026, 12, 25}},
                        out, err);
  }
  fs::path root;
  std::map<std::string, std::string> files;
  std::size_t bytes = 0;
};

BenchSite& bench() {
  static BenchSite b;
  return b;
}

void fresh(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void BM_WebSite(benchmark::State& state) {
  BenchSite& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    fresh(b.root / "site");
    state.ResumeTiming();
    if (b.write("site") != 0) state.SkipWithError("web failed");
  }
  state.counters["files"] = static_cast<double>(b.files.size());
  state.counters["bytes"] = static_cast<double>(b.bytes);
}

// The same files, the same bytes, written one after the other.
void BM_PlainFiles(benchmark::State& state) {
  BenchSite& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    fresh(b.root / "plain");
    state.ResumeTiming();
    fs::create_directory(b.root / "plain");
    for (const auto& [name, text] : b.files) {
      std::FILE* f = std::fopen((b.root / "plain" / name).c_str(), "wb");
      if (!f) continue;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
}

BENCHMARK(BM_WebSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  const auto more = [](const kl::RatioReporter& r) {
    const double ms = r.time("BM_WebSite");
    std::printf("pres2020 site: %.3f s (target: within 1 s), %zu files, %zu bytes\n", ms / 1000.0,
                kl::bench().files.size(), kl::bench().bytes);
  };
  return kl::runWithRatios(argc, argv, "Ratio (the site against writing its files alone)",
                           {{"BM_WebSite", "BM_PlainFiles"}},
                           more);
}
