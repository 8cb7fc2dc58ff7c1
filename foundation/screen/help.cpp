/*
 * Finds one topic in the help text and prepares its lines for display. loadTopic reads the whole
 * file into memory and hands it to findTopic, which scans it line by line for the section and
 * converts title and lines to code page 437. One byte is then one screen column, which is why wrap
 * can measure width by string size. No state is kept between calls; the file is read anew each
 * time.
 */
#include "foundation/screen/help.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/base/cp437.h"

namespace kl::help {

namespace {

// "== NAME == Title": the topic name and the title, or false for any other line.
bool header(std::string_view line, std::string_view& name, std::string_view& title) {
  // "== PRINT == Printing" gives the name "PRINT" and the title "Printing". A name that is empty
  // or contains a blank makes the line ordinary text.
  if (line.substr(0, 3) != "== ") return false;
  std::string_view rest = line.substr(3);
  std::size_t end = rest.find(" ==");
  if (end == std::string_view::npos || end == 0) return false;
  name = rest.substr(0, end);
  if (name.find(' ') != std::string_view::npos) return false;
  title = rest.substr(end + 3);
  while (!title.empty() && title.front() == ' ') title.remove_prefix(1);
  while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
  return true;
}

}  // namespace

std::optional<Topic> findTopic(std::string_view text, std::string_view topic) {
  std::optional<Topic> found;
  bool inside = false;
  std::size_t pos = 0;
  // "<=" gives a last line without a newline its turn, and an empty text one empty line; pos then
  // passes the size and the loop ends.
  while (pos <= text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    // Files with CR LF line ends are read like those with LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view name, title;
    if (header(line, name, title)) {
      // The next header ends the section, whatever its name, so the first of two sections with the
      // same name wins.
      if (inside) break;
      if (name == topic) {
        inside = true;
        found.emplace();
        found->title = utf8ToCp437(title);
      }
      continue;
    }
    if (inside) found->lines.push_back(utf8ToCp437(line));
  }
  // Empty lines around the text are dropped; those between paragraphs stay.
  if (found) {
    while (!found->lines.empty() &&
           found->lines.back().find_first_not_of(' ') == std::string::npos)
      found->lines.pop_back();
    while (!found->lines.empty() &&
           found->lines.front().find_first_not_of(' ') == std::string::npos)
      found->lines.erase(found->lines.begin());
  }
  return found;
}

std::optional<Topic> loadTopic(const std::string& path, std::string_view topic) {
  if (path.empty()) return std::nullopt;
  // Only a plain file: opening a FIFO would wait for a writer for ever.
  std::error_code ec;
  // With `ec` given, a missing or unreachable path yields false rather than an exception.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return findTopic(all.str(), topic);
}

std::vector<std::string> wrap(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> out;
  if (width < 1) width = 1;
  const auto w = static_cast<std::size_t>(width);
  for (std::string line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) indent = 0;
    // With width 20, an indent of 9 is kept on continued lines and one of 10 is not.
    if (indent >= w / 2) indent = 0;   // keep room for the words themselves
    while (line.size() > w) {
      // The search starts at w itself, one past the last column, so a word that ends exactly at
      // the edge still fits: "hello world" in width 5 is cut at 5.
      std::size_t cut = line.rfind(' ', w);
      // A blank inside the indent is no place to break: the line would never get shorter and the
      // loop would not end.
      if (cut == std::string::npos || cut <= indent) cut = w;   // one long word
      std::string head = line.substr(0, cut);
      while (!head.empty() && head.back() == ' ') head.pop_back();
      out.push_back(head);
      std::size_t from = cut;
      while (from < line.size() && line[from] == ' ') ++from;
      line = std::string(indent, ' ') + line.substr(from);
    }
    // Also reached by empty lines, which keeps the gaps between paragraphs.
    out.push_back(line);
  }
  return out;
}

}  // namespace kl::help
