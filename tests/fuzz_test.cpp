// The fuzz targets of tests/fuzz/targets.h without libFuzzer: the seed corpus
// replayed, then seeded mutations of it (flipped, cut, repeated, spliced).
// KL_FUZZ_RUNS multiplies the mutations (tests/reliability.sh sets it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no set order, so the paths are sorted first: the mutator picks seeds by
// index, and an order that varied would give other mutations of the same corpus. The files are
// read in binary, so that line ends and control bytes arrive as stored.
std::vector<std::string> corpus(const std::string& target) {
  std::vector<std::string> out;
  const fs::path dir = fs::path(KL_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / target;
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path());
  std::sort(names.begin(), names.end());
  for (const auto& p : names) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back(s.str());
  }
  return out;
}

// Every choice is drawn from `state`, so one starting value gives one sequence of edits and a
// failing run can be repeated.
struct Mutator {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The result lies in 0 to n - 1. For n = 0 it is 0 and the state does not move, which avoids a
  // division by zero; a caller that needs a valid index still has to test for an empty string.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }
  std::string mutate(std::string s, const std::vector<std::string>& all) {
    for (int edits = 1 + static_cast<int>(below(4)); edits > 0; --edits) {
      switch (below(6)) {
        case 0:   // a byte changed
          if (!s.empty()) s[below(s.size())] = static_cast<char>(next());
          break;
        case 1:   // a byte that matters here
          // The set holds 23 characters, a zero byte among them, so its length is written out:
          // strlen would stop at 8. The number has to change with the set.
          s.insert(below(s.size() + 1), 1, "<>,\n\r =\x1a\x00\xffHOB0123456789"[below(23)]);
          break;
        case 2:   // cut
          s.resize(below(s.size() + 1));
          break;
        case 3:   // a piece taken out
          if (!s.empty()) s.erase(below(s.size()), below(16));
          break;
        case 4: {   // a piece repeated
          if (s.empty()) break;
          const std::size_t at = below(s.size());
          const std::string piece = s.substr(at, 1 + below(32));
          s.insert(below(s.size() + 1), piece);
          break;
        }
        default: {   // spliced with another entry
          const std::string& o = all[below(all.size())];
          s = s.substr(0, below(s.size() + 1)) + o.substr(below(o.size() + 1));
        }
      }
    }
    return s;
  }
};

long runsFor(const std::string& target) {
  const long base = target == "data_directory" ? 150
                    : target == "gedcom_import" ? 400
                    : target == "help_file"     ? 800
                                                : 2500;
  const char* v = std::getenv("KL_FUZZ_RUNS");
  // An unset or empty variable gives 1, and std::max turns zero, negative values and plain text
  // into 1 as well. With KL_FUZZ_RUNS=10 the data_directory target gets 150 * 10 = 1500 mutations.
  return base * (v && *v ? std::max(1L, std::strtol(v, nullptr, 10)) : 1L);
}

class Fuzz : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(Fuzz, CorpusAndMutationsFindNothing) {
  const fuzz::Target& t = GetParam();
  const auto seeds = corpus(t.name);
  ASSERT_FALSE(seeds.empty()) << t.name;
  long inputs = 0;
  auto run = [&](const std::string& input) {
    ++inputs;
    const std::string wrong = t.run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    if (wrong.empty()) return true;
    std::string hex;
    for (unsigned char c : input.substr(0, 200)) {
      char b[4];
      std::snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    ADD_FAILURE() << t.name << ": " << wrong << "\n  input (" << input.size() << " bytes, hex): " << hex;
    return false;
  };
  // A seed that fails ends the test here, before any mutation; a mutation that fails only leaves
  // its loop, so the summary is still printed.
  for (const auto& s : seeds)
    if (!run(s)) return;
  Mutator m{0x5eed};
  const long runs = runsFor(t.name);
  for (long i = 0; i < runs; ++i)
    if (!run(m.mutate(seeds[m.below(seeds.size())], seeds))) break;
  std::printf("fuzz %s: %ld inputs (%zu seeds)\n", t.name, inputs, seeds.size());
}

INSTANTIATE_TEST_SUITE_P(Targets, Fuzz, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
