// The history notes editor: its window, reading the chain, and saving it by
// rewriting and appending records (never reusing them), with a blank line
// ending the notes and a blank first line keeping the old ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing.h"
#include "family/family.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::attrRow;
using test::Fixture;
using test::rep;

const std::string kBlank(80, ' ');

struct Line {
  int16_t indiv;
  std::string note;
  int16_t next;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Line& l) {
    return o << "{" << l.indiv << ", \"" << l.note << "\", " << l.next << "}";
  }
};

// Every record of HISTORY, in record order.
std::vector<Line> file(Fixture& f) {
  std::vector<Line> out;
  for (int n = 1; n <= f.p.db.HISTORY.records(); ++n) {
    f.p.db.HISTORY.get(n);
    out.push_back({static_cast<int16_t>(f.p.db.HIS.INDIV), f.p.db.HIS.NOTE.clip(), static_cast<int16_t>(f.p.db.HIS.NEXTPTR)});
  }
  return out;
}

struct Notes : Fixture {
  int16_t rin = person("SMITH^John Henry", "M");

  void edit() {
    HISTEDIT(p, rin, "John Henry SMITH");
    EXPECT_EQ(term.pending(), 0u);
    p.db.store.commit();
  }
  void sound() {
    const std::vector<std::string> broken = checkLinks(p.db);
    EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
  }
};

std::string noteRow(int number, std::string_view text) {
  return at(at(kBlank, 5, std::to_string(number)), 7, text);
}

// 11 x 75 at screen row 10, column 3: window column c is screen column c + 2.
// Five lines of a chain of six are read; the sixth is not followed.
TEST(Notes, Window) {
  Notes f;
  f.notes(f.rin, {"one", "two", "three", "four", "five", "six"});
  EXPECT_THROW(HISTEDIT(f.p, f.rin, "John Henry SMITH"), ScriptEnded);
  EXPECT_EQ(f.row(10), at(kBlank, 4, rep("▀", 74)));
  EXPECT_EQ(f.attrs(10), attrRow({{4, 77, "3C"}}));
  EXPECT_EQ(f.row(11), at(at(at(at(kBlank, 13, "NOTES FOR :"), 25, "John Henry SMITH"), 59, "RIN:"), 63, "00001"));
  EXPECT_EQ(f.attrs(11), attrRow({{4, 77, "3E"}}));
  EXPECT_EQ(f.row(12), at(kBlank, 4, rep("─", 74)));
  EXPECT_EQ(f.attrs(12), attrRow({{4, 77, "3B"}}));
  EXPECT_EQ(f.row(13), noteRow(1, "one"));
  EXPECT_EQ(f.attrs(13), attrRow({{4, 77, "30"}, {7, 76, "03"}}));
  EXPECT_EQ(f.row(14), noteRow(2, "two"));
  EXPECT_EQ(f.attrs(14), attrRow({{4, 77, "30"}}));
  EXPECT_EQ(f.row(15), noteRow(3, "three"));
  EXPECT_EQ(f.row(16), noteRow(4, "four"));
  EXPECT_EQ(f.row(17), noteRow(5, "five"));
  EXPECT_EQ(f.row(18), at(kBlank, 4, rep("─", 74)));
  EXPECT_EQ(f.row(19), at(kBlank, 31, "F1-Help  Esc-Quit"));
  EXPECT_EQ(f.attrs(19), attrRow({{4, 77, "30"}}));
  EXPECT_EQ(f.row(20), kBlank);
  EXPECT_EQ(f.attrs(20), attrRow({}));
  // The cursor stands after the text of line 1.
  EXPECT_EQ(f.term.cursorRow, 13);
  EXPECT_EQ(f.term.cursorCol, 10);
}

// No notes and Esc at once: nothing is written.
TEST(Notes, EscAtOnceWritesNothing) {
  Notes f;
  f.term.press(kEsc);
  HISTEDIT(f.p, f.rin, "John Henry SMITH");
  EXPECT_FALSE(f.p.db.store.dirty());
  EXPECT_EQ(f.p.db.HISTORY.records(), 0);
  EXPECT_EQ(f.ind(f.rin).HISTORY, 0);
}

