// The reports menu and the submitter form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/reports.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');

// 11 x 23 at screen row 7, column 31: window column c is screen column c + 30.
TEST(ReportMenu, Window) {
  Fixture f;
  EXPECT_THROW(REPORTS(f.p), ScriptEnded);
  EXPECT_EQ(f.row(7), at(kBlank, 33, "F6-Reports"));
  EXPECT_EQ(f.attrs(7), attrRow({{32, 43, "30"}}));
  EXPECT_EQ(f.row(8), at(kBlank, 32, rep("─", 22)));
  EXPECT_EQ(f.attrs(8), attrRow({{32, 53, "3B"}}));
  EXPECT_EQ(f.row(9), at(kBlank, 34, "Pedigree Charts"));
  EXPECT_EQ(f.attrs(9), attrRow({{32, 53, "30"}, {34, 52, "03"}}));
  const char* items[] = {"Family Group Sheets", "Individual Lists", "Notes List", "Marriage List",
                         "Submission forms"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.row(10 + i), at(kBlank, 34, items[i]));
    EXPECT_EQ(f.attrs(10 + i), attrRow({{32, 53, "30"}}));
  }
  EXPECT_EQ(f.row(15), at(kBlank, 32, rep("─", 22)));
  EXPECT_EQ(f.row(16), at(kBlank, 34, "F1-Help  Esc-Quit"));
  EXPECT_EQ(f.attrs(16), attrRow({{32, 53, "30"}}));
  EXPECT_EQ(f.attrs(17), attrRow({}));
}

// Each item runs its report and comes back to the menu; Enter and the
// alerted function keys choose alike; items not built yet do nothing.
TEST(ReportMenu, ItemsRunTheirReports) {
  const struct {
    const char* name;
    std::vector<int> keys;
    const char* printed;   // a text of the output, or nullptr for none
  } cases[] = {
      {"pedigree", {kEnter, '1', kF3, kEsc, kEsc}, "PEDIGREE CHART"},
      {"pedigree by F4", {kF4, '1', kF3, kEsc, kEsc}, "PEDIGREE CHART"},
      {"family group sheets", {kDown, kEnter, '1', kF3, kEsc, kEsc}, "FAMILY GROUP RECORD - MRIN: 00001"},
      {"notes list", {kDown, kDown, kDown, kEnter, kF3, kEsc, kEsc}, "HISTORY NOTES"},
      // Each list's window, left with Esc; the menu is there again after each.
      {"the lists", {kDown, kDown, kEnter, kEsc, kDown, kEnter, kEsc, kDown, kEnter, kEsc, kDown, kEnter, kEsc, kEsc},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.marriage(f.person("SMITH^John"), f.person("JONES^Mary", "F"));
    for (int k : c.keys) f.term.press(k);
    REPORTS(f.p);
    EXPECT_EQ(f.term.pending(), 0u);
    if (!c.printed) {
      EXPECT_TRUE(f.host.outputs.empty());
      continue;
    }
    ASSERT_EQ(f.host.outputs.size(), 1u);
    EXPECT_NE(f.host.lastBytes().find(c.printed), std::string::npos);
  }
}

// 15 x 53 at screen row 8, column 20.
TEST(SubmitterForm, WindowAndFirstRecord) {
  Fixture f;
  f.term.type("Jane DOE");
  f.term.press(kEnter);
  f.term.type("1 High St");
  f.term.press({kEnter, kEnter});
  f.term.type("555-1234");
  f.term.press(kEnter);
  f.term.type("Leeds Stake");
  f.term.press(kEnter);
  f.term.type("12");
  f.term.press(kEnter);
  f.term.type("The SMITH Family");   // no Enter: leaving keeps it
  f.term.press(kEsc);
  USERID_FORM(f.p);
  ASSERT_EQ(f.p.db.USERID.records(), 1);
  f.p.db.USERID.get(1);
  const UsrRecord& u = f.p.db.USR;
  EXPECT_EQ(u.UNAME.clip(), "Jane DOE");
  EXPECT_EQ(u.UADD1.clip(), "1 High St");
  EXPECT_EQ(u.UADD2.clip(), "");
  EXPECT_EQ(u.PHONE.clip(), "555-1234");
  EXPECT_EQ(u.USTAKE.clip(), "Leeds Stake");
  EXPECT_EQ(u.STAKENO.clip(), "12");
  EXPECT_EQ(u.RTITLE.clip(), "The SMITH Family");

  // Opened again, the form shows the record, the cursor on the name.
  EXPECT_THROW(USERID_FORM(f.p), ScriptEnded);
  EXPECT_EQ(f.row(8), at(kBlank, 21, rep("▀", 52)));
  EXPECT_EQ(f.row(9), at(kBlank, 33, "Enter User ID information:"));
  EXPECT_EQ(f.row(11), at(at(kBlank, 30, "Name:"), 36, "Jane DOE"));
  EXPECT_EQ(f.attrs(11), attrRow({{21, 72, "30"}, {36, 67, "03"}}));
  EXPECT_EQ(f.row(14), at(at(kBlank, 29, "Phone:"), 36, "555-1234"));
  EXPECT_EQ(f.row(16), at(at(kBlank, 26, "Stake no:"), 36, "12"));
  EXPECT_EQ(f.row(18), at(kBlank, 38, "Reports Title:"));
  EXPECT_EQ(f.row(19), at(kBlank, 22, "The SMITH Family"));
  EXPECT_EQ(f.row(21), at(kBlank, 37, "F1-Help  Esc-Quit"));
}

// After the title the cursor goes back to the name; the record is
// rewritten, not added again.
TEST(SubmitterForm, TheLastFieldLeadsBackToTheFirst) {
  Fixture f;
  f.user("Jane DOE", "Title");
  for (int i = 0; i < 7; ++i) f.term.press(kEnter);
  f.term.type("Bob");
  f.term.press({kF5, kEsc});   // an alerted key changes nothing
  USERID_FORM(f.p);
  ASSERT_EQ(f.p.db.USERID.records(), 1);
  f.p.db.USERID.get(1);
  EXPECT_EQ(f.p.db.USR.UNAME.clip(), "Bob");
  EXPECT_EQ(f.p.db.USR.RTITLE.clip(), "Title");
}

}  // namespace
}  // namespace kl
