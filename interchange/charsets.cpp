#include "interchange/charsets.h"

#include <iconv.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/base/cp437.h"

namespace kl::gedcom {

namespace {

// One row of the ANSEL table: a byte, its code point, whether it is a
// diacritic that precedes its letter. Made at build time from ansel.tsv.
struct AnselRow {
  uint8_t byte;
  char32_t code;
  bool combining;
};
constexpr AnselRow kAnsel[] = {
#include "interchange/ansel_table.inc"
};

void appendUtf8(std::string& out, char32_t c) {
  uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// The line (from 1) that byte `offset` lies on; CR LF counts as one end.
int lineAt(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
  }
  return line;
}

std::string hexByte(uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// UTF-16 after its byte-order mark, to UTF-8.
bool fromUtf16(std::string_view raw, bool bigEndian, std::string& out, std::string& error) {
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<uint8_t>(raw[i]), b = static_cast<uint8_t>(raw[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  int line = 1;
  out.reserve(raw.size() / 2);
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < raw.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      error = "line " + std::to_string(line) + ": a broken UTF-16 surrogate pair";
      return false;
    }
    if (c == '\n') ++line;
    appendUtf8(out, c);
  }
  if (raw.size() % 2 != 0) {
    error = "line " + std::to_string(line) + ": the file ends in the middle of a UTF-16 character";
    return false;
  }
  return true;
}

// The value of the header's "1 CHAR" line, upper case; "" when there is none.
std::string charLine(std::string_view raw, int& lineNo) {
  std::size_t at = 0;
  int line = 0;
  while (at < raw.size()) {
    std::size_t end = raw.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view l = raw.substr(at, end - at);
    ++line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (line > 1 && !l.empty() && l.front() == '0') break;   // the header is over
    if (l.size() > 7 && l.substr(0, 7) == "1 CHAR ") {
      std::string v(l.substr(7));
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
      for (char& c : v) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      lineNo = line;
      return v;
    }
    at = end;
    if (at < raw.size() && raw[at] == '\r' && at + 1 < raw.size() && raw[at + 1] == '\n') ++at;
    ++at;
  }
  return "";
}

// Where the run of ASCII bytes other than NUL that starts at `i` ends,
// looked at eight bytes at a time: most of a file is such a run.
std::size_t asciiEnd(std::string_view s, std::size_t i) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const std::size_t n = s.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {   // sixteen at a time: a high bit, or a NUL, ends the run
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    if (_mm_movemask_epi8(_mm_or_si128(w, _mm_cmpeq_epi8(w, zero))) != 0) break;
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if ((w & kHighs) != 0 || ((w - kOnes) & ~w & kHighs) != 0) break;
    i += 8;
  }
  while (i < n && static_cast<uint8_t>(s[i]) < 0x80 && s[i] != 0) ++i;
  return i;
}

bool checkUtf8(std::string_view s, std::string& error, const char* set) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  std::size_t i = 0;
  while ((i = asciiEnd(s, i)) < s.size()) {
    utf8proc_int32_t c;
    const auto n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    if (n <= 0 || c == 0) {
      error = "line " + std::to_string(lineAt(s, i)) + ": byte " + hexByte(static_cast<uint8_t>(s[i])) +
              " is not valid " + set;
      return false;
    }
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// ANSEL: diacritics come before their letter; Unicode wants them after.
void fromAnsel(std::string_view raw, std::string& out, std::vector<LineNote>& dropped) {
  const AnselRow* table[256] = {};
  for (const AnselRow& r : kAnsel) table[r.byte] = &r;
  std::string marks;   // diacritics waiting for their letter
  int line = 1;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto b = static_cast<uint8_t>(raw[i]);
    if (b < 0x80) {
      if (b == '\r' || b == '\n') {
        out += marks;   // a diacritic at the end of a line keeps its place
        marks.clear();
        if (b == '\n' || i + 1 >= raw.size() || raw[i + 1] != '\n') ++line;
        out += static_cast<char>(b);
        continue;
      }
      out += static_cast<char>(b);
      out += marks;
      marks.clear();
      continue;
    }
    const AnselRow* r = table[b];
    if (r == nullptr) {
      dropped.push_back({line, "the byte " + hexByte(b) + " has no meaning in ANSEL and was left out"});
      continue;
    }
    if (r->combining) {
      appendUtf8(marks, r->code);
    } else {
      appendUtf8(out, r->code);
      out += marks;
      marks.clear();
    }
  }
  out += marks;
}

// Composed to NFC. Only the stretches around non-ASCII characters go
// through the library: an ASCII character never combines with the one
// before it, so the text may be cut before any of them. The composed text
// is written over the text already read, since composing seldom makes a
// stretch longer; when one would outgrow its room, the rest is built in a
// copy.
bool compose(std::string& text, std::string& error) {
  std::string out;        // the composed text, once it no longer fits in place
  bool inPlace = true;
  std::size_t kept = 0;   // composed bytes at the start of `text`, in place
  std::size_t done = 0;   // bytes of `text` read
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      i = std::max(asciiEnd(text, i), i + 1);
      continue;
    }
    const std::size_t from = i > done ? i - 1 : i;   // with the letter a mark may follow
    std::size_t to = i;
    while (to < text.size() && static_cast<uint8_t>(text[to]) >= 0x80) ++to;
    if (inPlace) {
      if (kept != done) std::memmove(text.data() + kept, text.data() + done, from - done);
      kept += from - done;
    } else {
      out.append(text, done, from - done);
    }
    utf8proc_uint8_t* result = nullptr;
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + from),
                                static_cast<utf8proc_ssize_t>(to - from), &result,
                                static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) {
      // The line as the file has it: the composed text so far and the rest as read.
      const std::string_view head = inPlace ? std::string_view(text).substr(0, kept) : std::string_view(out);
      const std::string as = std::string(head) + text.substr(from);
      error = "line " + std::to_string(lineAt(as, head.size() + (i - from))) +
              ": the text cannot be composed: " + utf8proc_errmsg(n);
      return false;
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
    const auto length = static_cast<std::size_t>(n);
    if (inPlace && kept + length > to) {   // it would overwrite what is still to be read
      out.reserve(text.size() + length);
      out.assign(text, 0, kept);
      inPlace = false;
    }
    if (inPlace) {
      std::memcpy(text.data() + kept, result, length);
      kept += length;
    } else {
      out.append(reinterpret_cast<const char*>(result), length);
    }
    done = i = to;
  }
  if (done == 0) return true;   // all ASCII: nothing to do
  if (inPlace) {
    std::memmove(text.data() + kept, text.data() + done, text.size() - done);
    text.resize(kept + text.size() - done);
  } else {
    out.append(text, done, std::string::npos);
    text.swap(out);
  }
  return true;
}

