// End to end in a real terminal: a place list left with Esc leaves the
// person's place as it was, on the form and in the file; a surname typed with
// a letter the code page lacks is stored with its nearest letter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The pane once it has stopped changing, as 25 lines.
std::vector<std::string> settled(const TmuxSession& s) {
  std::string last = s.capture();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::string now = s.capture();
    if (now == last) break;
    last = now;
  }
  std::vector<std::string> out;
  std::istringstream in(last);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  out.resize(25);
  return out;
}

// The characters at a screen row and column (1-based): a captured line is
// UTF-8, and a box character is one column but several bytes.
std::string cells(const std::vector<std::string>& screen, int row, int col, int width) {
  std::vector<std::string> columns;
  const std::string& line = screen[static_cast<std::size_t>(row - 1)];
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    columns.push_back(line.substr(i, n));
    i += n;
  }
  columns.resize(80, " ");
  std::string out;
  for (int c = col; c < col + width; ++c) out += columns[static_cast<std::size_t>(c - 1)];
  return out;
}

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

bool waitGone(const TmuxSession& s, const std::string& text) {
  for (int i = 0; i < 100; ++i) {
    if (s.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(TmuxPlace, AbortedPlaceListKeepsThePlace) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string init = quoted(KL_BINARY) + " --init " + quoted(dir.path()) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(init.c_str()), 0);

  TmuxSession s(quoted(KL_BINARY), dir.path());
  auto shown = [&] { return s.capture().find_first_not_of(" \n") != std::string::npos; };
  for (int i = 0; i < 100 && !shown(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(shown());
  s.send("Enter");   // past the start-up window
  ASSERT_TRUE(s.waitFor("--Add Individual--")) << s.capture();

  // A new individual: sex, surname (Z with caron typed), given name, birth
  // date and place.
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("New or Existing RIN (N/E):")) << s.capture();
  s.sendLiteral("N");
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
  for (const char* text : {"F", "Žižek", "Anna", "05 MAR 1851", "Boston"}) {
    s.sendLiteral(text);
    s.send("Enter");
  }
  ASSERT_TRUE(s.waitFor("Boston")) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Anna Zizek")) << s.capture();

  // The form again; four Enters to the birth place (screen row 11, column
  // 35), F3 opens the list at "Boston", Esc aborts it.
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
  for (int i = 0; i < 4; ++i) s.send("Enter");
  s.send("F3");
  ASSERT_TRUE(s.waitFor("SELECT PLACE NAME")) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(waitGone(s, "SELECT PLACE NAME")) << s.capture();
  std::vector<std::string> screen = settled(s);
  EXPECT_EQ(cells(screen, 11, 35, 32), padded("Boston", 32)) << s.capture();

  // F4 and Esc as well; then the form is left and opened once more: the
  // stored place is still Boston.
  s.send("F4");
  ASSERT_TRUE(s.waitFor("SELECT PLACE NAME")) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(waitGone(s, "SELECT PLACE NAME")) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(waitGone(s, "Given name:")) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Given name:")) << s.capture();
  screen = settled(s);
  EXPECT_EQ(cells(screen, 11, 35, 32), padded("Boston", 32)) << s.capture();
  EXPECT_EQ(cells(screen, 8, 24, 32), padded("Zizek", 32)) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(waitGone(s, "Given name:")) << s.capture();

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS")) << s.capture();
  s.sendLiteral("y");
  s.send("Enter");
  ASSERT_TRUE(s.waitForExit()) << s.capture();

  const test::RunResult check = test::kinledger(dir, {"--check", dir.path()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out + check.err, "No broken links.\n");
}

}  // namespace
}  // namespace kl
