// The marriage list: its window and keys, every marriage byte for byte with
// a missing husband or wife, names and places cut to their columns,
// deleted marriages left out and a partner who cannot be read left blank.
#include <gtest/gtest.h>

#include <string>

#include "reports/lists.h"
#include "support/report_lines.h"

namespace kl {
namespace {

using namespace test;

TEST(MarriageListReport, EveryMarriageByteForByte) {
  ListFixture f;
  const int16_t slc = f.place("Salt Lake City, Salt Lake, Utah");
  const int16_t bart = f.person("WORTHINGTON^Bartholomew Maximus", "M");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t ann = f.person("WHITE^Ann", "F");
  const int16_t first = f.marriage(bart, mary);
  f.p.db.MARRIAGE.get(first);
  f.p.db.MAR.MARDATE = "01 JUN 1875";
  f.p.db.MAR.MARPLACE = slc;
  f.p.db.MAR.SEALDATE = "02 JUN 1875";
  f.p.db.MAR.SEALPLACE = "SLC";
  f.p.db.MARRIAGE.put();
  f.p.db.store.commit();
  f.marriage(0, ann);   // only a wife
  f.marriage(0, 0);     // deleted
  f.marriage(bart, 0);  // only a husband
  f.marriage(99, mary);  // a husband past the end: a blank name, not the last one read

  f.term.press({'x', kEnter, kF3, kF5, kEsc});
  MRINRPT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  const std::string expected =
      block({
          pad("SETUP-ONE", 80),
          line(68, {{19, pad("", 17) + "The SMITH Family"}}),
          line(54, {{33, "MARRIAGE RECORD REPORT"}}),
          pad("SETUP-TWO", 80),
          line(117, {{101, "Date:"}, {107, "DEC 21,1987"}}),
          chars('=', 133),
          line(126, {{1, "MRIN"}, {8, "RIN"}, {13, "Husband"}, {45, "RIN"}, {51, "Wife"}, {83, "Marriage"},
                     {94, "Place"}, {120, "Sealing"}}),
          chars('-', 133),
      }) +
      detail(line(133, {{1, "0001"}, {7, "0001"}, {12, "Bartholomew Maximus WORTHINGTO"}, {44, "0002"},
                        {50, "Mary JONES"}, {81, "01 JUN 1875"}, {93, "Salt Lake City, Salt Lake"},
                        {119, "02 JUN 1875"}, {131, "SLC"}})) +
      detail(line(133, {{1, "0002"}, {7, "0000"}, {44, "0003"}, {50, "Ann WHITE"}})) +
      detail(line(133, {{1, "0004"}, {7, "0001"}, {12, "Bartholomew Maximus WORTHINGTO"}, {44, "0000"}})) +
      detail(line(133, {{1, "0005"}, {7, "0099"}, {44, "0002"}, {50, "Mary JONES"}})) + padding(63, 4) + block({chars('=', 133)}, true);
  EXPECT_EQ(f.host.outputs[0]->bytes, expected);
}

TEST(MarriageListReport, EmptyFileAndWindow) {
  Fixture f;
  f.term.press(kF3);
  EXPECT_THROW(MRINRPT(f.p), ScriptEnded);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  // Blank setup strings and title: the lines keep their widths.
  EXPECT_EQ(f.host.outputs[0]->bytes,
            block({pad("", 80), pad("", 68), line(54, {{33, "MARRIAGE RECORD REPORT"}}), pad("", 80),
                   line(117, {{101, "Date:"}, {107, "DEC 21,1987"}}), chars('=', 133),
                   line(126, {{1, "MRIN"}, {8, "RIN"}, {13, "Husband"}, {45, "RIN"}, {51, "Wife"},
                              {83, "Marriage"}, {94, "Place"}, {120, "Sealing"}}),
                   chars('-', 133)}) +
                padding(63, 0) + block({chars('=', 133)}, true));
  // 8 x 26 at row 14, column 50; the message lines blank again.
  EXPECT_EQ(f.row(14), at(kBlank, 51, rep("▀", 25)));
  EXPECT_EQ(f.attrs(14), attrRow({{51, 75, "3C"}}));
  EXPECT_EQ(f.row(15), at(kBlank, 53, "MARRIAGE RECORD LIST"));
  EXPECT_EQ(f.attrs(15), attrRow({{51, 75, "3E"}}));
  EXPECT_EQ(f.row(16), at(kBlank, 51, rep("─", 25)));
  EXPECT_EQ(f.row(17), kBlank);
  EXPECT_EQ(f.row(18), kBlank);
  EXPECT_EQ(f.attrs(18), attrRow({{51, 75, "30"}}));
  EXPECT_EQ(f.row(19), at(kBlank, 51, rep("─", 25)));
  EXPECT_EQ(f.row(20), at(kBlank, 55, "F3-Print  Esc-Quit"));
  EXPECT_EQ(f.attrs(21), attrRow({}));
}

}  // namespace
}  // namespace kl
