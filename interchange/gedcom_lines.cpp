#include "interchange/gedcom_lines.h"

namespace kl::gedcom {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

int Tree::child(int i, std::string_view tag) const {
  for (int c = firstChild(i); c >= 0; c = at(c).nextSibling)
    if (at(c).tag() == tag) return c;
  return -1;
}

int Tree::below(int i) const {
  int n = 0;
  for (int c = firstChild(i); c >= 0; c = at(c).nextSibling) n += 1 + below(c);
  return n;
}

bool parseTree(std::string text, Tree& tree, std::string& error, std::size_t ends) {
  tree.text = std::move(text);
  tree.lines.clear();
  tree.records.clear();
  tree.blankLines.clear();
  const std::string_view all = tree.text;
  if (ends == 0)   // room for every line at once
    for (std::size_t at = 0; (at = lineEnd(all, at)) < all.size(); ++at) ++ends;
  tree.lines.reserve(ends + 1);
  std::vector<int> open;       // the open line at each level
  std::vector<int> lastChild;  // of each open line, its last child so far
  int number = 0;
  std::size_t pos = 0;
  bool trailer = false;
  while (pos < all.size()) {
    const std::size_t end = lineEnd(all, pos);
    std::string_view s = all.substr(pos, end - pos);
    ++number;
    pos = end;
    if (pos < all.size() && all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ++pos;
    if (pos < all.size()) ++pos;

    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    if (s.empty()) continue;   // blank lines are passed over
    if (trailer) {
      error = at(number) + "there is more after the end of the file (0 TRLR)";
      return false;
    }
    Line l;
    const int blanks = number - 1 - static_cast<int>(tree.lines.size());
    if (blanks != (tree.blankLines.empty() ? 0 : tree.blankLines.back().blanks))
      tree.blankLines.push_back({static_cast<int>(tree.lines.size()), blanks});
    std::size_t k = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == 0 || k > 2 || k >= s.size() || !isBlank(s[k])) {
      error = at(number) + "this is not a GEDCOM line (a level number, a tag and a value)";
      return false;
    }
    l.level = static_cast<int16_t>(k == 1 ? s[0] - '0' : (s[0] - '0') * 10 + (s[1] - '0'));
    s.remove_prefix(k);
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    l.start = s.data();
    std::size_t xref = 0;
    if (!s.empty() && s.front() == '@') {
      const std::size_t close = s.find('@', 1);
      if (close == std::string_view::npos || close == 1) {
        error = at(number) + "a cross-reference without its closing @";
        return false;
      }
      xref = close + 1;
      s.remove_prefix(close + 1);
      while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    }
    std::size_t t = 0;
    while (t < s.size() && !isBlank(s[t])) ++t;
    if (t == 0) {
      error = at(number) + "a line without a tag";
      return false;
    }
    const std::size_t tagAt = static_cast<std::size_t>(s.data() - l.start);
    const std::size_t delimited = t < s.size() ? tagAt + t + 1 : tagAt + t;   // exactly one delimiter
    const std::size_t valueLength = t < s.size() ? s.size() - t - 1 : 0;
    const std::size_t valueAt = valueLength > 0 ? delimited : tagAt + t;
    if (delimited > UINT16_MAX || valueLength > UINT32_MAX) {
      error = at(number) + "a cross-reference or tag longer than a GEDCOM line can be";
      return false;
    }
    l.xrefLength = static_cast<uint16_t>(xref);
    l.tagAt = static_cast<uint16_t>(tagAt);
    l.valueAt = static_cast<uint16_t>(valueAt);
    l.valueLength = static_cast<uint32_t>(valueLength);

    const int depth = static_cast<int>(open.size());
    if (tree.lines.empty() && (l.level != 0 || l.tag() != "HEAD")) {
      error = at(number) + "a GEDCOM file starts with \"0 HEAD\"; this does not look like one";
      return false;
    }
    if (l.level > depth) {
      error = at(number) + "level " + std::to_string(l.level) + " follows level " +
              std::to_string(depth - 1) + " (a level may rise by one only)";
      return false;
    }
    open.resize(static_cast<std::size_t>(l.level));
    lastChild.resize(open.size());
    const int index = static_cast<int>(tree.lines.size());
    if (l.level > 0) {
      int& last = lastChild.back();   // the first child is the next line: the tree tells it
      if (last >= 0) tree.lines[static_cast<std::size_t>(last)].nextSibling = index;
      last = index;
    } else {
      tree.records.push_back(index);
      if (l.tag() == "TRLR") trailer = true;
    }
    tree.lines.push_back(l);
    open.push_back(index);
    lastChild.push_back(-1);
  }
  if (!trailer) {
    error = at(number) + "the file ends without its last line (0 TRLR): it may have been cut off";
    return false;
  }
  return true;
}

namespace {

// `value` with "@@" turned back into "@", added to `out`.
void appendUnescaped(std::string& out, std::string_view value) {
  std::size_t at = 0;
  for (std::size_t pair; (pair = value.find("@@", at)) != std::string_view::npos; at = pair + 2)
    out.append(value.data() + at, pair + 1 - at);
  out.append(value.data() + at, value.size() - at);
}

}  // namespace

std::string unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  appendUnescaped(out, value);
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t a; (a = text.find('@', at)) != std::string_view::npos; at = a + 1)
    out.append(text.data() + at, a + 1 - at).append("@");
  out.append(text.data() + at, text.size() - at);
  return out;
}

namespace {

void appendFullText(std::string& out, const Tree& tree, int i) {
  appendUnescaped(out, tree.at(i).value());
  for (int c = tree.firstChild(i); c >= 0; c = tree.at(c).nextSibling) {
    if (tree.at(c).tag() == "CONC") {
      appendUnescaped(out, tree.at(c).value());
    } else if (tree.at(c).tag() == "CONT") {
      out += '\n';
      appendUnescaped(out, tree.at(c).value());
    }
  }
}

}  // namespace

std::string fullText(const Tree& tree, int i) {
  std::size_t size = tree.at(i).value().size();
  for (int c = tree.firstChild(i); c >= 0; c = tree.at(c).nextSibling) size += 1 + tree.at(c).value().size();
  std::string out;
  out.reserve(size);
  appendFullText(out, tree, i);
  return out;
}

std::string_view fullText(const Tree& tree, int i, std::string& scratch) {
  const std::string_view value = tree.at(i).value();
  bool whole = value.find("@@") == std::string_view::npos;
  for (int c = tree.firstChild(i); whole && c >= 0; c = tree.at(c).nextSibling)
    whole = tree.at(c).tag() != "CONC" && tree.at(c).tag() != "CONT";
  if (whole) return value;
  scratch.clear();
  appendFullText(scratch, tree, i);
  return scratch;
}

}  // namespace kl::gedcom
