// The family screen's refresh reads at most a family's worth of records, so
// its cost must not grow with the database: the refresh (loading plus table
// drawing) at 30 and at 32,767 individuals, beside the same refresh fed from
// a plain in-memory copy of the records. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "family/family.h"
#include "foundation/data/record_rules.h"
#include "family/main_screen_internal.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

constexpr int kChildren = 20;

// A database of `size` individuals whose RIN 1 has parents, a spouse and 20
// children (the largest family a refresh reads), and a copy of its records.
struct BenchDb {
  explicit BenchDb(int size);
  ~BenchDb();

  std::string dir;
  HeadlessTerminal term;
  std::unique_ptr<Program> p;
  std::unique_ptr<Window> window;
  family::MainState st;
  std::vector<IndRecord> inds;   // RIN n at n - 1
  std::vector<MarRecord> mars;   // MRIN n at n - 1
};

BenchDb::BenchDb(int size) {
  dir = newBenchDirectory();
  p = std::make_unique<Program>(term);
  Database& db = p->db;
  createBenchDatabase(*p, dir);

  // RIN 1 the individual, 2 and 3 his parents, 4 his wife, 5..24 children.
  for (int rin = 1; rin <= size; ++rin) {
    IndRecord r{};
    r.NAME = rin <= 24 ? "FAMILY^Member " + std::to_string(rin) : "FILLER^No " + std::to_string(rin);
    r.SEX = rin == 3 || rin == 4 ? "F" : "M";
    r.BIRTHDATE = "01 JAN 1900";
    r.DEATHDATE = rin % 2 ? "" : "02 FEB 1980";
    r.BURDATE = "03 MAR 1980";
    if (rin == 1) {
      r.PAR_MRIN = 1;
      r.MRIN[1] = 2;
    }
    if (rin == 2 || rin == 3) r.MRIN[1] = 1;
    if (rin == 4) r.MRIN[1] = 2;
    if (rin >= 5 && rin <= 24) r.PAR_MRIN = 2;
    inds.push_back(r);
    db.IND = r;
    if (!db.INDIVID.add()) throw std::runtime_error("add failed");
  }
  MarRecord parents{};
  parents.HUSBAND = 2;
  parents.WIFE = 3;
  parents.CHILD[1] = 1;
  MarRecord own{};
  own.HUSBAND = 1;
  own.WIFE = 4;
  for (int k = 1; k <= kChildren; ++k) own.CHILD[k] = 4 + k;
  for (const MarRecord& m : {parents, own}) {
    mars.push_back(m);
    db.MAR = m;
    if (!db.MARRIAGE.add()) throw std::runtime_error("add failed");
  }
  if (!db.store.commit()) throw std::runtime_error("commit failed");

  window = std::make_unique<Window>(p->scr, family::kFamilyScreen);
  window->bind(family::kTableField, st.barRow);
  p->CUR_RIN = 1;
  p->CUR_MARR = 1;
}

BenchDb::~BenchDb() {
  window.reset();
  p.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

BenchDb& bench(int size) {
  static std::map<int, std::unique_ptr<BenchDb>> dbs;
  auto& slot = dbs[size];
  if (!slot) slot = std::make_unique<BenchDb>(size);
  return *slot;
}

// The family loading of the screen, with records taken from the copy.
void fillFromMemory(Program& p, const IndRecord& r, int16_t rin, int s) {
  p.SLOT_NAME[s] = displayName(r.NAME.view());
  p.SLOT_RIN[s] = rin;
  p.SLOT_BIRTH[s] = r.BIRTHDATE.blank() ? r.CHRDATE : r.BIRTHDATE;
  p.SLOT_DEATH[s] = r.DEATHDATE.blank() ? r.BURDATE : r.DEATHDATE;
  p.SLOT_SEX[s] = r.SEX;
}

void loadFromMemory(BenchDb& b, int16_t rin, int16_t entry) {
  Program& p = *b.p;
  const auto ind = [&](int16_t n) -> const IndRecord* {
    return n > 0 && n <= static_cast<int>(b.inds.size()) ? &b.inds[static_cast<std::size_t>(n - 1)] : nullptr;
  };
  const auto mar = [&](int16_t n) -> const MarRecord* {
    return n > 0 && n <= static_cast<int>(b.mars.size()) ? &b.mars[static_cast<std::size_t>(n - 1)] : nullptr;
  };
  const IndRecord* me = ind(rin);
  if (!me) return;
  fillFromMemory(p, *me, rin, 1);
  const int16_t marriage = marriageAt(*me, entry);
  if (const MarRecord* par = mar(me->PAR_MRIN)) {
    if (const IndRecord* f = ind(par->HUSBAND)) fillFromMemory(p, *f, par->HUSBAND, 3);
    if (const IndRecord* m = ind(par->WIFE)) fillFromMemory(p, *m, par->WIFE, 4);
  }
  const MarRecord* own = mar(marriage);
  if (!own) return;
  const int16_t spouse = partnerOf(*own, rin);
  if (const IndRecord* s = ind(spouse)) fillFromMemory(p, *s, spouse, 2);
  for (int k = 1; k <= 20 && own->CHILD[k] != 0; ++k)
    if (const IndRecord* c = ind(own->CHILD[k])) fillFromMemory(p, *c, own->CHILD[k], k + 4);
}

void BM_RefreshFromStore(benchmark::State& state) {
  BenchDb& b = bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    family::refresh(*b.p, b.st, *b.window);
    benchmark::DoNotOptimize(b.p->SLOT_RIN[24]);
  }
  if (b.p->SLOT_RIN[24] != 24) state.SkipWithError("the family did not load");
}

void BM_RefreshFromMemory(benchmark::State& state) {
  BenchDb& b = bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    b.p->clearSlots();
    loadFromMemory(b, 1, 1);
    family::drawTable(*b.p, b.st, *b.window);
    benchmark::DoNotOptimize(b.p->SLOT_RIN[24]);
  }
}

// The loading alone, without the drawing that dominates the refresh.
void BM_LoadFromStore(benchmark::State& state) {
  BenchDb& b = bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    b.p->clearSlots();
    LOADFAMILY(*b.p, 1, 1);
    benchmark::DoNotOptimize(b.p->SLOT_RIN[24]);
  }
}

void BM_LoadFromMemory(benchmark::State& state) {
  BenchDb& b = bench(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    b.p->clearSlots();
    loadFromMemory(b, 1, 1);
    benchmark::DoNotOptimize(b.p->SLOT_RIN[24]);
  }
}

BENCHMARK(BM_RefreshFromStore)->Arg(30)->Arg(32767);
BENCHMARK(BM_RefreshFromMemory)->Arg(30)->Arg(32767);
BENCHMARK(BM_LoadFromStore)->Arg(30)->Arg(32767);
BENCHMARK(BM_LoadFromMemory)->Arg(30)->Arg(32767);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  return kl::runWithRatios(argc, argv, "Ratios (target: store within 5x of memory; 32767 about equal to 30)",
                           {{"BM_RefreshFromStore/32767", "BM_RefreshFromMemory/32767"},
                            {"BM_RefreshFromStore/30", "BM_RefreshFromMemory/30"},
                            {"BM_RefreshFromStore/32767", "BM_RefreshFromStore/30"},
                            {"BM_LoadFromStore/32767", "BM_LoadFromMemory/32767"},
                            {"BM_LoadFromStore/32767", "BM_LoadFromStore/30"}});
}
