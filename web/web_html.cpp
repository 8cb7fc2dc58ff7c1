/*
 * Turns UTF-8 text and years into pieces that pages and scripts can take in directly. It works
 * byte by byte, and characters beyond ASCII pass through whole.
 */
#include "web/web_html.h"

#include <cstdio>

namespace kl::web {

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string scriptString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
    // control characters below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<' || c == '>' || c == '&' || u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string yearsOf(const Person& p) {
  if (p.birthYear == 0 && p.deathYear == 0) return {};
  std::string s = p.birthYear ? std::to_string(p.birthYear) : "";
  // The dash stays when one year is missing, which tells a birth from a death.
  s += "\xE2\x80\x93";
  if (p.deathYear) s += std::to_string(p.deathYear);
  return s;
}

}  // namespace kl::web
