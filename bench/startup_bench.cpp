// Start-up to the first family screen: the configuration read and
// rewritten, the data directory taken (lock, journal), the data files and
// their key files opened, the damaged-record check, the start-up window, its
// key, and the family screen drawn for RIN 1. At 32,767 individuals beside
// an empty database (target: within 1.5x). Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/cli.h"
#include "app/startup.h"
#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// A database made as --init makes it, with `size` individuals; its key
// files are saved when it is let go.
std::string makeDatabase(int size) {
  const std::string dir = newBenchDirectory() + "/family";
  std::ostringstream out, err;
  if (createDatabase(dir, false, out, err) != 0) throw std::runtime_error(err.str());
  Database db;
  if (!db.store.attach(dir)) throw std::runtime_error("attach failed");
  db.nameFilesIn(dir);
  for (int i = 1; i <= size; ++i) {
    clearRecord(db.IND);
    db.IND.NAME = "SMITH" + std::to_string(i % 997) + "^John " + std::to_string(i);
    db.IND.SEX = i % 2 ? "M" : "F";
    db.IND.BIRTHDATE = "05 MAR 1851";
    if (!db.INDIVID.add()) throw std::runtime_error("add failed");
  }
  if (!db.store.commit()) throw std::runtime_error("commit failed");
  db.store.detach();
  return dir;
}

// The databases made so far, by size, each made once for every run.
std::map<int, std::string>& databases() {
  static std::map<int, std::string> made;
  return made;
}

const std::string& database(int size) {
  auto& made = databases();
  auto it = made.find(size);
  if (it == made.end()) it = made.emplace(size, makeDatabase(size)).first;
  return it->second;
}

// Removes the databases' temporary directories when the benchmarks end.
void removeDatabases() {
  std::error_code ec;
  for (const auto& [size, dir] : databases()) fs::remove_all(fs::path(dir).parent_path(), ec);
}

void BM_Startup(benchmark::State& state) {
  const std::string& dir = database(static_cast<int>(state.range(0)));
  const fs::path keep = fs::current_path();
  fs::current_path(dir);
  for (auto _ : state) {
    HeadlessTerminal term;
    term.press({' '});   // the start-up window's key; the family screen then waits for one more
    Program p(term);
    try {
      GENELOGY(p);
    } catch (const ScriptEnded&) {
    }
    benchmark::DoNotOptimize(p.CUR_RIN);
  }
  fs::current_path(keep);
}

BENCHMARK(BM_Startup)->Arg(0)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  const int status = kl::runWithRatios(argc, argv, "Ratio (target: within 1.5x)",
                                       {{"BM_Startup/32767", "BM_Startup/0"}});
  kl::removeDatabases();
  return status;
}
