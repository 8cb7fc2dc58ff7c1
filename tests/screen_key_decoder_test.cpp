// The key decoder on its own: characters in, keys out, the escape delay
// passed in by hand. The byte sequences are those real terminals send
// (xterm, tmux, rxvt, the Linux console) and some they send back unasked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/screen/key_decoder.h"

namespace kl {
namespace {

// U+FFFF is a Unicode noncharacter, so it does not collide with the text a case wants to feed.
constexpr char32_t kDelay = U'\uFFFF';   // in an input: the escape delay passes
// A refusal is a result of its own: the input was understood but has no use as a key. Input that
// is merely dropped gives kNothing.
constexpr int kBeep = KeyDecoder::kRefused;

// Feeds `input`, then lets the delay pass once more; returns every key (and
// refusal) the decoder gave.
std::vector<int> decode(std::u32string_view input) {
  KeyDecoder d;
  std::vector<int> out;
  // Most steps inside a sequence give kNothing. It is filtered out, so the expected lists hold
  // only keys and refusals.
  auto take = [&](int k) {
    if (k != KeyDecoder::kNothing) out.push_back(k);
  };
  for (char32_t c : input) take(c == kDelay ? d.expired() : d.feed(c));
  // Settles whatever is still pending. For a lone Esc this is the call that yields kEsc, since
  // feed() cannot yet tell it from the start of a sequence.
  take(d.expired());
  // Checked for each input passed through here: once the delay has passed, the decoder must be
  // idle, whatever it was fed.
  EXPECT_FALSE(d.inSequence());
  return out;
}

struct Case {
  const char* name;
  std::u32string input;
  std::vector<int> keys;
};

// Prints the keys as decimal codes for the failure message.
std::string show(const std::vector<int>& keys) {
  std::string s;
  for (int k : keys) s += std::to_string(k) + " ";
  return s;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(decode(c.input), c.keys) << c.name << ": got " << show(decode(c.input));
}

// Printable characters come out as code page 437 bytes, so U+00E9 gives 0x82. A character without
// a printable byte there is refused, not dropped. Among the control characters tried, Ctrl-R gets
// through as a key, while Ctrl-A and Ctrl-S are refused.
TEST(KeyDecoder, TypedCharactersAndControls) {
  check({
      {"letter", U"a", {'a'}},
      {"letters stay apart", U"Ab1", {'A', 'b', '1'}},
      {"blank", U" ", {' '}},
      {"accented letter as its code page 437 byte", U"\u00e9", {0x82}},
      {"box character", U"\u2550", {0xCD}},
      {"no-break space is byte 255", U"\u00a0", {255}},
      {"euro sign: not in code page 437", U"\u20ac", {kBeep}},
      {"a smiley is byte 1, not a printable key", U"\u263a", {kBeep}},
      {"Tab", U"\t", {kTab}},
      {"Enter as CR", U"\r", {kEnter}},
      {"Enter as LF", U"\n", {kEnter}},
      {"Backspace as DEL", U"\x7f", {kBackspace}},
      {"Backspace as BS", U"\b", {kBackspace}},
      {"Ctrl-A refused", U"\x01", {kBeep}},
      {"Ctrl-R, the family screen's redo", U"\x12", {kCtrlR}},
      {"Ctrl-S refused", U"\x13", {kBeep}},
  });
}

// What follows Esc decides its meaning. If the delay passes first, it was the key itself; a
// character arriving sooner makes the pair an Alt combination, which gives neither a key nor a
// beep. Esc followed by Tab is the exception and means Shift-Tab.
TEST(KeyDecoder, EscAloneAndAlt) {
  check({
      {"Esc alone, once the delay passes", U"\x1b", {kEsc}},
      {"Esc, delay, a letter", U"\x1b\uFFFFy", {kEsc, 'y'}},
      {"two Esc presses apart", U"\x1b\uFFFF\x1b\uFFFF", {kEsc, kEsc}},
      {"Alt+x is dropped whole", U"\x1bx", {}},
      {"Alt+x, then a letter", U"\x1bxa", {'a'}},
      {"Alt+accented letter dropped", U"\x1b\u00e9", {}},
      {"Esc Tab is the console's back-tab", U"\x1b\t", {kShiftTab}},
  });
}

// The number after the semicolon is 1 plus the modifiers, with Shift as 1 and Ctrl as 4: 2 is
// Shift, 5 is Ctrl, 6 is both. The cursor keys here ignore it, and PgUp and PgDn look only for
// Ctrl, so 6;6 is still Ctrl-PgDn. For function keys Shift-F1 has a meaning; the other modified
// ones tried are recognised and give nothing.
TEST(KeyDecoder, SequencesTheLibraryMayNotKnow) {
  check({
      // Cursor keys, normal and application mode, with modifiers taken plain.
      {"Up CSI", U"\x1b[A", {kUp}},
      {"Down CSI", U"\x1b[B", {kDown}},
      {"Right CSI", U"\x1b[C", {kRight}},
      {"Left CSI", U"\x1b[D", {kLeft}},
      {"Up SS3", U"\x1bOA", {kUp}},
      {"Ctrl-Down", U"\x1b[1;5B", {kDown}},
      {"Alt-Up after a second Esc", U"\x1b\x1b[A", {kUp}},
      // Home and End in their four spellings.
      {"Home vt220 (tmux)", U"\x1b[1~", {kHome}},
      {"End vt220 (tmux)", U"\x1b[4~", {kEnd}},
      {"Home rxvt", U"\x1b[7~", {kHome}},
      {"End rxvt", U"\x1b[8~", {kEnd}},
      {"Home CSI H", U"\x1b[H", {kHome}},
      {"End CSI F", U"\x1b[F", {kEnd}},
      {"Home SS3", U"\x1bOH", {kHome}},
      {"End SS3", U"\x1bOF", {kEnd}},
      {"Ins", U"\x1b[2~", {kIns}},
      {"Del", U"\x1b[3~", {kDel}},
      {"PgUp", U"\x1b[5~", {kPgUp}},
      {"PgDn", U"\x1b[6~", {kPgDn}},
      {"Shift-PgUp is PgUp", U"\x1b[5;2~", {kPgUp}},
      {"Ctrl-PgUp", U"\x1b[5;5~", {kCtrlPgUp}},
      {"Ctrl-PgDn", U"\x1b[6;5~", {kCtrlPgDn}},
      {"Ctrl-Shift-PgDn keeps Ctrl", U"\x1b[6;6~", {kCtrlPgDn}},
      {"Shift-Tab", U"\x1b[Z", {kShiftTab}},
      // Function keys.
      {"F1 SS3", U"\x1bOP", {kF1}},
      {"F4 SS3", U"\x1bOS", {kF4}},
      {"F1 rxvt", U"\x1b[11~", {kF1}},
      {"F5", U"\x1b[15~", {kF5}},
      {"F6", U"\x1b[17~", {kF6}},
      {"F10", U"\x1b[21~", {kF10}},
      {"F1 console", U"\x1b[[A", {kF1}},
      {"F5 console", U"\x1b[[E", {kF5}},
      {"F11 stands for Ctrl-PgUp", U"\x1b[23~", {kCtrlPgUp}},
      {"F12 stands for Ctrl-PgDn", U"\x1b[24~", {kCtrlPgDn}},
      {"Shift-F1 xterm", U"\x1b[1;2P", {kShiftF1}},
      {"Shift-F1 old xterm", U"\x1bO2P", {kShiftF1}},
      {"Shift-F2 has no use", U"\x1b[1;2Q", {}},
      {"Ctrl-F1 has no use", U"\x1b[1;5P", {}},
      {"Shift-F5 has no use", U"\x1b[15;2~", {}},
      // The keypad in application mode.
      {"keypad Enter", U"\x1bOM", {kEnter}},
      {"keypad 1", U"\x1bOq", {'1'}},
      {"keypad minus", U"\x1bOm", {'-'}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  check({
      {"unknown final byte", U"\x1b[1;5Xa", {'a'}},
      {"unknown key number", U"\x1b[99~a", {'a'}},
      {"device attributes reply", U"\x1b[?1;2ca", {'a'}},
      {"bracketed paste marker", U"\x1b[200~a", {'a'}},
      {"intermediate byte", U"\x1b[1 qa", {'a'}},
      {"cursor report", U"\x1b[12;40Ra", {'a'}},
      {"overlong parameters", U"\x1b[" + std::u32string(100, U'1') + U"~a", {'a'}},
      {"unknown SS3", U"\x1bO~a", {'a'}},
      {"unknown console key", U"\x1b[[Za", {'a'}},
      {"colour reply ended by ST", U"\x1b]11;rgb:0000/0000/0000\x1b\\a", {'a'}},
      {"colour reply ended by BEL", U"\x1b]11;rgb:0000/0000/0000\x07" U"a", {'a'}},
      {"unknown then known", U"\x1b[1;5X\x1b[A", {kUp}},
      {"two known in a row", U"\x1b[A\x1bOB\x1b[6~", {kUp, kDown, kPgDn}},
      // Cut off: what came is dropped when the delay passes, nothing leaks.
      {"cut off CSI", U"\x1b[1;\uFFFFa", {'a'}},
      {"cut off SS3", U"\x1bO\uFFFFa", {'a'}},
      {"cut off string", U"\x1b]11;rgb\uFFFFa", {'a'}},
      // A control character breaks a sequence and still counts.
      {"Enter inside CSI", U"\x1b[1\r", {kEnter}},
      {"Esc inside CSI starts again", U"\x1b[1\x1b[B", {kDown}},
  });
}

// Bytes as the terminal sends them: UTF-8 put together, malformed input
// dropped without blocking what follows.
std::vector<int> decodeBytes(std::string_view bytes) {
  KeyDecoder d;
  std::vector<int> out;
  // Bytes that do not yet complete a character give kNothing, so a multi-byte character adds one
  // entry at most.
  for (char b : bytes)
    if (int k = d.feedByte(static_cast<uint8_t>(b)); k != KeyDecoder::kNothing) out.push_back(k);
  // As in decode(), lets the delay pass at the end so that a pending Esc or sequence is settled.
  if (int k = d.expired(); k != KeyDecoder::kNothing) out.push_back(k);
  return out;
}

// C3 A9 gives (3 << 6) + 0x29 = 0xE9, which is byte 0x82 in code page 437. A well-formed character
// without such a byte is refused with a beep, but malformed input disappears silently. C0 AF would
// work out to 0x2F, a slash, and is dropped because that is not its shortest form; F4 90 80 80
// would be 0x110000, above the Unicode limit of 0x10FFFF.
TEST(KeyDecoder, Utf8Bytes) {
  struct ByteCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
  };
  // The literals are split before the a because a hex escape takes in as many hex digits as
  // follow, and a is one of them.
  const ByteCase cases[] = {
      {"ASCII", "ab", {'a', 'b'}},
      {"two bytes", "\xc3\xa9", {0x82}},
      {"three bytes", "\xe2\x95\x90", {0xCD}},
      {"four bytes: no such byte", "\xf0\x9f\x98\x80", {kBeep}},
      {"Latin-1 e-acute, then a letter", "\xe9" "a", {'a'}},
      {"stray continuation byte", "\x80" "a", {'a'}},
      {"cut short by Esc", "\xc3\x1b[A", {kUp}},
      {"overlong form of a slash", "\xc0\xaf" "a", {'a'}},
      {"overlong three bytes", "\xe0\x80\xaf" "a", {'a'}},
      {"surrogate", "\xed\xa0\x80" "a", {'a'}},
      {"beyond Unicode", "\xf4\x90\x80\x80" "a", {'a'}},
      {"UTF-8 inside an Alt: dropped", "\x1b\xc3\xa9" "a", {'a'}},
  };
  for (const ByteCase& c : cases) EXPECT_EQ(decodeBytes(c.bytes), c.keys) << c.name;
}

// passKey() is for a key that arrives already decoded while the decoder may hold a partial
// sequence. Its result says whether that key counts, and the partial sequence is discarded in
// either case.
TEST(KeyDecoder, LibraryKeysEndSequences) {
  KeyDecoder d;
  d.feed(27);
  EXPECT_FALSE(d.passKey()) << "Esc then a key: Alt+key, dropped";
  EXPECT_FALSE(d.inSequence());
  EXPECT_TRUE(d.passKey()) << "a key on its own passes";
  // Unlike the single Esc above, Esc [ 1 cannot be the Alt prefix of the key that follows, so the
  // remains are dropped and the key is kept.
  d.feed(27);
  d.feed('[');
  d.feed('1');
  EXPECT_TRUE(d.passKey()) << "a broken CSI is dropped, the key passes";
  // Had the broken sequence still been open, the a would have been taken as its final byte and
  // given no key.
  EXPECT_EQ(d.feed('a'), 'a');
}

}  // namespace
}  // namespace kl
