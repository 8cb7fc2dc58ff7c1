// Likely duplicates: a family imported twice, near cases, the demonstration
// family, and the command.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/demo.h"
#include "research/research.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

using research::Duplicate;
using research::findDuplicates;
using test::Fixture;

// The same family added twice, as two imports of one file would add it.
struct TwiceImported : Fixture {
  // RINs follow the order of the person() calls, so this must equal the number of calls in one
  // pass. RIN 3 of the first copy is then RIN 9 of the second.
  static constexpr int kPeople = 6;
  TwiceImported() {
    for (int copy = 0; copy < 2; ++copy) {
      const int base = copy * kPeople;
      // Turns a number within the family into the RIN it has in this copy: with base 6, at(4) is
      // 10.
      const auto at = [base](int rin) { return static_cast<int16_t>(base + rin); };
      // Checking the first RIN of each pass, 1 and then 7, guards the numbering that the marriages
      // below and the expected pairs rest on.
      EXPECT_EQ(person("SMITH^John", "M", "12 MAR 1820", "       1880"), at(1));
      person("JONES^Mary", "F", "   ABT 1822");
      person("SMITH^William Henry", "M", "05 JUN 1845");
      person("SMITH^Ann", "F", "       1847");
      person("BROWN^Thomas", "M");
      person("SMITH^Peter", "M", "01 JAN 1850");
      marriage(at(1), at(2), {at(3), at(4), at(6)});
      marriage(at(5), at(4));
    }
  }
};

// Leaves out scores and reasons but keeps the order of the findings, so a comparison with the
// result also tests how they are ranked.
std::vector<std::pair<int, int>> pairsOf(const std::vector<Duplicate>& found) {
  std::vector<std::pair<int, int>> out;
  for (const Duplicate& d : found) out.emplace_back(d.a, d.b);
  return out;
}

TEST(Duplicates, EveryPairOfAFamilyImportedTwice) {
  TwiceImported f;
  const std::vector<Duplicate> found = findDuplicates(f.p.db);
  // Higher scores come first and equal scores go by RIN. That is why 5 and 11, with 50 points,
  // stand after 6 and 12, with 70.
  EXPECT_EQ(pairsOf(found), (std::vector<std::pair<int, int>>{{1, 7}, {2, 8}, {3, 9}, {4, 10}, {6, 12}, {5, 11}}));
  ASSERT_EQ(found.size(), 6u);
  // The 20 points above the undated pair come from the equal birth year. Its reason names one year
  // here, where a near match names both.
  EXPECT_EQ(found[0].score, 70);
  EXPECT_EQ(found[0].nameA, "John SMITH");
  EXPECT_EQ(found[0].reasons,
            (std::vector<std::string>{"same sex", "same surname", "same given names", "born or christened 1820"}));
  EXPECT_EQ(found[5].score, 50);   // no dates: the names and the sex alone

  // A deleted copy is nobody.
  f.edit(7, [](IndRecord& r) { r.NAME = std::string(DELETED_NAME); });
  // Deleting RIN 7 takes away its pair with RIN 1 and leaves the order of the other five as it
  // was.
  EXPECT_EQ(pairsOf(findDuplicates(f.p.db)),
            (std::vector<std::pair<int, int>>{{2, 8}, {3, 9}, {4, 10}, {6, 12}, {5, 11}}));
}

TEST(Duplicates, NearCasesAndTheirOrder) {
  Fixture f;
  f.person("SMITH^John", "M", "       1850");    // 1
  f.person("SMYTH^John", "M", "       1851");    // 2: sounds alike, a year apart
  f.person("SMITH^John", "F", "       1850");    // 3: the other sex
  f.person("SMITH^John", "M", "       1853");    // 4: three years from 1, too little beside 2
  f.person("SMITH^Jon Paul", "M");               // 5: given names only sound alike
  f.person("BAKER^Tom", "M");                    // 6
  f.person("BACKER^Tom", "M");                   // 7: the same wife as 6
  f.person("HILL^Ruth", "F");                    // 8
  f.person("SMITH^John", "M", "       1850");    // 9: deleted below
  f.person("_____^Mary", "F", "       1850");    // 10 and 11: no surname to go by
  f.person("_____^Mary", "F", "       1850");
  // Both husbands get RIN 8 as wife. Neither has a date, so this shared spouse is what adds to
  // their names and sex.
  f.marriage(6, 8);
  f.marriage(7, 8);
  // Left in place, RIN 9 would match RIN 1 in sex, both names and year, and that pair would lead
  // the list.
  f.edit(9, [](IndRecord& r) { r.NAME = std::string(DELETED_NAME); });
  const std::vector<Duplicate> found = findDuplicates(f.p.db);
  // The pair 6 and 7 comes first in spite of its higher RINs, because its 63 points beat the 55 of
  // 1 and 2.
  ASSERT_EQ(pairsOf(found), (std::vector<std::pair<int, int>>{{6, 7}, {1, 2}}));
  EXPECT_EQ(found[0].score, 63);
  EXPECT_EQ(found[0].reasons, (std::vector<std::string>{"same sex", "surnames sound alike", "same given names",
                                                        "the same spouse, RIN 8"}));
  EXPECT_EQ(found[1].score, 55);
  EXPECT_EQ(found[1].reasons, (std::vector<std::string>{"same sex", "surnames sound alike", "same given names",
                                                        "born or christened 1850 and 1851"}));
}

TEST(Duplicates, NoneInTheDemonstrationFamily) {
  Fixture f;
  ASSERT_TRUE(buildDemoFamily(f.p.db));
  // Guards against false alarms: relatives who share a surname must not be taken for one another.
  EXPECT_EQ(pairsOf(findDuplicates(f.p.db)), (std::vector<std::pair<int, int>>{}));
}

TEST(Duplicates, CommandLine) {
  std::string dir;
  test::TempDir t;
  {
    // The fixture lives in its own block, and its files are copied into the longer-lived directory
    // t, which the program then reads.
    TwiceImported f;
    f.edit(5, [](IndRecord& r) { r.NAME = "BROWN^Tom"; });   // 5 and 11 no longer alike
    // The store is detached before the copy, so that the files are taken while this process no
    // longer has them attached.
    f.p.db.store.detach();
    dir = t.file("twice");
    std::filesystem::copy(f.dir.path(), dir);
  }
  test::RunResult r = test::kinledger(t, {"--duplicates", dir});
  // The status tells the outcomes apart: 1 when pairs are found, 0 when there are none and 2 when
  // the directory cannot be used.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "Score 70: RIN 1 John SMITH and RIN 7 John SMITH: same sex, same surname, same given names, born or "
            "christened 1820\n"
            "Score 70: RIN 2 Mary JONES and RIN 8 Mary JONES: same sex, same surname, same given names, born or "
            "christened 1822\n"
            "Score 70: RIN 3 William Henry SMITH and RIN 9 William Henry SMITH: same sex, same surname, same given "
            "names, born or christened 1845\n"
            "Score 70: RIN 4 Ann SMITH and RIN 10 Ann SMITH: same sex, same surname, same given names, born or "
            "christened 1847\n"
            "Score 70: RIN 6 Peter SMITH and RIN 12 Peter SMITH: same sex, same surname, same given names, born or "
            "christened 1850\n"
            "5 pairs that may be one person.\n");
  const std::string demo = t.file("demo");
  ASSERT_EQ(test::kinledger(t, {"--demo", demo}).status, 0);
  r = test::kinledger(t, {"--duplicates", demo});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No likely duplicates.\n");
  r = test::kinledger(t, {"--duplicates", t.file("none")});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace kl
