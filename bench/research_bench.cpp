// The research commands at 32,767 individuals: a relationship (two distant
// cousins, and two people with no tie at all) and the duplicate finder,
// beside reading every record once through the record rules, the least any
// command that looks at the whole family must do. Prints the ratios and the
// times against the targets (a pair within 50 ms, the duplicates within 2 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/ratios.h"
#include "foundation/data/record_rules.h"
#include "foundation/screen/terminal_headless.h"
#include "research/research.h"

namespace kl {
namespace {

// The largest number a signed 16-bit link can hold, which is why the casts to int16_t below lose
// nothing.
constexpr int kPeople = 32767;
constexpr int kDuplicated = 300;   // the last records copy earlier people

// Eight founding couples; every couple has two children, each of whom marries
// someone from outside, until the file is full. Names come from short lists,
// so that many people share a surname's sound and a first name.
struct ResearchDb {
  // The family is first built in two vectors, where record n sits at index n - 1, and only then
  // written to the database. That way links can be filled in both directions without rewriting a
  // record.
  ResearchDb() {
    dir = newBenchDirectory();
    p = std::make_unique<Program>(term);
    createBenchDatabase(*p, dir);
    // The fixed seed gives the same family on every run of the same build, so times can be
    // compared.
    std::mt19937 random(26);
    const char* given[2][12] = {
        {"John", "William", "James", "George", "Thomas", "Henry", "Charles", "Joseph", "Samuel", "David",
         "Peter", "Paul"},
        {"Mary", "Ann", "Elizabeth", "Sarah", "Jane", "Margaret", "Emma", "Alice", "Ruth", "Clara", "Rose",
         "Eva"}};
    const char* starts[] = {"Bar", "Cal", "Dun", "Far", "Gil", "Har", "Kel", "Lan", "Mor", "Nor", "Pen", "Ros",
                            "Sal", "Tal", "Wes", "Ash", "Bel", "Cor", "Del", "Ell"};
    const char* ends[] = {"ton", "ley", "ford", "wick", "more", "by", "son", "well", "field", "worth", "ham", "den"};
    // 20 beginnings and 12 endings make 240 surnames at most, for thousands of outsiders who marry
    // in.
    const auto surname = [&] {
      return std::string(starts[random() % 20]) + ends[random() % 12];
    };
    // Returns the new person's RIN, the size after the push. The push may move the vector, so no
    // reference into `inds` may be kept across a call.
    const auto add = [&](const std::string& last, int sex, int year) {
      IndRecord r{};
      r.NAME = last + "^" + given[sex][random() % 12] + " " + given[sex][random() % 12];
      r.SEX = sex == 0 ? "M" : "F";
      r.BIRTHDATE = "01 JAN " + std::to_string(year);
      inds.push_back(r);
      return static_cast<int>(inds.size());
    };
    std::vector<int> couples;   // MRINs of the newest generation
    // Links the couple from both sides and returns the MRIN. It appends to `mars`, so references
    // into that vector end here as well.
    const auto marry = [&](int husband, int wife) {
      MarRecord m{};
      m.HUSBAND = static_cast<int16_t>(husband);
      m.WIFE = static_cast<int16_t>(wife);
      mars.push_back(m);
      const int mrin = static_cast<int>(mars.size());
      inds[static_cast<std::size_t>(husband - 1)].MRIN[1] = static_cast<int16_t>(mrin);
      inds[static_cast<std::size_t>(wife - 1)].MRIN[1] = static_cast<int16_t>(mrin);
      return mrin;
    };
    for (int k = 0; k < 8; ++k) {
      const std::string last = surname();
      // C++ leaves open which of the two add() calls runs first, so nothing may count on the
      // husband having the lower RIN.
      couples.push_back(marry(add(last, 0, 1600), add(surname(), 1, 1602)));
    }
    const int room = kPeople - kDuplicated;
    // A pass starts only with room for four people, one couple's two children and their spouses,
    // so `next` never ends up empty. From 16 founders the file grows to 48, 112 and so on up to
    // 16,368 after nine passes; the tenth stops part way, at 32,466 of the 32,467 places.
    for (int year = 1625; static_cast<int>(inds.size()) + 4 <= room; year += 25) {
      std::vector<int> next;
      for (int mrin : couples) {
        MarRecord& parents = mars[static_cast<std::size_t>(mrin - 1)];
        // Copied into a string of its own, because the add() calls below may move the record it
        // came from.
        const std::string last = splitName(inds[static_cast<std::size_t>(parents.HUSBAND - 1)].NAME.view()).surname;
        for (int c = 1; c <= 2 && static_cast<int>(inds.size()) + 2 <= room; ++c) {
          const int sex = static_cast<int>(random() % 2);
          const int child = add(last, sex, year + c);
          inds[static_cast<std::size_t>(child - 1)].PAR_MRIN = static_cast<int16_t>(mrin);
          // Looked up again and not written through `parents`: marry() for the first child may
          // have moved `mars`, leaving that reference dangling by the second child.
          mars[static_cast<std::size_t>(mrin - 1)].CHILD[c] = static_cast<int16_t>(child);
          const int spouse = add(surname(), 1 - sex, year + c);
          next.push_back(sex == 0 ? marry(child, spouse) : marry(spouse, child));
          if (c == 1) last1.push_back(child);
        }
      }
      couples = std::move(next);
    }
    // Fills the rest of the file, 301 records here since the generations stop one short. A copy
    // may itself be copied again. Without links a copy has no relatives, so only its name, sex and
    // birth date tie it to its source.
    while (static_cast<int>(inds.size()) < kPeople) {   // copies of earlier people, unlinked
      IndRecord copy = inds[random() % inds.size()];
      copy.PAR_MRIN = 0;
      copy.MRIN = {};
      inds.push_back(copy);
    }
    Database& db = p->db;
    // Written in vector order to a new database, so that each record gets the number the links
    // already use.
    for (const IndRecord& r : inds) {
      db.IND = r;
      if (!db.INDIVID.add()) throw std::runtime_error("add failed");
    }
    for (const MarRecord& m : mars) {
      db.MAR = m;
      if (!db.MARRIAGE.add()) throw std::runtime_error("add failed");
    }
    if (!db.store.commit()) throw std::runtime_error("commit failed");
    // Two of the newest descendants of the first founders, one through each
    // of their children, and one of the last founders'.
    const auto newest = [&](int ancestor) {
      // Walks from the latest birth backwards; `k-- > 0` tests before it lowers the index, which
      // keeps the unsigned counter from wrapping. Gives 0 when nobody descends from the ancestor.
      for (std::size_t k = last1.size(); k-- > 0;)
        if (descendsFrom(last1[k], ancestor)) return last1[k];
      return 0;
    };
    // CHILD[1] and CHILD[2] are brother or sister, so their descendants meet in the first
    // founders. The stranger comes from marriage 8, and as every spouse is a new outsider, the
    // eight founding lines never join.
    cousinA = newest(mars[0].CHILD[1]);
    cousinB = newest(mars[0].CHILD[2]);
    stranger = newest(mars[7].CHILD[1]);
  }
  ~ResearchDb() {
    p.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Climbs a single line instead of searching a tree: of two parents at most one has parents of
  // their own, and that one is followed. So `ancestor` should be a descendant of the founders, as
  // the callers' founder children are; the climb does not visit the spouses who married in.
  bool descendsFrom(int rin, int ancestor) const {
    for (int x = rin; x != 0;) {
      if (x == ancestor) return true;
      const int mrin = inds[static_cast<std::size_t>(x - 1)].PAR_MRIN;
      if (mrin == 0) return false;
      const MarRecord& m = mars[static_cast<std::size_t>(mrin - 1)];
      const IndRecord& h = inds[static_cast<std::size_t>(m.HUSBAND - 1)];
      // At a founding couple neither has parents; the step goes to the wife, and the next round
      // returns false.
      x = h.PAR_MRIN != 0 ? static_cast<int>(m.HUSBAND) : static_cast<int>(m.WIFE);
    }
    return false;
  }

  std::string dir;
  HeadlessTerminal term;
  std::unique_ptr<Program> p;
  std::vector<IndRecord> inds;
  std::vector<MarRecord> mars;
  std::vector<int> last1;   // first children, in order of birth
  int cousinA = 0, cousinB = 0, stranger = 0;
};

ResearchDb& bench() {
  static ResearchDb db;
  return db;
}

// The sum gives the reads a visible result, so the compiler can't drop them. Record numbers start
// at 1.
void BM_ReadEveryRecord(benchmark::State& state) {
  Database& db = bench().p->db;
  for (auto _ : state) {
    int live = 0;
    for (int rin = 1; rin <= db.INDIVID.records(); ++rin) live += readLiveIndividual(db, rin);
    for (int mrin = 1; mrin <= db.MARRIAGE.records(); ++mrin) live += readLiveMarriage(db, mrin);
    benchmark::DoNotOptimize(live);
  }
}

// Keeps the lines of the last iteration and checks them after the timing: more than one line
// counts as a relationship found. A wrong answer then shows as an error and not as a fast time.
void relationship(benchmark::State& state, int a, int b, bool related) {
  Database& db = bench().p->db;
  std::vector<std::string> lines;
  for (auto _ : state) {
    lines = research::describeRelationship(db, a, b);
    benchmark::DoNotOptimize(lines.data());
  }
  const bool found = lines.size() > 1;
  if (found != related) state.SkipWithError(("unexpected: " + (lines.empty() ? "" : lines[0])).c_str());
  state.SetLabel(lines.empty() ? "" : lines[0]);
}

void BM_RelationshipOfCousins(benchmark::State& state) {
  relationship(state, bench().cousinA, bench().cousinB, true);
}

void BM_RelationshipOfStrangers(benchmark::State& state) {
  relationship(state, bench().cousinA, bench().stranger, false);
}

void BM_Duplicates(benchmark::State& state) {
  Database& db = bench().p->db;
  std::size_t pairs = 0;
  for (auto _ : state) {
    pairs = research::findDuplicates(db).size();
    benchmark::DoNotOptimize(pairs);
  }
  // The count stands beside the time, so a change in what is found is noticed along with a change
  // in speed.
  state.SetLabel(std::to_string(pairs) + " pairs");
}

BENCHMARK(BM_ReadEveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelationshipOfCousins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelationshipOfStrangers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kl

int main(int argc, char** argv) {
  const auto more = [](const kl::RatioReporter& r) {
    std::printf("Targets: a relationship within 50 ms (%.1f and %.1f ms), the duplicates within 2 s (%.0f ms)\n",
                r.time("BM_RelationshipOfCousins"), r.time("BM_RelationshipOfStrangers"),
                r.time("BM_Duplicates"));
  };
  // Each command is set against the plain read of all records, so the ratio tells how many such
  // passes it costs.
  return kl::runWithRatios(argc, argv, "Ratios to reading every record once",
                           {{"BM_RelationshipOfCousins", "BM_ReadEveryRecord"},
                            {"BM_RelationshipOfStrangers", "BM_ReadEveryRecord"},
                            {"BM_Duplicates", "BM_ReadEveryRecord"}},
                           more);
}
