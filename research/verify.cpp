// The data check: facts that cannot or should not be, grouped by kind.
#include <algorithm>

#include "research/research.h"
#include "research/research_internal.h"

namespace kl::research {

namespace {

// The kinds, in the order they are printed.
enum Kind {
  kDeathBeforeBirth, kBurialBeforeBirth, kChristeningBeforeBirth, kBurialBeforeDeath,
  kYoungParent, kOldMother, kDeadFather, kDeadMother, kYoungMarriage, kMarriedAfterDeath,
  kOverAge, kCloseBirths, kOwnAncestor, kUnreadable, kMisplaced, kKinds
};

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

int64_t lowOf(const ReadDate& d) { return dayNumber(d.low); }
int64_t highOf(const ReadDate& d) { return dayNumber(d.high); }
bool known(const ReadDate& d) { return d.kind == ReadDate::kRead; }
// Certainly before: every day `a` may mean lies before every day of `b`.
bool before(const ReadDate& a, const ReadDate& b) {
  return known(a) && known(b) && a.hasHigh && b.hasLow && highOf(a) < lowOf(b);
}

struct Checker {
  Kin& kin;
  const VerifyLimits& limits;
  int currentYear;
  std::vector<std::vector<std::string>> found = std::vector<std::vector<std::string>>(kKinds);

  std::string who(int rin, int mrin = 0) {
    std::string s = "RIN " + std::to_string(rin);
    if (mrin != 0) s += " (MRIN " + std::to_string(mrin) + ")";
    return s + " " + nameOf(kin.person(rin));
  }
  void add(Kind k, std::string line) { found[static_cast<std::size_t>(k)].push_back(std::move(line)); }

  // The birth, else the christening.
  ReadDate born(const Person& p) {
    const ReadDate b = readDate(p.birth);
    return known(b) ? b : readDate(p.chr);
  }
  std::string bornText(const Person& p) {
    const ReadDate b = readDate(p.birth);
    return known(b) ? "born " + trimmed(p.birth) : "christened " + trimmed(p.chr);
  }

  void date(int rin, int mrin, const char* what, const std::string& stored) {
    const ReadDate d = readDate(stored);
    const std::string text = "\"" + trimmed(stored) + "\"";
    if (d.kind == ReadDate::kUnreadable)
      add(kUnreadable, who(rin, mrin) + ": " + what + " " + text + ": " + d.why);
    else if (d.kind == ReadDate::kMisplaced)
      add(kMisplaced, who(rin, mrin) + ": " + what + " " + text + " is not read as the year " +
                          std::to_string(d.year) + "; type it as \"" + d.retype +
                          "\", the year in characters 8 to 11");
  }

  void person(int rin) {
    const Person& p = kin.person(rin);
    date(rin, 0, "birth date", p.birth);
    date(rin, 0, "christening date", p.chr);
    date(rin, 0, "death date", p.death);
    date(rin, 0, "burial date", p.burial);
    date(rin, 0, "baptism date", p.baptism);
    date(rin, 0, "endowment date", p.endowment);
    date(rin, 0, "sealing date", p.sealing);
    const ReadDate birth = readDate(p.birth), chr = readDate(p.chr);
    const ReadDate death = readDate(p.death), burial = readDate(p.burial);
    const std::string b = "born " + trimmed(p.birth);
    if (before(death, birth)) add(kDeathBeforeBirth, who(rin) + ": " + b + ", died " + trimmed(p.death));
    if (before(burial, birth)) add(kBurialBeforeBirth, who(rin) + ": " + b + ", buried " + trimmed(p.burial));
    if (before(chr, birth)) add(kChristeningBeforeBirth, who(rin) + ": " + b + ", christened " + trimmed(p.chr));
    if (before(burial, death))
      add(kBurialBeforeDeath, who(rin) + ": died " + trimmed(p.death) + ", buried " + trimmed(p.burial));
    const ReadDate was = born(p);
    if (known(was) && was.hasHigh && trimmed(p.death).empty() && trimmed(p.burial).empty() &&
        currentYear - was.high.year > limits.maxAge)
      add(kOverAge, who(rin) + ": " + bornText(p) + ", no death or burial, " +
                        std::to_string(currentYear - was.year) + " years ago");
  }

