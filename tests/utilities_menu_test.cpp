// The utilities menu, the printer setup form and the setup-string notation.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "utilities/setup_strings.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');

// A fixture with configuration record 1 in the start directory.
struct Configured : Fixture {
  Configured() { configure(); }
  DrRecord config() {
    p.db.CONFIG.get(1);
    return p.db.DR;
  }
};

TEST(SetupStrings, ToAndFromTheNotation) {
  const struct {
    std::string stored;
    std::string shown;
  } cases[] = {
      {"\x1b(s16H", "<27>(s16H"},
      {"\x1b\x0f", "<27,15>"},
      {"<>", "<60,62>"},
      {"a{b\x7f", "a<123>b<127>"},
      {"\x1b" "E", "<27>E"},
      {"a b", "a b"},          // blanks inside survive
      {"", ""},
      {"ab  ", "ab"},          // trailing blanks are not shown
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeSetupString(c.stored), c.shown) << c.shown;
    std::string back = c.stored;
    while (!back.empty() && back.back() == ' ') back.pop_back();
    EXPECT_EQ(decodeSetupString(c.shown), back) << c.shown;
  }
}

TEST(SetupStrings, TypedTextsAreReadByTheDecodingRules) {
  const struct {
    const char* typed;
    std::string bytes;
  } cases[] = {
      {"<1BH>E", "\x1b" "E"},
      {"<33O,11B>", "\x1b\x03"},
      {"<300>", ","},              // modulo 256
      {"<2700>", "\x0e"},          // a number keeps three characters: 270
      {"<27", ""},                 // an unclosed group drops its last number
      {"<27,15", "\x1b"},
      {"<x>", std::string(1, '\0')},  // unreadable: 0
      {"a,b", "a,b"},              // a comma outside a group is a comma
      {"A b  ", "A b"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeSetupString(c.typed), c.bytes) << c.typed;
  EXPECT_EQ(encodeSetupString(std::string(80, '\x1b')).size(), 80u);
}

// 13 x 22 at screen row 6, column 53.
TEST(UtilitiesMenu, WindowAndEsc) {
  Fixture f;
  f.term.press(kEsc);
  EXPECT_EQ(UTILITY(f.p), DirectoryChange::kNone);
  // The last screen before Esc closed the menu.
  EXPECT_EQ(f.row(6), at(kBlank, 62, "F9-Utilities"));
  EXPECT_EQ(f.attrs(6), attrRow("07", {{61, 74, "30"}}));
  EXPECT_EQ(f.attrs(7), attrRow("07", {{54, 74, "30"}}));
  EXPECT_EQ(f.row(8), at(kBlank, 54, rep("─", 21)));
  EXPECT_EQ(f.attrs(8), attrRow("07", {{54, 74, "3B"}}));
  EXPECT_EQ(f.row(9), at(kBlank, 56, "User Information"));
  EXPECT_EQ(f.attrs(9), attrRow("07", {{54, 74, "30"}, {56, 72, "03"}}));
  const char* items[] = {"Printer Setup", "Delete Place Name", "Empty Data Files",
                         "Drive & Directory", "Print Manual"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.row(10 + i), at(kBlank, 56, items[i]));
    EXPECT_EQ(f.attrs(10 + i), attrRow("07", {{54, 74, "30"}}));
  }
  EXPECT_EQ(f.attrs(15), attrRow("07", {{54, 74, "30"}}));
  EXPECT_EQ(f.row(16), at(kBlank, 54, rep("─", 21)));
  EXPECT_EQ(f.row(17), at(kBlank, 56, "F1-Help  Esc-Quit"));
  EXPECT_EQ(f.attrs(18), attrRow("07", {}));   // the shadow over a blank screen
}

TEST(UtilitiesMenu, TheMenuStaysOpenAfterAProcedure) {
  Configured f;
  // Printer Setup, left at once with Esc; the menu is still there for Esc.
  f.term.press({kDown, kEnter, kEsc, kEsc});
  EXPECT_EQ(UTILITY(f.p), DirectoryChange::kNone);
  EXPECT_EQ(f.term.pending(), 0u);
  // An alerted key chooses the highlighted entry too.
  f.term.press({kDown, kF5, kEsc, kEsc});
  EXPECT_EQ(UTILITY(f.p), DirectoryChange::kNone);
  EXPECT_EQ(f.term.pending(), 0u);
}

