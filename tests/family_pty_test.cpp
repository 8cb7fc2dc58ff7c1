// How many bytes the real program writes to its terminal for one key on the
// family screen: the bar's move must cost a few cells, not a redrawn screen.
// Once headless (the screens before and after the key through the writer,
// exactly), once through a pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "family/family.h"
#include "foundation/screen/cell_writer.h"
#include "support/fixture.h"

namespace kl {
namespace {


// The family screen as it waits for the next key after `keys`.
struct Shown {
  CellGrid cells;
};
Shown familyScreenAfter(test::Fixture& f, std::initializer_list<int> keys) {
  f.term.press(keys);
  try {
    MAIN(f.p);
  } catch (const ScriptEnded&) {
  }
  Shown s;
  std::memcpy(s.cells, f.term.shown, sizeof s.cells);
  return s;
}

TEST(FamilyBytes, DownRewritesTheTwoNamesOnly) {
  test::Fixture f;
  const int16_t john = f.person("SMITH^John");
  f.marriage(john, f.person("JONES^Mary", "F"));
  const Shown before = familyScreenAfter(f, {});
  const Shown after = familyScreenAfter(f, {kDown});
  TerminalCaps xterm;
  xterm.eraseChars = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
  CellWriter w(xterm);
  w.draw(before.cells);
  w.take();
  w.draw(after.cells);
  // The bar (71) leaves the individual's name for the spouse's: each row
  // a move, the colour (from 03, where row 25 ended the screen, to 17, then
  // 71), ten letters and 22 trailing blanks erased.
  const std::string bytes = w.take();
  EXPECT_EQ(bytes, "\x1b[10;15H\x1b[37;44mJohn SMITH\x1b[22X"
                   "\x1b[11;15H\x1b[34;47mMary JONES\x1b[22X");
  EXPECT_EQ(bytes.size(), 62u);
}

// The program on a pseudo-terminal of 80x25.
class PtyProgram {
 public:
  PtyProgram(const std::string& directory) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(KL_BINARY, KL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool started() const { return pid_ > 0; }

  void send(const std::string& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }

  // What the program writes up to the first `end` (included), as soon as it
  // has come; what came so far when nothing more comes within 10 s.
  std::string until(std::string_view end) {
    for (;;) {
      std::size_t at = pending_.find(end);
      if (at != std::string::npos) {
        std::string out = pending_.substr(0, at + end.size());
        pending_.erase(0, at + end.size());
        return out;
      }
      pollfd p{fd_, POLLIN, 0};
      char buf[4096];
      ssize_t n = 0;
      if (poll(&p, 1, 10000) <= 0 || (n = read(fd_, buf, sizeof buf)) <= 0) return std::exchange(pending_, {});
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Sends `key` and a Ctrl-A, which is no key: the program refuses it with a
  // bell once it has written the key's screen and reads again. Returns what
  // it wrote for the key (the bell left out).
  std::string press(const std::string& key) {
    send(key + "\x01");
    std::string out = until("\a");
    if (!out.empty() && out.back() == '\a') out.pop_back();
    return out;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string pending_;   // read but not yet handed out
};

TEST(FamilyPty, BarMoveWritesFewBytes) {
  test::TempDir dir;
  const std::string db = dir.file("demo");
  ASSERT_EQ(std::system((std::string(KL_BINARY) + " --demo " + db + " >/dev/null 2>&1").c_str()), 0);
  PtyProgram prog(db);
  ASSERT_TRUE(prog.started());
  // The start-up window, to its end.
  std::string startup = prog.until("Press any key");
  startup += prog.press("");
  ASSERT_NE(startup.find("Press any key"), std::string::npos) << startup.size() << " bytes";
  const std::string screen = prog.press(" ");
  ASSERT_NE(screen.find("Individ:"), std::string::npos);
  ASSERT_GT(screen.size(), 1000u) << "the first family screen is drawn whole";

  const std::string down = prog.press("\x1bOB");   // Down (keypad mode)
  const std::string pgdn = prog.press("\x1b[6~");  // PgDn
  RecordProperty("down_bytes", static_cast<int>(down.size()));
  RecordProperty("pgdn_bytes", static_cast<int>(pgdn.size()));
  std::printf("family screen: drawn in %zu bytes, Down wrote %zu bytes, PgDn wrote %zu bytes\n",
              screen.size(), down.size(), pgdn.size());
  if (std::getenv("KL_SHOW_BYTES")) {
    for (unsigned char c : down + "\n" + pgdn) c < 32 || c > 126 ? std::printf("\\x%02x", c) : std::printf("%c", c);
    std::printf("\n");
  }
  // A Down rewrites the 32 name cells of two rows: two cursor moves, one
  // colour sequence each, the names and their trailing blanks erased (84
  // bytes for these names); a page of children ten rows. A redraw of the
  // whole screen would cost thousands.
  EXPECT_GT(down.size(), 0u) << "the bar did not move";
  EXPECT_LT(down.size(), 100u);
  EXPECT_LT(pgdn.size(), 1000u);
}

}  // namespace
}  // namespace kl
