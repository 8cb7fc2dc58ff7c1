// The ncurses terminal in real terminals. Keys and output bytes go through a
// pseudo-terminal that this test holds (the terminal runs in a forked child);
// what a person would see (characters, colours, cursor, the too-small
// message, the screen given back after a signal) is read from tmux, running
// this same test program in a child mode.
#include <gtest/gtest.h>

#ifndef KL_WITH_TUI

TEST(TuiTerminal, NeedsTheTerminalLibrary) {
  GTEST_SKIP() << "this test is built without the ncurses terminal linked in";
}

#else

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/terminal/terminal_ncurses.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TmuxSession;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void put(CellGrid& g, int row, int col, std::string_view bytes, uint8_t attr) {
  for (std::size_t i = 0; i < bytes.size() && col - 1 + static_cast<int>(i) < kScreenCols; ++i)
    g[row - 1][col - 1 + static_cast<int>(i)] = {static_cast<uint8_t>(bytes[i]), attr};
}

void fill(CellGrid& g, uint8_t attr) {
  for (auto& row : g)
    for (auto& c : row) c = {' ', attr};
}

// ----- A child on a pseudo-terminal ------------------------------------------

// Runs `body` in a forked child whose terminal is a new pty of 80x25 with
// TERM=`term`. The child reports lines on a pipe and may wait for command
// bytes on another; everything it writes to the terminal is collected.
class PtyChild {
 public:
  using Body = std::function<int(FILE* report, int commands)>;

  PtyChild(const std::string& term, const Body& body) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    struct winsize ws = {static_cast<unsigned short>(kScreenRows),
                         static_cast<unsigned short>(kScreenCols), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    int report[2], commands[2];
    if (pipe(report) != 0 || pipe(commands) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int s = open(slave.c_str(), O_RDWR);
      ioctl(s, TIOCSCTTY, 0);
      dup2(s, 0);
      dup2(s, 1);
      dup2(s, 2);
      if (s > 2) close(s);
      close(master_);
      close(report[0]);
      close(commands[1]);
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      FILE* out = fdopen(report[1], "w");
      setvbuf(out, nullptr, _IOLBF, 0);
      _exit(body(out, commands[0]));
    }
    close(report[1]);
    close(commands[0]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    report_ = report[0];
    commands_ = commands[1];
    reader_ = std::thread([this] { readOutput(); });
  }

  ~PtyChild() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    for (int fd : {master_, report_, commands_})
      if (fd >= 0) close(fd);
  }

  bool started() const { return pid_ > 0; }

  void type(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void command() { (void)!write(commands_, "c", 1); }

  // The next line the child reported; empty on timeout.
  std::string report(double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      std::size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0) return {};
      struct pollfd p = {report_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[256];
      ssize_t n = read(report_, buf, sizeof buf);
      if (n <= 0) return {};
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // The terminal output from the last bell taken up to the next one the
  // child rings (the bell left out), as soon as it has come; nullopt when
  // no bell comes. The child rings after a step, so that the test waits for
  // the step's output, not for a quiet moment.
  std::optional<std::string> untilBell(double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t bell = output_.find('\a', taken_);
        if (bell != std::string::npos) {
          std::string step = output_.substr(taken_, bell - taken_);
          taken_ = bell + 1;
          return step;
        }
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      sleepMs(5);
    }
  }

  // The exit status (signals as 128 + number); -1 when still running.
  int wait(double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (status_ == kRunning && std::chrono::steady_clock::now() < until) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_)
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      else
        sleepMs(20);
    }
    return status_ == kRunning ? -1 : status_;
  }

 private:
  static constexpr int kRunning = -1000;

  // Reads and keeps under the lock, so that untilBell() never misses bytes
  // taken from the pty but not yet kept.
  void readOutput() {
    char buf[4096];
    while (!stop_) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EAGAIN) stop_ = true;   // the child is gone
    }
  }

  int master_ = -1, report_ = -1, commands_ = -1;
  pid_t pid_ = -1;
  int status_ = kRunning;
  std::string pending_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::size_t taken_ = 0;   // output_ up to here was handed out
};

void waitCommand(int fd) {
  char c;
  while (read(fd, &c, 1) < 0 && errno == EINTR) {
  }
}

// ----- Keys ------------------------------------------------------------------

