// The terminal for people, on ncursesw: code-page-437 bytes shown as their
// Unicode characters, PC colours mapped by name, keys decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/cp437.h"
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

// ----- KeyDecoder (inline: a pure state machine, tested without a terminal) --

inline int KeyDecoder::ground(char32_t c) {
  switch (c) {
    case 27: state_ = State::kEscape; return kNothing;
    case 9: return kTab;
    case 10: case 13: return kEnter;
    case 8: case 127: return kBackspace;
    default: break;
  }
  if (c < 32) return kRefused;
  int b = typedToCp437(c);
  return isPrintableKey(b) ? b : kRefused;
}

inline int KeyDecoder::feedByte(uint8_t b) {
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8Left_ > 0) return kNothing;
      const char32_t c = utf8_;
      if (c < utf8Min_ || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNothing;
      return feed(c);
    }
    utf8Left_ = 0;   // cut short: dropped, and this byte starts afresh
  }
  if (b < 0x80) return feed(b);
  if (b >= 0xC2 && b <= 0xDF) { utf8Left_ = 1; utf8_ = b & 0x1F; utf8Min_ = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { utf8Left_ = 2; utf8_ = b & 0x0F; utf8Min_ = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { utf8Left_ = 3; utf8_ = b & 0x07; utf8Min_ = 0x10000; }
  return kNothing;   // a lead byte, or a byte that cannot start a character
}

inline int KeyDecoder::feed(char32_t c) {
  switch (state_) {
    case State::kGround:
      return ground(c);
    case State::kEscape:
      params_.clear();
      plain_ = true;
      switch (c) {
        case '[': state_ = State::kCsi; return kNothing;
        case 'O': state_ = State::kSs3; return kNothing;
        case ']': case 'P': case '_': case '^': case 'X':
          state_ = State::kString; return kNothing;
        case 27: return kNothing;   // Alt with a sequence: the sequence follows
        case 9: state_ = State::kGround; return kShiftTab;   // Linux console back-tab
        default: state_ = State::kGround; return kNothing;   // Alt+key: dropped
      }
    case State::kCsi:
      if (c == '[' && params_.empty() && plain_) { state_ = State::kLinuxF; return kNothing; }
      if (c >= 0x30 && c <= 0x3F) {
        if (c == '<' || c == '=' || c == '>' || c == '?') plain_ = false;
        if (params_.size() < 16) params_ += static_cast<char>(c);
        return kNothing;
      }
      if (c >= 0x20 && c <= 0x2F) { plain_ = false; return kNothing; }
      if (c >= 0x40 && c <= 0x7E) { state_ = State::kGround; return finishCsi(c); }
      state_ = State::kGround;   // broken sequence: dropped, the character counts
      return ground(c);
    case State::kSs3:
      if (c >= 0x30 && c <= 0x3F) {
        if (params_.size() < 16) params_ += static_cast<char>(c);
        return kNothing;
      }
      state_ = State::kGround;
      if (c >= 0x40 && c <= 0x7E) return finishSs3(c);
      return ground(c);
    case State::kLinuxF:
      state_ = State::kGround;
      if (c >= 'A' && c <= 'E') return kF1 + static_cast<int>(c - 'A');
      if (c >= 0x20 && c <= 0x7E) return kNothing;
      return ground(c);
    case State::kString:
      if (c == 7) state_ = State::kGround;
      else if (c == 27) state_ = State::kStringEsc;
      return kNothing;
    case State::kStringEsc:
      state_ = State::kGround;
      return kNothing;
  }
  return kNothing;
}

inline int KeyDecoder::expired() {
  State s = state_;
  state_ = State::kGround;
  return s == State::kEscape ? kEsc : kNothing;
}

inline bool KeyDecoder::passKey() {
  State s = state_;
  state_ = State::kGround;
  utf8Left_ = 0;
  return s != State::kEscape;
}

namespace keydecoder_detail {
// Parameters "a;b" as numbers: a missing one is `dflt`, a malformed one -1.
inline int number(const std::string& s, int dflt) {
  if (s.empty()) return dflt;
  if (s.size() > 4) return -1;
  int n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  return n;
}
inline void split(const std::string& p, int& a, int& b, int dflt) {
  std::size_t semi = p.find(';');
  a = number(p.substr(0, semi), dflt);
  b = semi == std::string::npos ? dflt : number(p.substr(semi + 1), dflt);
}
inline int cursorKey(char32_t f) {
  switch (f) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    default: return KeyDecoder::kNothing;
  }
}
// F1..F4 as "P".."S" with xterm's modifier number m (1 none, 2 Shift).
inline int pfKey(char32_t f, int m) {
  if (f < 'P' || f > 'S') return KeyDecoder::kNothing;
  if (m == 1) return kF1 + static_cast<int>(f - 'P');
  if (m == 2 && f == 'P') return kShiftF1;
  return KeyDecoder::kNothing;
}
}  // namespace keydecoder_detail

inline int KeyDecoder::finishCsi(char32_t f) {
  using namespace keydecoder_detail;
  if (!plain_) return kNothing;
  int a, m;
  split(params_, a, m, 1);
  if (a < 0 || m < 1) return kNothing;
  if (f == 'Z') return kShiftTab;
  if (f == '~') {
    bool ctrl = ((m - 1) & 4) != 0;
    switch (a) {
      case 1: case 7: return kHome;
      case 2: return kIns;
      case 3: return kDel;
      case 4: case 8: return kEnd;
      case 5: return ctrl ? kCtrlPgUp : kPgUp;
      case 6: return ctrl ? kCtrlPgDn : kPgDn;
      default: break;
    }
    if (m != 1) return kNothing;   // modified function keys have no use here
    if (a >= 11 && a <= 15) return kF1 + (a - 11);
    if (a >= 17 && a <= 21) return kF6 + (a - 17);
    if (a == 23) return kCtrlPgUp;   // F11 stands in for Ctrl-PgUp
    if (a == 24) return kCtrlPgDn;   // F12 for Ctrl-PgDn
    return kNothing;
  }
  if (int k = cursorKey(f)) return k;   // any modifier: the plain key
  if (params_.empty()) return kNothing;
  return pfKey(f, m);
}

inline int KeyDecoder::finishSs3(char32_t f) {
  using namespace keydecoder_detail;
  int a, m;
  split(params_, a, m, 1);
  // "\EO2P" is the old xterm form of Shift-F1: the only number is the modifier.
  int mod = params_.find(';') == std::string::npos ? a : m;
  if (mod < 1) return kNothing;
  if (int k = cursorKey(f)) return k;
  if (int k = pfKey(f, mod)) return k;
  if (mod != 1) return kNothing;
  // The numeric keypad in application mode.
  if (f == 'M') return kEnter;
  if (f >= 'p' && f <= 'y') return '0' + static_cast<int>(f - 'p');
  switch (f) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return kNothing;
  }
}

}  // namespace kl
