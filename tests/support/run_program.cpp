/*
 * Runs the binary through the shell, waits for it to end, then reads both output streams back from
 * scratch files, which a second run in the same directory overwrites.
 */
#include "tests/support/run_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kl::test {

std::string testData(const std::string& name) {
  return std::string(KL_SOURCE_DIR) + "/tests/data/" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RunResult kinledger(const TempDir& scratch, const std::vector<std::string>& args) {
  std::string cmd = std::string("'") + KL_BINARY + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >" + scratch.file("stdout") + " 2>" + scratch.file("stderr") + " </dev/null";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  // system() returns a wait status, not an exit code: on Linux exit 3 arrives as 768, and
  // WEXITSTATUS turns it back into 3.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = slurp(scratch.file("stdout"));
  r.err = slurp(scratch.file("stderr"));
  return r;
}

}  // namespace kl::test