// The child: every key read is reported as its code; F10 ends it.
int echoKeys(FILE* report, int) {
  NcursesTerminal t;
  CellGrid g{};
  fill(g, 0x07);
  t.present(g, 0, 0);
  std::fprintf(report, "ready\n");
  for (;;) {
    int k = t.readKey();
    std::fprintf(report, "%d\n", k);
    if (k == kF10) return 0;
  }
}

struct KeyCase {
  const char* name;
  std::string bytes;   // what the terminal sends
  std::vector<int> keys;
};

// What tmux sends whatever TERM says, and what people type: every terminal
// type must read these.
const std::vector<KeyCase> kCommonKeys = {
    {"letter", "a", {'a'}},
    {"accented letter in UTF-8", "\xc3\xa9", {0x82}},
    {"box character in UTF-8", "\xe2\x95\x90", {0xCD}},
    {"a byte that is not UTF-8 does not block what follows", "\xe9" "c", {'c'}},
    {"Enter", "\r", {kEnter}},
    {"Tab", "\t", {kTab}},
    {"Backspace", "\x7f", {kBackspace}},
    {"Esc alone", "\x1b", {kEsc}},
    {"Alt+x dropped", "\x1bx", {}},
    {"unknown sequence swallowed", "\x1b[1;5X", {}},
    {"unknown then a letter", "\x1b[99~b", {'b'}},
    {"Up", "\x1bOA", {kUp}},
    {"Up, normal cursor mode", "\x1b[A", {kUp}},
    {"Down", "\x1bOB", {kDown}},
    {"Left", "\x1bOD", {kLeft}},
    {"Right", "\x1bOC", {kRight}},
    {"Home", "\x1b[1~", {kHome}},
    {"End", "\x1b[4~", {kEnd}},
    {"PgUp", "\x1b[5~", {kPgUp}},
    {"PgDn", "\x1b[6~", {kPgDn}},
    {"Ins", "\x1b[2~", {kIns}},
    {"Del", "\x1b[3~", {kDel}},
    {"Shift-Tab", "\x1b[Z", {kShiftTab}},
    {"F1", "\x1bOP", {kF1}},
    {"F4", "\x1bOS", {kF4}},
    {"F5", "\x1b[15~", {kF5}},
    {"F9", "\x1b[20~", {kF9}},
    {"Shift-F1", "\x1b[1;2P", {kShiftF1}},
    {"Ctrl-PgUp", "\x1b[5;5~", {kCtrlPgUp}},
    {"Ctrl-PgDn", "\x1b[6;5~", {kCtrlPgDn}},
    {"F11 for Ctrl-PgUp", "\x1b[23~", {kCtrlPgUp}},
    {"F12 for Ctrl-PgDn", "\x1b[24~", {kCtrlPgDn}},
};

// Keys only some terminal descriptions name.
const std::vector<std::pair<std::string, KeyCase>> kOwnKeys = {
    {"xterm-256color", {"Home SS3", "\x1bOH", {kHome}}},
    {"xterm-256color", {"End SS3", "\x1bOF", {kEnd}}},
    {"xterm-256color", {"Ctrl-Up", "\x1b[1;5A", {kUp}}},
    {"xterm-256color", {"keypad Enter", "\x1bOM", {kEnter}}},
    {"linux", {"F1", "\x1b[[A", {kF1}}},
    {"linux", {"F5", "\x1b[[E", {kF5}}},
    {"linux", {"F6", "\x1b[17~", {kF6}}},
    {"linux", {"Shift-Tab", "\x1b\t", {kShiftTab}}},
    {"linux", {"Shift-F3 is F13 there: no use", "\x1b[25~", {}}},
};

class TuiKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TuiKeys, DecodesWhatTheTerminalSends) {
  const std::string term = GetParam();
  PtyChild child(term, echoKeys);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.report(), "ready");
  std::vector<KeyCase> cases = kCommonKeys;
  for (const auto& [t, c] : kOwnKeys)
    if (t == term) cases.push_back(c);
  for (const KeyCase& c : cases) {
    // The expected keys first (a lone Esc only once the delay has passed),
    // then "#" shows that nothing more came.
    child.type(c.bytes);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      std::string line = child.report();
      if (line.empty()) break;
      got.push_back(std::atoi(line.c_str()));
    }
    child.type("#");
    for (std::string line; !(line = child.report()).empty();) {
      if (line == "35") break;
      got.push_back(std::atoi(line.c_str()));
    }
    EXPECT_EQ(got, c.keys) << term << ": " << c.name;
  }
  child.type("\x1b[21~");   // F10 ends the child
  EXPECT_EQ(child.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TuiKeys,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& info) {
                           std::string s = info.param;
                           for (char& ch : s)
                             if (ch == '-') ch = '_';
                           return s;
                         });

