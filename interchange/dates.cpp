#include "interchange/dates.h"

#include <algorithm>
#include <vector>

namespace kl::gedcom {

namespace {

constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The words of `s`, as views into it or as strings of their own.
template <typename Word = std::string>
std::vector<Word> words(std::string_view s) {
  std::vector<Word> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool digits(std::string_view s, std::size_t from, std::size_t to) {
  if (s.size() < from || s.size() > to) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isMonth(std::string_view s) {
  if (s.size() != 3) return false;
  for (auto m : kMonths)
    if (s == m) return true;
  return false;
}

// The months of the Hebrew and the French republican calendars.
constexpr std::string_view kCalendarMonths[] = {"TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN",
                                                "IYR", "SVN", "TMZ", "AAV", "ELL", "VEND", "BRUM", "FRIM",
                                                "NIVO", "PLUV", "VENT", "GERM", "FLOR", "PRAI", "MESS",
                                                "THER", "FRUC", "COMP"};

bool isCalendarMonth(std::string_view s) {
  for (auto m : kCalendarMonths)
    if (s == m) return true;
  return false;
}

// YEAR or YEAR/YY (a dual year), YEAR of one to four digits.
bool isYear(std::string_view s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return digits(s, 1, 4);
  return digits(s.substr(0, slash), 1, 4) && digits(s.substr(slash + 1), 2, 2);
}

bool isDay(std::string_view s) {
  if (!digits(s, 1, 2)) return false;
  int d = 0;
  for (char c : s) d = d * 10 + (c - '0');
  return d >= 1 && d <= 31;
}

// [[day] month] year [B.C.], from word `i`; advances `i` past it.
template <typename Words>
bool date(const Words& w, std::size_t& i) {
  std::size_t k = i;
  if (k + 2 < w.size() && isDay(w[k]) && isMonth(w[k + 1]) && isYear(w[k + 2])) {
    k += 3;
  } else if (k + 1 < w.size() && isMonth(w[k]) && isYear(w[k + 1])) {
    k += 2;
  } else if (k < w.size() && isYear(w[k])) {
    k += 1;
  } else {
    return false;
  }
  if (k < w.size() && (w[k] == "B.C." || w[k] == "BC")) ++k;
  i = k;
  return true;
}

template <typename Word>
std::string joined(const std::vector<Word>& w) {
  std::string s;
  for (const auto& x : w) {
    if (!s.empty()) s += ' ';
    s += x;
  }
  return s;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The date right-aligned in 11 characters, so that a four-digit year ends
// it in characters 8 to 11.
std::string aligned(const std::string& s) { return s.size() >= 11 ? s : std::string(11 - s.size(), ' ') + s; }

}  // namespace

namespace {

// The words of a date, as views: few, so kept in place unless there are
// many.
class DateWords {
 public:
  explicit DateWords(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      while (i < s.size() && s[i] == ' ') ++i;
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ') ++j;
      if (j > i) add(s.substr(i, j - i));
      i = j;
    }
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  std::string_view operator[](std::size_t k) const { return k < kInPlace ? few_[k] : more_[k - kInPlace]; }

 private:
  static constexpr std::size_t kInPlace = 16;
  std::string_view few_[kInPlace];
  std::vector<std::string_view> more_;
  std::size_t n_ = 0;

  void add(std::string_view w) {
    if (n_ < kInPlace) few_[n_] = w;
    else more_.push_back(w);
    ++n_;
  }
};

// Whether `t` is words with one blank between each and none around them.
bool singlySpaced(std::string_view t) {
  return !t.empty() && t.front() != ' ' && t.back() != ' ' && t.find("  ") == std::string_view::npos;
}

}  // namespace

bool isGedcomDate(std::string_view text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') return true;
  std::string_view t = text;
  if (t.substr(0, 2) == "@#") {   // a calendar escape before the date
    const std::size_t close = t.find('@', 2);
    if (close == std::string_view::npos) return false;
    t.remove_prefix(close + 1);
    if (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  }
  if (!singlySpaced(t)) return false;   // single blanks between words only
  const DateWords w(t);
  std::size_t i = 0;
  const std::string_view q = w[0];
  if (q == "ABT" || q == "CAL" || q == "EST" || q == "BEF" || q == "AFT" || q == "TO") {
    i = 1;
    return date(w, i) && i == w.size();
  }
  if (q == "BET") {
    i = 1;
    if (!date(w, i) || i >= w.size() || w[i] != "AND") return false;
    ++i;
    return date(w, i) && i == w.size();
  }
  if (q == "FROM") {
    i = 1;
    if (!date(w, i)) return false;
    if (i == w.size()) return true;
    if (w[i] != "TO") return false;
    ++i;
    return date(w, i) && i == w.size();
  }
  if (q == "INT") {
    i = 1;
    if (!date(w, i) || i >= w.size()) return false;
    // The rest of the words, as written (one blank between each).
    const std::string_view rest = t.substr(static_cast<std::size_t>(w[i].data() - t.data()));
    return rest.size() >= 2 && rest.front() == '(' && rest.back() == ')';
  }
  return date(w, i) && i == w.size();
}

StoredDate dateFromGedcom(std::string_view value) {
  std::string_view v = value;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  StoredDate out;
  if (v.empty()) return out;
  if (v.size() >= 2 && v.front() == '(' && v.back() == ')') {   // a phrase: its text as it is
    std::string inner(v.substr(1, v.size() - 2));
    while (!inner.empty() && inner.back() == ' ') inner.pop_back();
    out.whole = inner.size() <= 11;
    if (!out.whole) inner.resize(11);
    out.text = inner;
    return out;
  }
  if (v.substr(0, 2) == "@#") {   // a calendar escape; only the Gregorian is kept
    const std::size_t close = v.find('@', 2);
    if (close != std::string_view::npos) {
      std::string name = upper(std::string(v.substr(2, close - 2)));
      if (!name.empty() && name.front() == 'D') name.erase(0, 1);
      if (name != "GREGORIAN") out.calendar = name.empty() ? "UNKNOWN" : name;
      v.remove_prefix(close + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    }
  }
  // Most dates are written as they are stored, but for the days' leading
  // zeros: in capitals, one blank between words. Such a date needs no
  // words of its own.
  if (out.calendar.empty() && singlySpaced(v) &&
      std::none_of(v.begin(), v.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    if (!isGedcomDate(v)) {   // free text: kept as written, as far as it fits
      out.whole = v.size() <= 11;
      out.text = v.substr(0, 11);
      return out;
    }
    const DateWords w(v);
    std::string s;
    s.reserve(11);
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (k > 0) s += ' ';
      if (k + 1 < w.size() && w[k].size() == 1 && isDay(w[k]) && isMonth(w[k + 1])) s += '0';
      s += w[k];
    }
    if (s.size() <= 11) {
      out.text = aligned(s);
      return out;
    }
  }
  auto w = words(v);
  for (auto& x : w) {
    const std::string u = upper(x);
    if (isMonth(u) || u == "ABT" || u == "CAL" || u == "EST" || u == "BEF" || u == "AFT" || u == "BET" ||
        u == "AND" || u == "FROM" || u == "TO" || u == "INT")
      x = u;
  }
  if (!out.calendar.empty()) {   // [day] month year in the calendar's own months
    std::vector<std::string> c = w;
    if (c.size() == 3 && isDay(c[0]) && c[0].size() == 1) c[0] = "0" + c[0];
    const bool shaped = (c.size() == 3 && isDay(c[0]) && isCalendarMonth(upper(c[1])) && isYear(c[2])) ||
                        (c.size() == 2 && isCalendarMonth(upper(c[0])) && isYear(c[1]));
    if (shaped && joined(c).size() <= 11) {
      for (auto& x : c) x = upper(x);
      out.text = aligned(joined(c));
      return out;
    }
  }
  if (!isGedcomDate(joined(w))) {   // free text: kept as written, as far as it fits
    std::string s(v);
    out.whole = out.whole && s.size() <= 11;
    if (s.size() > 11) s.resize(11);
    out.text = s;
    return out;
  }
  // Days in two digits, as the forms show them.
  for (std::size_t k = 0; k + 1 < w.size(); ++k)
    if (isDay(w[k]) && isMonth(w[k + 1]) && w[k].size() == 1) w[k] = "0" + w[k];
  if (std::string s = joined(w); s.size() <= 11) {   // it fits: nothing to drop
    out.text = aligned(s);
    return out;
  }
  auto fits = [&] { return joined(w).size() <= 11; };
  auto cut = [&](std::size_t from) {
    w.resize(from);
    out.whole = false;
  };
  // Too long: drop what matters least, one piece at a time.
  if (!fits() && w[0] == "INT") {   // the interpretation's phrase, then INT itself
    std::size_t i = 1;
    date(w, i);
    cut(i);
    w.erase(w.begin());
  }
  for (std::size_t k = 0; !fits() && k < w.size(); ++k)
    if (w[k] == "AND" || (w[k] == "TO" && k > 0)) cut(k);   // the end of a range or period
  for (auto& x : w) {
    const std::size_t slash = x.find('/');
    if (!fits() && slash != std::string::npos && isYear(x)) {
      x.resize(slash);
      out.whole = false;
    }
  }
  for (std::size_t k = 0; !fits() && k + 1 < w.size(); ++k)
    if (isDay(w[k]) && isMonth(w[k + 1])) {
      w.erase(w.begin() + static_cast<long>(k));
      out.whole = false;
    }
  for (std::size_t k = 0; !fits() && k < w.size(); ++k)
    if (isMonth(w[k])) {
      w.erase(w.begin() + static_cast<long>(k));
      out.whole = false;
    }
  std::string s = joined(w);
  if (s.size() > 11) {
    s.resize(11);
    out.whole = false;
  }
  out.text = aligned(s);
  return out;
}

std::string dateToGedcom(std::string_view stored) {
  std::size_t end = stored.size();
  while (end > 0 && stored[end - 1] == ' ') --end;
  const std::string_view clipped = stored.substr(0, end);
  std::size_t start = 0;
  while (start < clipped.size() && clipped[start] == ' ') ++start;
  if (start == clipped.size()) return "";
  const std::string_view trimmed = clipped.substr(start);
  if (isGedcomDate(trimmed) && trimmed.front() != '(') return std::string(trimmed);
  return "(" + std::string(clipped) + ")";
}

}  // namespace kl::gedcom
