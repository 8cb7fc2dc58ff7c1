// The terminal for people, on ncursesw: code-page-437 bytes shown as their
// Unicode characters, PC colours mapped by name, keys decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/screen/screen.h"

namespace kl {

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal. Throws std::runtime_error with a message for
  // the user when input or output is not a terminal or TERM is unknown.
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Keys of keys.h. F11 and F12 also give Ctrl-PgUp and Ctrl-PgDn, which many
  // terminals keep for themselves. A resize is dealt with here (redrawn, or
  // the too-small message until the terminal is big enough) and never
  // returned as a key.
  int readKey() override;
  void present(const CellGrid& cells, int cursorRow, int cursorCol) override;
  void beep() override;

  // Gives the terminal back as it was, if curses holds it; safe to call more
  // than once and from a signal handler's path out.
  static void restore();
  // Restores the terminal and ends the process on SIGINT, SIGTERM and SIGHUP.
  // Also SIGQUIT (likewise, status 128 + signal), and restores it before a
  // crash signal or an uncaught exception takes its usual course. The
  // handlers use only async-signal-safe calls (prepared bytes, tcsetattr).
  static void installSignalHandlers();

  // Shown instead of the cells while the terminal is smaller than 80x25.
  static constexpr const char* kTooSmallMessage =
      "KINLEDGER needs a terminal of at least 80 columns and 25 rows; please enlarge this one.";
  // How long a lone Esc waits for the rest of a sequence, in milliseconds.
  static constexpr int kEscapeDelayMs = 25;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl
