// Printing is limited by writing its bytes: an automatic pedigree run over a
// tree of 12 generations (100 charts) and a family group sheet of 20
// children, at 32,767 individuals, beside writing the same bytes to the same
// file. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "foundation/base/keys.h"
#include "foundation/screen/terminal_headless.h"
#include "reports/reports.h"

namespace kl {
namespace {

// At 4,095 tree members, one wife and 20 children, the family itself needs 4,116 records; the
// records after RIN 4116 are fillers with no links, there to bring the file to full size.
constexpr int kSize = 32767;
constexpr int kTree = 4095;       // 12 generations, person i's parents 2i and 2i+1
// The tree's marriages take the numbers 1 to 2047, so this one is 2048 only because it is added
// right after them. A change of kTree moves this number too.
constexpr int kSheet = 2048;      // the marriage of RIN 1 with 20 children

// The program is built on the terminal and the host, so `p` is declared after both.
struct BenchDb {
  BenchDb();
  ~BenchDb();
  std::string dir;
  HeadlessTerminal term;
  std::unique_ptr<PosixHost> host;
  std::unique_ptr<Program> p;
  std::string out() const { return dir + "/out.txt"; }
};

BenchDb::BenchDb() {
  dir = newBenchDirectory();
  host = std::make_unique<PosixHost>(Date{1987, 12, 21});
  p = std::make_unique<Program>(term, nullptr, host.get());
  p->scr.alert(kF1, kF9);
  p->scr.alert(kEsc, kEsc);
  Database& db = p->db;
  createBenchDatabase(*p, dir);

  for (int n = 1; n <= 40; ++n) {
    db.PLA.NAME = "Town number " + std::to_string(n);
    db.PLACE.add();
  }
  for (int rin = 1; rin <= kSize; ++rin) {
    IndRecord r{};
    r.NAME = (rin <= kTree ? "ANCESTOR^No " : "FILLER^No ") + std::to_string(rin);
    r.SEX = rin % 2 == 0 || rin == 1 ? "M" : "F";
    r.BIRTHDATE = "01 JAN 1800";
    r.BIRTHPLACE = rin % 40 + 1;
    r.DEATHDATE = "02 FEB 1870";
    r.DEATHPLACE = (rin + 7) % 40 + 1;
    r.BAPDATE = "03 MAR 1900";
    r.BAPTEMP = "SLC";
    // Only RINs up to 2047 have parents in the tree: 2047 gets marriage 2047, that of 4094 and
    // 4095, while 2048 would need 4096 and 4097 and stays without.
    if (rin * 2 + 1 <= kTree) r.PAR_MRIN = rin;   // marriage n: the parents of n
    // The same link from the parents' side: 2 and 3 both give marriage 1, and 4094 and 4095 both
    // give 2047.
    if (rin >= 2 && rin <= kTree) r.MRIN[1] = rin / 2;
    if (rin == 1) r.MRIN[1] = kSheet;
    // RINs 4097 to 4116, the same twenty that the sheet's CHILD entries name below.
    if (rin > kTree + 1 && rin <= kTree + 21) r.PAR_MRIN = kSheet;
    db.IND = r;
    if (!db.INDIVID.add()) throw std::runtime_error("add failed");
  }
  // The individuals above already point at these marriages by number, so they must be added in
  // this order, with nothing added before them.
  for (int m = 1; m < kSheet; ++m) {
    MarRecord mar{};
    mar.HUSBAND = 2 * m;
    mar.WIFE = 2 * m + 1;
    mar.MARDATE = "04 APR 1799";
    mar.MARPLACE = m % 40 + 1;
    mar.CHILD[1] = m;
    db.MAR = mar;
    db.MARRIAGE.add();
  }
  MarRecord sheet{};
  sheet.HUSBAND = 1;
  sheet.WIFE = kTree + 1;
  for (int k = 1; k <= 20; ++k) sheet.CHILD[k] = kTree + 1 + k;
  db.MAR = sheet;
  db.MARRIAGE.add();
  db.USR.UNAME = "Bench Submitter";
  db.USR.RTITLE = "Benchmark Family";
  db.USERID.add();
  if (!db.store.commit()) throw std::runtime_error("commit failed");
  // Must name the same file as out(), which the benchmarks read back and overwrite.
  db.DR.PORT = "out.txt";
  p->SLOT_RIN[1] = 1;
}

// The program is let go before its directory is removed; the error code keeps a failed removal
// from throwing out of a destructor.
BenchDb::~BenchDb() {
  p.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Built on the first call. The benchmarks call it ahead of their timed loop, so filling the
// database is not measured.
BenchDb& bench() {
  static std::unique_ptr<BenchDb> db;
  if (!db) db = std::make_unique<BenchDb>();
  return *db;
}

void typeNumber(HeadlessTerminal& t, int n) {
  for (char c : std::to_string(n)) t.press(c);
}

// The keys are queued before the call that reads them, so their order has to follow the prompts of
// PEDIGREE.
void pedigree(BenchDb& b) {
  typeNumber(b.term, 1);
  b.term.press(kEnter);
  typeNumber(b.term, 1);
  b.term.press({kF4, kEsc});
  PEDIGREE(*b.p);
}

void sheet(BenchDb& b) {
  typeNumber(b.term, kSheet);
  b.term.press({kF3, kEsc});
  FGSREPORT(*b.p);
}

// A file that can't be opened gives an empty string, which makes the text checks below fail the
// benchmark.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writing `bytes` to the file as the report output does: created or
// emptied, 64 KB at a time.
void writeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Moves on by what write() really took, so a short write is continued. 150,000 bytes go out as
  // 65,536, 65,536 and 18,928.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 << 16);
    const ssize_t w = ::write(fd, bytes.data() + at, n);
    if (w <= 0) break;
    at += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

void BM_PedigreeAutomaticRun(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) pedigree(b);
  const std::string bytes = fileBytes(b.out());
  if (bytes.find("Chart No: 100") == std::string::npos) state.SkipWithError("the run did not reach 100 charts");
}

void BM_PedigreeBytesOnly(benchmark::State& state) {
  BenchDb& b = bench();
  // One untimed run makes the bytes here, so this benchmark also works when it is the only one
  // selected.
  pedigree(b);
  const std::string bytes = fileBytes(b.out());
  for (auto _ : state) writeFile(b.out(), bytes);
}

void BM_FamilyGroupSheet(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) sheet(b);
  if (fileBytes(b.out()).find("20. Name:") == std::string::npos) state.SkipWithError("no 20th child");
}

void BM_FamilyGroupSheetBytesOnly(benchmark::State& state) {
  BenchDb& b = bench();
  sheet(b);
  const std::string bytes = fileBytes(b.out());
  for (auto _ : state) writeFile(b.out(), bytes);
}

BENCHMARK(BM_PedigreeAutomaticRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PedigreeBytesOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyGroupSheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyGroupSheetBytesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  // These names must match the registered functions; the first of a pair is set against the
  // second.
  return kl::runWithRatios(argc, argv, "Ratios (target: within 3x of writing the bytes)",
                           {{"BM_PedigreeAutomaticRun", "BM_PedigreeBytesOnly"},
                            {"BM_FamilyGroupSheet", "BM_FamilyGroupSheetBytesOnly"}});
}
