// How two people are related: through blood by their nearest common
// ancestors, else through one marriage.
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

#include "research/research.h"
#include "research/research_internal.h"

namespace kl::research {

namespace {

// Everyone `rin` descends from, himself at 0: generations up and the
// person one step nearer `rin` on a shortest way.
struct Ancestry {
  std::map<int, std::pair<int, int>> up;   // rin -> (generations, child on the way)
};

Ancestry ancestry(Kin& kin, int rin) {
  Ancestry a;
  a.up[rin] = {0, 0};
  std::vector<int> wave{rin};
  for (int g = 1; !wave.empty(); ++g) {
    std::vector<int> next;
    for (int x : wave)
      for (int parent : kin.parents(x))
        if (parent != 0 && a.up.emplace(parent, std::make_pair(g, x)).second) next.push_back(parent);
    wave = std::move(next);
  }
  return a;
}

struct Blood {
  int up = 0, down = 0;          // generations from the first up to the ancestors, and from the second
  std::vector<int> nearest;      // the nearest common ancestors
  bool half = false, twice = false;
  std::vector<int> path;         // first, ..., an ancestor, ..., second
};

std::optional<Blood> blood(Kin& kin, int a, int b) {
  const Ancestry x = ancestry(kin, a), y = ancestry(kin, b);
  std::optional<std::pair<int, int>> best;
  for (const auto& [rin, ga] : x.up) {
    const auto it = y.up.find(rin);
    if (it == y.up.end()) continue;
    const std::pair<int, int> d{ga.first, it->second.first};
    const auto key = [](std::pair<int, int> p) { return std::make_pair(p.first + p.second, p.first); };
    if (!best || key(d) < key(*best)) best = d;
  }
  if (!best) return std::nullopt;
  Blood r;
  r.up = best->first;
  r.down = best->second;
  for (const auto& [rin, ga] : x.up) {
    const auto it = y.up.find(rin);
    if (it != y.up.end() && ga.first == r.up && it->second.first == r.down) r.nearest.push_back(rin);
  }
  // The path through the first of them.
  const int top = r.nearest.front();
  for (int v = top; v != 0; v = x.up.at(v).second) r.path.insert(r.path.begin(), v);
  for (int v = y.up.at(top).second; v != 0; v = y.up.at(v).second) r.path.push_back(v);
  if (r.up == 0 || r.down == 0) return r;
  // Ancestors married to each other make one line of descent. The line is
  // whole when both come down through one marriage of theirs (or two
  // marriages of the same couple), else half.
  const std::size_t n = r.nearest.size();
  std::vector<std::size_t> line(n);
  std::iota(line.begin(), line.end(), 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<int> sp = kin.spouses(r.nearest[i]);
    for (std::size_t j = 0; j < i; ++j)
      if (std::find(sp.begin(), sp.end(), r.nearest[j]) != sp.end()) line[i] = line[j];
  }
  // Two marriages of one known couple count as one; a partner unknown in
  // both says nothing.
  const auto sameCouple = [&kin](int ma, int mb) {
    const Union &u = kin.marriage(ma), &v = kin.marriage(mb);
    return u.husband != 0 && u.wife != 0 &&
           std::minmax(u.husband, u.wife) == std::minmax(v.husband, v.wife);
  };
  std::map<std::size_t, bool> whole;
  for (std::size_t i = 0; i < n; ++i) {
    const int ancestor = r.nearest[i];
    const int ma = kin.person(x.up.at(ancestor).second).parMrin;
    const int mb = kin.person(y.up.at(ancestor).second).parMrin;
    whole[line[i]] = whole[line[i]] || ma == mb || sameCouple(ma, mb);
  }
  r.twice = whole.size() >= 2;
  r.half = whole.size() == 1 && !whole.begin()->second;
  return r;
}

// "3rd", "11th", "22nd".
std::string numbered(int n) {
  const int tens = n % 100;
  const char* end = tens >= 11 && tens <= 13 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + end;
}

// "first" to "tenth", then "11th".
std::string ordinal(int n) {
  static const char* kWords[] = {"", "first", "second", "third", "fourth", "fifth",
                                 "sixth", "seventh", "eighth", "ninth", "tenth"};
  return n <= 10 ? kWords[n] : numbered(n);
}

// "great-" before a word for each generation past `plain`: up to two
// written out, then "3rd great-".
std::string greats(int count) {
  if (count <= 0) return "";
  if (count <= 2) {
    std::string s;
    for (int k = 0; k < count; ++k) s += "great-";
    return s;
  }
  return numbered(count) + " great-";
}

std::string bySex(char sex, const char* man, const char* woman, const char* either) {
  return sex == 'M' ? man : sex == 'F' ? woman : either;
}

// What the first is to the second, `up` and `down` generations from their
// nearest common ancestors.
std::string kinship(char sex, const Blood& b) {
  const int up = b.up, down = b.down;
  if (up == 0 && down == 0) return "same person";
  if (up == 0) {
    const std::string w = bySex(sex, "father", "mother", "parent");
    if (down == 1) return w;
    return greats(down - 2) + bySex(sex, "grandfather", "grandmother", "grandparent");
  }
  if (down == 0) {
    if (up == 1) return bySex(sex, "son", "daughter", "child");
    return greats(up - 2) + bySex(sex, "grandson", "granddaughter", "grandchild");
  }
  std::string w;
  bool cousin = false;
  if (up == 1 && down == 1) {
    w = bySex(sex, "brother", "sister", "sibling");
  } else if (up == 1) {
    w = greats(down - 2) + bySex(sex, "uncle", "aunt", "uncle or aunt");
  } else if (down == 1) {
    w = greats(up - 2) + bySex(sex, "nephew", "niece", "nephew or niece");
  } else {
    cousin = true;
    const int removed = std::abs(up - down);
    w = ordinal(std::min(up, down) - 1) + " cousin";
    if (removed == 1) w += " once removed";
    if (removed == 2) w += " twice removed";
    if (removed >= 3) w += " " + std::to_string(removed) + " times removed";
  }
  if (b.twice) return "double " + w;
  if (b.half) return (cousin ? "half " : "half-") + w;
  return w;
}

std::string spouseWord(char sex) { return bySex(sex, "husband", "wife", "spouse"); }

std::string named(Kin& kin, int rin) { return "RIN " + std::to_string(rin) + " " + nameOf(kin.person(rin)); }

std::string listOf(Kin& kin, const std::vector<int>& rins) {
  std::string s;
  for (std::size_t k = 0; k < rins.size(); ++k)
    s += (k == 0 ? "" : k + 1 == rins.size() ? " and " : ", ") + named(kin, rins[k]);
  return s;
}

Blood reversed(Blood b) {
  std::swap(b.up, b.down);
  std::reverse(b.path.begin(), b.path.end());
  return b;
}

std::string rins(const std::vector<int>& path, std::size_t from = 0) {
  std::string s;
  for (std::size_t k = from; k < path.size(); ++k) s += (k == from ? "" : ", ") + std::to_string(path[k]);
  return s;
}

void ancestorsLine(Kin& kin, const Blood& b, int first, int second, std::vector<std::string>& out) {
  if (b.up == 0 || b.down == 0) return;
  std::string who = " of RIN " + std::to_string(first) + " and RIN " + std::to_string(second);
  out.push_back((b.nearest.size() == 1 ? "Nearest common ancestor" : "Nearest common ancestors") + who + ": " +
                listOf(kin, b.nearest) + ".");
}

}  // namespace

std::vector<std::string> describeRelationship(Database& db, int a, int b) {
  Kin kin(db);
  std::vector<std::string> out;
  const char sa = kin.person(a).sex, sb = kin.person(b).sex;
  const std::string ra = "RIN " + std::to_string(a), rb = "RIN " + std::to_string(b);
  if (a == b) {
    out.push_back(ra + " and " + rb + " are the same person.");
    return out;
  }
  const std::vector<int> spousesOfA = kin.spouses(a);
  const bool married = std::find(spousesOfA.begin(), spousesOfA.end(), b) != spousesOfA.end();
  if (const std::optional<Blood> found = blood(kin, a, b)) {
    out.push_back(ra + " is the " + kinship(sa, *found) + " of " + rb + ".");
    out.push_back(rb + " is the " + kinship(sb, reversed(*found)) + " of " + ra + ".");
    if (married) out.push_back(ra + " is also the " + spouseWord(sa) + " of " + rb + ".");
    ancestorsLine(kin, *found, a, b, out);
    out.push_back("Path of RINs: " + rins(found->path) + ".");
    return out;
  }
  if (married) {
    out.push_back(ra + " is the " + spouseWord(sa) + " of " + rb + ".");
    out.push_back(rb + " is the " + spouseWord(sb) + " of " + ra + ".");
    out.push_back("Path of RINs: " + std::to_string(a) + ", " + std::to_string(b) + ".");
    return out;
  }
  // Through one marriage: a blood relative of the other's spouse. The
  // nearest such tie wins; on a tie, the first one's spouse.
  struct Tie {
    int relative, spouse, partner;   // relative ~ spouse by blood; spouse married to partner
    Blood blood;
  };
  std::optional<Tie> best;
  const auto consider = [&](int relative, int partner) {
    for (int spouse : kin.spouses(partner)) {
      if (spouse == relative) continue;
      const std::optional<Blood> found = blood(kin, relative, spouse);
      if (found && (!best || found->up + found->down < best->blood.up + best->blood.down))
        best = Tie{relative, spouse, partner, *found};
    }
  };
  consider(a, b);   // a is related to b's spouse
  consider(b, a);   // b is related to a's spouse
  if (!best) {
    out.push_back("No relationship found between " + ra + " and " + rb + ".");
    return out;
  }
  const Tie& t = *best;
  const Person& spouse = kin.person(t.spouse);
  // "wife's brother": the relative seen from the partner; "sister's
  // husband": the partner seen from the relative.
  const std::string relativeIs =
      spouseWord(spouse.sex) + "'s " + kinship(kin.person(t.relative).sex, t.blood);
  const std::string partnerIs =
      kinship(spouse.sex, reversed(t.blood)) + "'s " + spouseWord(kin.person(t.partner).sex);
  const std::string rr = "RIN " + std::to_string(t.relative), rp = "RIN " + std::to_string(t.partner);
  std::string first = rr + " is the " + relativeIs + " of " + rp + ".";
  std::string second = rp + " is the " + partnerIs + " of " + rr + ".";
  if (t.relative != a) std::swap(first, second);
  out.push_back(first);
  out.push_back(second);
  out.push_back("Through the marriage of " + named(kin, t.partner) + " and " + named(kin, t.spouse) + ".");
  ancestorsLine(kin, t.blood, t.relative, t.spouse, out);
  std::vector<int> path = t.blood.path;   // relative ... spouse
  path.push_back(t.partner);
  if (t.relative != a) std::reverse(path.begin(), path.end());
  out.push_back("Path of RINs: " + rins(path) + ".");
  return out;
}

}  // namespace kl::research
