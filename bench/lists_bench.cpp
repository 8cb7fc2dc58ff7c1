// The list reports walk a whole file, so they must stay linear: the
// alphabetical individual list at 32,767 individuals (NAME_KEY by position)
// and the ordinance check list of a 15-generation tree (the same 32,767
// people), each beside writing the same bytes to the same output in the same
// run. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "foundation/screen/terminal_headless.h"
#include "reports/lists_internal.h"

namespace kl {
namespace {

// This is also the largest int16_t, so the casts of RINs and MRINs below lose nothing.
constexpr int kPeople = 32767;   // 15 generations: 2^15 - 1
constexpr int kPlaces = 50;

// Individual i is the child of 2i (father) and 2i+1 (mother), married in
// marriage i, as long as they exist. Names are scrambled so that name order
// is not RIN order.
struct BenchDb {
  BenchDb();
  ~BenchDb();

  std::string dir;
  HeadlessTerminal term;
  // window is made from p's screen, so p must outlive it.
  std::unique_ptr<Program> p;
  std::unique_ptr<Window> window;
  // What each report wrote during set-up, kept as the input of the byte-writing baselines.
  std::string nameListBytes, ordinanceBytes;
};

constexpr Field kProgressFields[] = {
    {.kind = FieldKind::kDisplay, .row = 6, .col = 21, .width = 4, .picture = Picture::kNumber}};
constexpr WindowLayout kProgressWindow{.rows = 10, .cols = 28, .colour = 0x30, .fields = kProgressFields};

// Binary mode keeps the bytes as they are on disk, so their count and content match the report's
// output.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds and commits the database, then prints each report once to obtain the bytes its baseline
// will write.
BenchDb::BenchDb() {
  dir = newBenchDirectory();
  p = std::make_unique<Program>(term);
  Database& db = p->db;
  createBenchDatabase(*p, dir);

  for (int i = 1; i <= kPlaces; ++i) {
    db.PLA.NAME = "Place number " + std::to_string(i);
    db.PLACE.add();
  }
  for (int i = 1; i <= kPeople; ++i) {
    IndRecord r{};
    // The product wraps in unsigned arithmetic, then keeps its last five decimal digits. With a
    // 32-bit unsigned, persons 1, 2 and 3 get 35761, 4226 and 39987, which sort as text in the
    // order 1, 3, 2. The given name carries i, so equal surnames still make distinct names.
    const unsigned scrambled = (static_cast<unsigned>(i) * 2654435761u) % 100000u;
    r.NAME = "SURNAME" + std::to_string(scrambled) + "^Given " + std::to_string(i);
    // Fathers are the even numbers 2m and mothers the odd 2m + 1, so the sex agrees with the
    // marriages below.
    r.SEX = i % 2 ? "F" : "M";
    // Every third person has no birth date but has a christening, and every fifth has no death
    // date but has a burial, so the records are not all alike.
    r.BIRTHDATE = i % 3 ? "05 MAR 1851" : "";
    r.CHRDATE = "06 MAR 1851";
    // The remainder plus 1 stays within 1 to 50, the places added above; person 50 gets birth
    // place 1 and christening place 8.
    r.BIRTHPLACE = static_cast<int16_t>(i % kPlaces + 1);
    r.CHRPLACE = static_cast<int16_t>((i + 7) % kPlaces + 1);
    r.DEATHDATE = i % 5 ? "10 JUN 1920" : "";
    r.BURDATE = "12 JUN 1920";
    r.DEATHPLACE = static_cast<int16_t>((i + 3) % kPlaces + 1);
    r.BAPDATE = "01 JAN 1900";
    r.BAPTEMP = "SLC";
    r.ENDDATE = "02 JAN 1900";
    r.ENDTEMP = "SLC";
    // Parents exist only up to person 16,383, whose mother is 32,767. The marriage has the child's
    // number.
    if (2 * i + 1 <= kPeople) r.PAR_MRIN = static_cast<int16_t>(i);
    // Integer division gives both partners the same marriage: persons 6 and 7 both get 3. Person 1
    // has none.
    if (i >= 2) r.MRIN[1] = static_cast<int16_t>(i / 2);
    db.IND = r;
    if (!db.INDIVID.add()) throw std::runtime_error("add failed");
  }
  // The same condition as for PAR_MRIN above, so each parent link has its marriage record and the
  // reverse.
  for (int m = 1; 2 * m + 1 <= kPeople; ++m) {
    MarRecord r{};
    r.HUSBAND = static_cast<int16_t>(2 * m);
    r.WIFE = static_cast<int16_t>(2 * m + 1);
    r.SEALDATE = "03 JAN 1900";
    r.SEALPLACE = "SLC";
    r.CHILD[1] = static_cast<int16_t>(m);
    db.MAR = r;
    if (!db.MARRIAGE.add()) throw std::runtime_error("add failed");
  }
  db.USR.RTITLE = "The Benchmark Family";
  db.USERID.add();
  if (!db.store.commit()) throw std::runtime_error("commit failed");
  db.DR.PORT = "out.txt";

  window = std::make_unique<Window>(p->scr, kProgressWindow);
  const std::string out = dir + "/out.txt";
  {
    PrintJob job(*p);
    lists::printIndividualList(*p, job, lists::Order::kByName);
    // The job is finished before its file is read back, so the captured bytes are complete.
    job.finish();
  }
  // Both reports go to out.txt, so the name list must be read before the next job starts.
  nameListBytes = fileBytes(out);
  {
    PrintJob job(*p);
    lists::printOrdinanceCheck(*p, job, 1);
    job.finish();
  }
  ordinanceBytes = fileBytes(out);
}

BenchDb::~BenchDb() {
  // The window goes before the program whose screen it was made with.
  window.reset();
  p.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// One database serves all benchmarks here and is built at the first call, ahead of the timed
// loops.
BenchDb& bench() {
  static BenchDb db;
  return db;
}

// The same bytes written line by line to the same output.
void writeLines(Program& p, const std::string& bytes) {
  PrintJob job(p);
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t to = bytes.find('\n', from);
    // The newline stays with its line, and a last piece without one runs to the end: "ab\ncd" is
    // written as 0 to 3, then 3 to 5.
    to = to == std::string::npos ? bytes.size() : to + 1;
    job.write(std::string_view(bytes).substr(from, to - from));
    from = to;
  }
  job.finish();
}

void BM_NameListPrinted(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) {
    // Opening and finishing the job are timed here and in writeLines alike, so the ratio compares
    // the same output path.
    PrintJob job(*b.p);
    lists::printIndividualList(*b.p, job, lists::Order::kByName);
    job.finish();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.nameListBytes.size()));
}

