#include "interchange/gedcom_lines.h"

#include "foundation/host/atomic_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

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

namespace {

// The next line that is not blank, from `pos` on: its text without the
// blanks it starts with; `pos` is moved past its end and `number` counts
// every line passed. False at the end of `all`. (This and the next run for
// every line, when the file is checked and when a record is opened: always
// inlined.)
[[gnu::always_inline]] inline bool nextLine(std::string_view all, std::size_t& pos, int& number, std::string_view& s) {
  const std::size_t n = all.size();
  while (pos < n) {
    const std::size_t end = lineEnd(all, pos);
    const char* p = all.data() + pos;
    const char* const e = all.data() + end;
    ++number;
    pos = end;
    if (pos < n) pos += all[pos] == '\r' && pos + 1 < n && all[pos + 1] == '\n' ? 2 : 1;
    while (p < e && isBlank(*p)) ++p;
    if (p < e) {
      s = std::string_view(p, static_cast<std::size_t>(e - p));
      return true;
    }
  }
  return false;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of the line `s` (not blank, without the blanks it starts with)
// into `l`: null, or what is wrong with the line.
[[gnu::always_inline]] inline const char* splitLine(std::string_view s, Line& l) {
  const char* p = s.data();
  const char* const e = p + s.size();
  // One or two digits and a blank: a third digit is no blank either.
  if (!isDigit(*p)) return "this is not a GEDCOM line (a level number, a tag and a value)";
  int level = *p++ - '0';
  if (p < e && isDigit(*p)) level = level * 10 + (*p++ - '0');
  if (p == e || !isBlank(*p)) return "this is not a GEDCOM line (a level number, a tag and a value)";
  do ++p;
  while (p < e && isBlank(*p));
  l.start = p;
  const char* xrefEnd = p;
  if (p < e && *p == '@') {
    const auto* close = static_cast<const char*>(std::memchr(p + 1, '@', static_cast<std::size_t>(e - p - 1)));
    if (close == nullptr || close == p + 1) return "a cross-reference without its closing @";
    xrefEnd = close + 1;
  }
  const char* tag = xrefEnd;
  while (tag < e && isBlank(*tag)) ++tag;
  const char* t = tag;
  if (e - t >= 8) {   // most tags end within eight bytes: their end found at once
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto zeros = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    uint64_t w;
    std::memcpy(&w, t, 8);
    const uint64_t m = zeros(w ^ (kOnes * ' ')) | zeros(w ^ (kOnes * '\t'));
    if (std::endian::native == std::endian::little && m != 0) t += std::countr_zero(m) / 8;
    else while (t < e && !isBlank(*t)) ++t;
  } else {
    while (t < e && !isBlank(*t)) ++t;
  }
  if (t == tag) return "a line without a tag";
  const auto tagAt = static_cast<std::size_t>(tag - l.start);
  const auto tagLength = static_cast<std::size_t>(t - tag);
  const std::size_t delimited = t < e ? tagAt + tagLength + 1 : tagAt + tagLength;   // exactly one delimiter
  const std::size_t valueLength = t < e ? static_cast<std::size_t>(e - t - 1) : 0;
  if (delimited > UINT16_MAX || valueLength > UINT32_MAX)
    return "a cross-reference or tag longer than a GEDCOM line can be";
  l.level = static_cast<int16_t>(level);
  l.xrefLength = static_cast<uint16_t>(xrefEnd - p);
  l.tagAt = static_cast<uint16_t>(tagAt);
  l.valueAt = static_cast<uint16_t>(valueLength > 0 ? delimited : tagAt + tagLength);
  l.valueLength = static_cast<uint32_t>(valueLength);
  l.nextSibling = -1;
  return nullptr;
}

// The lines of a record as they are added, each linked to the line before
// it at its level (a line may be one level deeper at most).
struct RecordLines {
  std::vector<Line>& lines;
  int first;                   // the number of the first line
  int depth = 0;               // levels below which `last` holds a line
  std::array<int, 100> last{};   // of each level, its last line so far (indices in `lines`)

  void add(const Line& l) {
    const int at = static_cast<int>(lines.size());
    const auto level = static_cast<std::size_t>(l.level);
    if (l.level < depth) lines[static_cast<std::size_t>(last[level])].nextSibling = first + at;
    last[level] = at;
    depth = l.level + 1;
    lines.push_back(l);
  }
};

}  // namespace

Tree::~Tree() {
  if (spilled_ != nullptr) std::fclose(spilled_);
}

bool Tree::spill(std::string& error) {
  std::FILE* f = openScratchFile();
  if (f == nullptr || std::fwrite(text_.data(), 1, text_.size(), f) != text_.size() || std::fflush(f) != 0) {
    error = std::string("cannot move the file's text to a scratch file: ") + std::strerror(errno);
    if (f != nullptr) std::fclose(f);
    return false;
  }
  spilled_ = f;
  for (Slot& s : slots_) {   // their lines point into the text
    s.first = -1;
    s.lines.clear();
  }
  std::string().swap(text_);
  return true;
}

const Line& Tree::aside(int i) const {
  if (const auto k = static_cast<std::size_t>(static_cast<unsigned>(i - slots_[1].first)); k < slots_[1].lines.size())
    return slots_[1].lines[k];
  throw std::logic_error("GEDCOM line " + std::to_string(i) + " is read while its record is not open");
}

std::string_view Tree::textOf(std::size_t from, std::size_t to, Slot& slot) {
  if (spilled_ == nullptr) return std::string_view(text_).substr(from, to - from);
  if (from < slot.windowAt || to > slot.windowAt + slot.window.size()) {
    // Records are opened mostly in file order: a stretch of 16 KB is read
    // at a time.
    constexpr std::size_t kWindow = 16 * 1024;
    slot.windowAt = from;
    slot.window.resize(std::min(std::max(kWindow, to - from), textSize_ - from));
    std::size_t got = 0;
    while (got < slot.window.size()) {
      const ssize_t n = ::pread(fileno(spilled_), slot.window.data() + got, slot.window.size() - got,
                                static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        slot.window.clear();
        throw std::runtime_error(std::string("cannot read back the scratch file of the file's text: ") +
                                 (n < 0 ? std::strerror(errno) : "it is cut short"));
      }
      got += static_cast<std::size_t>(n);
    }
  }
  return std::string_view(slot.window).substr(from - slot.windowAt, to - from);
}

void Tree::load(int record, int which) {
  Slot& slot = slots_[which];
  if (slot.first == record) return;
  const auto it = std::lower_bound(records.begin(), records.end(), record);
  if (it == records.end() || *it != record)
    throw std::logic_error("GEDCOM line " + std::to_string(record) + " is opened as a record, which it is not");
  const auto k = static_cast<std::size_t>(it - records.begin());
  slot.first = -1;
  slot.lines.clear();
  const std::string_view all = textOf(starts_[k], k + 1 < starts_.size() ? starts_[k + 1] : textSize_, slot);
  slot.first = record;
  RecordLines added{slot.lines, record};
  std::size_t pos = 0;
  int number = 0;
  std::string_view s;
  Line l;
  while (nextLine(all, pos, number, s) && splitLine(s, l) == nullptr && (l.level > 0 || slot.lines.empty()))
    added.add(l);
}

bool parseTree(std::string text, Tree& tree, std::string& error, const std::function<void(int)>& each) {
  tree.records.clear();
  tree.starts_.clear();
  tree.blankLines_.clear();
  for (Tree::Slot& s : tree.slots_) s = Tree::Slot();
  tree.text_ = std::move(text);
  tree.textSize_ = tree.text_.size();
  const std::string_view all = tree.text_;
  Tree::Slot& slot = tree.slots_[0];   // the record read now
  RecordLines added{slot.lines, -1};
  int number = 0, index = 0, level = -1;
  std::size_t pos = 0;
  bool trailer = false;
  std::string_view s;
  while (nextLine(all, pos, number, s)) {
    if (trailer) {
      error = at(number) + "there is more after the end of the file (0 TRLR)";
      return false;
    }
    const int blanks = number - 1 - index;
    if (blanks != (tree.blankLines_.empty() ? 0 : tree.blankLines_.back().blanks))
      tree.blankLines_.push_back({index, blanks});
    Line l;
    if (const char* why = splitLine(s, l)) {
      error = at(number) + why;
      return false;
    }
    if (index == 0 && (l.level != 0 || l.tag() != "HEAD")) {
      error = at(number) + "a GEDCOM file starts with \"0 HEAD\"; this does not look like one";
      return false;
    }
    if (l.level > level + 1) {
      error = at(number) + "level " + std::to_string(l.level) + " follows level " + std::to_string(level) +
              " (a level may rise by one only)";
      return false;
    }
    if (l.level == 0) {
      if (each && slot.first >= 0) each(slot.first);   // the record before is whole
      slot.first = index;
      slot.lines.clear();
      added.first = index;
      added.depth = 0;
      tree.records.push_back(index);
      tree.starts_.push_back(static_cast<std::size_t>(s.data() - all.data()));
      if (l.tag() == "TRLR") trailer = true;
    }
    added.add(l);
    level = l.level;
    ++index;
  }
  if (!trailer) {
    error = at(number) + "the file ends without its last line (0 TRLR): it may have been cut off";
    return false;
  }
  if (each) each(slot.first);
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
