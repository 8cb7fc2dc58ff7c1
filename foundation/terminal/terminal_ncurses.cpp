#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include "foundation/terminal/terminal_ncurses.h"

#include <ncursesw/curses.h>

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/screen/cell_writer.h"
#include "foundation/screen/key_decoder.h"

namespace kl {

namespace {

// ----- State the signal path needs -------------------------------------------
//
// A signal handler may only use async-signal-safe calls, and endwin() is not
// one. So the bytes that take the terminal out of curses' screen are worked
// out beforehand, and the handler only write()s them and puts back the saved
// terminal modes with tcsetattr(). Both are safe in a handler.

std::atomic<bool> g_active{false};   // curses holds the terminal
SCREEN* g_screen = nullptr;
struct termios g_savedModes;
bool g_haveSavedModes = false;
char g_resetBytes[512];
volatile sig_atomic_t g_resetLen = 0;
// The first part of it (cursor to the bottom-left, attributes off) is also
// written before endwin(): our output goes around curses, which would
// otherwise leave our colours set.
volatile sig_atomic_t g_plainLen = 0;
std::terminate_handler g_previousTerminate = nullptr;
// A stop (Ctrl-Z, then fg) is left to curses' own handler, which gives the
// terminal up and takes it back, but repaints only its own idea of the
// screen, which our output bypasses. Ours wraps it, and without SA_RESTART,
// so that the wait for a key ends and the screen is redrawn from our cells.
void (*g_cursesStop)(int) = nullptr;
volatile sig_atomic_t g_continued = 0;

void onStop(int sig) {
  g_cursesStop(sig);
  g_continued = 1;
}

void wrapStopHandler() {
  struct sigaction sa;
  if (sigaction(SIGTSTP, nullptr, &sa) != 0 || (sa.sa_flags & SA_SIGINFO) != 0) return;
  if (sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN || sa.sa_handler == onStop) return;
  g_cursesStop = sa.sa_handler;
  sa.sa_handler = onStop;
  sa.sa_flags &= ~SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

void writeAll(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void writeAll(const std::string& s) { writeAll(s.data(), s.size()); }

// Signal-safe: leaves curses' screen by the prepared bytes.
void resetFromSignal() {
  if (!g_active.exchange(false)) return;
  writeAll(g_resetBytes, static_cast<std::size_t>(g_resetLen));
  if (g_haveSavedModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_savedModes);
}

// Ending the process is the rollback: the store's open unit lives in memory
// or in its journal, which the next start rolls back.
void onEndSignal(int sig) {
  resetFromSignal();
  _exit(128 + sig);
}

// A crash still gives the terminal back, then takes its usual course.
void onCrashSignal(int sig) {
  resetFromSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void onTerminate() {
  NcursesTerminal::restore();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// A terminal with no alternate screen (the Linux console) would keep the
// program's last screen, names and all, under the shell prompt: it is
// cleared on the way out instead.
char g_clearOnExit[64];

// Precomputes what resetFromSignal writes: cursor to the bottom-left (where
// endwin leaves it), attributes off, cursor shown, keypad local, alternate
// screen off (or the screen cleared). Signals are held off while the buffer
// changes.
void prepareResetBytes() {
  std::string s;
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    const char* moved = tiparm(cup, getmaxy(stdscr) - 1, 0);
    if (moved != nullptr) s += moved;
  }
  s += capability("sgr0");
  const std::size_t plain = std::min(s.size(), sizeof g_resetBytes);
  s += capability("cnorm");
  s += capability("rmkx");
  s += capability("rmcup");
  s += g_clearOnExit;
  if (s.size() > sizeof g_resetBytes) s.resize(sizeof g_resetBytes);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(g_resetBytes, s.data(), s.size());
  g_resetLen = static_cast<sig_atomic_t>(s.size());
  g_plainLen = static_cast<sig_atomic_t>(plain);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The terminal shows Unicode; text is kept as code page 437. A locale that is
// not UTF-8 (a bare "C", say) could show none of the box characters, so fall
// back to a UTF-8 one for character handling. Numbers keep the "C" format so
// that reports do not change with the user's locale.
void chooseLocale() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const char* cs = nl_langinfo(CODESET);
  if (cs != nullptr && std::strcmp(cs, "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Our own codes for key strings the terminal description names but curses has
// not bound (out of the range curses hands out).
constexpr int kPrivateCtrlPgUp = 0x1F00;
constexpr int kPrivateCtrlPgDn = 0x1F01;

}  // namespace

// Output goes straight to the terminal, not through curses' screens: curses
// ends every update with a full attribute reset and sets the foreground and
// background apart, which more than doubles the cost of a small change. It
// keeps the input, the terminal modes, the terminal description and the
// too-small message; stdscr is left untouched between refreshes of our own,
// so that the refresh wgetch does by itself finds nothing to write.
struct NcursesTerminal::Impl {
  CellGrid last{};    // what the program last presented
  CellWriter writer;  // what the terminal shows, and the bytes to change it
  int cursorRow = 0, cursorCol = 0;
  int cursorShown = -1;
  bool tooSmall = false;

  bool colour = false;
  bool sixteen = false;        // bright colours as 90..97
  std::string cup, ech;        // cursor_address, erase_chars

  KeyDecoder decoder;
  std::unordered_map<int, int> keys;   // curses key code -> our key
  int errors = 0;

  void setUp();
  void buildKeyMap();
  void flush();
  void draw(const CellGrid& cells);
  void placeCursor();
  void showCursor(int v);
  void showMessage();
  void checkSize();
  void redrawAll();
  void resume();
  void afterStop();
};

void NcursesTerminal::Impl::buildKeyMap() {
  for (int n = 1; n <= 10; ++n) keys[KEY_F(n)] = kF1 + n - 1;
  // F11 and F12 stand in for Ctrl-PgUp and Ctrl-PgDn, which many terminals
  // keep for themselves and the Linux console cannot send.
  keys[KEY_F(11)] = kCtrlPgUp;
  keys[KEY_F(12)] = kCtrlPgDn;
  // xterm-style descriptions make F13 Shift-F1 ("\E[1;2P"); others (the Linux
  // console, rxvt) number a different key 13.
  std::string f13 = capability("kf13");
  if (f13.find("2P") != std::string::npos) keys[KEY_F(13)] = kShiftF1;

  const std::pair<int, int> plain[] = {
      {KEY_UP, kUp},          {KEY_DOWN, kDown},       {KEY_LEFT, kLeft},
      {KEY_RIGHT, kRight},    {KEY_PPAGE, kPgUp},      {KEY_NPAGE, kPgDn},
      {KEY_HOME, kHome},      {KEY_END, kEnd},         {KEY_FIND, kHome},
      {KEY_SELECT, kEnd},     {KEY_A1, kHome},         {KEY_A3, kPgUp},
      {KEY_C1, kEnd},         {KEY_C3, kPgDn},         {KEY_BTAB, kShiftTab},
      {KEY_IC, kIns},         {KEY_DC, kDel},          {KEY_BACKSPACE, kBackspace},
      {KEY_ENTER, kEnter},    {KEY_SR, kUp},           {KEY_SF, kDown},
      {KEY_SLEFT, kLeft},     {KEY_SRIGHT, kRight},    {KEY_SHOME, kHome},
      {KEY_SEND, kEnd},       {KEY_SPREVIOUS, kPgUp},  {KEY_SNEXT, kPgDn},
      {KEY_SIC, kIns},        {KEY_SDC, kDel},
  };
  for (auto [code, key] : plain) keys[code] = key;

  // Modified cursor keys are extended names (kUP5 is Ctrl-Up): take them as
  // the plain key, except Ctrl with PgUp/PgDn. The suffix is xterm's modifier
  // number; 5..8 include Ctrl.
  const std::pair<const char*, int> extended[] = {
      {"kUP", kUp},   {"kDN", kDown}, {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome},
      {"kEND", kEnd}, {"kIC", kIns},  {"kDC", kDel},   {"kPRV", kPgUp},  {"kNXT", kPgDn},
  };
  for (auto [base, key] : extended) {
    for (int m = 2; m <= 8; ++m) {
      std::string name = std::string(base) + (m == 2 ? "" : std::to_string(m));
      std::string s = capability(name.c_str());
      if (s.empty()) continue;
      int k = key;
      if (m >= 5 && key == kPgUp) k = kCtrlPgUp;
      if (m >= 5 && key == kPgDn) k = kCtrlPgDn;
      int code = key_defined(s.c_str());
      if (code <= 0 && (k == kCtrlPgUp || k == kCtrlPgDn)) {
        code = k == kCtrlPgUp ? kPrivateCtrlPgUp : kPrivateCtrlPgDn;
        if (define_key(s.c_str(), code) == ERR) code = 0;
      }
      if (code > 0) keys[code] = k;
    }
  }

  // Sequences the description binds to codes of its own (the Linux console's
  // "\E[Z" is the extended key kcbt2, for one) mean what they mean anywhere.
  std::vector<std::string> common = {"\x1b\t", "\x1b[Z", "\x1b[1;2P", "\x1bO2P", "\x1bOM"};
  for (char f : std::string("ABCDHF")) {
    common.push_back(std::string("\x1b[") + f);
    common.push_back(std::string("\x1bO") + f);
    for (int m = 2; m <= 8; ++m) common.push_back("\x1b[1;" + std::to_string(m) + f);
  }
  for (char f : std::string("PQRS")) common.push_back(std::string("\x1bO") + f);
  for (char f : std::string("ABCDE")) common.push_back(std::string("\x1b[[") + f);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}) {
    common.push_back("\x1b[" + std::to_string(n) + "~");
    for (int m = 2; m <= 8; ++m)
      common.push_back("\x1b[" + std::to_string(n) + ";" + std::to_string(m) + "~");
  }
  for (const std::string& seq : common) {
    int code = key_defined(seq.c_str());
    if (code <= 0 || keys.count(code) != 0) continue;
    KeyDecoder d;
    int k = KeyDecoder::kNothing;
    for (char ch : seq) k = d.feedByte(static_cast<uint8_t>(ch));
    if (k > 0) keys[code] = k;
  }
}

// The terminal description's capabilities for the writer: its cursor
// addressing and erase sequences worked out by the library.
void NcursesTerminal::Impl::setUp() {
  cup = capability("cup");
  ech = capability("ech");
  TerminalCaps caps;
  caps.colour = colour;
  caps.sixteen = sixteen;
  caps.skipLastCell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  if (!cup.empty()) {
    caps.cursorAddress = [this](int r, int c) {
      const char* moved = tiparm(cup.c_str(), r, c);
      return moved != nullptr ? std::string(moved) : std::string();
    };
  }
  if (colour && tigetflag("bce") > 0 && !ech.empty()) {
    caps.eraseChars = [this](int n) {
      const char* e = tiparm(ech.c_str(), n);
      return e != nullptr ? std::string(e) : std::string();
    };
  }
  writer = CellWriter(std::move(caps));
}

void NcursesTerminal::Impl::flush() {
  const std::string out = writer.take();
  writeAll(out.data(), out.size());
}

void NcursesTerminal::Impl::draw(const CellGrid& cells) { writer.draw(cells); }

// Visibility goes through curses, which then shows the cursor again when it
// gives the terminal back.
void NcursesTerminal::Impl::showCursor(int v) {
  if (cursorShown == v) return;
  curs_set(v);
  cursorShown = v;
}

void NcursesTerminal::Impl::placeCursor() {
  const bool inside =
      cursorRow > 0 && cursorCol > 0 && cursorRow <= kScreenRows && cursorCol <= kScreenCols;
  if (inside) writer.moveTo(cursorRow - 1, cursorCol - 1);
  flush();
  showCursor(inside ? 1 : 0);
}

void NcursesTerminal::Impl::showMessage() {
  int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
  // Curses draws the message and takes the terminal to be in plain
  // attributes: make it so.
  flush();
  writeAll(capability("sgr0"));
  writer.forgetState();
  werase(stdscr);
  writer.forgetScreen();
  showCursor(0);
  // Words wrapped to the width there is.
  std::string text = kTooSmallMessage, line;
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  int top = rows > static_cast<int>(lines.size()) ? (rows - static_cast<int>(lines.size())) / 2 : 0;
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i)
    mvwaddnstr(stdscr, top + static_cast<int>(i), 0, lines[i].c_str(), cols);
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

// Curses clears the screen (in the terminal's own colours, and first takes
// the terminal back if it was given up), then every cell is written.
void NcursesTerminal::Impl::redrawAll() {
  flush();
  writeAll(capability("sgr0"));
  werase(stdscr);
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  writer.forgetState();
  writer.forgetScreen();
  draw(last);
  placeCursor();
}

// Called at start and on every resize (curses has resized stdscr already).
void NcursesTerminal::Impl::checkSize() {
  tooSmall = getmaxy(stdscr) < kScreenRows || getmaxx(stdscr) < kScreenCols;
  prepareResetBytes();
  if (tooSmall) showMessage();
  else redrawAll();
}

// After restore() a later key read takes the terminal back, as curses does
// after endwin(), and shows the last cells again. A present alone does not,
// so that a message printed after restore() stays readable.
void NcursesTerminal::Impl::resume() {
  if (g_active.load() || g_screen == nullptr) return;
  g_active = true;
  if (tooSmall) showMessage();
  else redrawAll();
}

void NcursesTerminal::Impl::afterStop() {
  if (g_continued == 0) return;
  g_continued = 0;
  if (!g_active.load() || g_screen == nullptr) return;
  writer.forgetState();
  checkSize();
}

NcursesTerminal::NcursesTerminal() : impl_(std::make_unique<Impl>()) {
  if (g_screen != nullptr) throw std::logic_error("the terminal is already taken over");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("KINLEDGER needs a terminal: its input and output cannot be redirected");
  chooseLocale();
  g_haveSavedModes = tcgetattr(STDIN_FILENO, &g_savedModes) == 0;
  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use this terminal (TERM=") +
                             (term != nullptr ? term : "") +
                             "): set TERM to a type this system knows, such as xterm-256color");
  }
  set_term(g_screen);
  g_active = true;
  const std::string clear = capability("rmcup").empty() ? capability("clear") : std::string();
  std::snprintf(g_clearOnExit, sizeof g_clearOnExit, "%s",
                clear.size() < sizeof g_clearOnExit ? clear.c_str() : "");
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(&NcursesTerminal::restore);   // any exit() gives the terminal back
    atExitSet = true;
  }

  set_escdelay(kEscapeDelayMs);
  cbreak();   // Ctrl-C still ends the program (restored, the open unit rolled back)
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, TRUE);   // the cursor is ours to place
  typeahead(-1);   // an update is never cut short by waiting keys
  // No XON/XOFF: Ctrl-S would freeze the screen with no hint why.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    use_default_colors();
    impl_->colour = true;
    impl_->sixteen = COLORS >= 16;
  }
  impl_->setUp();
  impl_->buildKeyMap();
  wrapStopHandler();
  impl_->checkSize();
}

NcursesTerminal::~NcursesTerminal() {
  restore();
  if (g_screen != nullptr) {
    delscreen(g_screen);
    g_screen = nullptr;
  }
}

void NcursesTerminal::restore() {
  if (!g_active.exchange(false)) return;
  writeAll(g_resetBytes, static_cast<std::size_t>(g_plainLen));
  endwin();
  if (g_clearOnExit[0] != '\0') {
    std::fputs(g_clearOnExit, stdout);
    std::fflush(stdout);
  }
}

void NcursesTerminal::installSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigfillset(&sa.sa_mask);
  sa.sa_handler = onEndSignal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
  // Crash signals only where nobody (a sanitizer, a debugger's helper) has
  // claimed them already.
  sa.sa_handler = onCrashSignal;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
        (old.sa_flags & SA_SIGINFO) == 0)
      sigaction(sig, &sa, nullptr);
  }
  std::terminate_handler previous = std::set_terminate(onTerminate);
  if (previous != onTerminate) g_previousTerminate = previous;
}

