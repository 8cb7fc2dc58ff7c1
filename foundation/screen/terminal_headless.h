// A terminal for tests: scripted keys in, the presented cells out.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/screen/screen.h"

namespace kl {

// Thrown by readKey when the script has no key left, so a test that feeds too
// few keys ends instead of hanging.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("headless terminal: no scripted key left") {}
};

class HeadlessTerminal : public Terminal {
 public:
  void press(int key) { keys_.push_back(key); }
  void press(std::initializer_list<int> keys) {
    for (int k : keys) keys_.push_back(k);
  }
  // Each character of a UTF-8 text as its code-page-437 key.
  void type(std::string_view utf8);
  std::size_t pending() const { return keys_.size(); }

  int readKey() override;
  void present(const CellGrid& cells, int cursorRow, int cursorCol) override;
  void beep() override { ++beeps; }

  // What was last presented, 1-based rows.
  std::string rowText(int row) const;   // UTF-8, 80 characters
  std::string rowBytes(int row) const;  // code-page-437 bytes
  std::string rowAttrs(int row) const;  // two upper-case hex digits per cell, e.g. "171703..."
  const Cell& cell(int row, int col) const { return shown[row - 1][col - 1]; }

  CellGrid shown{};
  int cursorRow = 0, cursorCol = 0;
  int beeps = 0;
  int presents = 0;

 private:
  std::deque<int> keys_;
};

}  // namespace kl
