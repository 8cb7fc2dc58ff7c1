// The character sets of GEDCOM files: reading UTF-8, ASCII, ANSEL, UTF-16 and
// the single-byte sets of Windows, the Macintosh and ISO 8859-1
// into composed UTF-8 text, and that text into code page 437 for storing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kl::gedcom {

// A line that could not be read as it stands: its number in the file and
// what happened, in plain words.
struct LineNote {
  int line = 0;
  std::string text;
};

// The whole file as UTF-8, composed to NFC, without a byte-order mark; its
// bytes are taken over, and kept as the text when they need no change. The
// character set comes from the byte-order mark, else from the header's CHAR
// line. False with `error` (naming the line) for a set we do not read or
// bytes that are not valid in it. Bytes that ANSEL leaves undefined are left
// out and listed in `dropped`.
bool decodeFile(std::string bytes, std::string& utf8, std::string& error,
                std::vector<LineNote>& dropped);

// UTF-8 text in code page 437. A character the code page lacks becomes its
// nearest letter there (accents taken off, compatibility forms and dashes
// and quotes lumped together), else "?"; `changed` is then set.
std::string toCp437(std::string_view utf8, bool& changed);

// Code page 437 bytes as UTF-8 (byte 0 as a blank).
std::string fromCp437(std::string_view bytes);

}  // namespace kl::gedcom
