// Sounds-like codes of surnames and who is presumed living.
#include <gtest/gtest.h>

#include "foundation/data/living.h"
#include "foundation/data/soundex.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

// Worked through: in Tymczak c and z share the digit 2 and count once, but the vowel before k lets
// its 2 count again, giving T522; in Ashcraft the h does not part s from c, so they give a single
// 2. A text without letters has an empty code.
TEST(Soundex, CodesOfTheCensusRules) {
  const struct {
    const char* surname;
    const char* code;
  } cases[] = {
      {"Smith", "S530"},    {"Smyth", "S530"},     {"SCHMIDT", "S530"},  {"smith", "S530"},
      {"Robert", "R163"},   {"Rupert", "R163"},    {"Rubin", "R150"},    {"Ashcraft", "A261"},
      {"Ashcroft", "A261"}, {"Tymczak", "T522"},   {"Pfister", "P236"},  {"Honeyman", "H555"},
      {"Lee", "L000"},      {"Gutierrez", "G362"}, {"Jackson", "J250"},  {"Van Dyke", "V532"},
      {"O'Brien", "O165"},  {"\x80" "avez", "C120"},   // Çavez: the cedilla's C
      {"Mu\xA4oz", "M520"},  // Muñoz
      {"", ""},             {"  ", ""},            {"123", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(soundex(c.surname), c.code) << c.surname;
  // Names that must not meet.
  EXPECT_NE(soundex("Smith"), soundex("Jones"));
  // Both begin W3; they part at the next digit, 1 for f against 5 for m.
  EXPECT_NE(soundex("Whitfield"), soundex("Whitman"));
}

TEST(Living, PresumptionOnASmallFamily) {
  Fixture f;   // a fixed today: 1987
  const int16_t grandfather = f.person("OLD^Adam", "M", "03 MAR 1850");       // over 110 years
  const int16_t father = f.person("OLD^Bert", "M", "   MAR 1900", "1960");     // dead
  const int16_t mother = f.person("NEW^Cora", "F");                            // undated, child living
  const int16_t child = f.person("OLD^Dora", "F", "       1940");              // living
  const int16_t cousin = f.person("FAR^Eve", "F");                             // undated, alone
  const int16_t buried = f.person("FAR^Finn", "M", "       1980");
  // Finn would be only 7 in 1987 and has no death date, so the burial alone must rule him out.
  f.edit(buried, [](IndRecord& r) { r.BURDATE = "       1981"; });
  f.marriage(grandfather, 0, {father});
  f.marriage(father, mother, {child});

  const std::vector<bool> living = presumedLiving(f.p.db, 1987);
  // Six people and the unused entry 0, since the list is indexed by record number.
  ASSERT_EQ(living.size(), 7u);
  EXPECT_FALSE(living[grandfather]);
  // At 87 Bert is within the lifespan; his death date decides, even with a living child.
  EXPECT_FALSE(living[father]);
  EXPECT_TRUE(living[mother]);
  EXPECT_TRUE(living[child]);
  EXPECT_FALSE(living[cousin]);
  EXPECT_FALSE(living[buried]);
  // Born exactly 110 years before: still presumed living.
  EXPECT_TRUE(presumedLiving(f.p.db, 1850 + kPresumedLifespan)[grandfather]);
  // One year later Adam is past the limit.
  EXPECT_FALSE(presumedLiving(f.p.db, 1851 + kPresumedLifespan)[grandfather]);
}

}  // namespace
}  // namespace kl
