// U and Ctrl-R on the family screen: each kind of command undone and redone
// with every data file compared byte for byte and the links checked after
// each, the question that names the command, the history's reach of 50, and
// what ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "family/family.h"
#include "family/main_screen_internal.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using family::MainState;
using test::Fixture;
using Files = test::DataFileBytes;

// A family on the screen: SMITH^John (1) and JONES^Mary (2) with Adam (3),
// Beth (4) and Carl (5); ORPHAN^Oliver (6); John's second wife OTHER^Olga
// (7); Boston, John's birth place and the place of the first marriage.
struct Family {
  Fixture f;
  MainState st;
  std::unique_ptr<Window> window;

  Family() {
    const int16_t boston = f.place("Boston");
    const int16_t john = f.person("SMITH^John", "M");
    const int16_t mary = f.person("JONES^Mary", "F");
    const int16_t adam = f.person("SMITH^Adam", "M");
    const int16_t beth = f.person("SMITH^Beth", "F");
    const int16_t carl = f.person("SMITH^Carl", "M");
    f.person("ORPHAN^Oliver", "M");
    const int16_t olga = f.person("OTHER^Olga", "F");
    const int16_t m = f.marriage(john, mary, {adam, beth, carl});
    f.marriage(john, olga);
    f.edit(john, [&](IndRecord& r) { r.BIRTHPLACE = boston; });
    f.p.db.MARRIAGE.get(m);
    f.p.db.MAR.MARPLACE = boston;
    f.p.db.MARRIAGE.put();
    f.p.db.store.commit();
    window = std::make_unique<Window>(f.p.scr, family::kFamilyScreen);
    window->bind(family::kTableField, st.barRow);
    f.p.CUR_RIN = john;
    f.p.CUR_MARR = 1;
    family::refresh(f.p, st, *window);
  }
  ~Family() { window.reset(); }

