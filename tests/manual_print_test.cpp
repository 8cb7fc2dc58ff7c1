// Printing the manual: how manual.txt is read, and what reaches the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "reports/manual_text.h"
#include "reports/reports.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

// Cuts as well as pads, since resize does both, so an expected line is 80 characters whatever its
// text.
std::string line80(std::string s) {
  s.resize(80, ' ');
  return s;
}

TEST(ManualText, LinesAsTheyPrint) {
  const struct {
    const char* name;
    std::string bytes;
    // Tab stops are eight columns apart: after "ab" the next character lands in column 9, and
    // after eight characters in column 17. A lone CR keeps what it does not overwrite, so XY
    // replaces only ab.
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"one line", "Hello\n", {line80("Hello")}},
      {"CR LF", "Hello\r\nWorld\r\n", {line80("Hello"), line80("World")}},
      {"no final line end", "Hello\nWorld", {line80("Hello"), line80("World")}},
      {"100 characters", std::string(100, 'x') + "\n", {std::string(80, 'x')}},
      {"a tab at column 3", "ab\tc\n", {line80("ab      c")}},
      {"a tab at column 9", "12345678\tc\n", {line80("12345678        c")}},
      {"CR goes back to column 1", "abcdef\rXY\n", {line80("XYcdef")}},
      {"Ctrl-Z ends the file", "one\ntwo\x1athree\n", {line80("one"), line80("two")}},
      {"a blank line", "\n\n", {line80(""), line80("")}},
  };
  for (const auto& c : cases) EXPECT_EQ(manualLines(c.bytes), c.lines) << c.name;
}

struct WithManual : Fixture {
  explicit WithManual(const std::string& text) {
    configure();
    p.db.CONFIG.get(1);
    p.db.DR.PORT = "manual.prn";
    // A marker: the exact byte comparison fails if the setup string reaches the output.
    p.db.DR.SETUP1 = "never sent";
    p.db.CONFIG.put();
    p.db.store.commit();
    // Empty text leaves the file out altogether, so a manual that exists but has no lines needs
    // other content. Binary mode keeps CR, LF and Ctrl-Z as given.
    if (!text.empty()) std::ofstream(dir.file("manual.txt"), std::ios::binary) << text;
  }
};

// 7 x 31 without a fixed position: centred, rows 10 to 16, columns 25 to 55.
TEST(ManualPrint, WindowAndTwoPrintsGiveTwoWholeCopies) {
  WithManual f("First line\n\tTabbed\n");
  f.term.press({kF3, 'x', kF3, kEsc});
  MANUAL(f.p);
  const std::string blank(80, ' ');
  EXPECT_EQ(f.row(10), at(blank, 26, rep("▀", 30)));
  EXPECT_EQ(f.attrs(10), attrRow("07", {{26, 55, "3C"}}));
  EXPECT_EQ(f.row(11), at(blank, 28, "PRINT THE KINLEDGER MANUAL"));
  EXPECT_EQ(f.attrs(11), attrRow("07", {{26, 55, "30"}}));
  EXPECT_EQ(f.row(12), at(blank, 26, rep("─", 30)));
  EXPECT_EQ(f.row(13), at(blank, 28, "Printing complete."));
  EXPECT_EQ(f.row(15), at(blank, 28, "F1-Help  F3-Print Esc-Quit"));
  // Row 16 and column 25 belong to the window but keep attribute 07, so the painted box is 6 rows
  // by 30 columns.
  EXPECT_EQ(f.attrs(16), attrRow("07", {}));

  // Each F3 is one output, emptied when it starts; no setup string, no
  // footer: each line is its 80 characters, LF, then CR CR.
  const std::string copy = line80("First line") + "\n\r\r" + line80("        Tabbed") + "\n\r\r";
  ASSERT_EQ(f.host.outputs.size(), 2u);
  for (const auto& out : f.host.outputs) {
    EXPECT_EQ(out->target, f.dir.file("manual.prn"));
    // Both outputs must equal one copy, so the second print starts again at the first line.
    EXPECT_EQ(out->bytes, copy);
    EXPECT_TRUE(out->closed);
  }
}

TEST(ManualPrint, AnEmptyOrMissingManualPrintsNothing) {
  for (const bool missing : {true, false}) {
    // Ctrl-Z as the first byte gives a file that exists but yields no lines.
    WithManual f(missing ? "" : "\x1a");
    f.term.press({'q', kF5, kF3, kEsc});   // other keys are ignored
    MANUAL(f.p);
    // Offset 27 is screen column 28, because substr counts from 0.
    EXPECT_EQ(f.row(13).substr(27, 18), "Printing complete.");
    // The message still appears, but no output is even opened.
    EXPECT_TRUE(f.host.outputs.empty());
  }
}

}  // namespace
}  // namespace kl