TEST(TuiKeysRefused, CharacterOutsideCodePage437Beeps) {
  PtyChild child("xterm-256color", echoKeys);
  ASSERT_EQ(child.report(), "ready");
  child.type("\xe2\x82\xac");   // the euro sign
  child.type("z");
  EXPECT_EQ(child.report(), std::to_string('z')) << "the euro sign gave no key";
  EXPECT_TRUE(child.untilBell()) << "and a beep";
  child.type("\x1b[21~");
  EXPECT_EQ(child.wait(), 0);
}

TEST(TuiStart, RedirectedInputOrOutputIsRefusedWithAMessage) {
  for (int redirected : {STDIN_FILENO, STDOUT_FILENO}) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
      int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, redirected);
      int rc = 1;
      try {
        NcursesTerminal t;
      } catch (const std::runtime_error& e) {
        (void)!write(err[1], e.what(), std::strlen(e.what()));
        rc = 0;
      }
      _exit(rc);
    }
    close(err[1]);
    char buf[256] = {};
    ssize_t n = read(err[0], buf, sizeof buf - 1);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fd " << redirected;
    EXPECT_NE(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0).find("needs a terminal"),
              std::string::npos);
  }
}

// ----- Output bytes ------------------------------------------------------------

// A family-screen-like grid: white on blue rows of text, a bar of 32 cells
// (black on light grey) on row `barRow`.
void familyGrid(CellGrid& g, int barRow) {
  fill(g, 0x17);
  put(g, 1, 1, std::string(80, '\xDF'), 0x1C);
  for (int r = 3; r <= 23; ++r) {
    std::string text = "Child " + std::to_string(r) + ":  SMITH, John Henry       05 MAR 1851";
    put(g, r, 2, text, 0x17);
    put(g, r, 70, "000" + std::to_string(10 + r), 0x1E);
  }
  for (int c = 10; c < 42; ++c) g[barRow - 1][c - 1].attr = 0x70;
}

// Each present is followed by a bell, which marks the end of its output.
int presentSteps(FILE* report, int commands) {
  NcursesTerminal t;
  CellGrid a, b;
  familyGrid(a, 14);
  familyGrid(b, 15);
  t.present(a, 0, 0);
  t.beep();
  std::fprintf(report, "a\n");
  waitCommand(commands);
  t.present(b, 0, 0);   // the bar one row down
  t.beep();
  std::fprintf(report, "b\n");
  waitCommand(commands);
  t.present(b, 0, 0);   // nothing changed
  t.beep();
  std::fprintf(report, "c\n");
  waitCommand(commands);
  return 0;
}

TEST(TuiOutput, OnlyChangedCellsAreSent) {
  PtyChild child("xterm-256color", presentSteps);
  ASSERT_EQ(child.report(), "a");
  const std::optional<std::string> first = child.untilBell();
  child.command();
  ASSERT_EQ(child.report(), "b");
  const std::optional<std::string> second = child.untilBell();
  child.command();
  ASSERT_EQ(child.report(), "c");
  const std::optional<std::string> third = child.untilBell();
  child.command();
  EXPECT_EQ(child.wait(), 0);
  ASSERT_TRUE(first && second && third);

  const std::size_t full = first->size(), barBytes = second->size(), again = third->size();
  std::printf("bytes: full screen %zu, bar of 32 cells one row down %zu, same grid again %zu\n",
              full, barBytes, again);
  RecordProperty("bar_move_bytes", static_cast<int>(barBytes));
  EXPECT_GT(full, 2000u) << "the first present draws the whole screen";
  EXPECT_LT(barBytes, 100u) << "moving the bar sends only its two rows of cells";
  EXPECT_GE(barBytes, 64u) << "both rows of 32 cells are sent";
  EXPECT_LT(again, 8u) << "an unchanged grid sends nothing";
}

// ----- What a person sees (tmux) ---------------------------------------------

// One cell as tmux shows it: the character (UTF-8), colours (-1 = the
// terminal's default, 0..15) and attributes.
struct Seen {
  std::string ch;
  int fg = -1, bg = -1;
  bool bold = false, blink = false;
};

