// The monkey's keys through tmux on the real program, with TERM set to
// xterm-256color and to linux: a few hundred seeded keys, then out with Esc
// and Y. The program must still run until then, leave with status 0, and
// leave a database whose links are sound. KL_MONKEY_TMUX_KEYS sets the count,
// KL_MONKEY_TMUX_SEED the seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "foundation/base/keys.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"
#include "support/monkey.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

// The tmux name of a key; printable characters are sent literally ("" then).
std::string tmuxName(int key) {
  switch (key) {
    case kEsc: return "Escape";
    case kEnter: return "Enter";
    case kTab: return "Tab";
    case kShiftTab: return "BTab";
    case kBackspace: return "BSpace";
    case kHome: return "Home";
    case kEnd: return "End";
    case kUp: return "Up";
    case kDown: return "Down";
    case kLeft: return "Left";
    case kRight: return "Right";
    case kPgUp: return "PPage";
    case kPgDn: return "NPage";
    case kIns: return "IC";
    case kDel: return "DC";
    case kCtrlPgUp: return "C-PPage";
    case kCtrlPgDn: return "C-NPage";
    case kShiftF1: return "S-F1";
    case ' ': return "Space";
    default: break;
  }
  if (key >= kF1 && key <= kF10) return "F" + std::to_string(key - kF1 + 1);
  return "";
}

class MonkeyTmux : public ::testing::TestWithParam<const char*> {};

TEST_P(MonkeyTmux, SeededKeysOnTheRealProgram) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const char* v = std::getenv("KL_MONKEY_TMUX_KEYS");
  const long count = v && *v ? std::strtol(v, nullptr, 10) : 300;
  TempDir tmp;
  const std::string dir = tmp.file("db");
  ASSERT_TRUE(test::makeDemoDatabase(dir));
  TmuxSession s(KL_BINARY, dir, GetParam());
  ASSERT_TRUE(s.waitFor("Press any key"));
  s.send("Space");
  ASSERT_TRUE(s.waitFor("Individ:"));

  // The keys of the monkey, a command every few keys; a confirmed exit
  // ends the walk early (and is then checked like the last one).
  const char* seed = std::getenv("KL_MONKEY_TMUX_SEED");
  test::MonkeyTerminal keys(seed && *seed ? std::strtoull(seed, nullptr, 10) : 42);
  long sent = 0;
  for (long i = 0; i < count && s.running(); ++i) {
    if (i % 8 == 0) keys.beginStep();
    const int k = keys.readKey();
    const std::string name = tmuxName(k);
    if (!name.empty())
      s.send(name);
    else if (k > 32 && k < 127)
      s.sendLiteral(std::string(1, static_cast<char>(k)));
    else
      continue;
    ++sent;
  }
  // Out: Esc leaves every window; the family screen then asks.
  for (int tries = 0; tries < 20 && s.running(); ++tries) {
    if (s.capture().find("Exit to DOS") != std::string::npos) {
      s.sendLiteral("Y");
      s.send("Enter");
      s.waitForExit(3);
    } else {
      s.send("Escape");
      s.waitFor("Exit to DOS", 1);
    }
  }
  ASSERT_TRUE(s.waitForExit(10)) << "the program did not leave:\n" << s.capture();
  EXPECT_EQ(s.exitStatus(), 0) << s.capture();
  std::ostringstream out;
  EXPECT_EQ(checkDatabase(dir, out), 0) << out.str();
  std::printf("monkey under tmux (%s): %ld keys sent\n", GetParam(), sent);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonkeyTmux, ::testing::Values("xterm-256color", "linux"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace kl
