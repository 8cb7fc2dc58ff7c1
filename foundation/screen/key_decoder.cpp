/*
 * Turns terminal input into key codes, one byte or character at a time. feedByte assembles UTF-8
 * and passes whole characters to feed, a state machine that collects escape sequences and leaves
 * their meaning to finishCsi and finishSs3; plain characters go through ground. The state lives
 * between calls, so a sequence may arrive in pieces, and kNothing means that no key has come out
 * yet. A lone Esc looks like the start of a sequence, so the caller must use expired() to have it
 * reported once nothing more follows.
 */
#include "foundation/screen/key_decoder.h"

#include "foundation/base/cp437.h"

namespace kl {

int KeyDecoder::ground(char32_t c) {
  switch (c) {
    case 27: state_ = State::kEscape; return kNothing;
    case 9: return kTab;
    case 10: case 13: return kEnter;
    case 8: case 127: return kBackspace;
    case 18: return kCtrlR;
    default: break;
  }
  // The remaining control characters are refused, which is not the same as kNothing: a key was
  // pressed but has no use.
  if (c < 32) return kRefused;
  int b = typedToCp437(c);
  return isPrintableKey(b) ? b : kRefused;
}

int KeyDecoder::feedByte(uint8_t b) {
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      // Each further byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8Left_ > 0) return kNothing;
      const char32_t c = utf8_;
      // Drops characters written in more bytes than they need, surrogates and values beyond
      // Unicode. utf8Min_ is the smallest value that needs the announced length.
      if (c < utf8Min_ || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNothing;
      return feed(c);
    }
    utf8Left_ = 0;   // cut short: dropped, and this byte starts afresh
  }
  if (b < 0x80) return feed(b);
  // C0 and C1 are left out because they could only begin an overlong form.
  if (b >= 0xC2 && b <= 0xDF) { utf8Left_ = 1; utf8_ = b & 0x1F; utf8Min_ = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { utf8Left_ = 2; utf8_ = b & 0x0F; utf8Min_ = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { utf8Left_ = 3; utf8_ = b & 0x07; utf8Min_ = 0x10000; }
  return kNothing;   // a lead byte, or a byte that cannot start a character
}

int KeyDecoder::feed(char32_t c) {
  switch (state_) {
    case State::kGround:
      return ground(c);
    case State::kEscape:
      // Parameters of the previous sequence must be gone before a new one begins.
      params_.clear();
      plain_ = true;
      switch (c) {
        case '[': state_ = State::kCsi; return kNothing;
        case 'O': state_ = State::kSs3; return kNothing;
        // Strings the terminal sends, such as its replies, are swallowed to their end so that
        // their text is not taken for typing.
        case ']': case 'P': case '_': case '^': case 'X':
          state_ = State::kString; return kNothing;
        // The state stays kEscape, so Esc Esc [ A still gives the Up key.
        case 27: return kNothing;   // Alt with a sequence: the sequence follows
        case 9: state_ = State::kGround; return kShiftTab;   // Linux console back-tab
        default: state_ = State::kGround; return kNothing;   // Alt+key: dropped
      }
    case State::kCsi:
      // The Linux console sends F1 to F5 as "\E[[A" to "\E[[E"; only a second bracket directly
      // after the first counts.
      if (c == '[' && params_.empty() && plain_) { state_ = State::kLinuxF; return kNothing; }
      if (c >= 0x30 && c <= 0x3F) {
        // Marks a private sequence: it is read to its end, but finishCsi makes no key of it.
        if (c == '<' || c == '=' || c == '>' || c == '?') plain_ = false;
        // Characters beyond the sixteenth are read but not stored, so endless input cannot make
        // the string grow.
        if (params_.size() < 16) params_ += static_cast<char>(c);
        return kNothing;
      }
      if (c >= 0x20 && c <= 0x2F) { plain_ = false; return kNothing; }
      if (c >= 0x40 && c <= 0x7E) { state_ = State::kGround; return finishCsi(c); }
      // The state is reset before ground() is called, because an Esc here makes ground() set
      // kEscape for a new sequence.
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
      // Relies on the function key codes being consecutive: "C" gives kF1 + 2, which is F3.
      if (c >= 'A' && c <= 'E') return kF1 + static_cast<int>(c - 'A');
      if (c >= 0x20 && c <= 0x7E) return kNothing;
      return ground(c);
    case State::kString:
      if (c == 7) state_ = State::kGround;
      else if (c == 27) state_ = State::kStringEsc;
      return kNothing;
    // Takes the character after Esc as the end of the string, normally the backslash of "\E\\",
    // and drops it.
    case State::kStringEsc:
      state_ = State::kGround;
      return kNothing;
  }
  return kNothing;
}

// Only a bare Esc becomes a key; any other unfinished sequence is dropped without a result.
int KeyDecoder::expired() {
  State s = state_;
  state_ = State::kGround;
  return s == State::kEscape ? kEsc : kNothing;
}

// Drops an unfinished sequence and a half-read UTF-8 character; the result is false only when a
// bare Esc was waiting.
bool KeyDecoder::passKey() {
  State s = state_;
  state_ = State::kGround;
  utf8Left_ = 0;
  return s != State::kEscape;
}

namespace {
// Parameters "a;b" as numbers: a missing one is `dflt`, a malformed one -1.
int number(const std::string& s, int dflt) {
  if (s.empty()) return dflt;
  // Keeps the value at 9999 or less; the callers turn the -1 into no key.
  if (s.size() > 4) return -1;
  int n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  return n;
}
// "6;5" gives 6 and 5, and "" gives the default twice. With a third number the second part still
// holds a ";" and becomes -1.
void split(const std::string& p, int& a, int& b, int dflt) {
  std::size_t semi = p.find(';');
  a = number(p.substr(0, semi), dflt);
  b = semi == std::string::npos ? dflt : number(p.substr(semi + 1), dflt);
}
int cursorKey(char32_t f) {
  switch (f) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    // The callers test the result as a condition, so kNothing has to be 0.
    default: return KeyDecoder::kNothing;
  }
}
// F1..F4 as "P".."S" with xterm's modifier number m (1 none, 2 Shift).
int pfKey(char32_t f, int m) {
  if (f < 'P' || f > 'S') return KeyDecoder::kNothing;
  if (m == 1) return kF1 + static_cast<int>(f - 'P');
  if (m == 2 && f == 'P') return kShiftF1;
  return KeyDecoder::kNothing;
}
}  // namespace

int KeyDecoder::finishCsi(char32_t f) {
  if (!plain_) return kNothing;
  int a, m;
  split(params_, a, m, 1);
  if (a < 0 || m < 1) return kNothing;
  if (f == 'Z') return kShiftTab;
  if (f == '~') {
    // The modifier is sent as 1 plus a bit mask in which 4 is Ctrl: "6;5~" gives (5 - 1) & 4, so
    // Ctrl-PgDn.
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
    // The numbering skips 16, so F6 starts at 17 and 18 is F7.
    if (a >= 17 && a <= 21) return kF6 + (a - 17);
    if (a == 23) return kCtrlPgUp;   // F11 stands in for Ctrl-PgUp
    if (a == 24) return kCtrlPgDn;   // F12 for Ctrl-PgDn
    return kNothing;
  }
  if (int k = cursorKey(f)) return k;   // any modifier: the plain key
  // F1 to F4 count here only with parameters, as in "1;2P" for Shift-F1; without any they are
  // recognised in the "\EO" form by finishSs3.
  if (params_.empty()) return kNothing;
  return pfKey(f, m);
}

int KeyDecoder::finishSs3(char32_t f) {
  int a, m;
  split(params_, a, m, 1);
  // "\EO2P" is the old xterm form of Shift-F1: the only number is the modifier.
  int mod = params_.find(';') == std::string::npos ? a : m;
  // With no parameters split gives the default 1, which means no modifier.
  if (mod < 1) return kNothing;
  if (int k = cursorKey(f)) return k;
  if (int k = pfKey(f, mod)) return k;
  if (mod != 1) return kNothing;
  // The numeric keypad in application mode.
  if (f == 'M') return kEnter;
  // The letters follow the digits in order: "u" is five after "p" and gives "5".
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
