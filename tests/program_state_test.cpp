// The program-wide family slots: clearing them must clear every element.
// (GCC 12 at -O2 once dropped the RIN stores of this loop.)
#include <gtest/gtest.h>

#include "support/fixture.h"

namespace kl {
namespace {

TEST(ProgramState, ClearSlotsClearsEveryElement) {
  test::Fixture f;
  Program& p = f.p;
  for (int s = 1; s <= 24; ++s) {
    p.SLOT_RIN[s] = static_cast<int16_t>(s);
    p.SLOT_NAME[s] = "Anna MEIER";
    p.SLOT_SEX[s] = "F";
    p.SLOT_BIRTH[s] = "01 JAN 1900";
    p.SLOT_DEATH[s] = "02 FEB 1980";
  }
  p.clearSlots();
  for (int s = 1; s <= 24; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(p.SLOT_RIN[s], 0);
    EXPECT_TRUE(p.SLOT_NAME[s].blank());
    EXPECT_TRUE(p.SLOT_SEX[s].blank());
    EXPECT_TRUE(p.SLOT_BIRTH[s].blank());
    EXPECT_TRUE(p.SLOT_DEATH[s].blank());
  }
}

TEST(ProgramState, FixedTextPadsAndCuts) {
  FixedString<5> t;
  t = std::string_view();          // an empty view: all blanks
  EXPECT_EQ(t.str(), "     ");
  t = "ab";
  EXPECT_EQ(t.str(), "ab   ");
  t = "abcdefg";
  EXPECT_EQ(t.str(), "abcde");
  EXPECT_EQ(t.clip(), "abcde");
  FixedString<5> u("\x81");
  EXPECT_LT(t, u);                 // unsigned bytes: 0x81 above every letter
}

}  // namespace
}  // namespace kl
