// Place names: the typed-text rules, new names into deleted records, the
// pick list by name and by number, its paging and its windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing.h"
#include "editing/places.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::at;
using test::Fixture;
using test::rep;
constexpr PlaceOrder kByName = PlaceOrder::kByName;
constexpr PlaceOrder kByNumber = PlaceOrder::kByNumber;

const std::string kDeleted(DELETED_PLACE.view());

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

using test::Span;
// Attribute row of the columns given (inclusive), from `first` to `last`.
std::string attrCols(int first, int last, std::initializer_list<Span> spans) {
  std::string out;
  for (int c = first; c <= last; ++c) {
    const char* a = "??";
    for (const Span& s : spans)
      if (c >= s.from && c <= s.to) a = s.attr;
    out += a;
  }
  return out;
}

// The list rows on screen when the scripted keys have run out: "number name",
// blank rows dropped from the end.
std::vector<std::string> page(Fixture& f, std::string_view typed, PlaceOrder mode) {
  EXPECT_THROW(PLACE_NAME(f.p, typed, mode), ScriptEnded);
  std::vector<std::string> rows;
  for (int r = 10; r <= 19; ++r) {
    std::string bytes = f.term.rowBytes(r);
    std::string number = bytes.substr(47, 4);
    number.erase(0, number.find_first_not_of(' '));
    std::string row = clipped(number + " " + bytes.substr(52, 25));
    rows.push_back(row == " " ? "" : row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
using Rows = std::vector<std::string>;

TEST(PlaceText, TypedTextRules) {
  struct Case {
    const char* typed;
    int16_t number;
    const char* text;    // the field afterwards
    int32_t records;     // PLACE records afterwards
    int16_t current = 0; // the number the field held before
  } cases[] = {
      {"Boston", 1, "Boston", 4},        // found by name
      {"boston", 2, "boston", 4},        // case counts: new, into the first deleted record
      {"3", 3, "Paris", 4},              // a place number shows its name
      // A number that names no live place is refused: the field stays as it was.
      {"2", 0, "", 4},                   // a deleted place
      {"12", 0, "", 4},                  // past the end
      {"2", 3, "Paris", 4, 3},
      {"12", 3, "Paris", 4, 3},
      {"12", 0, "", 4, 2},               // what it held is no live place either
      {"12 Main St", 0, "", 4},          // not a number as a whole
      {"99999", 0, "", 4},               // beyond any record number
      {"0", 0, "0", 4},
      {"", 0, "", 4},
      {"(Boston", 0, "(Boston", 4},
      {" Boston", 0, " Boston", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Fixture f;
    f.place("Boston");
    f.place(kDeleted);
    f.place("Paris");
    f.place(kDeleted);
    FixedString<32> text(c.typed);
    EXPECT_EQ(resolvePlaceText(f.p, text, c.current), c.number);
    EXPECT_EQ(text.clip(), c.text);
    EXPECT_EQ(f.p.db.PLACE.records(), c.records);
    if (std::string_view(c.typed) == "boston") {
      EXPECT_EQ(f.pla(2).NAME.clip(), "boston");
      EXPECT_EQ(f.pla(4).NAME, DELETED_PLACE);
    }
  }
}

TEST(PlaceText, NewNameAppendedWhenNoneIsDeleted) {
  Fixture f;
  f.place("Boston");
  FixedString<32> text("Rome");
  EXPECT_EQ(resolvePlaceText(f.p, text, 0), 2);
  EXPECT_EQ(f.pla(2).NAME.clip(), "Rome");
  // Typed again, it is found, not added.
  EXPECT_EQ(resolvePlaceText(f.p, text, 0), 2);
  EXPECT_EQ(f.p.db.PLACE.records(), 2);
}

TEST(PlaceList, ByNameStartsAfterTheDeletedPlaces) {
  Fixture f;
  f.place(kDeleted);
  f.place("Paris");
  f.place("Boston");
  f.place(kDeleted);

  EXPECT_EQ(page(f, "", kByName), (Rows{"3 Boston", "2 Paris"}));
  f.term.press(kPgUp);  // nothing above the first name
  EXPECT_EQ(page(f, "", kByName), (Rows{"3 Boston", "2 Paris"}));
  EXPECT_EQ(page(f, "Da", kByName), (Rows{"2 Paris"}));

  f.term.press(kEnter);
  EXPECT_EQ(PLACE_NAME(f.p, "", kByName), "Boston");
  f.term.press({kDown, kEnter});
  EXPECT_EQ(PLACE_NAME(f.p, "", kByName), "Paris");
  f.term.press(kEsc);
  EXPECT_EQ(PLACE_NAME(f.p, "", kByName), "");
}

TEST(PlaceList, ByNumberShowsDeletedRecords) {
  Fixture f;
  f.place(kDeleted);
  f.place("Paris");
  f.place("Boston");
  EXPECT_EQ(page(f, "Boston", kByNumber), (Rows{"1 ---Deleted-Record---", "2 Paris", "3 Boston"}));
  f.term.press(kEnter);  // the bar starts on the deleted record
  EXPECT_EQ(PLACE_NAME(f.p, "", kByNumber), "");
  f.term.press({kDown, kEnter});
  EXPECT_EQ(PLACE_NAME(f.p, "", kByNumber), "Paris");
}

TEST(PlaceList, NothingToListGivesTheBox) {
  struct Case {
    const char* what;
    std::vector<std::string> places;
    const char* typed;
    PlaceOrder mode;
  } cases[] = {
      {"by name, past the last name", {"Boston", "Paris"}, "Zurich", kByName},
      {"by name, only deleted places", {kDeleted}, "", kByName},
      {"by number, no records", {}, "", kByNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    for (const std::string& name : c.places) f.place(name);
    EXPECT_THROW(PLACE_NAME(f.p, c.typed, c.mode), ScriptEnded);
    // The box: 4 x 28 at row 12, column 47, over the list window.
    EXPECT_EQ(f.term.rowBytes(12).substr(47, 27), std::string(27, '\xDF'));
    EXPECT_EQ(f.attrs(12).substr(2 * 47, 54), rep("3C", 27));
    EXPECT_EQ(f.term.rowBytes(13).substr(46, 28), " " + std::string("  No Place Name Available") +
                                                      std::string(2, ' '));
    EXPECT_EQ(f.attrs(13).substr(2 * 46, 56), "07" + rep("30", 27));

    f.term.press('x');
    FixedString<32> text(c.typed);
    EXPECT_EQ(placePickStep(f.p, text, 0, c.mode), 0);
    EXPECT_TRUE(text.blank());
  }
}

TEST(PlaceList, ByNumberWithRecordsNeverGivesTheBox) {
  Fixture f;
  f.place("Boston");
  f.p.db.PLACE.get(0);  // a failed read just before must not matter
  EXPECT_EQ(page(f, "", kByNumber), (Rows{"1 Boston"}));
}

TEST(PlaceList, Paging) {
  // 2 deleted places, then 25 names: key positions 3 to 27, records 1 to 27.
  Fixture f;
  f.place(kDeleted);
  f.place(kDeleted);
  for (int i = 0; i < 25; ++i) f.place(std::string("Town ") + static_cast<char>('A' + i));
  auto town = [](int i) { return std::string("Town ") + static_cast<char>('A' + i - 1); };

  struct Case {
    const char* what;
    PlaceOrder mode;
    const char* typed;
    std::vector<int> keys;
    std::string firstRow;
    std::size_t rows;
  } cases[] = {
      {"by name", kByName, "", {}, "3 " + town(1), 10},
      {"by name PgDn", kByName, "", {kPgDn}, "13 " + town(11), 10},
      {"by name last page", kByName, "", {kPgDn, kPgDn}, "23 " + town(21), 5},
      {"by name PgDn on the last page", kByName, "", {kPgDn, kPgDn, kPgDn}, "23 " + town(21), 5},
      {"by name PgUp", kByName, "", {kPgDn, kPgUp}, "3 " + town(1), 10},
      {"by name PgUp from near the top", kByName, "Town F", {kPgUp}, "3 " + town(1), 10},
      {"by number", kByNumber, "", {}, "1 ---Deleted-Record---", 10},
      {"by number PgDn", kByNumber, "", {kPgDn}, "11 " + town(9), 10},
      {"by number last page", kByNumber, "", {kPgDn, kPgDn, kPgDn}, "21 " + town(19), 7},
      {"by number PgUp", kByNumber, "", {kPgDn, kPgDn, kPgUp}, "11 " + town(9), 10},
      {"by number PgUp on the first page", kByNumber, "", {kPgUp}, "1 ---Deleted-Record---", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k : c.keys) f.term.press(k);
    Rows rows = page(f, c.typed, c.mode);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[0], c.firstRow);
  }
  // Enter after paging returns the name on the bar's row.
  f.term.press({kPgDn, kDown, kEnter});
  EXPECT_EQ(PLACE_NAME(f.p, "", kByName), town(12));
}

TEST(PlaceList, PickStepKeepsAChosenName) {
  Fixture f;
  f.place("Boston");
  f.place("Paris");
  FixedString<32> text("Pa");
  f.term.press(kEnter);
  EXPECT_EQ(placePickStep(f.p, text, 0, kByName), 2);
  EXPECT_EQ(text.clip(), "Paris");
}

TEST(PlaceList, WindowAsDrawn) {
  Fixture f;
  f.place("Boston");
  f.place("A place name much longer than twenty-five");
  EXPECT_THROW(PLACE_NAME(f.p, "", kByNumber), ScriptEnded);
  // 16 x 34 at row 7, column 45; columns 47-78 are the window's own.
  auto cols = [&](int r) { return f.term.rowBytes(r).substr(46, 32); };
  auto attrs = [&](int r) { return f.attrs(r).substr(2 * 46, 64); };
  EXPECT_EQ(cols(7), std::string(32, '\xDF'));
  EXPECT_EQ(attrs(7), rep("3C", 32));
  EXPECT_EQ(cols(8), std::string(7, ' ') + "SELECT PLACE NAME" + std::string(8, ' '));
  EXPECT_EQ(attrs(8), rep("3E", 32));
  EXPECT_EQ(cols(9), std::string(32, '\xC4'));
  EXPECT_EQ(attrs(9), rep("3B", 32));
  // Row 4: bar at column 3 (31 wide), number at 4, name at 9 (25 shown).
  EXPECT_EQ(cols(10), "    1 Boston" + std::string(20, ' '));
  EXPECT_EQ(attrs(10), attrCols(47, 78, {{47, 77, "03"}, {78, 78, "30"}}));
  EXPECT_EQ(cols(11), "    2 A place name much longer  ");
  EXPECT_EQ(attrs(11), rep("30", 32));
  EXPECT_EQ(cols(12), std::string(32, ' '));
  EXPECT_EQ(cols(20), std::string(32, '\xC4'));
  EXPECT_EQ(cols(21), " F1-Help Enter-Accept Esc-Abort ");
  EXPECT_EQ(attrs(21), rep("30", 32));
  EXPECT_EQ(f.row(6), std::string(80, ' '));
  EXPECT_EQ(f.row(10), at(at(std::string(80, ' '), 48, "   1"), 53, "Boston"));
}

}  // namespace
}  // namespace kl