  // The keys for the forms the command opens, then the command on table row `row`.
  void step(const std::vector<int>& keys, int key, int row = 1) {
    for (int k : keys) f.term.press(k);
    st.barRow = row;
    ASSERT_TRUE(family::commandStep(f.p, st, key));
    family::refresh(f.p, st, *window);
    EXPECT_EQ(f.term.pending(), 0u);
  }
  // U or Ctrl-R answered `answer`; the question as it stood in its box.
  std::string undo(int key, int answer = 'y') {
    step({answer}, key);
    return question();
  }
  // The box covers columns 2-79 of rows 10-14; its line is row 12 from column 3.
  std::string question() const {
    std::string line = f.term.rowBytes(12).substr(2, 76);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  Files files() const { return test::dataFileBytes(f.dir.path()); }
  void expectSound() {
    std::string all;
    for (const std::string& s : checkLinks(f.p.db)) all += "\n  " + s;
    for (const std::string& s : checkRecords(f.p.db)) all += "\n  " + s;
    EXPECT_EQ(all, "");
  }
};

std::vector<int> typed(std::string_view text) { return std::vector<int>(text.begin(), text.end()); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FamilyUndo, EachKindOfCommandIsUndoneAndRedoneByteForByte) {
  const std::vector<int> chooseOrphan = std::vector<int>{'E', kEnter} + typed("ORPHAN") + std::vector<int>{kF3, kEnter, kEsc};
  struct Case {
    const char* name;   // as the question names it
    std::vector<int> keys;
    int key;
    int row;
  } cases[] = {
      {"edit of RIN 2 JONES^Maria", std::vector<int>{kEnter, kEnter} + typed("Maria") + std::vector<int>{kEsc},
       kEnter, 2},
      {"add of RIN 8 SMITH^Ma",
       std::vector<int>{'N', kEnter, 'f', kEnter} + typed("SMITH") + std::vector<int>{kEnter} + typed("Ma") +
           std::vector<int>{kEsc},
       kEnter, 4},
      {"link of RIN 6 ORPHAN^Oliver", chooseOrphan, kEnter, 3},
      {"insert of a child of RIN 1 SMITH^John", chooseOrphan, kF2, 6},
      {"delete of RIN 5 SMITH^Carl", {'Y', kEnter}, kF4, 7},
      {"marriage form of RIN 1 SMITH^John", typed("12 MAY 1850") + std::vector<int>{kEsc}, kF3, 1},
      {"notes edit of RIN 1 SMITH^John", typed("Born at home.") + std::vector<int>{kEsc}, kF5, 1},
      {"marriage order of RIN 1 SMITH^John", {'2', kEnter, '1', kF9}, kF7, 1},
      {"child order of RIN 1 SMITH^John", {'3', kEnter, '2', kEnter, '1', kF9}, kF8, 1},
      {"place deletion", {kDown, kDown, kEnter, kEnter, 'y', kEnter, kEsc}, kF9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Family s;
    const Files before = s.files();
    s.step(c.keys, c.key, c.row);
    const Files after = s.files();
    ASSERT_NE(test::differingFiles(after, before), std::vector<std::string>{}) << "the command changed nothing";
    s.expectSound();

    EXPECT_EQ(s.undo('U'), std::string("Undo: ") + c.name + "? (Y/N)");
    EXPECT_EQ(test::differingFiles(s.files(), before), std::vector<std::string>{});
    s.expectSound();

    EXPECT_EQ(s.undo(kCtrlR), std::string("Redo: ") + c.name + "? (Y/N)");
    EXPECT_EQ(test::differingFiles(s.files(), after), std::vector<std::string>{});
    s.expectSound();

    EXPECT_EQ(s.undo('u'), std::string("Undo: ") + c.name + "? (Y/N)");
    EXPECT_EQ(test::differingFiles(s.files(), before), std::vector<std::string>{});
    s.expectSound();
  }
}

// One edit of Mary's given name, to the text given.
std::vector<int> renameMary(const std::string& given) {
  return std::vector<int>{kEnter, kEnter} + typed(given) + std::vector<int>{kEsc};
}

TEST(FamilyUndo, UndoesTheLastFiftyInTurnAndRedoesUntilTheNextChange) {
  Family s;
  std::vector<Files> states{s.files()};
  for (int i = 1; i <= 51; ++i) {
    s.step(renameMary("M" + std::to_string(i)), kEnter, 2);
    states.push_back(s.files());
  }
  // A form left as it was is no command: the next U names the last edit.
  s.step({kEsc}, kEnter, 2);
  // Fifty undone, last first; the first edit is out of reach.
  for (int i = 51; i >= 2; --i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.undo('U'), "Undo: edit of RIN 2 JONES^M" + std::to_string(i) + "? (Y/N)");
    EXPECT_EQ(test::differingFiles(s.files(), states[static_cast<std::size_t>(i - 1)]), std::vector<std::string>{});
  }
  const int beeps = s.f.term.beeps;
  s.step({}, 'U');
  EXPECT_EQ(s.f.term.beeps, beeps + 1);
  EXPECT_EQ(test::differingFiles(s.files(), states[1]), std::vector<std::string>{});

  // Redo takes the last undone first; N leaves everything as it is.
  EXPECT_EQ(s.undo(kCtrlR, 'n'), "Redo: edit of RIN 2 JONES^M2? (Y/N)");
  EXPECT_EQ(test::differingFiles(s.files(), states[1]), std::vector<std::string>{});
  s.undo(kCtrlR);
  EXPECT_EQ(s.undo(kCtrlR), "Redo: edit of RIN 2 JONES^M3? (Y/N)");
  EXPECT_EQ(test::differingFiles(s.files(), states[3]), std::vector<std::string>{});
  s.expectSound();

  // A new change ends the redoing, and is the next to undo.
  s.step(renameMary("New"), kEnter, 2);
  const Files latest = s.files();
  s.step({}, kCtrlR);
  EXPECT_EQ(s.f.term.beeps, beeps + 2);
  EXPECT_EQ(test::differingFiles(s.files(), latest), std::vector<std::string>{});
  EXPECT_EQ(s.undo('U'), "Undo: edit of RIN 2 JONES^New? (Y/N)");
  EXPECT_EQ(test::differingFiles(s.files(), states[3]), std::vector<std::string>{});
}

TEST(FamilyUndo, EmptyingTheFilesAndChangingTheDirectoryEndTheHistory) {
  struct Case {
    const char* what;
    std::vector<int> keys;   // in the F9 menu
  } cases[] = {
      {"empty data files", {kDown, kDown, kDown, kEnter, 'y', kEnter, 'x', kEsc}},
      {"drive and directory", std::vector<int>{kDown, kDown, kDown, kDown, kEnter} + typed("sub") +
                                  std::vector<int>{kF9, kEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Family s;
    s.f.configure();
    fs::create_directory(s.f.dir.file("sub"));
    s.step(renameMary("Once"), kEnter, 2);
    s.step(c.keys, kF9);
    const bool emptied = s.f.p.db.INDIVID.records() == 0;
    const bool moved = s.f.p.db.store.dataDirectory().ends_with("sub/");
    EXPECT_TRUE(emptied || moved) << s.f.p.db.store.dataDirectory();
    const Files now = s.files();
    // No question (it would wait for a key the script lacks): a beep.
    const int beeps = s.f.term.beeps;
    s.step({}, 'U');
    EXPECT_EQ(s.f.term.beeps, beeps + 1);
    EXPECT_EQ(test::differingFiles(s.files(), now), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kl