void NcursesTerminal::beep() {
  ::beep();
}

void NcursesTerminal::present(const CellGrid& cells, int cursorRow, int cursorCol) {
  Impl& m = *impl_;
  std::memcpy(m.last, cells, sizeof m.last);
  m.cursorRow = cursorRow;
  m.cursorCol = cursorCol;
  if (g_screen == nullptr || !g_active.load()) return;
  m.afterStop();
  if (m.tooSmall) return;   // the message stays until the terminal is enlarged
  m.draw(cells);
  m.placeCursor();
}

// Bytes come through wgetch and are put together as UTF-8 by the decoder:
// ncurses' own wget_wch stops returning anything once it has met a byte that
// is not UTF-8 (a Latin-1 terminal, line noise), which would freeze the
// program.
int NcursesTerminal::readKey() {
  Impl& m = *impl_;
  if (g_screen == nullptr) return kEsc;
  m.resume();
  for (;;) {
    m.afterStop();
    wtimeout(stdscr, m.decoder.inSequence() ? kEscapeDelayMs : -1);
    errno = 0;
    const int r = wgetch(stdscr);
    if (r == ERR) {
      if (m.decoder.inSequence()) {
        int k = m.decoder.expired();
        if (k > 0 && !m.tooSmall) return k;
        continue;
      }
      if (errno == EINTR) continue;
      // A blocking read that keeps failing: the terminal is gone. Go as on
      // a hang-up.
      if (++m.errors > 50) onEndSignal(SIGHUP);
      continue;
    }
    m.errors = 0;
    if (r >= KEY_MIN) {
      if (r == KEY_RESIZE) {
        m.decoder.passKey();
        m.checkSize();
        continue;
      }
      if (!m.decoder.passKey() || m.tooSmall) continue;
      auto it = m.keys.find(r);
      if (it != m.keys.end()) return it->second;
      continue;   // a key we have no use for
    }
    const int k = m.decoder.feedByte(static_cast<uint8_t>(r));
    if (m.tooSmall) continue;
    if (k == KeyDecoder::kRefused) {
      ::beep();
      continue;
    }
    if (k > 0) return k;
  }
}

}  // namespace kl
