// How two people are related, held against a family with half relations,
// double cousins, cousins who married and in-laws.
#include <gtest/gtest.h>

#include <filesystem>

#include "research/research.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

using test::Fixture;
using research::describeRelationship;

// Adam (1) has children with Beth (2): Carl, Dora, Emil; and with Fay (6):
// Gus. The sisters Jane and Kate (children of Hal and Ida) marry the
// brothers Carl and Emil, so their children are double first cousins.
// Leo and Pia, first cousins, marry; their son Tom has a son Wes, who has a
// daughter Ada. Quin's sons are below.
struct Family : Fixture {
  Family() {
    const char* people[][2] = {
        {"A^Adam", "M"}, {"B^Beth", "F"}, {"A^Carl", "M"}, {"A^Dora", "F"}, {"A^Emil", "M"},
        {"F^Fay", "F"},  {"A^Gus", "M"},  {"H^Hal", "M"},  {"H^Ida", "F"},  {"H^Jane", "F"},
        {"H^Kate", "F"}, {"A^Leo", "M"},  {"A^Mia", "F"},  {"A^Ned", "M"},  {"O^Otto", "M"},
        {"O^Pia", "F"},  {"R^Rita", "F"}, {"A^Sam", "M"},  {"A^Tom", "M"},  {"A^Uma", "F"},
        {"A^Vic", "M"},  {"A^Wes", "M"},  {"X^Xena", "F"}, {"A^Yan", "M"},  {"Z^Zoe", "F"},
        {"V^Vera", "F"}, {"A^Ada", "F"},  {"Q^Quin", "M"}, {"Q^Ray", "M"},  {"Q^Sid", "M"},
        {"T^Tess", "F"}, {"Q^Ugo", "M"},  {"Q^Val", "M"}};
    // The bound must match the rows of the table. Row k becomes RIN k + 1, and the marriages and
    // expected results below name people by that number.
    for (int k = 0; k < 33; ++k) EXPECT_EQ(person(people[k][0], people[k][1]), k + 1);
    marriage(1, 2, {3, 4, 5});
    // Adam's second marriage makes Gus a half-brother of Carl, Dora and Emil, and Gus's
    // descendants half cousins of theirs.
    marriage(1, 6, {7});
    marriage(8, 9, {10, 11});
    marriage(3, 10, {12, 13});
    // Ned shares two pairs of grandparents with Leo and Mia: 1 and 2 through the fathers, 8 and 9
    // through the mothers.
    marriage(5, 11, {14});
    marriage(15, 4, {16});
    marriage(7, 17, {18});
    // The parents are first cousins, so Tom and Uma descend from Adam and Beth by two lines,
    // through Carl and through Dora.
    marriage(12, 16, {19, 20});
    marriage(18, 26, {21});
    marriage(19, 23, {22});
    marriage(14, 25, {24});
    // A 0 stands for an unknown partner. Ada has a father alone and is five generations below
    // Adam: 27, 22, 19, 12, 3, 1.
    marriage(22, 0, {27});
    // Quin marries Tess twice, a son from each time; and has two sons with
    // mothers unknown, one in each of two more marriages.
    marriage(28, 31, {29});
    // A second marriage record for the same couple. Ray and Sid must still come out as full
    // brothers, so what counts is the parents and not the marriage number.
    marriage(28, 31, {30});
    marriage(28, 0, {32});
    // Two unknown mothers must not be taken for the same woman, so Ugo and Val are half-brothers
    // through Quin.
    marriage(28, 0, {33});
  }
};