  void marriage(int mrin) {
    const Union& u = kin.marriage(mrin);
    if (!u.live) return;
    const int first = u.husband != 0 ? u.husband : u.wife;
    if (first != 0) {
      date(first, mrin, "marriage date", u.date);
      date(first, mrin, "marriage sealing date", u.sealing);
    }
    const ReadDate married = readDate(u.date);
    for (int partner : {u.husband, u.wife}) {
      if (partner == 0) continue;
      const Person& p = kin.person(partner);
      const ReadDate was = born(p);
      if (known(married) && known(was) && was.hasLow && married.hasHigh &&
          yearsBetween(was.low, married.high) < limits.minMarriageAge)
        add(kYoungMarriage, who(partner, mrin) + ": " + bornText(p) + ", married " + trimmed(u.date));
      ReadDate end = readDate(p.death);
      std::string endText = "died " + trimmed(p.death);
      if (!known(end)) {
        end = readDate(p.burial);
        endText = "buried " + trimmed(p.burial);
      }
      if (before(end, married)) add(kMarriedAfterDeath, who(partner, mrin) + ": " + endText + ", married " + trimmed(u.date));
    }
    for (int child : u.children) parentsOf(mrin, u, child);
    closeBirths(mrin, u);
  }

  void parentsOf(int mrin, const Union& u, int child) {
    const Person& c = kin.person(child);
    const ReadDate cb = born(c);
    if (!known(cb)) return;
    const std::string childText =
        "; child RIN " + std::to_string(child) + " " + nameOf(c) + " " + bornText(c);
    for (int parent : {u.husband, u.wife}) {
      if (parent == 0) continue;
      const Person& p = kin.person(parent);
      const ReadDate pb = born(p);
      const std::string line = who(parent, mrin) + ": " + (known(pb) ? bornText(p) : std::string());
      if (known(pb) && pb.hasLow && cb.hasHigh && yearsBetween(pb.low, cb.high) < limits.minParentAge)
        add(kYoungParent, line + childText);
      if (parent == u.wife && known(pb) && pb.hasHigh && cb.hasLow &&
          yearsBetween(pb.high, cb.low) > limits.maxMotherAge)
        add(kOldMother, line + childText);
      const ReadDate death = readDate(p.death);
      if (!known(death) || !death.hasHigh || !cb.hasLow) continue;
      const std::string died = who(parent, mrin) + ": died " + trimmed(p.death) + childText;
      if (parent == u.husband &&
          dayNumber(cb.low) > dayNumber(addMonths(death.high, limits.fatherDeadMonths)))
        add(kDeadFather, died);
      if (parent == u.wife && dayNumber(cb.low) > highOf(death)) add(kDeadMother, died);
    }
  }

  // Births (not christenings: twins may be christened apart) of one
  // marriage closer than the limit, but more than two days apart.
  void closeBirths(int mrin, const Union& u) {
    for (std::size_t i = 0; i < u.children.size(); ++i) {
      const ReadDate a = readDate(kin.person(u.children[i]).birth);
      if (!known(a) || !a.hasLow || !a.hasHigh) continue;
      for (std::size_t j = i + 1; j < u.children.size(); ++j) {
        const ReadDate b = readDate(kin.person(u.children[j]).birth);
        if (!known(b) || !b.hasLow || !b.hasHigh) continue;
        const bool aFirst = highOf(a) < lowOf(b);
        const ReadDate& early = aFirst ? a : b;
        const ReadDate& late = aFirst ? b : a;
        if (lowOf(late) - highOf(early) <= 2) continue;   // maybe twins, or the order is unknown
        if (highOf(late) >= dayNumber(addMonths(early.low, limits.minBirthGapMonths))) continue;
        const int x = u.children[aFirst ? i : j], y = u.children[aFirst ? j : i];
        add(kCloseBirths, who(x, mrin) + ": born " + trimmed(kin.person(x).birth) + "; RIN " +
                              std::to_string(y) + " " + nameOf(kin.person(y)) + " born " +
                              trimmed(kin.person(y).birth));
      }
    }
  }

