// The key decoder: what a terminal sends, turned into keys of keys.h. A pure
// state machine, fed bytes or characters and told when the escape delay has
// passed; it knows no terminal library.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/keys.h"

namespace kl {

// Turns what the terminal library hands over as plain bytes into keys: a
// lone Esc, control characters, typed text (UTF-8, as code-page-437 bytes)
// and the escape sequences the library did not recognise. Common sequences
// (xterm, tmux, rxvt and Linux console styles) are decoded; any other is
// swallowed whole, never read as "[", "1", ";" ... Time is passed in: call
// expired() when the escape delay went by with no byte while inSequence().
class KeyDecoder {
 public:
  static constexpr int kNothing = 0;   // nothing yet (or swallowed): read on
  static constexpr int kRefused = -1;  // a character code page 437 lacks: beep

  // A byte from the terminal. UTF-8 is put together here; a malformed
  // sequence is dropped without a sound and the byte that broke it counts.
  int feedByte(uint8_t b);
  // A character (a Unicode code point, not a library key code).
  int feed(char32_t c);
  int expired();
  // A library key code arrived: ends a pending sequence. False when the key
  // was the second half of Alt+key and is to be dropped.
  bool passKey();
  bool inSequence() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxF, kString, kStringEsc };
  int ground(char32_t c);
  int finishCsi(char32_t final);
  int finishSs3(char32_t final);
  State state_ = State::kGround;
  std::string params_;
  bool plain_ = true;   // no private marker or intermediate byte seen
  int utf8Left_ = 0;    // continuation bytes still to come
  char32_t utf8_ = 0;
  char32_t utf8Min_ = 0;   // the smallest code point this length may carry
};

}  // namespace kl