// Two lines for someone without notes: two records appended and chained;
// the line the cursor is in counts without Enter.
TEST(Notes, TwoLinesAppended) {
  Notes f;
  f.term.type("Born at home.");
  f.term.press(kEnter);
  f.term.type("Farmer.");
  f.term.press(kEsc);
  f.edit();
  EXPECT_EQ(file(f), (std::vector<Line>{{1, "Born at home.", 2}, {1, "Farmer.", 0}}));
  EXPECT_EQ(f.ind(f.rin).HISTORY, 1);
  f.sound();
}

// A blank line ends the notes, and a line of spaces is blank: what follows
// it is not saved and is gone when the notes are opened again.
TEST(Notes, BlankLineEndsTheNotes) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;   // lines 1..4, each completed with Enter
    std::vector<Line> saved;
  } cases[] = {
      {"line 3 empty", {"a", "b", "", "d"}, {{1, "a", 2}, {1, "b", 0}}},
      {"line 2 of spaces", {"x", "   ", "z"}, {{1, "x", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notes f;
    for (const std::string& t : c.typed) {
      f.term.type(t);
      f.term.press(kEnter);
    }
    f.term.press(kEsc);
    f.edit();
    EXPECT_EQ(file(f), c.saved);
    f.sound();

    EXPECT_THROW(HISTEDIT(f.p, f.rin, "John Henry SMITH"), ScriptEnded);
    for (int k = static_cast<int>(c.saved.size()) + 1; k <= 5; ++k) EXPECT_EQ(f.row(12 + k), noteRow(k, "")) << k;
  }
}

// Blanking line 1 of stored notes keeps them all.
TEST(Notes, BlankFirstLineKeepsTheOldNotes) {
  Notes f;
  f.notes(f.rin, {"one", "two"});
  const std::vector<Line> before = file(f);
  f.term.press({kBackspace, kBackspace, kBackspace, kEsc});
  HISTEDIT(f.p, f.rin, "John Henry SMITH");
  EXPECT_FALSE(f.p.db.store.dirty());
  EXPECT_EQ(file(f), before);
  EXPECT_EQ(f.ind(f.rin).HISTORY, 1);
}

// Five lines cut to two leave records 3 to 5 out of reach, emptied so that
// none still names him; lengthening again appends a record instead of
// taking them back. Deleting him afterwards leaves no line naming him.
TEST(Notes, ShortenedThenLengthened) {
  Notes f;
  f.notes(f.rin, {"one", "two", "three", "four", "five"});

  f.term.press({kEnter, kEnter, kHome, kDel, kDel, kDel, kDel, kDel, kEsc});
  f.edit();
  std::vector<Line> expected{{1, "one", 2}, {1, "two", 0}, {0, "", 0}, {0, "", 0}, {0, "", 0}};
  EXPECT_EQ(file(f), expected);
  f.sound();

  f.term.press({kEnter, kEnter});
  f.term.type("new three");
  f.term.press(kEsc);
  f.edit();
  expected[1].next = 6;
  expected.push_back({1, "new three", 0});
  EXPECT_EQ(file(f), expected);
  f.sound();

  f.term.press({'Y', kEnter});
  DELINDIV(f.p, f.rin, "John Henry SMITH");
  f.p.db.store.commit();
  for (const Line& l : file(f)) EXPECT_EQ(l, (Line{0, "", 0}));
  f.sound();
}

// A line cut off that belongs to someone else (a damaged chain) is left alone.
TEST(Notes, CutOffLineOfSomeoneElseIsKept) {
  Notes f;
  const int16_t other = f.person("OTHER^Ann", "F");
  f.notes(other, {"Ann's."});
  f.notes(f.rin, {"one", "two"});
  f.p.db.HISTORY.get(3);
  f.p.db.HIS.NEXTPTR = 1;   // runs on into Ann's line
  f.p.db.HISTORY.put();
  f.p.db.store.commit();
  f.term.press({kEnter, kBackspace, kBackspace, kBackspace, kEsc});
  f.edit();
  EXPECT_EQ(file(f), (std::vector<Line>{{other, "Ann's.", 0}, {1, "one", 0}, {0, "", 0}}));
}

// Lines are rewritten in place; after line 5 the cursor is back on line 1,
// again after its text.
TEST(Notes, EditedInPlaceAndLineFiveLeadsToLineOne) {
  Notes f;
  f.notes(f.rin, {"one", "two"});
  f.term.press({kEnter, kEnter, kEnter, kEnter, kEnter});
  f.term.type(" and");
  f.term.press({kDown, kHome});
  f.term.type("TWO ");
  f.term.press(kEsc);
  f.edit();
  EXPECT_EQ(file(f), (std::vector<Line>{{1, "one and", 2}, {1, "TWO two", 0}}));
  f.sound();
}

// A key types at the cursor, which starts after the line's text: a stray
// key adds to a line and never wipes it.
TEST(Notes, KeysTypeAtTheCursor) {
  const std::string full(70, 'x');
  struct Case {
    const char* name;
    std::string line1;
    std::vector<int> keys;
    std::string saved;
  } cases[] = {
      {"a stray letter is added", "Born at home.", {'Z', kEsc}, "Born at home.Z"},
      {"Home, then a key before the text", "Born at home.", {kHome, '>', kEsc}, ">Born at home."},
      {"Backspace takes the last letter", "Born at home.", {kBackspace, '!', kEsc}, "Born at home!"},
      {"Left, then a key inside the text", "Born", {kLeft, kLeft, '-', kEsc}, "Bo-rn"},
      {"a full line takes no more", full, {'Z', kEsc}, full},
      {"back on line 1 after line 5", "one", {kEnter, kEnter, kEnter, kEnter, kEnter, '1', kEsc}, "one1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notes f;
    f.notes(f.rin, {c.line1, "two"});
    for (int k : c.keys) f.term.press(k);
    f.edit();
    EXPECT_EQ(file(f), (std::vector<Line>{{1, c.saved, 2}, {1, "two", 0}}));
  }
}

// A chain longer than five lines (other programs' data): the lines past the
// fifth are out of reach once saved, and emptied whatever the chain's
// length, so that the links stay sound. A tail that runs back into the
// lines kept empties nothing of them.
TEST(Notes, ChainOfSevenIsCutToFive) {
  const std::vector<std::string> seven{"one", "two", "three", "four", "five", "six", "seven"};
  const Line gone{0, "", 0};
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool loop;   // record 7 names record 1 as its next line
    std::vector<Line> saved;
  } cases[] = {
      {"Esc at once", {kEsc}, false,
       {{1, "one", 2}, {1, "two", 3}, {1, "three", 4}, {1, "four", 5}, {1, "five", 0}, gone, gone}},
      {"cut to two", {kEnter, kEnter, kHome, kDel, kDel, kDel, kDel, kDel, kEsc}, false,
       {{1, "one", 2}, {1, "two", 0}, gone, gone, gone, gone, gone}},
      {"a tail back to line 1", {kEsc}, true,
       {{1, "one", 2}, {1, "two", 3}, {1, "three", 4}, {1, "four", 5}, {1, "five", 0}, gone, gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notes f;
    f.notes(f.rin, seven);
    if (c.loop) {
      f.p.db.HISTORY.get(7);
      f.p.db.HIS.NEXTPTR = 1;
      f.p.db.HISTORY.put();
      f.p.db.store.commit();
    } else {
      f.sound();
    }
    for (int k : c.keys) f.term.press(k);
    f.edit();
    EXPECT_EQ(file(f), c.saved);
    EXPECT_EQ(f.ind(f.rin).HISTORY, 1);
    f.sound();
  }
}

// F5 on the family screen edits the notes of the person on the bar.
TEST(Notes, FromTheFamilyScreen) {
  Notes f;
  const int16_t wife = f.person("JONES^Mary", "F");
  f.marriage(f.rin, wife);
  f.term.press({kDown, kF5});
  f.term.type("Her notes.");
  f.term.press(kEsc);
  EXPECT_THROW(MAIN(f.p), ScriptEnded);
  EXPECT_EQ(file(f), (std::vector<Line>{{wife, "Her notes.", 0}}));
  EXPECT_EQ(f.ind(wife).HISTORY, 1);
  f.sound();
}

}  // namespace
}  // namespace kl