// Reads the cells of one line of capture-pane -e.
std::vector<Seen> parseLine(const std::string& line) {
  std::vector<Seen> cells;
  Seen cur;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = line.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> ps;
      std::stringstream in(line.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(in, p, ';');) ps.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
      if (ps.empty()) ps.push_back(0);
      for (std::size_t k = 0; k < ps.size(); ++k) {
        int p = ps[k];
        if (p == 0) cur = Seen{};
        else if (p == 1) cur.bold = true;
        else if (p == 5) cur.blink = true;
        else if (p == 22) cur.bold = false;
        else if (p == 25) cur.blink = false;
        else if (p >= 30 && p <= 37) cur.fg = p - 30;
        else if (p == 39) cur.fg = -1;
        else if (p >= 40 && p <= 47) cur.bg = p - 40;
        else if (p == 49) cur.bg = -1;
        else if (p >= 90 && p <= 97) cur.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107) cur.bg = p - 100 + 8;
        else if ((p == 38 || p == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
          (p == 38 ? cur.fg : cur.bg) = ps[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t len = 1;
    unsigned char b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    Seen s = cur;
    s.ch = line.substr(i, len);
    cells.push_back(s);
    i += len;
  }
  return cells;
}

// The child modes run under tmux: this program, started again with
// KL_TUI_CHILD set.
std::string selfCommand(const std::string& mode) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "false";
  return "KL_TUI_CHILD=" + mode + " '" + exe + "' --gtest_brief=1 --gtest_catch_exceptions=0";
}

// Row 1 shows sample characters, row 2 its colour samples, row 3 the keys
// read so far; row 4 says "pid N". Keys: "h" hides the cursor, "q" ends;
// the ways out of a failing program: "f" restores and reports a fatal error
// (as main does), "x" calls exit() alone, "t" throws and nobody catches.
int showSamples() {
  NcursesTerminal t;
  NcursesTerminal::installSignalHandlers();
  CellGrid g;
  fill(g, 0x07);
  put(g, 1, 1, std::string("\xC9\xCD\xBB\xB0\xDB\x82\x01\x9B\xE1X\0Y", 12), 0x07);
  const uint8_t samples[] = {0x1E, 0x30, 0x4C, 0x8A, 0x61, 0x07, 0x0F};
  for (std::size_t i = 0; i < sizeof samples; ++i) put(g, 2, 1 + static_cast<int>(i), "#", samples[i]);
  put(g, 4, 1, "pid " + std::to_string(getpid()), 0x07);
  std::string keys = "keys:";
  int row = 3, col = 10;
  for (;;) {
    put(g, 3, 1, keys, 0x07);
    t.present(g, row, col);
    int k = t.readKey();
    if (k == 'q') return 0;
    if (k == 'h') row = col = 0;
    if (k == 'f') {
      NcursesTerminal::restore();
      std::fprintf(stderr, "kinledger: individ.dat: error 5 ACCESS DENIED\n");
      return 3;
    }
    if (k == 'x') std::exit(4);
    if (k == 't') throw std::runtime_error("an unexpected fault");
    keys += " " + std::to_string(k);
  }
}

// Row 1 changes under the second present in the ways that cost the most care:
// blink and brightness switched off, a new background, blanks that end the
// change (erased, where the terminal allows it); the "Z" after them stays
// (and keeps tmux from trimming them off the capture). Row 2 says which
// present.
int showSteps() {
  NcursesTerminal t;
  CellGrid g;
  fill(g, 0x07);
  put(g, 1, 1, "AAAA", 0x8F);
  put(g, 1, 5, "BBBBBBBBBB", 0x1E);
  put(g, 1, 16, "Z", 0x07);
  put(g, 2, 1, "one", 0x07);
  t.present(g, 0, 0);
  t.readKey();
  put(g, 1, 1, "abcd", 0x07);
  put(g, 1, 5, "xy        ", 0x40);
  put(g, 2, 1, "two", 0x07);
  t.present(g, 0, 0);
  while (t.readKey() != 'q') {
  }
  return 0;
}

// The child modes start once the whole program is set up, before any test.
class ChildMode : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* mode = std::getenv("KL_TUI_CHILD");
    if (mode == nullptr) return;
    std::fflush(stdout);
    int rc = 2;
    if (std::strcmp(mode, "samples") == 0) rc = showSamples();
    if (std::strcmp(mode, "steps") == 0) rc = showSteps();
    _exit(rc);
  }
};
[[maybe_unused]] ::testing::Environment* const kChildMode =
    ::testing::AddGlobalTestEnvironment(new ChildMode);

