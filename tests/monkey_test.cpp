// Random keys over the family screen of the demonstration database: after
// every command step the links are sound, the keys agree with the records
// and no unit of work is left open; no step hangs or throws. The short run
// is here; tests/reliability.sh runs long ones (KL_MONKEY_SEEDS, _STEPS).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fixture.h"
#include "support/monkey.h"

namespace kl {
namespace {

using test::MonkeyFigures;
using test::MonkeyWorld;
using test::TempDir;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

void print(const char* what, uint64_t seed, const MonkeyFigures& f) {
  std::printf("%s seed %llu: %ld steps, %ld keys, %ld exits, %zu violations\n", what,
              static_cast<unsigned long long>(seed), f.steps, f.keys, f.exits, f.violations.size());
}

TEST(Monkey, SeededRunsKeepTheDatabaseSound) {
  const long seeds = envNumber("KL_MONKEY_SEEDS", 4);
  const long steps = envNumber("KL_MONKEY_STEPS", 400);
  const long first = envNumber("KL_MONKEY_FIRST_SEED", 1);
  long keys = 0, commands = 0, violations = 0;
  std::map<std::string, long> perCommand;
  for (long s = first; s < first + seeds; ++s) {
    TempDir tmp;
    MonkeyWorld w(tmp.file("db"), static_cast<uint64_t>(s));
    const MonkeyFigures f = test::runMonkey(w, static_cast<uint64_t>(s), steps);
    print("monkey", static_cast<uint64_t>(s), f);
    keys += f.keys;
    commands += f.steps;
    violations += static_cast<long>(f.violations.size());
    for (const auto& [name, n] : f.commands) perCommand[name] += n;
    for (const auto& v : f.violations) ADD_FAILURE() << v;
  }
  std::printf("monkey total: %ld seeds, %ld commands, %ld keys, %ld violations\n", seeds, commands, keys,
              violations);
  for (const auto& [name, n] : perCommand) std::printf("  %-18s %ld\n", name.c_str(), n);
  // Every command of the table was given at least once in the short run.
  if (seeds * steps >= 1000) {
    for (const auto& c : test::kMonkeyCommands) EXPECT_GT(perCommand[c.name], 0) << c.name;
  }
}

// The same seed gives the same keys and the same database.
TEST(Monkey, ASeedReplaysExactly) {
  std::string images[2];
  for (auto& image : images) {
    TempDir tmp;
    MonkeyWorld w(tmp.file("db"), 7);
    const MonkeyFigures f = test::runMonkey(w, 7, 150);
    ASSERT_TRUE(f.violations.empty()) << f.violations.front();
    image = test::databaseImage(w.dir, false);
  }
  EXPECT_TRUE(images[0] == images[1]);
}

// Replays one failing run that a report named: KL_MONKEY_SEED and
// KL_MONKEY_STEPS, printing every key of the last step.
TEST(Monkey, Replay) {
  const long seed = envNumber("KL_MONKEY_SEED", -1);
  if (seed < 0) GTEST_SKIP() << "set KL_MONKEY_SEED (and KL_MONKEY_STEPS) to replay a run";
  TempDir tmp;
  MonkeyWorld w(tmp.file("db"), static_cast<uint64_t>(seed));
  const MonkeyFigures f = test::runMonkey(w, static_cast<uint64_t>(seed), envNumber("KL_MONKEY_STEPS", 400));
  print("replay", static_cast<uint64_t>(seed), f);
  for (const auto& v : f.violations) ADD_FAILURE() << v;
}

}  // namespace
}  // namespace kl
