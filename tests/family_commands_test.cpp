// The family screen's command step: moving through the family, the guards
// on the function keys, paging and going back after an abandoned choice.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "family/family.h"
#include "family/main_screen_internal.h"
#include "foundation/store/env.h"
#include "tests/support/store_env_doubles.h"
#include "support/fixture.h"

namespace kl {
namespace {

using family::MainState;
using test::Fixture;

// The family screen open on the fixture's program, driven one command step
// at a time.
struct OpenScreen {
  Fixture f;
  MainState st;
  std::unique_ptr<Window> window;

  void open(int16_t rin, int16_t marriage = 1) {
    window = std::make_unique<Window>(f.p.scr, family::kFamilyScreen);
    window->bind(family::kTableField, st.barRow);
    f.p.CUR_RIN = rin;
    f.p.CUR_MARR = marriage;
    family::refresh(f.p, st, *window);
  }
  // The input ended with `key` on table row `row`; then the refresh.
  bool step(int key, int row) {
    st.barRow = row;
    const bool stays = family::commandStep(f.p, st, key);
    if (stays) family::refresh(f.p, st, *window);
    return stays;
  }
  ~OpenScreen() { window.reset(); }
};

bool runMain(Fixture& f, const std::vector<int>& keys) {
  for (int k : keys) f.term.press(k);
  try {
    MAIN(f.p);
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

// S: a man shown in his second marriage moves to that wife, shown in the
// entry of her list that holds the same marriage.
TEST(FamilyCommands, SpouseKeepsTheMarriage) {
  struct Case {
    int key;
    bool wifeMarriedBefore;   // her list holds another marriage first
    bool wifeListsIt;         // her list holds the marriage at all
    int16_t expectedMarr;
  } cases[] = {
      {'S', false, true, 1},
      {'s', true, true, 2},
      {'S', false, false, 2},   // no entry holds it: CUR_MARR unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedMarr);
    OpenScreen s;
    const int16_t man = s.f.person("MAN^Max", "M");
    const int16_t first = s.f.person("ONE^Wife", "F");
    const int16_t second = s.f.person("TWO^Wife", "F");
    const int16_t other = s.f.person("OTHER^Man", "M");
    s.f.marriage(man, first);
    if (c.wifeMarriedBefore) s.f.marriage(other, second);
    const int16_t m2 = s.f.marriage(man, second);
    if (!c.wifeListsIt) {
      ASSERT_TRUE(s.f.p.db.INDIVID.get(second));
      s.f.p.db.IND.MRIN[1] = 0;
      ASSERT_TRUE(s.f.p.db.INDIVID.put());
      ASSERT_TRUE(s.f.p.db.store.commit());
    }
    s.open(man, 2);
    ASSERT_EQ(s.f.p.SLOT_RIN[2], second);
    ASSERT_TRUE(s.step(c.key, 3));
    EXPECT_EQ(s.f.p.CUR_RIN, second);
    EXPECT_EQ(s.f.p.CUR_MARR, c.expectedMarr);
    EXPECT_EQ(s.st.rememberedRow, 1);
    if (c.wifeListsIt) {
      EXPECT_EQ(s.f.ind(second).MRIN[c.expectedMarr], m2);
      EXPECT_EQ(s.f.p.SLOT_RIN[2], man);
    }
  }
}

// F and M show the parent in the marriage that produced the individual.
TEST(FamilyCommands, ParentsInTheirMarriageOfTheIndividual) {
  struct Case {
    int key;
    int slot;
    int16_t expectedMarr;
  } cases[] = {{'F', 3, 2}, {'f', 3, 2}, {'M', 4, 1}, {'m', 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    OpenScreen s;
    const int16_t dad = s.f.person("DAD^", "M");
    const int16_t mum = s.f.person("MUM^", "F");
    const int16_t earlier = s.f.person("EARLIER^Wife", "F");
    const int16_t me = s.f.person("DAD^Son", "M");
    s.f.marriage(dad, earlier);
    s.f.marriage(dad, mum, {me});
    s.open(me);
    ASSERT_TRUE(s.step(c.key, 7));
    EXPECT_EQ(s.f.p.CUR_RIN, c.slot == 3 ? dad : mum);
    EXPECT_EQ(s.f.p.CUR_MARR, c.expectedMarr);
    EXPECT_EQ(s.st.rememberedRow, 1);
    EXPECT_EQ(s.f.p.SLOT_RIN[5], me) << "the individual is a child of the marriage shown";
  }
}

// Moving to an empty position, or a choice abandoned, goes back to the
// individual and marriage shown before.
TEST(FamilyCommands, NothingChosenGoesBack) {
  for (int key : {'S', 'F', 'f', 'M', 'm', 'C', 'c', 'O', 'o', 'R', 'r', 'N', 'n', 'T', 't'}) {
    SCOPED_TRACE(static_cast<char>(key));
    OpenScreen s;
    const int16_t me = s.f.person("ME^", "M");
    const int16_t kid = s.f.person("ME^Kid", "M");
    s.f.marriage(me, 0, {kid});   // no spouse in the second marriage
    s.f.marriage(me, s.f.person("EX^Wife", "F"));
    ASSERT_TRUE(s.f.p.db.INDIVID.get(me));
    std::swap(s.f.p.db.IND.MRIN[1], s.f.p.db.IND.MRIN[2]);
    ASSERT_TRUE(s.f.p.db.INDIVID.put());
    ASSERT_TRUE(s.f.p.db.store.commit());
    // A dialog that opens is left with Esc.
    s.f.term.press({kEsc, kEsc, kEsc});
    s.open(me, 2);
    ASSERT_TRUE(s.step(key, 5));
    EXPECT_EQ(s.f.p.CUR_RIN, me);
    EXPECT_EQ(s.f.p.CUR_MARR, 2);
    // An abandoned child choice leaves the bar where it stood.
    EXPECT_EQ(s.st.rememberedRow, key == 'C' || key == 'c' ? 5 : 1);
  }
}

TEST(FamilyCommands, ParentKeyWithoutParentsBringsTheBarHome) {
  Fixture f;
  f.person("ONLY^Olive", "F");
  EXPECT_FALSE(runMain(f, {kDown, kDown, 'f'}));
  EXPECT_EQ(f.p.CUR_RIN, 1);
  EXPECT_EQ(f.attrs(10).substr(28, 4), "7171") << "bar on row 1";
  EXPECT_EQ(f.attrs(12).substr(28, 4), "1717");
}

// F4 never deletes the individual of row 1 nor RIN 1: the family screen
// takes the next key itself, and the record is untouched.
TEST(FamilyCommands, DeleteRefusedOnRowOneAndOnRinOne) {
  struct Case {
    std::vector<int> keys;
    int barRow;   // after the trailing Down
  } cases[] = {
      {{kF4, kDown}, 2},
      // to the father, then onto his first child, RIN 1
      {{'f', kDown, kDown, kDown, kDown, kF4, kDown}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.barRow);
    Fixture f;
    const int16_t me = f.person("KEEP^Me", "M");
    const int16_t dad = f.person("KEEP^Dad", "M");
    const int16_t mum = f.person("KEEP^Mum", "F");
    f.marriage(dad, mum, {me});
    const IndRecord before = f.ind(me);
    EXPECT_FALSE(runMain(f, c.keys));
    EXPECT_EQ(f.attrs(9 + c.barRow).substr(28, 4), "7171");
    EXPECT_EQ(f.ind(me).NAME, before.NAME);
    EXPECT_EQ(f.ind(me).PAR_MRIN, before.PAR_MRIN);
  }
}

TEST(FamilyCommands, SelectedSlotFollowsThePage) {
  struct Case {
    std::vector<int> keys;
    int16_t slot;
  } cases[] = {
      {{kDown, kDown, kDown, kDown, kDown, 'x'}, 6},
      {{kPgDn, kDown, kDown, kDown, kDown, kDown, 'x'}, 16},   // child 12
      {{kDown, 'x'}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Fixture f;
    const int16_t dad = f.person("KID^Dad", "M");
    const int16_t mum = f.person("KID^Mum", "F");
    std::vector<int16_t> kids;
    for (int k = 1; k <= 12; ++k) kids.push_back(f.person("KID^No " + std::to_string(k)));
    const int16_t m = f.marriage(dad, mum);
    ASSERT_TRUE(f.p.db.MARRIAGE.get(m));
    for (int k = 1; k <= 12; ++k) f.p.db.MAR.CHILD[k] = kids[static_cast<std::size_t>(k - 1)];
    ASSERT_TRUE(f.p.db.MARRIAGE.put());
    ASSERT_TRUE(f.p.db.store.commit());
    runMain(f, c.keys);
    EXPECT_EQ(f.p.SEL_SLOT, c.slot);
  }
}

// An individual made on an empty first row becomes the one shown, even when
// the screen stood on a RIN that names nobody.
TEST(FamilyCommands, NewIndividualOnTheFirstRowIsShown) {
  OpenScreen s;
  s.f.person("ONE^", "M");
  s.f.person("TWO^", "F");
  s.open(7);
  ASSERT_EQ(s.f.p.SLOT_RIN[1], 0);
  s.f.term.press({kEnter, kEsc});   // a new individual; leave the form at once
  ASSERT_TRUE(s.step(kEnter, 1));
  EXPECT_EQ(s.f.p.CUR_RIN, 3);
  EXPECT_EQ(s.f.p.SLOT_RIN[1], 3);
  EXPECT_FALSE(s.f.p.db.store.dirty());
}

TEST(FamilyCommands, MarriageOrderShowsTheFirstMarriage) {
  OpenScreen s;
  const int16_t me = s.f.person("ME^", "M");
  s.f.marriage(me, s.f.person("A^Wife", "F"));
  s.f.marriage(me, s.f.person("B^Wife", "F"));
  s.f.term.press({kEsc, kEsc});
  s.open(me, 2);
  ASSERT_TRUE(s.step(kF7, 1));
  EXPECT_EQ(s.f.p.CUR_RIN, me);
  EXPECT_EQ(s.f.p.CUR_MARR, 1);
}

TEST(FamilyCommands, UtilitiesRereadTheHeaderLines) {
  OpenScreen s;
  s.f.person("ME^", "M");
  s.open(1);
  family::readHeaderLines(s.f.p, s.st);
  EXPECT_EQ(s.st.userLine, "") << "no USERID record yet";
  clearRecord(s.f.p.db.USR);
  s.f.p.db.USR.UNAME = "New Name";
  s.f.p.db.USR.RTITLE = "New Title";
  ASSERT_TRUE(s.f.p.db.USERID.add());
  ASSERT_TRUE(s.f.p.db.store.commit());
  s.f.term.press({kEsc, kEsc, kEsc});
  ASSERT_TRUE(s.step(kF9, 1));
  EXPECT_EQ(s.st.userLine, std::string(12, ' ') + "New Name" + std::string(12, ' '));
  EXPECT_EQ(s.st.titleLine, std::string(20, ' ') + "New Title" + std::string(21, ' '));
}

// A command step whose changes cannot be saved: the user is told, and the
// screen shows the family as it was before the step.
TEST(FamilyCommands, FailedCommitIsToldAndUndone) {
  test::TempDir dir;
  FaultEnv env;
  HeadlessTerminal term;
  Program p(term, &env);
  p.db.store.setFatalHandler([](const std::string&, int, std::string_view) { throw std::runtime_error("fatal"); });
  p.db.nameFilesIn(dir.path());
  const auto files = p.db.dataFiles();
  ASSERT_TRUE(p.db.store.attach(dir.path()));
  for (StoreFile* file : files) ASSERT_TRUE(file->create());
  clearRecord(p.db.IND);
  p.db.IND.NAME = "BEFORE^Bea";
  ASSERT_TRUE(p.db.INDIVID.add());
  ASSERT_TRUE(p.db.store.commit());

  MainState st;
  {
    Window window(p.scr, family::kFamilyScreen);
    window.bind(family::kTableField, st.barRow);
    p.CUR_RIN = 1;
    p.CUR_MARR = 1;
    family::refresh(p, st, window);
    // What a called procedure might have written during the step.
    ASSERT_TRUE(p.db.INDIVID.get(1));
    p.db.IND.NAME = "AFTER^Al";
    ASSERT_TRUE(p.db.INDIVID.put());
    env.failSync(1, true);
    EXPECT_THROW(family::commandStep(p, st, kPgDn), ScriptEnded);
    // The message waits for a key over the family screen.
    EXPECT_NE(term.rowText(12).find("The last change could not be saved:"), std::string::npos);
    ASSERT_FALSE(p.db.error().empty());
    EXPECT_NE(term.rowText(13).find(p.db.error()), std::string::npos) << term.rowText(13);
  }
  env.clear();
  ASSERT_TRUE(p.db.INDIVID.get(1));
  EXPECT_EQ(p.db.IND.NAME.clip(), "BEFORE^Bea");

  // With a key for the message, the step ends and the table shows the old name.
  Window window(p.scr, family::kFamilyScreen);
  window.bind(family::kTableField, st.barRow);
  ASSERT_TRUE(p.db.INDIVID.get(1));
  p.db.IND.NAME = "AFTER^Al";
  ASSERT_TRUE(p.db.INDIVID.put());
  env.failSync(1, true);
  term.press(' ');
  EXPECT_TRUE(family::commandStep(p, st, 'x'));
  EXPECT_EQ(term.pending(), 0u);
  env.clear();
  family::refresh(p, st, window);
  EXPECT_EQ(p.SLOT_NAME[1].clip(), "Bea BEFORE");
  EXPECT_EQ(p.CUR_RIN, 1);
}

}  // namespace
}  // namespace kl
