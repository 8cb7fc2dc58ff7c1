// Key codes as the procedures compare them. Printable characters are their
// code-page-437 byte (32..255, not 127).
#pragma once

namespace kl {

enum Key : int {
  kKeyNone = 0,
  kEsc = 256,
  kEnter = 257,
  kTab = 258,
  kBackspace = 259,
  kHome = 260,
  kEnd = 261,
  kUp = 262,
  kPgUp = 263,
  kRight = 264,
  kLeft = 265,
  kIns = 266,
  kDel = 267,
  kShiftTab = 268,
  kDown = 269,
  kPgDn = 270,
  kCtrlPgUp = 271,
  kCtrlPgDn = 272,
  kCtrlR = 273,
  kF1 = 2049,
  kF2 = 2050,
  kF3 = 2051,
  kF4 = 2052,
  kF5 = 2053,
  kF6 = 2054,
  kF7 = 2055,
  kF8 = 2056,
  kF9 = 2057,
  kF10 = 2058,
  kShiftF1 = 3585,
  kResize = 4000,   // the terminal changed size (handled inside the screen)
};

inline bool isPrintableKey(int k) { return k >= 32 && k <= 255 && k != 127; }

}  // namespace kl
