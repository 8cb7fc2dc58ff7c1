// End to end in a real terminal: an individual typed in on an empty database
// shows on the family screen, keeps its place, and is found again by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

TEST(TmuxIndividual, TypedInShownAndFoundAgain) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string init = std::string("'") + KL_BINARY + "' --init '" + dir.path() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(init.c_str()), 0);

  TmuxSession s(std::string("'") + KL_BINARY + "'", dir.path());
  // The start-up window waits for a key, then the family screen.
  ASSERT_TRUE(s.waitFor("Press any key")) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("--Add Individual--")) << s.capture();

  s.send("Enter");
  ASSERT_TRUE(s.waitFor("New or Existing RIN (N/E):")) << s.capture();
  s.sendLiteral("N");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
  s.sendLiteral("M");
  s.send("Enter");
  s.sendLiteral("SMITH");
  s.send("Enter");
  s.sendLiteral("John Henry");
  s.send("Enter");
  s.sendLiteral("05 MAR 1851");
  s.send("Enter");
  s.sendLiteral("Boston");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Boston")) << s.capture();
  s.send("Escape");

  // The family screen shows him on the individual's row.
  ASSERT_TRUE(s.waitFor("John Henry SMITH")) << s.capture();
  std::string screen = s.capture();
  EXPECT_NE(screen.find("00001"), std::string::npos) << screen;
  EXPECT_NE(screen.find("05 MAR 1851"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("New or Existing"), std::string::npos) << screen;

  // The form again: the birth place was stored by its place number.
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
  EXPECT_NE(s.capture().find("Boston"), std::string::npos) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("NameSearch")) << s.capture();

  // Found again by name: N, the surname, F3, Enter.
  s.sendLiteral("N");
  ASSERT_TRUE(s.waitFor("NAME SEARCH")) << s.capture();
  s.sendLiteral("SMITH");
  s.send("F3");
  ASSERT_TRUE(s.waitFor("00001  John Henry SMITH")) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitGone("NAME SEARCH")) << s.capture();
  screen = s.capture();
  EXPECT_EQ(screen.find("NAME SEARCH"), std::string::npos) << screen;
  EXPECT_NE(screen.find("John Henry SMITH"), std::string::npos) << screen;

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS")) << s.capture();
  s.sendLiteral("y");
  s.send("Enter");
  EXPECT_TRUE(s.waitForExit()) << s.capture();
}

}  // namespace
}  // namespace kl