// 13 x 35 without a fixed position: centred on an empty screen, at row 7, column 23.
TEST(PrinterSetup, WindowShowsTheStoredStrings) {
  Configured f;
  f.p.db.CONFIG.get(1);
  f.p.db.DR.PORT = "LPT1";
  f.p.db.DR.SETUP1 = "\x1b(s16H";
  f.p.db.DR.SETUP3 = "\x1b\x0f";
  f.p.db.CONFIG.put();
  f.p.db.store.commit();
  f.term.press(kEsc);
  PRINTCON(f.p);
  EXPECT_EQ(f.row(7), at(kBlank, 24, rep("▀", 34)));
  EXPECT_EQ(f.row(8), at(kBlank, 34, "PRINTER SETUP"));
  EXPECT_EQ(f.attrs(8), attrRow("07", {{24, 57, "3E"}}));
  EXPECT_EQ(f.row(10), at(at(kBlank, 26, "Port/File:"), 37, "LPT1"));
  EXPECT_EQ(f.attrs(10), attrRow("07", {{23, 23, "07"}, {24, 57, "30"}, {37, 48, "03"}}));
  EXPECT_EQ(f.row(11), at(kBlank, 26, "Primary Setup String:"));
  EXPECT_EQ(f.row(12), at(kBlank, 26, "<27>(s16H"));
  EXPECT_EQ(f.row(13), at(kBlank, 26, "Secondary Setup String:"));
  EXPECT_EQ(f.row(15), at(kBlank, 26, "Temple Submission Setup String:"));
  EXPECT_EQ(f.row(16), at(kBlank, 26, "<27,15>"));
  EXPECT_EQ(f.row(18), at(kBlank, 31, "F1-Help  Esc-Quit"));
  EXPECT_EQ(f.config().SETUP1, FixedString<80>("\x1b(s16H"));
}

TEST(PrinterSetup, TypedNotationIsStoredAndShownInNormalForm) {
  Configured f;
  f.term.press({kEnter});                       // port unchanged
  f.term.type("<1BH>E");
  f.term.press({kEnter});
  f.term.type("a b<62>");
  f.term.press({kEnter});
  f.term.type("<300>");
  f.term.press({kEsc});                         // Esc takes the field it is on
  PRINTCON(f.p);
  const DrRecord dr = f.config();
  EXPECT_EQ(dr.SETUP1, FixedString<80>("\x1b" "E"));
  EXPECT_EQ(dr.SETUP2, FixedString<80>("a b>"));
  EXPECT_EQ(dr.SETUP3, FixedString<80>(","));
  EXPECT_EQ(f.row(12), at(kBlank, 26, "<27>E"));   // shown in normal form
}

TEST(PrinterSetup, AStringLongerThanTheFieldIsNeverCut) {
  Configured f;
  const std::string longBytes(12, '\x1b');        // "<27,27,...>" is 37 characters
  f.p.db.CONFIG.get(1);
  f.p.db.DR.SETUP1 = longBytes;
  f.p.db.CONFIG.put();
  f.p.db.store.commit();
  // Completing the field untouched keeps the whole string.
  f.term.press({kEnter, kEnter, kEsc});
  PRINTCON(f.p);
  EXPECT_EQ(f.config().SETUP1, FixedString<80>(longBytes));
  // A typed text whose normal form does not fit is refused with a message,
  // closed by any key: eight braces would show as 33 characters.
  f.term.press({kEnter});
  f.term.type("{{{{{{{{");
  f.term.press({kEnter, 'x', kEsc});
  PRINTCON(f.p);
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_EQ(f.config().SETUP1, FixedString<80>(longBytes));
  // Seven fit: 29 characters.
  f.term.press({kEnter});
  f.term.type("{{{{{{{");
  f.term.press({kEnter, kEsc});
  PRINTCON(f.p);
  EXPECT_EQ(f.config().SETUP1, FixedString<80>("{{{{{{{"));
}

}  // namespace
}  // namespace kl