class TuiTmux : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TuiTmux, CharactersColoursAndCursor) {
  const std::string term = GetParam();
  TmuxSession s(selfCommand("samples"), "/tmp", term);
  ASSERT_TRUE(s.waitFor("keys:")) << s.capture();
  const auto lines = s.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "\u2554\u2550\u2557\u2591\u2588\u00e9\u263a\u00a2\u00dfX Y");

  const auto row2 = parseLine(TmuxSession::linesOf(s.captureWithAttributes())[1]);
  ASSERT_GE(row2.size(), 7u);
  // PC colours by name: blue 1 is the terminal's 4, cyan 3 its 6, red 4 its
  // 1, brown 6 its 3; bright as colours 8..15 where there are 16, else bold.
  const bool sixteen = term != "screen" && term != "linux";
  struct Expect {
    uint8_t pc;
    int fg, bg;
    bool brightFg, blink;
  };
  const Expect expect[] = {
      {0x1E, 3, 4, true, false},    // yellow on blue
      {0x30, 0, 6, false, false},   // black on cyan
      {0x4C, 1, 1, true, false},    // light red on red
      {0x8A, 2, 0, true, true},     // blinking light green on black
      {0x61, 4, 3, false, false},   // blue on brown
  };
  for (std::size_t i = 0; i < std::size(expect); ++i) {
    const Expect& e = expect[i];
    const Seen& c = row2[i];
    SCOPED_TRACE(testing::Message() << term << " PC attribute " << std::hex << int(e.pc));
    EXPECT_EQ(c.ch, "#");
    if (sixteen) {
      EXPECT_EQ(c.fg, e.fg + (e.brightFg ? 8 : 0));
    } else {
      EXPECT_EQ(c.fg, e.fg);
      EXPECT_EQ(c.bold, e.brightFg);
    }
    EXPECT_EQ(c.bg, e.bg);
    EXPECT_EQ(c.blink, e.blink);
  }
  // Light grey on black is the default pair; white is bright light grey.
  EXPECT_TRUE(row2[5].fg == 7 || row2[5].fg == -1) << row2[5].fg;
  EXPECT_TRUE(row2[5].bg == 0 || row2[5].bg == -1) << row2[5].bg;
  EXPECT_TRUE(sixteen ? row2[6].fg == 15 : row2[6].bold);

  EXPECT_EQ(s.query("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 9,2");
  s.send("h");
  ASSERT_TRUE(s.waitFor("keys: 104"));
  EXPECT_EQ(s.query("#{cursor_flag}"), "0");
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(s.exitStatus(), 0);
}

TEST_P(TuiTmux, ChangedCellsShowTheirNewLook) {
  const std::string term = GetParam();
  TmuxSession s(selfCommand("steps"), "/tmp", term);
  ASSERT_TRUE(s.waitFor("one")) << s.capture();
  s.send("k");
  ASSERT_TRUE(s.waitFor("two")) << s.capture();
  const auto row1 = parseLine(TmuxSession::linesOf(s.captureWithAttributes())[0]);
  ASSERT_GE(row1.size(), 16u);
  auto plainGrey = [](const Seen& c) {
    return (c.fg == 7 || c.fg == -1) && (c.bg == 0 || c.bg == -1) && !c.bold && !c.blink;
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << term << " cell " << i);
    EXPECT_EQ(row1[i].ch, std::string(1, "abcd"[i]));
    EXPECT_TRUE(plainGrey(row1[i])) << row1[i].fg << " " << row1[i].bg;
  }
  for (int i = 4; i < 14; ++i) {
    SCOPED_TRACE(testing::Message() << term << " cell " << i);
    EXPECT_EQ(row1[i].ch, i == 4 ? "x" : i == 5 ? "y" : " ");
    EXPECT_EQ(row1[i].bg, 1) << "red";
    if (i < 6) {
      EXPECT_EQ(row1[i].fg, 0) << "black";
    }
    EXPECT_FALSE(row1[i].blink);
  }
  EXPECT_EQ(row1[14].ch, " ");
  EXPECT_TRUE(row1[14].bg == 0 || row1[14].bg == -1) << row1[14].bg;
  EXPECT_EQ(row1[15].ch, "Z");
  EXPECT_TRUE(plainGrey(row1[15]));
  s.send("q");
  EXPECT_TRUE(s.waitForExit());
}

