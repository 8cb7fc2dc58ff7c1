// The progress line of long imports and exports: quiet for a moment, then
// rewritten in place at most ten times a second, cleared at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "interchange/progress.h"

namespace kl::gedcom {
namespace {

TEST(GedcomProgress, ShownOnlyAfterAMomentAndClearedAtTheEnd) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  std::ostringstream out;
  Progress p(&out, "Importing", [&] { return now; });
  now += 500ms;
  p.step(1, 10, "individuals");
  EXPECT_EQ(out.str(), "");
  now += 300ms;
  p.step(5, 10, "individuals");
  EXPECT_EQ(out.str(), "\rImporting: 5 of 10 individuals");
  now += 50ms;
  p.step(6, 10, "individuals");   // too soon after the last
  now += 100ms;
  p.step(7, 2322, "places");      // a shorter line blanks the rest of the longer one
  EXPECT_EQ(out.str(), "\rImporting: 5 of 10 individuals\rImporting: 7 of 2322 places   ");
  out.str("");
  p.finish();
  EXPECT_EQ(out.str(), "\r" + std::string(27, ' ') + "\r");   // the text shown, 27 characters
  out.str("");
  p.finish();   // once only
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace kl::gedcom
