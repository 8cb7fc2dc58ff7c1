// Deleting an individual: the question and its window, and every link that
// is rewritten (marriages, the parents' child list, the notes, the record),
// with the database's links sound afterwards.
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

const std::string kBlank(80, ' ');

HisRecord his(Fixture& f, int16_t n) {
  f.p.db.HISTORY.get(n);
  return f.p.db.HIS;
}

void expectSound(Fixture& f) {
  const std::vector<std::string> broken = checkLinks(f.p.db);
  EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
}

// Two generations: Dad and Mum with three children; Bob, the second, married
// to Sue with a child Tim, and Bob has notes.
struct Family : Fixture {
  int16_t dad = person("KEEP^Dad", "M");
  int16_t mum = person("KEEP^Mum", "F");
  int16_t ann = person("KEEP^Ann", "F");
  int16_t bob = person("KEEP^Bob", "M");
  int16_t cat = person("KEEP^Cat", "F");
  int16_t sue = person("WED^Sue", "F");
  int16_t tim = person("KEEP^Tim", "M");
  int16_t parents = marriage(dad, mum, {ann, bob, cat});
  int16_t own = marriage(bob, sue, {tim});

  Family() {
    const int16_t salem = place("Salem");
    p.db.MARRIAGE.get(own);
    p.db.MAR.MARDATE = "01 JUN 1900";
    p.db.MAR.MARPLACE = salem;
    p.db.MAR.SEALDATE = "02 JUN 1900";
    p.db.MAR.SEALPLACE = "SLC";
    p.db.MARRIAGE.put();
    p.db.store.commit();
  }
  void remove(int16_t rin, std::string_view name) {
    term.press({'Y', kEnter});
    DELINDIV(p, rin, name);
    p.db.store.commit();
  }
};

// 6 x 43 at screen row 7, column 18: window column c is screen column c + 17.
TEST(DeleteIndividual, QuestionWindow) {
  Family f;
  EXPECT_THROW(DELINDIV(f.p, f.bob, "Bob KEEP"), ScriptEnded);
  EXPECT_EQ(f.row(7), at(kBlank, 20, "F4-DelInd"));
  EXPECT_EQ(f.attrs(7), attrRow({{19, 29, "30"}}));
  EXPECT_EQ(f.row(8), kBlank);
  EXPECT_EQ(f.attrs(8), attrRow({{19, 60, "30"}}));
  EXPECT_EQ(f.row(9), at(kBlank, 25, "Delete Individual (Y/N)?"));
  EXPECT_EQ(f.attrs(9), attrRow({{19, 60, "30"}, {50, 50, "03"}}));
  EXPECT_EQ(f.term.cursorRow, 9);
  EXPECT_EQ(f.term.cursorCol, 50);
  EXPECT_EQ(f.row(10), at(at(kBlank, 21, "00004"), 27, "Bob KEEP"));
  EXPECT_EQ(f.attrs(10), attrRow({{19, 60, "30"}}));
  EXPECT_EQ(f.row(11), kBlank);
  EXPECT_EQ(f.attrs(11), attrRow({{19, 60, "30"}}));
  EXPECT_EQ(f.row(12), kBlank);
  EXPECT_EQ(f.attrs(12), attrRow({}));
}

// While the records are rewritten the progress line blinks red on cyan.
TEST(DeleteIndividual, ProgressLineIsShown) {
  Family f;
  f.remove(f.cat, "Cat KEEP");
  EXPECT_EQ(f.row(11), at(kBlank, 20, "Please wait while individual is deleted."));
  EXPECT_EQ(f.attrs(11), attrRow({{19, 60, "30"}, {20, 59, "B4"}}));
  EXPECT_EQ(f.row(9), at(at(kBlank, 25, "Delete Individual (Y/N)?"), 50, "Y"));
}

TEST(DeleteIndividual, OnlyACompletedYDeletes) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool deletes;
  } cases[] = {
      {"N", {'N', kEnter}, false},
      {"blank", {kEnter}, false},
      {"Esc", {kEsc}, false},
      {"Y left with Esc", {'Y', kEsc}, false},
      {"Y then F4", {'Y', kF4}, false},
      {"other letter", {'x', kEnter}, false},
      {"y", {'y', kEnter}, true},
      {"Y", {'Y', kEnter}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Family f;
    f.notes(f.bob, {"Born at home."});
    for (int k : c.keys) f.term.press(k);
    DELINDIV(f.p, f.bob, "Bob KEEP");
    EXPECT_EQ(f.term.pending(), 0u);
    EXPECT_EQ(f.ind(f.bob).NAME == DELETED_NAME, c.deletes);
    EXPECT_EQ(f.p.db.store.dirty(), c.deletes);
    if (!c.deletes) {
      EXPECT_EQ(f.mar(f.own).HUSBAND, f.bob);
      EXPECT_EQ(f.mar(f.parents).CHILD[2], f.bob);
      EXPECT_EQ(his(f, 1).INDIV, f.bob);
    }
    f.p.db.store.commit();
    expectSound(f);
  }
}

