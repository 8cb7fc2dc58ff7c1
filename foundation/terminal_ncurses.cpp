#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include "terminal_ncurses.h"

#include <ncursesw/curses.h>

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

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
std::terminate_handler g_previousTerminate = nullptr;

void writeAll(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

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

// PC colours by name onto curses colours.
constexpr short kCursesColour[8] = {
    COLOR_BLACK,    // 0 black
    COLOR_BLUE,     // 1 blue
    COLOR_GREEN,    // 2 green
    COLOR_CYAN,     // 3 cyan
    COLOR_RED,      // 4 red
    COLOR_MAGENTA,  // 5 magenta
    COLOR_YELLOW,   // 6 brown
    COLOR_WHITE,    // 7 light grey
};

// Our own codes for key strings the terminal description names but curses has
// not bound (out of the range curses hands out).
constexpr int kPrivateCtrlPgUp = 0x1F00;
constexpr int kPrivateCtrlPgDn = 0x1F01;

}  // namespace

struct NcursesTerminal::Impl {
  CellGrid last{};    // what the program last presented
  CellGrid drawn{};   // what stdscr holds
  bool drawnValid = false;
  int cursorRow = 0, cursorCol = 0;
  int cursorShown = -1;
  bool tooSmall = false;

  bool colour = false;
  bool sixteen = false;   // bright colours as colours 8..15
  struct Look {
    attr_t attrs = 0;
    short pair = 0;
    bool ready = false;
  };
  Look looks[256];
  short pairs[16][8] = {};   // fg (0..15), bg -> pair, 0 = none yet
  short nextPair = 1;

  KeyDecoder decoder;
  std::unordered_map<int, int> keys;   // curses key code -> our key
  int errors = 0;

  void buildKeyMap();
  const Look& look(uint8_t attr);
  void putCell(int r, int c, const Cell& cell);
  void draw(const CellGrid& cells);
  void placeCursor();
  void showCursor(int v);
  void showMessage();
  void checkSize();
  void redrawAll();
  void resume();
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

const NcursesTerminal::Impl::Look& NcursesTerminal::Impl::look(uint8_t attr) {
  Look& l = looks[attr];
  if (l.ready) return l;
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  bool bright = fg >= 8, blink = (attr & 0x80) != 0;
  l.attrs = blink ? A_BLINK : 0;
  if (!colour) {
    if (bg != 0) l.attrs |= A_REVERSE;
    if (bright) l.attrs |= A_BOLD;
  } else {
    short f = kCursesColour[fg & 7], b = kCursesColour[bg];
    if (bright && sixteen) f = static_cast<short>(f + 8);
    else if (bright) l.attrs |= A_BOLD;
    // Pairs are made as they are first needed; pair 0 stays the terminal's
    // own colours (for the cells beyond 80x25 and the too-small message), so
    // that resetting to it at the end of each update costs the fewest bytes.
    if (pairs[f][bg] != 0) {
      l.pair = pairs[f][bg];
    } else if (nextPair < COLOR_PAIRS && init_pair(nextPair, f, b) == OK) {
      pairs[f][bg] = nextPair;
      l.pair = nextPair++;
    } else {
      l.pair = 0;
    }
  }
  l.ready = true;
  return l;
}

void NcursesTerminal::Impl::putCell(int r, int c, const Cell& cell) {
  const Look& l = look(cell.attr);
  wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, text, l.attrs, l.pair, nullptr);
  mvwadd_wchnstr(stdscr, r, c, &cc, 1);   // no wrap, no cursor advance
}

void NcursesTerminal::Impl::draw(const CellGrid& cells) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      if (!drawnValid || !(drawn[r][c] == cells[r][c])) {
        putCell(r, c, cells[r][c]);
        drawn[r][c] = cells[r][c];
      }
  drawnValid = true;
}

void NcursesTerminal::Impl::showCursor(int v) {
  if (cursorShown == v) return;
  curs_set(v);
  cursorShown = v;
}

void NcursesTerminal::Impl::placeCursor() {
  if (cursorRow > 0 && cursorCol > 0 && cursorRow <= kScreenRows && cursorCol <= kScreenCols) {
    leaveok(stdscr, FALSE);
    showCursor(1);
    wmove(stdscr, cursorRow - 1, cursorCol - 1);
  } else {
    showCursor(0);
    leaveok(stdscr, TRUE);
  }
}

void NcursesTerminal::Impl::showMessage() {
  int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
  werase(stdscr);
  drawnValid = false;
  showCursor(0);
  leaveok(stdscr, TRUE);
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

void NcursesTerminal::Impl::redrawAll() {
  werase(stdscr);
  drawnValid = false;
  draw(last);
  placeCursor();
  clearok(curscr, TRUE);
  wrefresh(stdscr);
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
  impl_->buildKeyMap();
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
  if (m.tooSmall) return;   // the message stays until the terminal is enlarged
  m.draw(cells);
  m.placeCursor();
  wrefresh(stdscr);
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
