// The real program in a real terminal prints to the file its configuration
// names: a pedigree chart from the reports menu, then two family group
// sheets, each print command emptying the file first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until the file holds `what` `times` times (or more, for a sheet of
// several pages) and ends with a form feed.
bool waitFile(const std::string& path, const std::string& what, std::size_t times) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    const std::string bytes = fileBytes(path);
    if (count(bytes, what) >= times && bytes.size() > 3 && bytes.substr(bytes.size() - 3) == "\f\r\r")
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

TEST(ReportTmux, PrintsToTheConfiguredFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string db = dir.file("demo");
  ASSERT_EQ(std::system((std::string(KL_BINARY) + " --demo " + db + " >/dev/null 2>&1").c_str()), 0);
  {
    Database d;
    ASSERT_TRUE(d.store.attach(db));
    d.CONFIG.setName(db + "/config.kld");
    ASSERT_TRUE(d.CONFIG.get(1));
    d.DR.PORT = "out.txt";
    ASSERT_TRUE(d.CONFIG.put());
    ASSERT_TRUE(d.store.commit());
    d.store.detach();
  }
  const std::string out = db + "/out.txt";

  TmuxSession s(std::string(KL_BINARY), db);
  ASSERT_TRUE(s.waitFor("Press any key", 10)) << s.capture();
  s.send("Space");
  ASSERT_TRUE(s.waitFor("Individ:", 10)) << s.capture();

  s.send("F6");
  ASSERT_TRUE(s.waitFor("Pedigree Charts", 10)) << s.capture();
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("PEDIGREE CHARTS", 10)) << s.capture();
  s.sendLiteral("1");
  s.send("F3");
  EXPECT_TRUE(waitFile(out, "PEDIGREE CHART\n", 1)) << fileBytes(out).substr(0, 400);
  EXPECT_NE(fileBytes(out).find(" 1-"), std::string::npos);
  s.send("Escape");

  s.send("Down Enter");
  ASSERT_TRUE(s.waitFor("FAMILY GROUP SHEETS", 10)) << s.capture();
  s.sendLiteral("1");
  s.send("Enter");
  s.sendLiteral("2");
  s.send("F3");
  // One print command: the chart is gone, both sheets are there.
  EXPECT_TRUE(waitFile(out, "FAMILY GROUP RECORD - MRIN: 00002", 1)) << s.capture();
  EXPECT_GE(count(fileBytes(out), "FAMILY GROUP RECORD - MRIN: 00001"), 1u);
  EXPECT_EQ(count(fileBytes(out), "PEDIGREE CHART"), 0u);
  s.send("Escape");
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Individ:", 10)) << s.capture();
  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS (Y/N)?:", 10)) << s.capture();
  s.sendLiteral("Y");
  s.send("Enter");
  EXPECT_TRUE(s.waitForExit(10)) << s.capture();
}

}  // namespace
}  // namespace kl
