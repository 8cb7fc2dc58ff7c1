// The link check: a sound family passes, and each kind of broken link in a
// corrupted copy of it is named in plain words.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

// John (1) and Mary (2) with their son Tom (3); 4 a deleted individual;
// marriage 1 theirs, marriage 2 cleared by a deletion; place 1 Boston,
// place 2 deleted; John's notes are lines 1 and 2, line 3 is cleared.
void soundFamily(Fixture& f) {
  // The order of these calls fixes the record numbers, and the expected messages below spell those
  // numbers out. A record added in between would shift them.
  f.person("SMITH^John", "M");
  f.person("JONES^Mary", "F");
  f.person("SMITH^Tom", "M");
  f.person("@^@", "");
  // This fills in both sides of each link: the partners' own lists get marriage 1, and Tom gets it
  // as his parents' marriage. The cases below can therefore break one side alone.
  f.marriage(1, 2, {3});
  f.marriage(0, 0);
  f.place("Boston");
  f.place(DELETED_PLACE.view());
  Database& db = f.p.db;
  for (int k = 1; k <= 3; ++k) {
    // The buffer still holds the line added before, so it is emptied before the new values go in.
    clearRecord(db.HIS);
    db.HIS.INDIV = k < 3 ? 1 : 0;
    db.HIS.NOTE = k < 3 ? "a note" : "";
    db.HIS.NEXTPTR = k == 1 ? 2 : 0;
    ASSERT_TRUE(db.HISTORY.add());
  }
  // John is read back because his record was written before the notes and the place existed. The
  // get fills the shared buffer, and the put rewrites the whole record from it.
  ASSERT_TRUE(db.INDIVID.get(1));
  db.IND.HISTORY = 1;
  db.IND.BIRTHPLACE = 1;
  ASSERT_TRUE(db.INDIVID.put());
  ASSERT_TRUE(db.MARRIAGE.get(1));
  db.MAR.MARPLACE = 1;
  ASSERT_TRUE(db.MARRIAGE.put());
  // checkDatabase sees only what is committed, so the directory tests below depend on this.
  ASSERT_TRUE(db.store.commit());
}

// Reads a record into the shared buffer, lets the caller change it there and writes it back. The
// other side of a changed link is left alone, which is what makes it broken, and nothing is
// committed. A failed ASSERT_TRUE leaves this helper only; the calling test goes on.
void ind(Fixture& f, int rin, const std::function<void(IndRecord&)>& change) {
  ASSERT_TRUE(f.p.db.INDIVID.get(rin));
  change(f.p.db.IND);
  ASSERT_TRUE(f.p.db.INDIVID.put());
}
// Works as ind does, on a marriage. Entries of CHILD count from 1, so in the sound family CHILD[1]
// is Tom and the next entries are 0.
void mar(Fixture& f, int mrin, const std::function<void(MarRecord&)>& change) {
  ASSERT_TRUE(f.p.db.MARRIAGE.get(mrin));
  change(f.p.db.MAR);
  ASSERT_TRUE(f.p.db.MARRIAGE.put());
}
// Takes the number of the note line, not of the individual who owns it.
void his(Fixture& f, int line, const std::function<void(HisRecord&)>& change) {
  ASSERT_TRUE(f.p.db.HISTORY.get(line));
  change(f.p.db.HIS);
  ASSERT_TRUE(f.p.db.HISTORY.put());
}

TEST(LinkCheck, SoundFamilyPasses) {
  Fixture f;
  soundFamily(f);
  EXPECT_EQ(checkLinks(f.p.db), std::vector<std::string>{});
}

// Files without records are sound: there is no link to follow, and the check must not stumble over
// having nothing to read.
TEST(LinkCheck, EmptyDatabasePasses) {
  Fixture f;
  EXPECT_EQ(checkLinks(f.p.db), std::vector<std::string>{});
}

