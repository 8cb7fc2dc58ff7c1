// The terminal for people, on ncursesw: code-page-437 bytes shown as their
// Unicode characters, PC colours mapped by name, keys decoded.
#pragma once

#include <cstddef>

#include "screen.h"

namespace kl {

class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal();   // takes over the terminal
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  int readKey() override;
  void present(const CellGrid& cells, int cursorRow, int cursorCol) override;
  void beep() override;

  // Gives the terminal back as it was, if curses holds it; safe to call more
  // than once and from a signal handler's path out.
  static void restore();
  // Restores the terminal and ends the process on SIGINT, SIGTERM and SIGHUP.
  static void installSignalHandlers();
};

}  // namespace kl
