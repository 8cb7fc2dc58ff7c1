// The sounds-like list (F4 in the name search) reads only the names that
// may share the typed surname's first letter, so a page stays within 5 ms at
// 32,767 individuals: a page of it beside the name list from a start (F3)
// and beside a pass over a plain in-memory copy of the names in key order.
// Prints the ratios and the page's time (in ms) at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "choose/choose.h"
#include "foundation/data/soundex.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

// Forty surnames, a quarter of them with an S, as a large file of one
// country's names might hold; some sound like SMITH.
constexpr const char* kSurnames[] = {
    "SMITH",   "SMYTH",   "SCHMIDT", "SANDERS", "SCOTT",   "STEWART", "SIMPSON", "SHAW",
    "SNEED",   "STONE",   "ADAMS",   "BAKER",   "CLARK",   "DAVIS",   "EVANS",   "FISHER",
    "GREEN",   "HALL",    "IRWIN",   "JONES",   "KING",    "LEWIS",   "MILLER",  "NELSON",
    "OWEN",    "PARKER",  "QUINN",   "ROBERTS", "TAYLOR",  "TURNER",  "UNDERWOOD", "VAUGHAN",
    "WALKER",  "WHITE",   "WILSON",  "WRIGHT",  "YOUNG",   "ZIMMER",  "BROWN",   "MOORE"};

struct BenchDb {
  BenchDb();
  ~BenchDb();
  std::string dir;
  HeadlessTerminal term;
  std::unique_ptr<Program> p;
  std::vector<std::string> names;   // every NAME in key order
};

BenchDb::BenchDb() {
  dir = newBenchDirectory();
  p = std::make_unique<Program>(term);
  Database& db = p->db;
  createBenchDatabase(*p, dir);
  constexpr int kSize = 32767;
  for (int rin = 1; rin <= kSize; ++rin) {
    IndRecord r{};
    r.NAME = std::string(kSurnames[rin % std::size(kSurnames)]) + "^Given " + std::to_string(rin);
    r.SEX = rin % 2 ? "M" : "F";
    names.push_back(r.NAME.str());
    db.IND = r;
    if (!db.INDIVID.add()) throw std::runtime_error("add failed");
  }
  if (!db.store.commit()) throw std::runtime_error("commit failed");
  std::sort(names.begin(), names.end());
  p->SLOT_RIN[1] = 1;
  p->scr.alert(kF1, kF9);   // as the family screen leaves them
  p->scr.alert(kEsc, kEsc);
}

BenchDb::~BenchDb() {
  p.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

BenchDb& bench() {
  static BenchDb db;
  return db;
}

// The search window, `key` after the typed surname, then Esc out of the list,
// which leaves the search too.
void page(BenchDb& b, int key, int pgdn, const char* surname = "Smith") {
  b.term.type(surname);
  b.term.press(key);
  for (int i = 0; i < pgdn; ++i) b.term.press(kPgDn);
  b.term.press(kEsc);
  benchmark::DoNotOptimize(NAMESEARCH(*b.p, SearchFor::kAnyone));
}

void BM_SoundsLikePage(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) page(b, kF4, 0);
  // The page as shown, checked once outside the timing.
  b.term.type("Smith");
  b.term.press(kF4);
  try {
    NAMESEARCH(*b.p, SearchFor::kAnyone);
  } catch (const ScriptEnded&) {
  }
  if (b.term.rowBytes(19).find("SCHMIDT") == std::string::npos) state.SkipWithError("the list did not show");
}

// The tenth page: as far into the S names as a user pages.
void BM_SoundsLikeTenthPage(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) page(b, kF4, 9);
}

// STONE (S350) sorts after every other S surname, so its page reads past
// the 6,500 S names before it: the most a page of these names reads.
void BM_SoundsLikeLastOfTheLetter(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) page(b, kF4, 0, "Stone");
}

void BM_NameListPage(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) page(b, kF3, 0);
}

// Ten sounds-like names by a pass over the in-memory copy from its first
// name, with nothing drawn: what reading every name would cost at least.
void BM_SoundsLikeFromMemory(benchmark::State& state) {
  BenchDb& b = bench();
  const std::string code = soundex("Smith");
  for (auto _ : state) {
    int found = 0;
    for (const std::string& n : b.names) {
      if (soundex(std::string_view(n).substr(0, n.find('^'))) == code && ++found == 10) break;
    }
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_SoundsLikePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundsLikeTenthPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundsLikeLastOfTheLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameListPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundsLikeFromMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  const auto more = [](const kl::RatioReporter& r) {
    std::printf("a page in ms: first %.3f, tenth %.3f, last of the letter %.3f\n",
                r.time("BM_SoundsLikePage"), r.time("BM_SoundsLikeTenthPage"),
                r.time("BM_SoundsLikeLastOfTheLetter"));
  };
  return kl::runWithRatios(argc, argv, "Ratios (target: a sounds-like page within 5 ms at 32767 individuals)",
                           {{"BM_SoundsLikePage", "BM_NameListPage"},
                            {"BM_SoundsLikeTenthPage", "BM_NameListPage"},
                            {"BM_SoundsLikeLastOfTheLetter", "BM_NameListPage"},
                            {"BM_SoundsLikePage", "BM_SoundsLikeFromMemory"}},
                           more);
}
