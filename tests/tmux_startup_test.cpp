// The built program in a real terminal, from a new database to the end: the
// start-up window, a key to the family screen, Esc and "y" out, and the
// terminal given back (the normal screen, its modes as before).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

class TmuxStartup : public ::testing::TestWithParam<const char*> {};

TEST_P(TmuxStartup, StartsShowsTheFamilyScreenAndEnds) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string db = dir.file("family");
  ASSERT_EQ(std::system(("'" + std::string(KL_BINARY) + "' --init '" + db + "' >/dev/null 2>&1").c_str()), 0);

  TmuxSession s("m=$(stty -g); '" + std::string(KL_BINARY) +
                    "'; echo EXITED $?; [ \"$(stty -g)\" = \"$m\" ] && echo MODES KEPT",
                db, GetParam());
  // The Linux console has no alternate screen: the program's screen is
  // cleared on the way out instead.
  const bool alternate = std::string(GetParam()) != "linux";
  ASSERT_TRUE(s.waitFor("KINLEDGER")) << s.capture();
  if (alternate) {
    EXPECT_EQ(s.query("#{alternate_on}"), "1") << "the program has the screen";
  }

  // A key leaves the start-up window for the family screen.
  s.send("Space");
  ASSERT_TRUE(s.waitFor("Individ:")) << s.capture();

  // Esc asks before leaving; "y" answers yes.
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("(Y/N)")) << s.capture();
  s.sendLiteral("y");
  ASSERT_TRUE(s.waitFor("(Y/N)?: y")) << s.capture();   // typed into the answer field,
  s.send("Enter");                                     // which Enter completes
  ASSERT_TRUE(s.waitFor("EXITED 0")) << s.capture();
  EXPECT_TRUE(s.waitFor("MODES KEPT")) << s.capture();
  EXPECT_EQ(s.query("#{alternate_on}"), "0") << "the normal screen is back";
  EXPECT_EQ(s.capture().find("Individ:"), std::string::npos) << "the program's screen is gone\n"
                                                             << s.capture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxStartup, ::testing::Values("xterm-256color", "linux"),
                         [](const auto& info) {
                           std::string s = info.param;
                           for (char& ch : s)
                             if (ch == '-') ch = '_';
                           return s;
                         });

}  // namespace
}  // namespace kl
