// Runs the built kinledger binary as a user would from a shell.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace kl::test {

struct RunResult {
  int status = -1;    // exit status; -1 when it did not exit normally
  std::string out, err;
};

// A file of tests/data in the source tree (real files no one here wrote).
std::string testData(const std::string& name);
// The whole file, as bytes ("" when it cannot be read).
std::string slurp(const std::string& path);
// Runs the binary with `args` (each quoted), stdin from /dev/null, the output
// captured in files of `scratch`.
RunResult kinledger(const TempDir& scratch, const std::vector<std::string>& args);

}  // namespace kl::test