TEST_P(TuiTmux, TooSmallShowsMessageAndWaits) {
  TmuxSession s(selfCommand("samples"), "/tmp", GetParam());
  ASSERT_TRUE(s.waitFor("keys:")) << s.capture();
  s.resize(60, 20);
  ASSERT_TRUE(s.waitFor("KINLEDGER needs a terminal")) << s.capture();
  EXPECT_TRUE(s.waitFor("please enlarge this one.")) << s.capture();
  s.send("x");   // not a key for the program while it cannot be seen
  // One column short: the message again, wrapped to the new width.
  s.resize(79, 25);
  EXPECT_TRUE(s.waitFor("and 25 rows; please enlarge\nthis one.")) << s.capture();
  s.resize(80, 25);
  ASSERT_TRUE(s.waitFor("keys:")) << s.capture();
  EXPECT_EQ(s.capture().find("KINLEDGER needs"), std::string::npos) << s.capture();
  EXPECT_EQ(s.lines()[0], "\u2554\u2550\u2557\u2591\u2588\u00e9\u263a\u00a2\u00dfX Y");
  s.send("k");
  EXPECT_TRUE(s.waitFor("keys: 107\n")) << s.capture();
  // Larger is fine: the screen stays at the top left.
  s.resize(100, 30);
  s.send("m");
  ASSERT_TRUE(s.waitFor("keys: 107 109")) << s.capture();
  EXPECT_EQ(s.lines()[0], "\u2554\u2550\u2557\u2591\u2588\u00e9\u263a\u00a2\u00dfX Y");
  s.send("q");
  EXPECT_TRUE(s.waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TuiTmux,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& info) {
                           std::string s = info.param;
                           for (char& ch : s)
                             if (ch == '-') ch = '_';
                           return s;
                         });

// The pid the sample child shows on row 4.
pid_t shownPid(const TmuxSession& s) {
  for (const auto& l : s.lines())
    if (l.rfind("pid ", 0) == 0) return static_cast<pid_t>(std::atoi(l.c_str() + 4));
  return 0;
}

// Every way out leaves the terminal as it was: the normal screen back, its
// modes unchanged, and any message readable on it.
TEST(TuiWaysOut, GiveTheTerminalBack) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    int signal;         // sent with kill, else
    const char* keys;   // typed
    int status;
    const char* message;   // shown after the program ended
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "", 128 + SIGTERM, ""},
      {"SIGHUP", SIGHUP, "", 128 + SIGHUP, ""},
      {"Ctrl-C typed", 0, "C-c", 128 + SIGINT, ""},
      {"fatal error: restore, then the message", 0, "f", 3, "error 5 ACCESS DENIED"},
      {"exit() without restore", 0, "x", 4, ""},
      {"uncaught exception", 0, "t", 128 + SIGABRT, "an unexpected fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell outlives Ctrl-C (a trap, which the program does not
    // inherit); its terminal modes before and after are compared.
    TmuxSession s("trap : INT; m=$(stty -g); " + selfCommand("samples") +
                      " 2>&1; echo EXITED $?; [ \"$(stty -g)\" = \"$m\" ] && echo MODES KEPT",
                  "/tmp");
    ASSERT_TRUE(s.waitFor("keys:")) << s.capture();
    EXPECT_EQ(s.query("#{alternate_on}"), "1");
    if (c.signal != 0) {
      pid_t pid = shownPid(s);
      ASSERT_GT(pid, 0) << s.capture();
      kill(pid, c.signal);
    } else {
      s.send(c.keys);
    }
    ASSERT_TRUE(s.waitFor("EXITED " + std::to_string(c.status))) << s.capture();
    EXPECT_TRUE(s.waitFor("MODES KEPT")) << s.capture();
    EXPECT_TRUE(s.waitFor(c.message)) << s.capture();
    EXPECT_EQ(s.query("#{alternate_on}"), "0");
    EXPECT_EQ(s.capture().find("keys:"), std::string::npos) << "the program's screen is gone";
  }
}

}  // namespace
}  // namespace kl

#endif
