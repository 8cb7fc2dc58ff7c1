// The individual form: the new-or-existing question, new and reused records,
// the name encoding, the sex rules, the place fields and the windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::Fixture;
using test::rep;
using test::attrRow;
using test::Span;


// Drives the form with scripted keys: a test queues its keystrokes, calls EDIT_RIN, then looks at
// the records, EDIT_RESULT and the screen. Record number 0 brings the new-or-existing question
// before the form, while the number of a live record opens the form at once. Esc leaves the form
// and stores what was typed. Where the queue runs out first, ScriptEnded is thrown and the open
// window stays on the screen, which is how the drawing and list tests read it.
constexpr std::string_view kTitle = "Edit Individual";


// Keys and records live together in the fixture, so what one case leaves behind reaches the next.
// Tests that count on fixed record numbers in every case build a Fixture of their own inside the
// loop.
class IndividualForm : public ::testing::Test {
 protected:
  // Types a text and completes the field with Enter.
  void enter(std::string_view text) {
    f.term.type(text);
    f.term.press(kEnter);
  }
  std::string name(int16_t rin) { return f.ind(rin).NAME.clip(); }
  std::string sex(int16_t rin) { return f.ind(rin).SEX.clip(); }

  Fixture f;
};

// The first N answers the question. After it Enter walks through sex, surname, given name, then
// date and place of birth, christening, death and burial, then date and temple of the baptism.
TEST_F(IndividualForm, NewIndividualTypedIn) {
  f.place("Boston");
  enter("N");
  enter("m");
  enter("SMITH");
  enter("John");
  enter("05 MAR 1851");
  enter("Boston");        // birth place: found by name
  enter("06 MAR 1851");
  enter("1");             // christening place: by number
  enter("");
  enter("Salem");         // death place: a new name
  enter("");
  f.term.press({kF3, kEnter});  // burial place from the list (it starts at the first name)
  // The Enter before this only takes Boston out of the list; this one completes the field and
  // moves on to the baptism date.
  f.term.press(kEnter);
  enter("01 JAN 1900");
  f.term.type("SLC");
  f.term.press(kEsc);     // typed but not completed: counts

  EXPECT_EQ(EDIT_RIN(f.p, 0, kTitle, ""), 1);
  EXPECT_EQ(f.p.EDIT_RESULT, EditResult::kMadeNew);
  IndRecord r = f.ind(1);
  EXPECT_EQ(r.NAME.clip(), "SMITH^John");
  EXPECT_EQ(r.SEX.clip(), "M");
  EXPECT_EQ(r.BIRTHDATE.clip(), "05 MAR 1851");
  EXPECT_EQ(r.BIRTHPLACE, 1);
  EXPECT_EQ(r.CHRDATE.clip(), "06 MAR 1851");
  EXPECT_EQ(r.CHRPLACE, 1);
  EXPECT_EQ(r.DEATHPLACE, 2);
  EXPECT_EQ(f.pla(2).NAME.clip(), "Salem");
  EXPECT_EQ(r.BURPLACE, 1);
  EXPECT_EQ(r.BAPDATE.clip(), "01 JAN 1900");
  EXPECT_EQ(r.BAPTEMP.clip(), "SLC");
  // A key left over would mean that the form closed early or that a field took fewer keys than
  // planned.
  EXPECT_EQ(f.term.pending(), 0u);
}

