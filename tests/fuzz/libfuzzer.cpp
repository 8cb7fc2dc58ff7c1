// One fuzz target of tests/fuzz/targets.h under libFuzzer; KL_FUZZ_TARGET
// names it. Built by -DKL_FUZZ=ON with clang (tests/reliability.sh).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kl::fuzz::Target* target = [] {
    for (const auto& t : kl::fuzz::kTargets)
      if (std::strcmp(t.name, KL_FUZZ_TARGET) == 0) return &t;
    std::abort();
  }();
  const std::string wrong = target->run(data, size);
  if (!wrong.empty()) {
    std::fprintf(stderr, "fuzz %s: %s\n", target->name, wrong.c_str());
    std::abort();
  }
  return 0;
}
