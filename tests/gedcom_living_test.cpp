// People presumed living kept private on export, or left out with every link
// to them, on a small family of known cases.
#include <gtest/gtest.h>

#include "interchange/gedcom.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

using test::Fixture;

// Adam (born 1850) is past the lifespan; his son Bert is dead; Bert's wife
// Cora has no dates but a living child, Dora (born 1940), who married Finn
// (born 1945); Eve has no dates and nobody.
struct Living : Fixture {
  Living() {
    const int16_t ulm = place("Ulm");
    EXPECT_EQ(person("OLD^Adam", "M", "03 MAR 1850"), 1);
    person("OLD^Bert", "M", "   MAR 1900", "       1960");
    person("NEW^Cora", "F");
    person("OLD^Dora", "F", "       1940");
    person("FAR^Eve", "F");
    person("NEW^Finn", "M", "       1945");
    edit(1, [ulm](IndRecord& r) { r.BIRTHPLACE = ulm; });
    edit(4, [ulm](IndRecord& r) {
      r.BIRTHPLACE = ulm;
      r.BAPDATE = "01 JAN 1950";
      r.BAPTEMP = "SLC";
    });
    notes(3, {"Kept to herself"});
    marriage(1, 0, {2});
    marriage(2, 3, {4});
    const int16_t wedding = marriage(6, 4);
    EXPECT_TRUE(p.db.MARRIAGE.get(wedding));
    p.db.MAR.MARDATE = "10 JUN 1965";
    p.db.MAR.MARPLACE = ulm;
    p.db.MARRIAGE.put();
    p.db.store.commit();
  }
  std::string exported(gedcom::LivingPeople living, gedcom::Counts& counts) {
    return gedcom::writeGedcom(p.db, Date{1987, 12, 21}, counts, nullptr, {living, 1987});
  }
};

// The records from `from` up to the next level-0 line after it.
std::string record(const std::string& ged, const std::string& from) {
  const std::size_t at = ged.find(from);
  if (at == std::string::npos) return "(missing " + from + ")";
  return ged.substr(at, ged.find("\n0 ", at) + 1 - at);
}

TEST(LivingExport, PrivateKeepsTheLinksAndNothingElse) {
  Living f;
  gedcom::Counts counts;
  const std::string ged = f.exported(gedcom::LivingPeople::kPrivate, counts);
  EXPECT_EQ(counts.individuals, 6);
  EXPECT_EQ(counts.families, 3);
  EXPECT_EQ(record(ged, "0 @I1@ INDI"), "0 @I1@ INDI\n1 NAME Adam /OLD/\n1 SEX M\n1 BIRT\n2 DATE 03 MAR 1850\n"
                                        "2 PLAC Ulm\n1 FAMS @F1@\n1 RIN 1\n");
  EXPECT_EQ(record(ged, "0 @I2@ INDI"), "0 @I2@ INDI\n1 NAME Bert /OLD/\n1 SEX M\n1 BIRT\n2 DATE MAR 1900\n"
                                        "1 DEAT\n2 DATE 1960\n1 FAMC @F1@\n1 FAMS @F2@\n1 RIN 2\n");
  EXPECT_EQ(record(ged, "0 @I3@ INDI"), "0 @I3@ INDI\n1 NAME Living //\n1 SEX F\n1 FAMS @F2@\n1 RIN 3\n");
  EXPECT_EQ(record(ged, "0 @I4@ INDI"),
            "0 @I4@ INDI\n1 NAME Living //\n1 SEX F\n1 FAMC @F2@\n1 FAMS @F3@\n1 RIN 4\n");
  EXPECT_EQ(record(ged, "0 @I5@ INDI"), "0 @I5@ INDI\n1 NAME Eve /FAR/\n1 SEX F\n1 RIN 5\n");
  EXPECT_EQ(record(ged, "0 @I6@ INDI"), "0 @I6@ INDI\n1 NAME Living //\n1 SEX M\n1 FAMS @F3@\n1 RIN 6\n");
  EXPECT_EQ(record(ged, "0 @F2@ FAM"), "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I4@\n1 RIN 2\n");
  // The marriage of two living people loses its date and place.
  EXPECT_EQ(record(ged, "0 @F3@ FAM"), "0 @F3@ FAM\n1 HUSB @I6@\n1 WIFE @I4@\n1 RIN 3\n");
  for (const char* secret : {"Cora", "Dora", "Finn", "NEW", "Kept", "1940", "1945", "1965", "SLC"})
    EXPECT_EQ(ged.find(secret), std::string::npos) << secret;
}

TEST(LivingExport, OmitLeavesNoPointerBehind) {
  Living f;
  gedcom::Counts counts;
  const std::string ged = f.exported(gedcom::LivingPeople::kOmit, counts);
  EXPECT_EQ(counts.individuals, 3);
  EXPECT_EQ(counts.families, 2);   // Dora and Finn's marriage has nobody left
  for (const char* gone : {"@I3@", "@I4@", "@I6@", "@F3@", "Living", "Kept"})
    EXPECT_EQ(ged.find(gone), std::string::npos) << gone;
  EXPECT_EQ(record(ged, "0 @I2@ INDI"), "0 @I2@ INDI\n1 NAME Bert /OLD/\n1 SEX M\n1 BIRT\n2 DATE MAR 1900\n"
                                        "1 DEAT\n2 DATE 1960\n1 FAMC @F1@\n1 FAMS @F2@\n1 RIN 2\n");
  EXPECT_EQ(record(ged, "0 @F2@ FAM"), "0 @F2@ FAM\n1 HUSB @I2@\n1 RIN 2\n");
  EXPECT_NE(ged.find("0 @I5@ INDI\n"), std::string::npos);

  // Everyone, as before, when nobody is kept private.
  gedcom::Counts all;
  const std::string everything = f.exported(gedcom::LivingPeople::kAll, all);
  EXPECT_EQ(everything, gedcom::writeGedcom(f.p.db, Date{1987, 12, 21}, all));
  EXPECT_EQ(all.individuals, 6);
  EXPECT_NE(everything.find("2 DATE 10 JUN 1965"), std::string::npos);
}

TEST(LivingExport, CommandLine) {
  test::TempDir t;
  const std::string demo = t.file("demo"), ged = t.file("demo.ged");
  ASSERT_EQ(test::kinledger(t, {"--demo", demo}).status, 0);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* inErr;
  } cases[] = {
      {{"--export-gedcom", demo, ged, "--living", "omit"}, 0, ""},
      {{"--living=private", "--export-gedcom", demo, ged}, 0, ""},
      {{"--export-gedcom", demo, ged, "--living", "hidden"}, 2, "unknown value 'hidden' for --living"},
      {{"--export-gedcom", demo, ged, "--living"}, 2, "requires a value"},
      {{"--check", demo, "--living", "omit"}, 2, "--living goes with --export-gedcom"},
  };
  for (const auto& c : cases) {
    const test::RunResult r = test::kinledger(t, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kl