// Bob, a child with a family of his own and notes: he leaves his marriage
// (Sue keeps it, with Tim and its data), his parents' list closes up behind
// him, his notes are emptied and his record is blank and marked free.
TEST(DeleteIndividual, ChildWithAFamilyAndNotes) {
  Family f;
  const int16_t other = f.person("OTHER^Max", "M");
  f.notes(other, {"Not Bob's."});
  f.notes(f.bob, {"one", "two", "three", "four", "five"});
  f.remove(f.bob, "Bob KEEP");

  const MarRecord own = f.mar(f.own);
  EXPECT_EQ(own.HUSBAND, 0);
  EXPECT_EQ(own.WIFE, f.sue);
  EXPECT_EQ(own.CHILD[1], f.tim);
  EXPECT_EQ(own.MARDATE.clip(), "01 JUN 1900");
  EXPECT_EQ(own.MARPLACE, 1);
  EXPECT_EQ(own.SEALPLACE.clip(), "SLC");
  EXPECT_EQ(f.ind(f.tim).PAR_MRIN, f.own);
  EXPECT_EQ(f.ind(f.sue).MRIN[1], f.own);

  const MarRecord parents = f.mar(f.parents);
  EXPECT_EQ(parents.CHILD[1], f.ann);
  EXPECT_EQ(parents.CHILD[2], f.cat);
  for (int k = 3; k <= 20; ++k) EXPECT_EQ(parents.CHILD[k], 0) << k;

  ASSERT_EQ(f.p.db.HISTORY.records(), 6);
  for (int16_t n = 2; n <= 6; ++n) {
    const HisRecord h = his(f, n);
    EXPECT_EQ(h.INDIV, 0) << n;
    EXPECT_TRUE(h.NOTE.blank()) << n;
    EXPECT_EQ(h.NEXTPTR, 0) << n;
  }
  EXPECT_EQ(his(f, 1).INDIV, other);
  EXPECT_EQ(his(f, 1).NOTE.clip(), "Not Bob's.");

  IndRecord blank{};
  blank.NAME = DELETED_NAME;
  const IndRecord bob = f.ind(f.bob);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bob), sizeof bob),
            std::string(reinterpret_cast<const char*>(&blank), sizeof blank));
  expectSound(f);
}

// Sue first, then Bob: the marriage has no partner left, so it loses its
// children (Tim has no parents now), its dates, place and temple.
TEST(DeleteIndividual, LastPartnerEmptiesTheMarriage) {
  Family f;
  f.remove(f.sue, "Sue WED");
  EXPECT_EQ(f.mar(f.own).HUSBAND, f.bob);
  EXPECT_EQ(f.mar(f.own).WIFE, 0);
  expectSound(f);

  f.remove(f.bob, "Bob KEEP");
  const std::string bytes = [&] {
    const MarRecord m = f.mar(f.own);
    return std::string(reinterpret_cast<const char*>(&m), sizeof m);
  }();
  const MarRecord empty{};
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(&empty), sizeof empty));
  EXPECT_EQ(f.ind(f.tim).PAR_MRIN, 0);
  EXPECT_EQ(f.ind(f.tim).NAME.clip(), "KEEP^Tim");
  EXPECT_EQ(f.p.db.MARRIAGE.records(), 2);   // the marriage stays, empty
  expectSound(f);
}

// The partner field cleared is the one holding the individual's RIN, whatever
// his sex says: a husband whose sex was left blank, or a wife recorded as a
// man, never clears the other partner.
TEST(DeleteIndividual, ClearsThePartnerFieldThatHoldsHim) {
  struct Case {
    const char* sex;
    bool husband;
  } cases[] = {{"M", true}, {" ", true}, {"F", true}, {"F", false}, {" ", false}, {"M", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sex) + (c.husband ? " husband" : " wife"));
    Fixture f;
    f.person("ROOT^", "M");
    const int16_t gone = f.person("GONE^Pat", c.sex);
    const int16_t stays = f.person("STAYS^Lee", c.husband ? "F" : "M");
    const int16_t kid = f.person("KID^", "F");
    const int16_t m = c.husband ? f.marriage(gone, stays, {kid}) : f.marriage(stays, gone, {kid});
    f.term.press({'Y', kEnter});
    DELINDIV(f.p, gone, "Pat GONE");
    const MarRecord r = f.mar(m);
    EXPECT_EQ(r.HUSBAND, c.husband ? 0 : stays);
    EXPECT_EQ(r.WIFE, c.husband ? stays : 0);
    EXPECT_EQ(r.CHILD[1], kid);
    EXPECT_EQ(f.ind(kid).PAR_MRIN, m);
    f.p.db.store.commit();
    expectSound(f);
  }
}

// The record is free for the next new individual, who gets its RIN.
TEST(DeleteIndividual, NextNewIndividualReusesTheRecord) {
  Family f;
  f.remove(f.ann, "Ann KEEP");
  EXPECT_EQ(f.ind(f.ann).NAME.clip(), "@^@");
  f.term.press({kEnter, kEsc});   // "N" at the question, then leave the form
  EXPECT_EQ(EDIT_RIN(f.p, 0, "Edit Individual", "F"), f.ann);
  EXPECT_EQ(f.p.EDIT_RESULT, EditResult::kMadeNew);
  EXPECT_EQ(f.p.db.INDIVID.records(), 7);
  f.p.db.store.commit();
  expectSound(f);
}

// F4 on the family screen's spouse row deletes the spouse; the screen then
// offers to add one.
TEST(DeleteIndividual, FromTheFamilyScreen) {
  Family f;
  // The screen starts at RIN 1, Dad, with Mum on the spouse row.
  f.term.press({kDown, kF4, 'Y', kEnter});
  EXPECT_THROW(MAIN(f.p), ScriptEnded);
  EXPECT_EQ(f.ind(f.mum).NAME.clip(), "@^@");
  EXPECT_EQ(f.mar(f.parents).WIFE, 0);
  EXPECT_NE(f.row(11).find("----Add Spouse----"), std::string::npos);
  expectSound(f);
}

}  // namespace
}  // namespace kl