// The whole list is compared, so a finding too many fails as well as one too few. Findings about
// individuals come before those about marriages, and those before the ones about note lines.
TEST(LinkCheck, NamesEachBrokenLink) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> corrupt;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"husband's list lacks the marriage",
       [](Fixture& f) { ind(f, 1, [](IndRecord& r) { r.MRIN[1] = 0; }); },
       {"Marriage 1 names husband 1, but individual 1 does not list marriage 1"}},
      {"a list names a marriage without him",
       [](Fixture& f) { ind(f, 3, [](IndRecord& r) { r.MRIN[1] = 1; }); },
       {"Individual 3 lists marriage 1, but marriage 1 names neither husband nor wife 3"}},
      {"marriage past the end",
       [](Fixture& f) { ind(f, 1, [](IndRecord& r) { r.MRIN[2] = 9; }); },
       {"Individual 1 lists marriage 9, but the marriage file has 2 records"}},
      {"marriage listed twice",
       [](Fixture& f) { ind(f, 1, [](IndRecord& r) { r.MRIN[3] = 1; }); },
       {"Individual 1 lists marriage 1 twice"}},
      {"child's parents elsewhere",
       [](Fixture& f) { ind(f, 3, [](IndRecord& r) { r.PAR_MRIN = 2; }); },
       {"Individual 3 names parents' marriage 2, but marriage 2 does not list individual 3 as a child",
        "Marriage 1 lists child 3, but individual 3 names parents' marriage 2"}},
      {"child without parents",
       [](Fixture& f) { ind(f, 3, [](IndRecord& r) { r.PAR_MRIN = 0; }); },
       {"Marriage 1 lists child 3, but individual 3 names no parents' marriage"}},
      {"parents' marriage past the end",
       [](Fixture& f) { ind(f, 2, [](IndRecord& r) { r.PAR_MRIN = 5; }); },
       {"Individual 2 names parents' marriage 5, but the marriage file has 2 records"}},
      {"gap in the children",
       [](Fixture& f) {
         // Tom moves from entry 1 to entry 2. He is still listed by his parents' marriage, so the
         // gap is the only finding.
         mar(f, 1, [](MarRecord& m) {
           m.CHILD[1] = 0;
           m.CHILD[2] = 3;
         });
       },
       {"Marriage 1 has a gap in its children: entry 1 is empty but entry 2 holds individual 3"}},
      {"child listed twice",
       [](Fixture& f) { mar(f, 1, [](MarRecord& m) { m.CHILD[2] = 3; }); },
       {"Marriage 1 lists child 3 twice"}},
      {"partner deleted, links left",
       [](Fixture& f) { ind(f, 2, [](IndRecord& r) { r.NAME = DELETED_NAME; }); },
       {"Individual 2 is deleted but still lists marriage 1",
        "Marriage 1 names wife 2, but individual 2 is deleted"}},
      {"wife past the end",
       [](Fixture& f) { mar(f, 1, [](MarRecord& m) { m.WIFE = 40; }); },
       {"Individual 2 lists marriage 1, but marriage 1 names neither husband nor wife 2",
        "Marriage 1 names wife 40, but the individual file has 4 records"}},
      {"husband and wife the same",
       [](Fixture& f) { mar(f, 1, [](MarRecord& m) { m.WIFE = 1; }); },
       {"Individual 2 lists marriage 1, but marriage 1 names neither husband nor wife 2",
        "Marriage 1 names individual 1 as both husband and wife"}},
      {"partner as his own child",
       [](Fixture& f) { mar(f, 1, [](MarRecord& m) { m.CHILD[2] = 1; }); },
       {"Marriage 1 lists individual 1 both as a partner and as a child",
        "Marriage 1 lists child 1, but individual 1 names no parents' marriage"}},
      {"place past the end",
       [](Fixture& f) { ind(f, 3, [](IndRecord& r) { r.BURPLACE = 7; }); },
       {"Individual 3 names burial place 7, but the place file has 2 records"}},
      {"deleted place",
       [](Fixture& f) { mar(f, 1, [](MarRecord& m) { m.MARPLACE = 2; }); },
       {"Marriage 1 names marriage place 2, but place 2 is deleted"}},
      {"deleted individual keeps a parents' marriage",
       [](Fixture& f) { ind(f, 4, [](IndRecord& r) { r.PAR_MRIN = 1; }); },
       {"Individual 4 is deleted but still names parents' marriage 1"}},
      {"note line of another",
       [](Fixture& f) { his(f, 2, [](HisRecord& h) { h.INDIV = 2; }); },
       {"Note line 2 is in the notes of individual 1, but names individual 2"}},
      {"note chain past the end",
       [](Fixture& f) { his(f, 2, [](HisRecord& h) { h.NEXTPTR = 9; }); },
       {"Note line 2 names next line 9, but the notes file has 3 records"}},
      {"notes in a circle",
       [](Fixture& f) { his(f, 2, [](HisRecord& h) { h.NEXTPTR = 1; }); },
       {"The notes of individual 1 run in a circle at line 1"}},
      {"stray note line",
       [](Fixture& f) { his(f, 3, [](HisRecord& h) { h.INDIV = 3; }); },
       {"Note line 3 names individual 3, but is not among the notes of individual 3"}},
      {"first note past the end",
       [](Fixture& f) { ind(f, 1, [](IndRecord& r) { r.HISTORY = 8; }); },
       {"Individual 1 names note line 8, but the notes file has 3 records",
        "Note line 1 names individual 1, but is not among the notes of individual 1",
        "Note line 2 names individual 1, but is not among the notes of individual 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new sound family; otherwise the damage of earlier cases would add
    // its findings to this one.
    Fixture f;
    soundFamily(f);
    c.corrupt(f);
    // The damage was put but not committed. checkLinks works through the open database and sees it
    // all the same.
    EXPECT_EQ(checkLinks(f.p.db), c.found);
  }
}