void BM_NameListBytesWritten(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) writeLines(*b.p, b.nameListBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.nameListBytes.size()));
}

// As the window does: every 32nd queue position shown and presented.
void BM_OrdinanceCheckPrinted(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) {
    PrintJob job(*b.p);
    lists::printOrdinanceCheck(*b.p, job, 1, [&](int r) {
      // Positions 1, 33, 65 and so on pass, so the first is shown at once.
      if (r % 32 != 1) return;
      b.window->show(1, static_cast<long>(r));
      b.p->scr.refresh();
    });
    job.finish();
  }
}

// The list alone, without the window.
void BM_OrdinanceCheckPrintedQuietly(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) {
    PrintJob job(*b.p);
    // No callback is given, so the gap to the benchmark above is the cost of the window.
    lists::printOrdinanceCheck(*b.p, job, 1);
    job.finish();
  }
}

void BM_OrdinanceCheckBytesWritten(benchmark::State& state) {
  BenchDb& b = bench();
  for (auto _ : state) writeLines(*b.p, b.ordinanceBytes);
}

BENCHMARK(BM_NameListPrinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameListBytesWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinanceCheckPrinted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinanceCheckPrintedQuietly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdinanceCheckBytesWritten)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  // Calls bench(), which builds the database first if no benchmark has done so.
  const auto more = [](const kl::RatioReporter&) {
    std::printf("name list %zu bytes, ordinance check list %zu bytes\n", kl::bench().nameListBytes.size(),
                kl::bench().ordinanceBytes.size());
  };
  // Both ordinance lists are compared with the same baseline, since they print the same list.
  return kl::runWithRatios(argc, argv,
                           "Ratios (target: the name list within 2x, the others within 3x of writing the same bytes)",
                           {{"BM_NameListPrinted", "BM_NameListBytesWritten"},
                            {"BM_OrdinanceCheckPrinted", "BM_OrdinanceCheckBytesWritten"},
                            {"BM_OrdinanceCheckPrintedQuietly", "BM_OrdinanceCheckBytesWritten"}},
                           more);
}
