// The screen engine's own state, shared by its source files (the engine, the
// help window). Not for use outside foundation/screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/screen/screen.h"

namespace kl {

struct Screen::Impl {
  explicit Impl(Terminal& t) : term(t) {
    for (auto& row : cells)
      for (Cell& c : row) c = Cell{};
  }
  Terminal& term;
  CellGrid cells;
  std::vector<Window::Impl*> stack;   // open windows, innermost last
  std::vector<std::pair<int, int>> alerts;
  int colour = -1;
  bool placed = false;                // a text was shown: placement point valid
  int placeRow = 0, placeCol = 0;     // the row of that text, its column plus width
  std::string helpPath;
  bool insert = true;
  int cursorRow = 0, cursorCol = 0;

  void present() { term.present(cells, cursorRow, cursorCol); }
  // The next key; resizes and empty reads are not keys.
  int readKey() {
    for (;;) {
      present();
      int k = term.readKey();
      if (k == kResize || k == kKeyNone) continue;
      return k;
    }
  }
  bool terminating(int key) const {
    if (alerts.empty()) return key == kEsc;
    for (auto [a, b] : alerts)
      if (key >= a && key <= b) return true;
    return false;
  }
  static bool onScreen(int r, int c) { return r >= 1 && r <= kScreenRows && c >= 1 && c <= kScreenCols; }
  Cell& at(int r, int c) { return cells[r - 1][c - 1]; }
};

inline bool isHelpKey(int k) { return k == kF1 || k == kShiftF1; }

}  // namespace kl