// Letters that Unicode does not decompose but that have a plain form.
struct Plain {
  char32_t c;
  const char* text;
};
constexpr Plain kPlain[] = {
    {0x0141, "L"},  {0x0142, "l"},  {0x0110, "D"},  {0x0111, "d"},  {0x00D8, "O"},  {0x00F8, "o"},
    {0x00DE, "Th"}, {0x00FE, "th"}, {0x00D0, "D"},  {0x00F0, "d"},  {0x0152, "OE"}, {0x0153, "oe"},
    {0x0131, "i"},  {0x0126, "H"},  {0x0127, "h"},  {0x02B9, "'"},  {0x02BA, "\""}, {0x02BB, "'"},
    {0x02BC, "'"},  {0x2018, "'"},  {0x2019, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x2026, "..."},
    {0x2013, "-"},  {0x2014, "-"},  {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x20AC, "EUR"},
};

// A set's name without the dashes, blanks and underscores that spellings differ in.
std::string squeezed(std::string_view set) {
  std::string s;
  for (char c : set)
    if (c != '-' && c != ' ' && c != '_') s += c;
  return s;
}

// UTF-8 under the names files give it; "UNICODE" without a byte-order mark
// is what some programs write for UTF-8.
bool isUtf8Name(std::string_view set) {
  const std::string s = squeezed(set);
  return s == "UTF8" || s == "UNICODE";
}

// The iconv name of a single-byte set a header may name, or null.
const char* singleByteSet(std::string_view set) {
  const std::string s = squeezed(set);
  if (s == "ANSI" || s == "CP1252" || s == "WINDOWS1252") return "CP1252";
  if (s == "MACINTOSH" || s == "MACROMAN" || s == "MAC") return "MACINTOSH";
  if (s == "ISO88591" || s == "LATIN1" || s == "ISOLATIN1") return "ISO-8859-1";
  return nullptr;
}

// A single-byte file to UTF-8 through the C library's converter. False
// with `error` naming the line of the first byte the set does not define.
bool fromSingleByte(std::string_view raw, const char* set, const std::string& declared, std::string& out,
                    std::string& error) {
  iconv_t cd = iconv_open("UTF-8", set);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "the character set " + declared + " cannot be read on this system (" + std::strerror(errno) + ")";
    return false;
  }
  out.resize(raw.size() * 3 + 16);   // no single byte takes more than three in UTF-8
  char* in = const_cast<char*>(raw.data());
  std::size_t inLeft = raw.size(), outLeft = out.size();
  char* to = out.data();
  const std::size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
  const int why = errno;
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) {
    const std::size_t at = raw.size() - inLeft;
    error = "line " + std::to_string(lineAt(raw, at)) + ": byte " + hexByte(static_cast<uint8_t>(raw[at])) +
            (why == EILSEQ ? " has no meaning in " : " cannot be read as ") + declared;
    return false;
  }
  out.resize(out.size() - outLeft);
  return true;
}

int cp437Byte(char32_t c) {
  if (c == 0x2302) return 127;
  if (c == 0) return -1;
  return unicodeToCp437(c);
}

}  // namespace

