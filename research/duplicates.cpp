// Pairs of people who may be one person, found within blocks of people whose
// surnames and first given names sound alike, never across all pairs.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "foundation/base/records.h"
#include "foundation/data/soundex.h"
#include "research/research.h"
#include "research/research_internal.h"

namespace kl::research {

namespace {

constexpr int kLeastScore = 50;   // below this a pair is not shown
constexpr int kYearSpread = 2;    // birth or christening years further apart: two people

// What compare needs of one person, prepared once per person because he may meet many others in
// his block. The names are folded, so that case and outer blanks make no difference.
struct Candidate {
  int rin = 0;
  std::string surname, given, firstGiven;
  int year = 0;                   // of the birth, else the christening; 0 unknown
  // The lower RIN first, so that two people with the same parents hold equal arrays whichever
  // parent is the husband.
  std::array<int, 2> parents{};
  std::vector<int> spouses;
};

// A misplaced date still has a sure year, so it counts here. A qualifier is ignored: "ABT 1850"
// gives 1850.
int yearOf(const std::string& stored) {
  const ReadDate d = readDate(stored);
  return d.kind == ReadDate::kRead || d.kind == ReadDate::kMisplaced ? d.year : 0;
}

// Changes the letters a to z only; other bytes, such as accented letters, stay as they are. A text
// of blanks becomes empty.
std::string folded(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// First rules out pairs that must be two people, then adds up points with a reason for each. Same
// sex, surname and given names give 10 + 15 + 25 = 50, just enough to be shown. If the surnames
// merely sound alike, that makes 43, and the pair needs further evidence such as a year.
std::optional<Duplicate> compare(Kin& kin, const Candidate& x, const Candidate& y) {
  const Person& p = kin.person(x.rin);
  const Person& q = kin.person(y.rin);
  // A blank sex is unknown and so contradicts nothing; it earns no points below either.
  if (p.sex != ' ' && q.sex != ' ' && p.sex != q.sex) return std::nullopt;
  if (x.year != 0 && y.year != 0 && std::abs(x.year - y.year) > kYearSpread) return std::nullopt;
  // A parent and his child, or a couple, are two people.
  if (std::find(x.parents.begin(), x.parents.end(), y.rin) != x.parents.end() ||
      std::find(y.parents.begin(), y.parents.end(), x.rin) != y.parents.end() ||
      std::find(x.spouses.begin(), x.spouses.end(), y.rin) != x.spouses.end())
    return std::nullopt;
  Duplicate d;
  // The lower RIN comes first whatever the order in the block, which goes by year.
  d.a = std::min(x.rin, y.rin);
  d.b = std::max(x.rin, y.rin);
  d.nameA = nameOf(kin.person(d.a));
  d.nameB = nameOf(kin.person(d.b));
  const auto add = [&d](int points, std::string why) {
    d.score += points;
    d.reasons.push_back(std::move(why));
  };
  if (p.sex != ' ' && p.sex == q.sex) add(10, "same sex");
  if (x.surname == y.surname)
    add(15, "same surname");
  else
    add(8, "surnames sound alike");
  if (x.given == y.given)
    add(25, "same given names");
  else if (x.firstGiven == y.firstGiven)
    add(15, "same first given name");
  else
    add(8, "given names sound alike");
  if (x.year != 0 && y.year != 0) {
    const int apart = std::abs(x.year - y.year);
    // Years more than kYearSpread apart were ruled out above, so the 6 points are for exactly two
    // years.
    add(apart == 0 ? 20 : apart == 1 ? 12 : 6,
        apart == 0 ? "born or christened " + std::to_string(x.year)
                   : "born or christened " + std::to_string(x.year) + " and " + std::to_string(y.year));
  }
  // One known parent is enough if the other is unknown on both sides. Two people without any known
  // parents earn nothing.
  if (x.parents != std::array<int, 2>{} && x.parents == y.parents) add(20, "the same parents");
  for (int s : x.spouses)
    if (std::find(y.spouses.begin(), y.spouses.end(), s) != y.spouses.end()) {
      add(20, "the same spouse, RIN " + std::to_string(s));
      break;
    }
  // All the points together can reach 10 + 15 + 25 + 20 + 20 + 20 = 110.
  d.score = std::min(d.score, 100);
  if (d.score < kLeastScore) return std::nullopt;
  return d;
}

}  // namespace

// Puts each live person with a usable surname into one block, keyed by the sound of the surname
// and first given name, and compares within the blocks. As nobody is in two blocks, no pair comes
// up twice.
std::vector<Duplicate> findDuplicates(Database& db) {
  Kin kin(db);
  std::unordered_map<std::string, std::vector<Candidate>> blocks;
  for (int rin = 1; rin <= kin.people(); ++rin) {
    const Person& p = kin.person(rin);
    if (!p.live) continue;
    const NameParts parts = splitName(p.name);
    Candidate c;
    c.rin = rin;
    c.surname = folded(parts.surname);
    c.given = folded(parts.given);
    // With a single given name find returns npos, and substr then takes the whole name.
    c.firstGiven = c.given.substr(0, c.given.find(' '));
    // Without a surname ("", "_____") the given names alone say too little.
    const std::string code = soundex(parts.surname);
    if (code.empty()) continue;
    const std::string key = code + "/" + soundex(c.firstGiven);
    c.year = yearOf(p.birth);
    if (c.year == 0) c.year = yearOf(p.chr);
    c.parents = kin.parents(rin);
    if (c.parents[0] > c.parents[1]) std::swap(c.parents[0], c.parents[1]);
    c.spouses = kin.spouses(rin);
    blocks[key].push_back(std::move(c));
  }
  std::vector<Duplicate> out;
  for (auto& [key, members] : blocks) {
    // By year, unknown years first: a known year meets only the years
    // within reach after it.
    std::sort(members.begin(), members.end(), [](const Candidate& l, const Candidate& r) {
      return l.year != r.year ? l.year < r.year : l.rin < r.rin;
    });
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        // The years rise along the block, so once one is out of reach the rest are too: 1850 meets
        // 1852 but stops at 1853. A person of unknown year meets all who follow.
        if (members[i].year != 0 && members[j].year - members[i].year > kYearSpread) break;
        if (auto d = compare(kin, members[i], members[j])) out.push_back(std::move(*d));
      }
  }
  // The blocks come in no fixed order. Sorting by score and then by both RINs makes the list the
  // same on every run.
  std::sort(out.begin(), out.end(), [](const Duplicate& l, const Duplicate& r) {
    if (l.score != r.score) return l.score > r.score;
    return l.a != r.a ? l.a < r.a : l.b < r.b;
  });
  return out;
}

}  // namespace kl::research