// Surname and given name share one field of 32 characters, joined by a caret. In the cut case the
// 20 letters of the surname and the caret leave room for 11 of the given name, up to "k". Two @
// signs would make "@^@", the mark of a deleted record, so the surname becomes "?".
TEST_F(IndividualForm, NameEncodingOnLeaving) {
  struct Case {
    const char* what;
    const char* stored;   // "" for a new individual
    std::vector<std::string> typed;   // completed fields from the sex field on
    const char* expected;
  } cases[] = {
      {"both names blank", "", {"M"}, "?^"},
      {"cut to 32 in all", "", {"M", "ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst"},
       "ABCDEFGHIJKLMNOPQRST^abcdefghijk"},
      {"given name only", "", {"M", "", "Ann"}, "^Ann"},
      {"stored without a caret", "PLAINNAME", {}, "^PLAINNAME"},
      {"never the free-record mark", "", {"M", "@", "@"}, "?^@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture g;
    int16_t rin = 0;
    if (*c.stored) rin = g.person(c.stored);
    else g.term.press(kEnter);  // the question's answer "N"
    for (const std::string& t : c.typed) {
      g.term.type(t);
      g.term.press(kEnter);
    }
    // For PLAINNAME this is the only key, so leaving the form is enough to put the caret in.
    g.term.press(kEsc);
    int16_t got = EDIT_RIN(g.p, rin, kTitle, "");
    ASSERT_EQ(got, rin ? rin : 1);
    EXPECT_EQ(g.ind(got).NAME.clip(), c.expected);
  }
}

TEST_F(IndividualForm, StoredNameWithoutCaretShowsAsGivenName) {
  f.person("PLAINNAME");
  // No key is queued: the form draws itself, asks for one and throws, with the stored name still
  // on the screen.
  EXPECT_THROW(EDIT_RIN(f.p, 1, kTitle, ""), ScriptEnded);
  EXPECT_EQ(f.term.rowBytes(8).substr(23, 32), std::string(32, ' '));
  EXPECT_EQ(f.term.rowBytes(9).substr(23, 32), "PLAINNAME" + std::string(23, ' '));
}

// The slot and the hint can both set the sex. Slot 3 forces M and slot 4 forces F, even over a
// stored sex or a contrary hint; the hint fills only a blank. Under the title "Enter Spouse of Al
// X" the slot has no say, so slot 3 with the hint F ends as F.
TEST_F(IndividualForm, SexRules) {
  struct Case {
    const char* what;
    int16_t slot;
    const char* title;
    const char* stored;
    const char* hint;
    std::vector<int> keys;
    const char* expected;
  } cases[] = {
      {"father's row forces M", 3, "Edit Individual", "F", "", {kEsc}, "M"},
      {"mother's row forces F", 4, "Edit Individual", "M", "F", {kEsc}, "F"},
      {"the hint fills a blank sex", 2, "Edit Individual", "", "F", {kEsc}, "F"},
      {"the hint leaves a stored sex", 2, "Edit Individual", "M", "F", {kEsc}, "M"},
      {"a spouse from the marriage form keeps its hint", 3, "Enter Spouse of Al X", "", "F",
       {kEsc}, "F"},
      {"small letters become capitals", 1, "Edit Individual", "", "", {'f', kEnter, kEsc}, "F"},
      {"Esc in the sex field skips the check", 1, "Edit Individual", "", "", {kEsc}, ""},
      {"a letter typed before Esc still counts", 1, "Edit Individual", "", "", {'m', kEsc}, "M"},
      // "x" is refused and the cursor stays: "f" then replaces it, and
      // "DOE" goes into the surname.
      {"an invalid sex stays in the field", 1, "Edit Individual", "", "",
       {'x', kEnter, 'f', kEnter, 'D', 'O', 'E', kEsc}, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture g;
    int16_t rin = g.person("DOE^", c.stored);
    g.p.SEL_SLOT = c.slot;
    for (int k : c.keys) g.term.press(k);
    EXPECT_EQ(EDIT_RIN(g.p, rin, c.title, c.hint), rin);
    EXPECT_EQ(g.ind(rin).SEX.clip(), c.expected);
    // This also guards the case of the refused "x": had the cursor moved on, "f" would have gone
    // into the surname and "DOE" into the given name.
    EXPECT_EQ(g.ind(rin).NAME.clip(), "DOE^");
    EXPECT_EQ(g.p.EDIT_RESULT, EditResult::kEdited);
  }
}

TEST_F(IndividualForm, AfterTheLastFieldBackToTheFirst) {
  f.person("DOE^Jo", "M");
  // There are 17 fields: sex and two names, date and place for four events (8), date and temple
  // for three ordinances (6). The last Enter therefore leaves the sealing temple and wraps round.
  for (int i = 0; i < 17; ++i) f.term.press(kEnter);
  enter("F");  // the sex field again
  f.term.press(kEsc);
  EXPECT_EQ(EDIT_RIN(f.p, 1, kTitle, ""), 1);
  EXPECT_EQ(sex(1), "F");
  // Had the form stopped at its last field, the F would stand here instead of in the sex field.
  EXPECT_TRUE(f.ind(1).SEALTEMP.blank());
  EXPECT_EQ(name(1), "DOE^Jo");
}

TEST_F(IndividualForm, QuestionAnswers) {
  struct Case {
    const char* what;
    std::vector<int> keys;   // up to and including the form's Esc
  } cases[] = {
      {"N", {'N', kEnter, kEsc}},
      {"n", {'n', kEnter, kEsc}},
      {"Enter keeps the N", {kEnter, kEsc}},
      {"another answer makes a new record too", {'X', kEnter, kEsc}},
      {"an abandoned search makes a new record", {'E', kEnter, kEsc, kEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture g;
    g.person("ADAMS^Al", "M");
    g.p.SLOT_RIN[1] = 1;
    for (int k : c.keys) g.term.press(k);
    // Al is record 1, so the new individual is appended as 2. An existing person in the file does
    // not change what these answers do.
    EXPECT_EQ(EDIT_RIN(g.p, 0, kTitle, ""), 2);
    EXPECT_EQ(g.p.EDIT_RESULT, EditResult::kMadeNew);
    EXPECT_EQ(g.p.db.INDIVID.records(), 2);
    EXPECT_EQ(g.ind(2).NAME.clip(), "?^");
    EXPECT_EQ(g.term.pending(), 0u);
  }
}

TEST_F(IndividualForm, ExistingIndividualChosenBySearch) {
  f.person("ADAMS^Al", "M");
  f.person("BAKER^Bea", "F");
  f.p.SLOT_RIN[1] = 1;
  enter("E");
  f.term.type("BAKER");
  f.term.press({kF3, kEnter});
  enter("");  // sex F stays
  // The first letter typed replaces the old surname instead of adding to it, and the given name
  // Bea is kept.
  f.term.type("BAKERS");
  f.term.press(kEsc);
  EXPECT_EQ(EDIT_RIN(f.p, 0, kTitle, ""), 2);
  EXPECT_EQ(f.p.EDIT_RESULT, EditResult::kChoseExisting);
  EXPECT_EQ(name(2), "BAKERS^Bea");
  EXPECT_EQ(f.p.db.INDIVID.records(), 2);
}

TEST_F(IndividualForm, SearchModeFollowsThePosition) {
  // A: female with parents, B: male, C: female, D: male with parents.
  f.person("A^Ann", "F");
  f.person("B^Bob", "M");
  f.person("C^Cat", "F");
  f.person("D^Dan", "M");
  // Ann and Dan are the children of Bob and Cat, so each filter gives another pair: Bob and Dan
  // are the males, Ann and Cat the females, Bob and Cat those without parents.
  f.marriage(2, 3, {1, 4});
  f.p.SLOT_RIN[1] = 2;

  struct Case {
    int16_t slot;
    const char* title;
    std::vector<std::string> names;
  } cases[] = {
      {1, "Edit Individual", {"Ann A", "Bob B", "Cat C", "Dan D"}},
      {2, "Edit Individual", {"Ann A", "Bob B", "Cat C", "Dan D"}},
      {5, "Edit Individual", {"Bob B", "Cat C"}},
      {3, "Edit Individual", {"Bob B", "Dan D"}},
      {4, "Edit Individual", {"Ann A", "Cat C"}},
      {4, "Enter Spouse of Bob B", {"Ann A", "Bob B", "Cat C", "Dan D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slot) + " " + c.title);
    f.p.SEL_SLOT = c.slot;
    enter("E");
    f.term.press(kF3);
    EXPECT_THROW(EDIT_RIN(f.p, 0, c.title, ""), ScriptEnded);
    std::vector<std::string> shown;
    for (int r = 10; r <= 19; ++r) {
      std::string n = f.term.rowBytes(r).substr(26, 32);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
      // is erased and the row is skipped below.
      n.erase(n.find_last_not_of(' ') + 1);
      if (!n.empty()) shown.push_back(n);
    }
    EXPECT_EQ(shown, c.names);
  }
}

TEST_F(IndividualForm, NewIndividualReusesTheFirstDeletedRecord) {
  f.person("ADAMS^Al");
  f.person("@^@", "");
  f.person("BAKER^Bea");
  f.person("@^@", "");
  // A stale link left in a deleted record does not pass to the new individual.
  f.p.db.INDIVID.get(2);
  f.p.db.IND.MRIN[1] = 1;
  f.p.db.INDIVID.put();
  f.p.db.store.commit();

  f.term.press(kEnter);
  enter("F");
  f.term.type("CLARK");
  f.term.press(kEsc);
  EXPECT_EQ(EDIT_RIN(f.p, 0, kTitle, ""), 2);
  EXPECT_EQ(f.p.EDIT_RESULT, EditResult::kMadeNew);
  // Still four records: number 2 was filled again instead of a fifth being added. The other
  // deleted one, number 4, has to stay free.
  EXPECT_EQ(f.p.db.INDIVID.records(), 4);
  IndRecord r = f.ind(2);
  EXPECT_EQ(r.NAME.clip(), "CLARK^");
  EXPECT_EQ(r.SEX.clip(), "F");
  EXPECT_EQ(r.MRIN[1], 0);
  EXPECT_EQ(name(4), "@^@");
}

TEST_F(IndividualForm, NobodyToEditOpensNothing) {
  f.person("ADAMS^Al");
  f.person("@^@", "");
  for (int16_t rin : {2, 3, -1}) {
    SCOPED_TRACE(rin);
    // This Esc is a probe. Any window that opened would read it, and the count of pending keys
    // below would drop to 0.
    f.term.press(kEsc);
    EXPECT_EQ(EDIT_RIN(f.p, rin, kTitle, ""), 0);
    // The result says kEdited here too, so only the returned 0 tells a caller that nobody was
    // edited.
    EXPECT_EQ(f.p.EDIT_RESULT, EditResult::kEdited);
    EXPECT_EQ(f.term.pending(), 1u);  // no window took the key
    // Takes the probe out again, or the next number would start with two keys pending.
    f.term.readKey();
  }
  EXPECT_EQ(f.p.db.INDIVID.records(), 2);
  EXPECT_EQ(name(2), "@^@");
}

// Four Enters lead from the sex field past both names and the birth date to the birth place. It
// starts as 1, Boston, so a 2 shows that Paris was chosen. In the Esc case the first Esc closes
// the list and the second the form.
TEST_F(IndividualForm, PlaceKeys) {
  f.place("Boston");
  f.place("Paris");
  struct Case {
    const char* what;
    std::vector<int> keys;   // from the sex field on, up to Esc
    int16_t birthPlace;
  } cases[] = {
      {"F4 chooses by number", {kEnter, kEnter, kEnter, kEnter, kF4, kDown, kEnter, kEsc}, 2},
      {"F3 from the typed text", {kEnter, kEnter, kEnter, kEnter, 'P', kF3, kEnter, kEsc}, 2},
      {"Esc in the list leaves the place", {kEnter, kEnter, kEnter, kEnter, kF3, kEsc, kEsc}, 1},
      {"a place typed and left with Esc", {kEnter, kEnter, kEnter, kEnter, 'P', 'a', 'r', 'i', 's', kEsc}, 2},
      // Outside the place fields F3 and F4 open no list.
      {"F3 and F4 elsewhere do nothing", {kF3, kF4, kEnter, kF3, kEsc}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.p.db.INDIVID.get(f.person("DOE^Jo", "M"));
    f.p.db.IND.BIRTHPLACE = 1;
    f.p.db.INDIVID.put();
    // The fixture is shared, so the person has a new number in each case; the get above made that
    // record current.
    int16_t rin = static_cast<int16_t>(f.p.db.INDIVID.pointer());
    for (int k : c.keys) f.term.press(k);
    EXPECT_EQ(EDIT_RIN(f.p, rin, kTitle, ""), rin);
    EXPECT_EQ(f.ind(rin).BIRTHPLACE, c.birthPlace);
    EXPECT_EQ(f.term.pending(), 0u);
  }
}

TEST_F(IndividualForm, FormAsDrawn) {
  f.place("Boston");
  f.person("SMITH^John", "M", "05 MAR 1851");
  f.p.db.INDIVID.get(1);
  f.p.db.IND.BIRTHPLACE = 1;
  f.p.db.IND.BAPDATE = "01 JAN 1900";
  f.p.db.IND.BAPTEMP = "SLC";
  f.p.db.INDIVID.put();
  f.p.db.store.commit();

  EXPECT_THROW(EDIT_RIN(f.p, 1, "Enter Spouse of Mary JONES", ""), ScriptEnded);
  // 18 x 59 at row 4, column 10: screen row = 3 + form row, column = 9 + form column.
  const std::string blank(80, ' ');
  // Of the window's 59 columns, 58 are painted, 11 to 68. Column 10 and the bottom row 21 keep the
  // look of an empty screen.
  const std::string body = attrRow({{11, 68, "30"}});
  EXPECT_EQ(f.row(4), at(blank, 11, rep("▀", 58)));
  EXPECT_EQ(f.attrs(4), attrRow({{11, 68, "3C"}}));
  // The title is centred: its 26 characters leave 32 of the 58 columns, 16 on each side, so it
  // starts at 11 + 16 = 27.
  EXPECT_EQ(f.row(5), at(blank, 27, "Enter Spouse of Mary JONES"));
  EXPECT_EQ(f.attrs(5), attrRow({{11, 68, "3E"}}));
  EXPECT_EQ(f.row(6), at(blank, 11, rep("─", 58)));
  EXPECT_EQ(f.attrs(6), attrRow({{11, 68, "3B"}}));
  EXPECT_EQ(f.row(7), at(at(blank, 19, "Sex:"), 24, "M"));
  // Only the field waiting for input is drawn in 03, here the one column of the sex field.
  EXPECT_EQ(f.attrs(7), attrRow({{11, 68, "30"}, {24, 24, "03"}}));
  EXPECT_EQ(f.row(8), at(at(at(at(blank, 15, "Surname:"), 24, "SMITH"), 58, "RIN:"), 63, "00001"));
  EXPECT_EQ(f.attrs(8), body);
  EXPECT_EQ(f.row(9), at(at(blank, 12, "Given name:"), 24, "John"));
  EXPECT_EQ(f.row(10), at(blank, 22, "---Date----  ----Place-----------------------"));
  EXPECT_EQ(f.row(11), at(at(at(blank, 15, "Birth:"), 22, "05 MAR 1851"), 35, "Boston"));
  EXPECT_EQ(f.attrs(11), body);
  EXPECT_EQ(f.row(12), at(blank, 17, "Chr:"));
  EXPECT_EQ(f.row(13), at(blank, 15, "Death:"));
  EXPECT_EQ(f.row(14), at(blank, 14, "Burial:"));
  EXPECT_EQ(f.row(15), at(blank, 38, "Temple"));
  EXPECT_EQ(f.row(16), at(at(at(blank, 13, "Baptism:"), 22, "01 JAN 1900"), 39, "SLC"));
  EXPECT_EQ(f.row(17), at(blank, 15, "Endow:"));
  EXPECT_EQ(f.row(18), at(blank, 12, "Seal-Par:"));
  EXPECT_EQ(f.attrs(18), body);
  EXPECT_EQ(f.row(19), at(blank, 11, rep("─", 58)));
  EXPECT_EQ(f.row(20), at(blank, 16, "F1-Help  F3-Alpha-Place  F4-Num-Place  Esc-Quit"));
  EXPECT_EQ(f.attrs(20), body);
  EXPECT_EQ(f.row(21), blank);
  EXPECT_EQ(f.attrs(21), attrRow({}));
}

TEST_F(IndividualForm, QuestionAsDrawn) {
  EXPECT_THROW(EDIT_RIN(f.p, 0, kTitle, ""), ScriptEnded);
  // 4 x 33 at row 11, column 25, over the (still empty) form.
  const std::string blank(80, ' ');
  EXPECT_EQ(f.row(11), at(at(blank, 15, "Birth:"), 26, rep("▀", 32)));
  EXPECT_EQ(f.attrs(11), attrRow({{11, 68, "30"}, {26, 57, "3C"}}));
  EXPECT_EQ(f.row(12), at(at(at(blank, 17, "Chr:"), 28, "New or Existing RIN (N/E):"), 55, "N"));
  // Later spans paint over earlier ones. The 07 cells are the window's shadow on the form: column
  // 25 beside rows 12 and 13, then columns 25 to 56 below it in row 14, one column to the left of
  // the window's painted part.
  EXPECT_EQ(f.attrs(12), attrRow({{11, 68, "30"}, {25, 25, "07"}, {55, 55, "03"}}));
  EXPECT_EQ(f.row(13), at(blank, 15, "Death:"));
  EXPECT_EQ(f.attrs(13), attrRow({{11, 68, "30"}, {25, 25, "07"}}));
  EXPECT_EQ(f.row(14), at(blank, 14, "Burial:"));
  EXPECT_EQ(f.attrs(14), attrRow({{11, 68, "30"}, {25, 56, "07"}}));
}

}  // namespace
}  // namespace kl