bool decodeFile(std::string bytes, std::string& utf8, std::string& error, std::vector<LineNote>& dropped) {
  utf8.clear();
  const std::string_view raw = bytes;   // until the bytes are taken over as they are
  if (raw.size() >= 2 && (static_cast<uint8_t>(raw[0]) == 0xFF && static_cast<uint8_t>(raw[1]) == 0xFE)) {
    if (!fromUtf16(raw.substr(2), false, utf8, error)) return false;
  } else if (raw.size() >= 2 && static_cast<uint8_t>(raw[0]) == 0xFE && static_cast<uint8_t>(raw[1]) == 0xFF) {
    if (!fromUtf16(raw.substr(2), true, utf8, error)) return false;
  } else if (raw.size() >= 2 && raw[0] == '0' && raw[1] == '\0') {
    if (!fromUtf16(raw, false, utf8, error)) return false;
  } else if (raw.size() >= 2 && raw[0] == '\0' && raw[1] == '0') {
    if (!fromUtf16(raw, true, utf8, error)) return false;
  } else if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
    if (!checkUtf8(raw.substr(3), error, "UTF-8")) return false;
    utf8 = std::move(bytes);
    utf8.erase(0, 3);
  } else {
    int line = 0;
    const std::string set = charLine(raw, line);
    if (set == "ANSEL") {
      fromAnsel(raw, utf8, dropped);
    } else if (set == "ASCII") {
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<uint8_t>(raw[i]) >= 0x80 || raw[i] == 0) {
          error = "line " + std::to_string(lineAt(raw, i)) + ": byte " +
                  hexByte(static_cast<uint8_t>(raw[i])) + " is not ASCII, though the header says CHAR ASCII";
          return false;
        }
      }
      utf8 = std::move(bytes);
    } else if (set == "IBMPC") {   // the PC's own code page 437, as old DOS programs wrote it
      for (char c : raw) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
          utf8 += c;
        else
          appendUtf8(utf8, cp437ToUnicode(b));
      }
    } else if (const char* single = singleByteSet(set)) {
      if (!fromSingleByte(raw, single, set, utf8, error)) return false;
    } else if (isUtf8Name(set) || set.empty()) {
      if (!checkUtf8(raw, error, set.empty() ? "UTF-8 (the header names no character set)" : "UTF-8"))
        return false;
      utf8 = std::move(bytes);
    } else {
      error = "line " + std::to_string(line) + ": the character set " + set +
              " is not one KINLEDGER reads (UTF-8, ASCII, ANSEL, IBMPC, ANSI, MACINTOSH, ISO-8859-1, or "
              "UTF-16 with a byte-order mark)";
      return false;
    }
  }
  if (utf8.find('\0') != std::string::npos) {
    error = "line " + std::to_string(lineAt(utf8, utf8.find('\0'))) + ": a NUL character";
    return false;
  }
  return compose(utf8, error);
}

std::string toCp437(std::string_view utf8, bool& changed) {
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Printable ASCII stands for itself: copied a run at a time.
    std::size_t run = i;
    while (run < utf8.size() && static_cast<uint8_t>(utf8[run]) >= 0x20 && static_cast<uint8_t>(utf8[run]) < 0x7F)
      ++run;
    if (run > i) {
      out.append(utf8.data() + i, run - i);
      i = run;
      continue;
    }
    utf8proc_int32_t c = 0;
    auto n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(utf8.size() - i), &c);
    if (n <= 0) {
      n = 1;
      c = -1;
    }
    i += static_cast<std::size_t>(n);
    if (c == '\t') {   // a tab is a blank in a record
      out += ' ';
      changed = true;
      continue;
    }
    if (c > 0 && c >= 0x20) {
      const int b = cp437Byte(static_cast<char32_t>(c));
      if (b >= 0) {
        out += static_cast<char>(b);
        continue;
      }
    }
    changed = true;
    if (c < 0x20) {   // control characters and broken bytes
      out += '?';
      continue;
    }
    // The nearest letter, as for a typed character; then our own table and
    // the decomposition for what that does not know.
    if (const int b = typedToCp437(static_cast<char32_t>(c)); b >= 0) {
      out += static_cast<char>(b);
      continue;
    }
    bool done = false;
    for (const Plain& pl : kPlain)
      if (pl.c == static_cast<char32_t>(c)) {
        out += pl.text;
        done = true;
      }
    if (done) continue;
    uint8_t one[4];
    const auto len = utf8proc_encode_char(c, one);
    utf8proc_uint8_t* mapped = nullptr;
    const auto m = utf8proc_map(one, len, &mapped,
                                static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE |
                                                               UTF8PROC_STRIPMARK | UTF8PROC_LUMP));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    if (m < 0) {
      out += '?';
      continue;
    }
    std::string near;
    bool ok = true;
    for (utf8proc_ssize_t k = 0; k < m;) {
      utf8proc_int32_t d = 0;
      const auto step = utf8proc_iterate(mapped + k, m - k, &d);
      if (step <= 0) {
        ok = false;
        break;
      }
      k += step;
      const int b = d >= 0x20 ? cp437Byte(static_cast<char32_t>(d)) : -1;
      if (b < 0) {
        ok = false;
        break;
      }
      near += static_cast<char>(b);
    }
    // A lone diacritic maps to nothing: it is left out.
    out += ok ? near : "?";
  }
  return out;
}

std::string fromCp437(std::string_view bytes) { return cp437ToUtf8(bytes); }

}  // namespace kl::gedcom
