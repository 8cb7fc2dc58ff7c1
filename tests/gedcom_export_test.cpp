// Export of a small family, worked out line by line; what an export leaves
// out (deleted individuals, empty marriages) and how text is written.
#include <gtest/gtest.h>

#include <string>

#include "interchange/gedcom.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

TEST(GedcomExport, SmallFamilyLineByLine) {
  Fixture f;
  const int ogden = f.place("Ogden, Weber, Utah");
  f.person("Smith^John Henry", "M", "05 MAR 1851", "abt. 1900");
  f.person("M\x81ller^Mary", "F");                     // code page 437: u-umlaut
  f.person("@^@", "");                                 // deleted: not written
  f.person("Smith^Ann", "");                           // no sex: no SEX line
  f.marriage(1, 2, {4});
  f.marriage(0, 0);                                    // empty: not written
  f.edit(1, [&](IndRecord& r) { r.BIRTHPLACE = ogden; });
  f.edit(2, [&](IndRecord& r) { r.CHRDATE = "   MAR 1855"; });
  f.edit(4, [&](IndRecord& r) {
    r.SEALDATE = "       1880";
    r.SEALTEMP = "SL";
  });
  // Two note lines of Mary, the second with an "@".
  Database& db = f.p.db;
  clearRecord(db.HIS);
  db.HIS.INDIV = 2;
  db.HIS.NOTE = "Came from Ireland.";
  db.HIS.NEXTPTR = 2;
  ASSERT_TRUE(db.HISTORY.add());
  db.HIS.NOTE = "Wrote to mary@home";
  db.HIS.NEXTPTR = 0;
  ASSERT_TRUE(db.HISTORY.add());
  f.edit(2, [&](IndRecord& r) { r.HISTORY = 1; });
  ASSERT_TRUE(db.MARRIAGE.get(1));
  db.MAR.MARDATE = "       1875";
  db.MAR.MARPLACE = ogden;
  db.MAR.SEALDATE = "   ABT 1876";
  db.MAR.SEALPLACE = "SLC";
  ASSERT_TRUE(db.MARRIAGE.put());
  f.user("Ann Smith", "Smith Family");
  ASSERT_TRUE(db.USERID.get(1));
  db.USR.UADD1 = "1 Main St";
  db.USR.PHONE = "555-0100";
  db.USR.USTAKE = "Ogden Stake";
  ASSERT_TRUE(db.USERID.put());
  ASSERT_TRUE(db.store.commit());

  gedcom::Counts counts;
  const std::string out = gedcom::writeGedcom(db, Date{2026, 12, 4}, counts);
  const std::string expected =
      "0 HEAD\n"
      "1 SOUR KINLEDGER\n"
      "2 VERS " KL_VERSION "\n"
      "2 NAME KINLEDGER\n"
      "1 DATE 4 DEC 2026\n"
      "1 SUBM @U1@\n"
      "1 GEDC\n"
      "2 VERS 5.5.1\n"
      "2 FORM LINEAGE-LINKED\n"
      "1 CHAR UTF-8\n"
      "0 @U1@ SUBM\n"
      "1 NAME Ann Smith\n"
      "1 ADDR 1 Main St\n"
      "1 PHON 555-0100\n"
      "1 NOTE Stake: Ogden Stake\n"
      "2 CONT Report title: Smith Family\n"
      "0 @I1@ INDI\n"
      "1 NAME John Henry /Smith/\n"
      "1 SEX M\n"
      "1 BIRT\n"
      "2 DATE 05 MAR 1851\n"
      "2 PLAC Ogden, Weber, Utah\n"
      "1 DEAT\n"
      "2 DATE (abt. 1900)\n"
      "1 FAMS @F1@\n"
      "1 RIN 1\n"
      "0 @I2@ INDI\n"
      "1 NAME Mary /M\xC3\xBCller/\n"
      "1 SEX F\n"
      "1 CHR\n"
      "2 DATE MAR 1855\n"
      "1 FAMS @F1@\n"
      "1 RIN 2\n"
      "1 NOTE Came from Ireland.\n"
      "2 CONT Wrote to mary@@home\n"
      "0 @I4@ INDI\n"
      "1 NAME Ann /Smith/\n"
      "1 SLGC\n"
      "2 DATE 1880\n"
      "2 TEMP SL\n"
      "2 FAMC @F1@\n"
      "1 FAMC @F1@\n"
      "1 RIN 4\n"
      "0 @F1@ FAM\n"
      "1 HUSB @I1@\n"
      "1 WIFE @I2@\n"
      "1 CHIL @I4@\n"
      "1 MARR\n"
      "2 DATE 1875\n"
      "2 PLAC Ogden, Weber, Utah\n"
      "1 SLGS\n"
      "2 DATE ABT 1876\n"
      "2 TEMP SLC\n"
      "1 RIN 1\n"
      "0 TRLR\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(counts.individuals, 3);
  EXPECT_EQ(counts.families, 1);
}

// A database with nothing in it still makes a valid file: a header, a
// submitter with its required (blank) name, the trailer.
TEST(GedcomExport, EmptyDatabase) {
  Fixture f;
  gedcom::Counts counts;
  const std::string out = gedcom::writeGedcom(f.p.db, Date{2027, 1, 31}, counts);
  EXPECT_EQ(out,
            "0 HEAD\n1 SOUR KINLEDGER\n2 VERS " KL_VERSION "\n2 NAME KINLEDGER\n1 DATE 31 JAN 2027\n"
            "1 SUBM @U1@\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
            "0 @U1@ SUBM\n1 NAME\n0 TRLR\n");
  EXPECT_EQ(counts.individuals, 0);
}

}  // namespace
}  // namespace kl