  // People who are their own ancestors: first peel away everyone who has no
  // child left or no parent left (they cannot lie on a circle), then follow
  // the parents of each one who remains back to himself.
  void ownAncestors() {
    const int n = kin.people();
    std::vector<std::vector<int>> children(static_cast<std::size_t>(n) + 1);
    std::vector<int> parentsLeft(static_cast<std::size_t>(n) + 1, 0);
    std::vector<bool> gone(static_cast<std::size_t>(n) + 1, false);
    for (int rin = 1; rin <= n; ++rin) {
      if (!kin.person(rin).live) continue;
      for (int parent : kin.parents(rin)) {
        if (parent == 0) continue;
        children[static_cast<std::size_t>(parent)].push_back(rin);
        ++parentsLeft[static_cast<std::size_t>(rin)];
      }
    }
    std::vector<int> childrenLeft(static_cast<std::size_t>(n) + 1, 0);
    for (int rin = 1; rin <= n; ++rin)
      childrenLeft[static_cast<std::size_t>(rin)] = static_cast<int>(children[static_cast<std::size_t>(rin)].size());
    std::vector<int> queue;
    for (int rin = 1; rin <= n; ++rin)
      if (childrenLeft[static_cast<std::size_t>(rin)] == 0 || parentsLeft[static_cast<std::size_t>(rin)] == 0) {
        gone[static_cast<std::size_t>(rin)] = true;
        queue.push_back(rin);
      }
    while (!queue.empty()) {
      const int rin = queue.back();
      queue.pop_back();
      const auto drop = [&](int other, std::vector<int>& left) {
        if (other == 0 || gone[static_cast<std::size_t>(other)]) return;
        if (--left[static_cast<std::size_t>(other)] > 0) return;
        gone[static_cast<std::size_t>(other)] = true;
        queue.push_back(other);
      };
      for (int parent : kin.parents(rin)) drop(parent, childrenLeft);
      for (int child : children[static_cast<std::size_t>(rin)]) drop(child, parentsLeft);
    }
    for (int rin = 1; rin <= n; ++rin) {
      if (gone[static_cast<std::size_t>(rin)]) continue;
      // Breadth first through the parents who remain, back to `rin`.
      std::vector<int> from(static_cast<std::size_t>(n) + 1, 0);
      std::vector<int> wave{rin};
      bool closed = false;
      while (!wave.empty() && !closed) {
        std::vector<int> next;
        for (int x : wave) {
          for (int parent : kin.parents(x)) {
            if (parent == 0 || gone[static_cast<std::size_t>(parent)]) continue;
            if (parent == rin) {
              from[static_cast<std::size_t>(rin)] = x;
              closed = true;
              break;
            }
            if (from[static_cast<std::size_t>(parent)] != 0) continue;
            from[static_cast<std::size_t>(parent)] = x;
            next.push_back(parent);
          }
          if (closed) break;
        }
        wave = std::move(next);
      }
      if (!closed) continue;
      std::vector<int> path{rin};
      for (int x = from[static_cast<std::size_t>(rin)]; x != rin; x = from[static_cast<std::size_t>(x)])
        path.push_back(x);
      path.push_back(rin);
      std::reverse(path.begin() + 1, path.end() - 1);
      std::string line = who(rin) + ": his own ancestor, child to parent through RIN ";
      for (std::size_t k = 0; k < path.size(); ++k) line += (k ? ", " : "") + std::to_string(path[k]);
      add(kOwnAncestor, line);
    }
  }
};

constexpr const char* kTitles[kKinds] = {
    "Death before birth",
    "Burial before birth",
    "Christening before birth",
    "Burial before death",
    "A parent younger than %min-parent-age at a child's birth",
    "A mother older than %max-mother-age at a child's birth",
    "A child born more than %father-dead-months months after his father's death",
    "A child born after his mother's death",
    "Married younger than %min-marriage-age",
    "Married after a partner's death",
    "Older than %max-age with no death or burial",
    "Children of one marriage born less than %min-birth-gap-months months apart (twins aside)",
    "His own ancestor",
    "Dates that cannot be read as dates",
    "Dates whose year is not in characters 8 to 11",
};

std::string title(const char* pattern, const VerifyLimits& l) {
  std::string t = pattern;
  const std::pair<const char*, int> values[] = {
      {"%min-parent-age", l.minParentAge},     {"%max-mother-age", l.maxMotherAge},
      {"%father-dead-months", l.fatherDeadMonths}, {"%min-marriage-age", l.minMarriageAge},
      {"%max-age", l.maxAge},                 {"%min-birth-gap-months", l.minBirthGapMonths}};
  for (const auto& [name, value] : values)
    if (const std::size_t at = t.find(name); at != std::string::npos)
      t.replace(at, std::string(name).size(), std::to_string(value));
  return t;
}

}  // namespace

std::vector<FindingGroup> verifyFamily(Database& db, const VerifyLimits& limits, int currentYear) {
  Kin kin(db);
  Checker c{kin, limits, currentYear};
  for (int rin = 1; rin <= kin.people(); ++rin)
    if (kin.person(rin).live) c.person(rin);
  for (int mrin = 1; mrin <= kin.marriages(); ++mrin) c.marriage(mrin);
  c.ownAncestors();
  std::vector<FindingGroup> out;
  for (int k = 0; k < kKinds; ++k) {
    auto& lines = c.found[static_cast<std::size_t>(k)];
    if (lines.empty()) continue;
    out.push_back({title(kTitles[k], limits), std::move(lines)});
  }
  return out;
}

}  // namespace kl::research
