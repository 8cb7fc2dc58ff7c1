// The notes list: one line, five lines, a chain longer than five, people
// without notes and deleted people left out, an empty list, a page break
// between an individual's lines, and its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/lists.h"
#include "support/report_lines.h"

namespace kl {
namespace {

using namespace test;

// A chain of note lines for `rin`, appended in order.
void notes(Fixture& f, int16_t rin, const std::vector<std::string>& lines) {
  // `first` keeps the head of the chain for the individual's record and `previous` the record
  // appended last; 0 stands for none in both, so an empty `lines` stores HISTORY as 0.
  int16_t first = 0, previous = 0;
  for (const std::string& text : lines) {
    clearRecord(f.p.db.HIS);
    f.p.db.HIS.INDIV = rin;
    f.p.db.HIS.NOTE = text;
    f.p.db.HISTORY.add();
    // The number is taken right after the add, before the get below loads another record into the
    // same HIS.
    const auto n = static_cast<int16_t>(f.p.db.HISTORY.pointer());
    if (previous != 0) {
      // A line can name its successor only once that one has been added, so the earlier record is
      // read back, linked and rewritten. For three lines in an empty file, record 1 gets NEXTPTR 2
      // and record 2 gets 3.
      f.p.db.HISTORY.get(previous);
      f.p.db.HIS.NEXTPTR = n;
      f.p.db.HISTORY.put();
    } else {
      first = n;
    }
    previous = n;
  }
  f.p.db.INDIVID.get(rin);
  f.p.db.IND.HISTORY = first;
  f.p.db.INDIVID.put();
  f.p.db.store.commit();
}

struct Notes : ListFixture {};

std::string header() {
  return block({
      pad("SETUP-ONE", 80),
      line(63, {{14, pad("", 17) + "The SMITH Family"}}),
      line(45, {{33, "HISTORY NOTES"}}),
      pad("SETUP-TWO", 80),
      line(95, {{79, "Date:"}, {85, "DEC 21,1987"}}),
      line(62, {{2, "RIN"}, {8, "Name"}, {50, "History Notes"}}),
      chars('=', 114),
  });
}
// `page` comes already padded to four characters, as in "   1", to fill columns 103 to 106.
std::string footer(std::string_view page) {
  return block({chars('=', 114), line(106, {{97, "Page:"}, {103, page}})}, true);
}
std::string first(std::string_view rin, std::string_view name, std::string_view note) {
  return detail(line(113, {{1, rin}, {7, name}, {41, "1."}, {44, note}}));
}
// `k` is printed as passed, without the period that follows the 1 of an individual's first line.
std::string further(std::string_view k, std::string_view note) {
  return detail(line(113, {{41, k}, {44, note}}));
}

TEST(NotesList, LinesOfEachIndividualByteForByte) {
  Notes f;
  const int16_t john = f.person("SMITH^John");
  const int16_t mary = f.person("JONES^Mary", "F");
  const int16_t tom = f.person("BROWN^Tom");
  f.person("WHITE^Ann", "F");   // no notes
  const int16_t gone = f.person("GONE^Gus");
  notes(f, john, {"Farmer in Utah."});
  notes(f, mary, {"one", "two", "three", "four", "five"});
  notes(f, tom, {"a", "b", "c", "d", "e", "a sixth line never prints"});
  notes(f, gone, {"left behind"});
  // Reading the record first keeps the HISTORY that notes() has set, so only the name marks this
  // individual as deleted.
  f.p.db.INDIVID.get(gone);
  f.p.db.IND.NAME = "@^@";   // deleted, its chain still pointed at
  f.p.db.INDIVID.put();
  f.p.db.store.commit();

  f.term.press({kF3, kEsc});
  HISTPRNT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 1u);
  // John takes one line, Mary five and Tom five, which makes the 11 used lines given to padding().
  EXPECT_EQ(f.host.outputs[0]->bytes,
            header() + first("00001", "John SMITH", "Farmer in Utah.") + first("00002", "Mary JONES", "one") +
                further("2", "two") + further("3", "three") + further("4", "four") + further("5", "five") +
                first("00003", "Tom BROWN", "a") + further("2", "b") + further("3", "c") + further("4", "d") +
                further("5", "e") + padding(63, 11) + footer("   1"));
}

TEST(NotesList, NoNotesGivesOnePaddedPage) {
  Notes f;
  f.person("SMITH^John");
  // The x prints nothing, and each F3 makes an output of its own. The second one is compared,
  // which shows that the page number starts again at 1.
  f.term.press({'x', kF3, kF3, kEsc});
  HISTPRNT(f.p);
  ASSERT_EQ(f.host.outputs.size(), 2u);
  EXPECT_EQ(f.host.outputs[1]->bytes, header() + padding(63, 0) + footer("   1"));
}

// Twelve people with five lines fill 60 of the 63 lines of page 1; the
// thirteenth's lines 4 and 5 go to page 2 under a new header, without his
// RIN and name.
TEST(NotesList, APageBreakBetweenAnIndividualsLines) {
  Notes f;
  std::string page1 = header();
  for (int i = 1; i <= 13; ++i) {
    const int16_t rin = f.person("P^" + std::to_string(i));
    notes(f, rin, {"l1", "l2", "l3", "l4", "l5"});
  }
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    // The RIN is filled with zeros to five digits: 7 gives "00007" and 12 gives "00012". The
    // stored name "P^7" prints as "7 P".
    page1 += first(std::string(5 - n.size(), '0') + n, n + " P", "l1");
    for (int k = 2; k <= 5; ++k) page1 += further(std::to_string(k), "l" + std::to_string(k));
  }
  page1 += first("00013", "13 P", "l1") + further("2", "l2") + further("3", "l3") + padding(63, 63) +
           footer("   1");
  const std::string page2 = header() + further("4", "l4") + further("5", "l5") + padding(63, 2) + footer("   2");
  f.term.press({kF3, kEsc});
  HISTPRNT(f.p);
  // Both pages go into a single output, one after the other.
  ASSERT_EQ(f.host.outputs.size(), 1u);
  EXPECT_EQ(f.host.outputs[0]->bytes, page1 + page2);
}

TEST(NotesList, Window) {
  Notes f;
  // No key is scripted, so the list stops at its first read and leaves the window on screen to be
  // compared.
  EXPECT_THROW(HISTPRNT(f.p), ScriptEnded);
  // 8 x 20, centred: row 9, column 31.
  EXPECT_EQ(f.row(9), at(kBlank, 32, rep("▀", 19)));
  EXPECT_EQ(f.row(10), at(kBlank, 36, "NOTES LIST"));
  EXPECT_EQ(f.attrs(10), attrRow({{32, 50, "3E"}}));
  EXPECT_EQ(f.row(11), at(kBlank, 32, rep("─", 19)));
  EXPECT_EQ(f.row(12), kBlank);
  EXPECT_EQ(f.attrs(12), attrRow({{32, 50, "30"}}));
  EXPECT_EQ(f.row(14), at(kBlank, 32, rep("─", 19)));
  EXPECT_EQ(f.row(15), at(kBlank, 33, "F3-Print Esc-Quit"));
  // Eight rows from row 9 end at row 16, and this last one shows no window colour.
  EXPECT_EQ(f.attrs(16), attrRow({}));
}

}  // namespace
}  // namespace kl