// The check reads every record, then puts each file's buffer and current
// record back, so a put after it still rewrites the record it meant to.
TEST(LinkCheck, LeavesBuffersAsTheyWere) {
  Fixture f;
  soundFamily(f);
  ASSERT_TRUE(f.p.db.INDIVID.get(2));
  // Changed in the buffer without a put, so reading record 2 again would lose it.
  f.p.db.IND.NAME = "CHANGED^In the buffer";
  // There are only two marriages, so this get fails and leaves no current record, which pointer
  // shows as 0. The check reads both marriages and has to return to that state too.
  ASSERT_FALSE(f.p.db.MARRIAGE.get(9));
  checkLinks(f.p.db);
  EXPECT_EQ(f.p.db.IND.NAME.clip(), "CHANGED^In the buffer");
  EXPECT_EQ(f.p.db.INDIVID.pointer(), 2);
  EXPECT_EQ(f.p.db.MARRIAGE.pointer(), 0);
}

// ----- Checking a directory ------------------------------------------------

struct DirResult {
  // 0 when no link is broken, 1 when some are, 2 when the database could not be opened.
  int code;
  std::string out;
};
DirResult check(const std::string& dir) {
  std::ostringstream out;
  const int code = checkDatabase(dir, out);
  return {code, out.str()};
}

TEST(CheckDatabase, SoundBrokenAndUnreadable) {
  {
    Fixture f;
    soundFamily(f);
    // Lets go of the files first. While the fixture holds them the check takes the database for
    // running and puts a line about it before the result.
    f.p.db.store.detach();
    const DirResult r = check(f.dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "No broken links.\n");
  }
  {
    Fixture f;
    soundFamily(f);
    ind(f, 3, [](IndRecord& r) { r.PAR_MRIN = 2; });
    // Without this the check would read the sound family that was committed before and return 0.
    ASSERT_TRUE(f.p.db.store.commit());
    f.p.db.store.detach();
    // The directory may also be given with a slash at its end.
    const DirResult r = check(f.dir.path() + "/");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "Individual 3 names parents' marriage 2, but marriage 2 does not list individual 3 as a child\n"
              "Marriage 1 lists child 3, but individual 3 names parents' marriage 2\n"
              "2 broken links.\n");
  }
  {
    Fixture f;
    f.p.db.store.detach();
    // One missing file is enough for code 2: the check names it and gives no findings from the
    // others.
    ASSERT_EQ(std::remove(f.dir.file("marriage.dat").c_str()), 0);
    const DirResult r = check(f.dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "Cannot open " + f.dir.file("marriage.dat") + ": FILE NOT FOUND\n");
  }
  {
    Fixture f;
    const DirResult r = check(f.dir.file("no-such-directory"));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("no-such-directory"), std::string::npos) << r.out;
  }
}

// The program holds the database with a change not committed yet: the
// check reads the committed state and says that the program is running.
TEST(CheckDatabase, ARunningDatabaseIsCheckedAsLastCommitted) {
  Fixture f;
  soundFamily(f);
  ASSERT_TRUE(f.p.db.store.commit());
  ASSERT_TRUE(f.p.db.MARRIAGE.get(1));
  // Tom as husband of his own parents' marriage would bring several findings. The code 0 below
  // shows that none of this reaches the check before a commit.
  f.p.db.MAR.HUSBAND = 3;   // a broken link, in memory only
  ASSERT_TRUE(f.p.db.MARRIAGE.put());
  // There is no detach before this call, which is why the report opens with the line about the
  // running program.
  const DirResult r = check(f.dir.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "KINLEDGER is running on " + f.dir.path() + "; checked its last committed state.\nNo broken links.\n");
}

}  // namespace
}  // namespace kl
