// Report output: page breaks, the bytes of blocks, field formats, the output
// of one print command and where it goes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/data/record_rules.h"
#include "reports/list_lines.h"
#include "reports/report_output.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;
using test::TempDir;

std::string lfs(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// A small list report: a header with the page counter, one-line and two-line
// details, a one-line footer that ejects.
constexpr Piece kHeadPieces[] = {text(1, 1, "TITLE"), text(2, 1, "Page"), pageField(2, 6, 3)};
constexpr Block kHead{2, kHeadPieces};
constexpr Piece kFootPieces[] = {text(1, 3, "END")};
constexpr Block kFoot{1, kFootPieces, true};
constexpr Piece kOnePieces[] = {field(1, 1, 4, Format::kZeros), field(1, 6, 3)};
constexpr Block kOne{1, kOnePieces};
constexpr Piece kTwoPieces[] = {text(1, 1, "A"), text(2, 1, "B")};
constexpr Block kTwo{2, kTwoPieces};
constexpr ReportDef kList{&kHead, &kFoot, 3};

const std::string kHeadPage1 = "TITLE\n\rPage   1\n\r\r";
const std::string kHeadPage2 = "TITLE\n\rPage   2\n\r\r";
const std::string kFootBytes = "  END\n\r\f\r\r";

TEST(ReportOutput, PagesOfAListReport) {
  const struct {
    const char* name;
    void (*run)(Report&);
    std::string bytes;
  } cases[] = {
      // No detail lines: one page, its body three LFs.
      {"empty list", [](Report& r) { r.header(); },
       kHeadPage1 + "\r" + lfs(3) + kFootBytes},
      // A detail opens the report with its header; the footer pads to 3.
      {"one line", [](Report& r) { r.print(kOne, {12, "abcdef"}); },
       kHeadPage1 + "0012 abc\n\r\r" + "\r" + lfs(2) + kFootBytes},
      // 2 + 2 > 3: the second block starts page 2 although a line is free.
      {"block that does not fit",
       [](Report& r) {
         r.print(kTwo);
         r.print(kTwo);
       },
       kHeadPage1 + "A\n\rB\n\r\r" + "\r" + lfs(1) + kFootBytes + kHeadPage2 + "A\n\rB\n\r\r" +
           "\r" + lfs(1) + kFootBytes},
      // A full page: no padding, and the next line breaks the page.
      {"full page",
       [](Report& r) {
         for (int i = 1; i <= 4; ++i) r.print(kOne, {i, ""});
       },
       kHeadPage1 + "0001    \n\r\r0002    \n\r\r0003    \n\r\r" + "\r" + kFootBytes + kHeadPage2 +
           "0004    \n\r\r" + "\r" + lfs(2) + kFootBytes},
      // An explicit header starts a new page without a footer.
      {"explicit header",
       [](Report& r) {
         r.print(kOne, {1, "x"});
         r.header();
       },
       kHeadPage1 + "0001 x  \n\r\r" + kHeadPage2 + "\r" + lfs(3) + kFootBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    PrintJob job(f.p);
    {
      Report r(job, kList);
      c.run(r);
      r.close();
    }
    EXPECT_TRUE(job.finish());
    ASSERT_EQ(f.host.outputs.size(), 1u);
    EXPECT_EQ(f.host.outputs[0]->bytes, c.bytes);
    EXPECT_TRUE(f.host.outputs[0]->closed);
  }
}

// Page 1 of a 61-line report with a footer that only ejects: CR, then 61
// less the detail lines LFs, then FF CR CR.
TEST(ReportOutput, Page1OfA61LineReport) {
  static constexpr Piece kDetail[] = {text(1, 1, "line")};
  static constexpr Block kLine{1, kDetail};
  static constexpr Block kEject{0, {}, true};
  static constexpr ReportDef kDef{nullptr, &kEject, 61};
  Fixture f;
  PrintJob job(f.p);
  Report r(job, kDef);
  for (int i = 0; i < 3; ++i) r.print(kLine);
  r.close();
  job.finish();
  EXPECT_EQ(f.host.lastBytes(), "line\n\r\rline\n\r\rline\n\r\r\r" + lfs(58) + "\f\r\r");
}

// Lines run to the end of their last piece, trailing blanks included; a line
// with no piece is a bare LF; rules repeat one character.
TEST(ReportOutput, BytesOfABlock) {
  static constexpr Piece kPieces[] = {text(1, 3, "A"), field(1, 5, 4), rule(3, 2, "=", 3),
                                      field(4, 1, 2, Format::kNumber)};
  static constexpr Block kBlock{5, kPieces};
  static constexpr ReportDef kDef{};
  Fixture f;
  PrintJob job(f.p);
  Report r(job, kDef);
  r.print(kBlock, {"x", 7});
  r.close();   // no footer: nothing more
  job.finish();
  EXPECT_EQ(f.host.lastBytes(), "  A x   \n\n\r ===\n\r 7\n\n\r\r");
}

TEST(ReportOutput, ClosingAReportThatPrintedNothingWritesNothing) {
  Fixture f;
  {
    PrintJob job(f.p);
    Report r(job, kList);
    r.close();
    EXPECT_TRUE(job.finish());
  }
  EXPECT_TRUE(f.host.outputs.empty());
}

TEST(ReportOutput, FieldFormats) {
  const struct {
    Value v;
    int width;
    Format format;
    const char* out;
  } cases[] = {
      {12, 4, Format::kZeros, "0012"},
      {12, 5, Format::kZeros, "00012"},
      {0, 4, Format::kZeros, "0000"},
      {12345, 4, Format::kZeros, "****"},
      {0, 2, Format::kNumber, " 0"},
      {7, 3, Format::kNumber, "  7"},
      {100, 2, Format::kNumber, "**"},
      {-5, 3, Format::kNumber, " -5"},
      {-50, 2, Format::kNumber, "**"},
      {1234567, 7, Format::kNumber, "1234567"},
      {9999, 4, Format::kZeros, "9999"},
      {10000, 4, Format::kZeros, "****"},
      {-5, 1, Format::kNumber, "*"},
      {-99, 3, Format::kZeros, "-99"},
      {105, 3, Format::kZeros, "105"},
      {-1234, 6, Format::kZeros, "-01234"},
      {90817, 8, Format::kNumber, "   90817"},
      {5000000001LL, 11, Format::kNumber, " 5000000001"},
      {7, 3, Format::kText, "   "},
      {"AB", 4, Format::kZeros, "  AB"},
      {"ABCDEF", 3, Format::kText, "ABC"},
      {"AB", 4, Format::kText, "AB  "},
      {"", 2, Format::kText, "  "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatField(c.v, c.width, c.format), c.out) << c.out;
}

// The long lists' line: fixed pieces kept, each field written whole in the
// report formats from numbers and texts of every kind, a page field left
// blank and given no value, fields without a value blank after a fuller line.
TEST(ReportOutput, ListLinesInTheReportFormats) {
  static constexpr Piece kPieces[] = {field(1, 1, 4, Format::kZeros), text(1, 6, "|"),
                                      field(1, 7, 3),                 rule(1, 11, "-", 2),
                                      field(1, 14, 3, Format::kNumber), pageField(1, 18, 2),
                                      field(1, 21, 5)};
  static constexpr Block kBlock{1, kPieces};
  static_assert(lists::lineLength(kBlock) == 25 && lists::piecesApart(kBlock));
  lists::LineFormat line(kBlock);
  EXPECT_EQ(line.format(12, FixedString<3>("AB"), 7, "HELLO WORLD"), "0012 |AB  --   7    HELLO");
  EXPECT_EQ(line.format(12345, FixedString<5>("XYZW"), Short(-5), 42), "**** |XYZ --  -5         ");
  EXPECT_EQ(line.format(Short(-3), std::string(), std::string_view("AB"), "ab"), "-003 |    --  AB    ab   ");
  EXPECT_EQ(line.format(7), "0007 |    --             ");
  const Values& whole = line.whole(1, "X", 2, "Y", "ignored");
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].text(), "0001 |X   --   2    Y    ");
}

TEST(ReportOutput, DatesAndTitles) {
  EXPECT_EQ(reportDate({1987, 12, 21}), "DEC 21,1987");
  EXPECT_EQ(reportDate({1851, 3, 5}), "MAR  5,1851");
  EXPECT_EQ(reportDate({2001, 1, 31}), "JAN 31,2001");
  EXPECT_EQ(centred("  AB ", 5), " AB  ");
  EXPECT_EQ(centred("ABC", 5), " ABC ");
  EXPECT_EQ(centred("", 3), "   ");
  EXPECT_EQ(centred("ABCDEF", 4), "ABCD");
  Fixture f;
  f.host.setToday({1851, 3, 5});
  EXPECT_EQ(reportToday(f.p), "MAR  5,1851");
  f.user("", "The SMITH Family");
  readReportSettings(f.p);
  EXPECT_EQ(reportTitle(f.p), std::string(17, ' ') + "The SMITH Family" + std::string(17, ' '));
}

// Several runs of one print command share one output; each run starts at
// page 1 again.
TEST(ReportOutput, OnePrintCommandIsOneOutput) {
  Fixture f;
  PrintJob job(f.p);
  for (int run = 0; run < 3; ++run) {
    Report r(job, kList);
    r.print(kTwo);
    r.close();
  }
  job.finish();
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string one = kHeadPage1 + "A\n\rB\n\r\r" + "\r" + lfs(1) + kFootBytes;
  EXPECT_EQ(f.host.outputs[0]->bytes, one + one + one);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void printOne(Program& p, const char* detail) {
  static constexpr Piece kPieces[] = {field(1, 1, 10)};
  static constexpr Block kBlock{1, kPieces};
  static constexpr ReportDef kDef{};
  PrintJob job(p);
  Report r(job, kDef);
  r.print(kBlock, {detail});
  r.close();
  job.finish();
}

// A file port is emptied when each print command starts; a blank port feeds
// the print command; a port naming a data file goes to the printer and
// leaves the file alone.
TEST(ReportOutput, WhereOutputGoes) {
  TempDir d;
  HeadlessTerminal term;
  PosixHost host(std::nullopt, "cat > '" + d.file("printed") + "'");
  Program p(term, nullptr, &host);
  p.START_PATH = d.path();
  p.db.DR.PORT = "out.txt";
  std::ofstream(d.file("out.txt")) << "old contents that are longer";
  printOne(p, "first");
  EXPECT_EQ(fileBytes(d.file("out.txt")), "first     \n\r\r");
  printOne(p, "second");
  EXPECT_EQ(fileBytes(d.file("out.txt")), "second    \n\r\r");

  p.db.DR.PORT = "";
  printOne(p, "to lp");
  EXPECT_EQ(fileBytes(d.file("printed")), "to lp     \n\r\r");

  Fixture f;
  f.person("SMITH^John");
  const std::string before = fileBytes(f.p.INDIVID_FN);
  f.p.db.DR.PORT = "individ.dat";
  printOne(f.p, "x");
  ASSERT_EQ(f.host.outputs.size(), 1u);
  EXPECT_EQ(f.host.outputs[0]->target, "PRN");
  EXPECT_EQ(fileBytes(f.p.INDIVID_FN), before);
  EXPECT_TRUE(readLiveIndividual(f.p.db, 1));
}

// A print command that fails is told once, in a box that waits for a key.
TEST(ReportOutput, AFailedPrintCommandIsToldOnce) {
  Fixture f;
  f.host.printerError = "the print command \"lp\" failed";
  f.term.press('x');
  PrintJob job(f.p);
  {
    Report r(job, kList);
    r.print(kTwo);
  }
  EXPECT_FALSE(job.finish());
  EXPECT_EQ(job.error(), "the print command \"lp\" failed");
  EXPECT_EQ(f.term.pending(), 0u);
  EXPECT_TRUE(job.finish() == false);   // a second finish shows nothing more
  f.host.printerError.clear();
  EXPECT_THROW(
      {
        f.host.printerError = "DISK FULL";
        PrintJob again(f.p);
        again.write("x");
        again.finish();
      },
      ScriptEnded);
  bool shown = false;
  for (int row = 1; row <= 25; ++row)
    if (f.row(row).find("The report was not printed:") != std::string::npos &&
        f.row(row + 1).find("DISK FULL") != std::string::npos)
      shown = true;
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kl