TEST(Relationship, BothWaysInPlainEnglish) {
  Family f;
  // For cousins, the shorter line to the common ancestor gives the degree and the difference
  // between the lines gives the removal. Sam (18) is two generations below Adam and Wes (22) is
  // four, so they are first cousins twice removed, and half because Beth is no ancestor of Sam.
  // For direct lines, Adam is five generations above Ada, which gives "3rd great-grandfather";
  // with four it is still written "great-great-".
  const struct {
    int a, b;
    const char* aIs;   // what a is to b
    const char* bIs;   // what b is to a
  } cases[] = {
      {3, 12, "father", "son"},
      {10, 13, "mother", "daughter"},
      {1, 12, "grandfather", "grandson"},
      {2, 13, "grandmother", "granddaughter"},
      {1, 19, "great-grandfather", "great-grandson"},
      {1, 22, "great-great-grandfather", "great-great-grandson"},
      {1, 27, "3rd great-grandfather", "3rd great-granddaughter"},
      {12, 13, "brother", "sister"},
      {19, 20, "brother", "sister"},
      {3, 7, "half-brother", "half-brother"},
      {4, 7, "half-sister", "half-brother"},
      {4, 12, "aunt", "nephew"},
      {5, 13, "uncle", "niece"},
      {11, 12, "aunt", "nephew"},
      {7, 12, "half-uncle", "half-nephew"},
      {5, 19, "great-uncle", "great-nephew"},
      {12, 16, "first cousin", "first cousin"},
      {12, 14, "double first cousin", "double first cousin"},
      {13, 14, "double first cousin", "double first cousin"},
      {19, 14, "double first cousin once removed", "double first cousin once removed"},
      {18, 12, "half first cousin", "half first cousin"},
      {18, 22, "half first cousin twice removed", "half first cousin twice removed"},
      {19, 24, "double second cousin", "double second cousin"},
      {21, 19, "half second cousin", "half second cousin"},
      {15, 19, "grandfather", "grandson"},
      {29, 30, "brother", "brother"},
      {32, 33, "half-brother", "half-brother"},
      {29, 32, "half-brother", "half-brother"},
      {6, 18, "grandmother", "grandson"},
      // Through one marriage.
      {3, 10, "husband", "wife"},
      {17, 7, "wife", "husband"},
      {15, 3, "sister's husband", "wife's brother"},
      {10, 2, "son's wife", "husband's mother"},
      {6, 3, "father's wife", "husband's son"},
      {25, 12, "double first cousin's wife", "husband's double first cousin"},
      {23, 12, "son's wife", "husband's father"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = describeRelationship(f.p.db, c.a, c.b);
    ASSERT_GE(lines.size(), 2u) << c.a << " " << c.b;
    const std::string a = "RIN " + std::to_string(c.a), b = "RIN " + std::to_string(c.b);
    EXPECT_EQ(lines[0], a + " is the " + c.aIs + " of " + b + ".") << c.a << " " << c.b;
    EXPECT_EQ(lines[1], b + " is the " + c.bIs + " of " + a + ".") << c.a << " " << c.b;
  }
}

TEST(Relationship, AncestorsPathsAndNothingFound) {
  Family f;
  using Lines = std::vector<std::string>;
  // The tie by blood is told first and the marriage is added as "also". Both common ancestors are
  // named, but the path goes through one of them, RIN 1.
  EXPECT_EQ(describeRelationship(f.p.db, 12, 16),
            (Lines{"RIN 12 is the first cousin of RIN 16.", "RIN 16 is the first cousin of RIN 12.",
                   "RIN 12 is also the husband of RIN 16.",
                   "Nearest common ancestors of RIN 12 and RIN 16: RIN 1 Adam A and RIN 2 Beth B.",
                   "Path of RINs: 12, 3, 1, 4, 16."}));
  // Gus and Carl have different mothers, so one ancestor is named and the wording turns to the
  // singular.
  EXPECT_EQ(describeRelationship(f.p.db, 7, 3),
            (Lines{"RIN 7 is the half-brother of RIN 3.", "RIN 3 is the half-brother of RIN 7.",
                   "Nearest common ancestor of RIN 7 and RIN 3: RIN 1 Adam A.", "Path of RINs: 7, 1, 3."}));
  // In a direct line RIN 3 is himself the ancestor, so there is no line about common ancestors and
  // the path climbs straight from child to parent.
  EXPECT_EQ(describeRelationship(f.p.db, 22, 3),
            (Lines{"RIN 22 is the great-grandson of RIN 3.", "RIN 3 is the great-grandfather of RIN 22.",
                   "Path of RINs: 22, 19, 12, 3."}));
  // The search takes one step across a marriage. Carl and Dora are tied by blood through Adam, and
  // RIN 15 is added at the end as Dora's husband. The ancestors named are therefore those of 3 and
  // 4, not of 3 and 15.
  EXPECT_EQ(describeRelationship(f.p.db, 3, 15),
            (Lines{"RIN 3 is the wife's brother of RIN 15.", "RIN 15 is the sister's husband of RIN 3.",
                   "Through the marriage of RIN 15 Otto O and RIN 4 Dora A.",
                   "Nearest common ancestors of RIN 3 and RIN 4: RIN 1 Adam A and RIN 2 Beth B.",
                   "Path of RINs: 3, 1, 4, 15."}));
  // Two marriages away, or no tie at all.
  EXPECT_EQ(describeRelationship(f.p.db, 2, 6), (Lines{"No relationship found between RIN 2 and RIN 6."}));
  // Rita reaches Otto through her husband Gus, his half-sister Dora and Dora's husband. That
  // crosses two marriages, one more than is followed.
  EXPECT_EQ(describeRelationship(f.p.db, 17, 15), (Lines{"No relationship found between RIN 17 and RIN 15."}));
}

TEST(Relationship, CommandLine) {
  test::TempDir t;
  const std::string dir = t.file("family");
  {
    Family f;
    // Uma keeps her number but counts as deleted, which the list of bad arguments below uses. She
    // is not on the path from 3 to 15.
    f.edit(20, [](IndRecord& r) { r.NAME = std::string(DELETED_NAME); });
    f.p.db.store.detach();
    std::filesystem::copy(f.dir.path(), dir);
  }
  test::RunResult r = test::kinledger(t, {"--relationship", dir, "3", "15"});
  // Status 1 means a relationship was found, 0 that there is none and 2 that the request could not
  // be carried out.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "RIN 3 is the wife's brother of RIN 15.\n"
            "RIN 15 is the sister's husband of RIN 3.\n"
            "Through the marriage of RIN 15 Otto O and RIN 4 Dora A.\n"
            "Nearest common ancestors of RIN 3 and RIN 4: RIN 1 Adam A and RIN 2 Beth B.\n"
            "Path of RINs: 3, 1, 4, 15.\n");
  r = test::kinledger(t, {"--relationship", dir, "2", "6"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No relationship found between RIN 2 and RIN 6.\n");
  // Two kinds of refusal: text that cannot be a RIN at all (a letter, zero, or 40000, too large
  // for the int16_t that the fixtures use), and a proper number that belongs to nobody, such as 99
  // in a family of 33.
  const struct {
    const char *rin1, *rin2, *inErr;
  } bad[] = {
      {"x", "2", "'x' is not a RIN"},
      {"3", "0", "'0' is not a RIN"},
      {"3", "40000", "'40000' is not a RIN"},
      {"99", "3", "no individual with RIN 99"},
      {"3", "20", "no individual with RIN 20"},   // deleted
  };
  for (const auto& c : bad) {
    r = test::kinledger(t, {"--relationship", dir, c.rin1, c.rin2});
    EXPECT_EQ(r.status, 2) << c.rin1 << " " << c.rin2;
    // A refused request leaves standard output empty, so a script reading it never takes a message
    // for a result.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
  r = test::kinledger(t, {"--relationship", dir, "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("requires a directory and two RINs"), std::string::npos) << r.err;
  r = test::kinledger(t, {"--relationship", t.file("none"), "1", "2"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace kl
