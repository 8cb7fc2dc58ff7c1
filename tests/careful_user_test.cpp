// What a careful user met on the family screen, the forms and in linking,
// run through the family screen with scripted keys: an abort that keeps what
// was there, people every page reaches, refusals that say why, typed letters
// the code page lacks, and partner names without a leading blank. After every
// case that links people the link check finds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "family/family.h"
#include "foundation/data/link_check.h"
#include "foundation/data/record_rules.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::Fixture;

// Keys and typed texts in the order they are pressed.
using Press = std::variant<int, const char*>;
void script(Fixture& f, std::initializer_list<Press> keys) {
  for (const Press& k : keys) {
    if (const int* key = std::get_if<int>(&k))
      f.term.press(*key);
    else
      f.term.type(std::get<const char*>(k));
  }
}

// Runs the family screen (it starts at RIN 1) until the scripted keys run out.
void runMain(Fixture& f, std::initializer_list<Press> keys) {
  script(f, keys);
  EXPECT_THROW(MAIN(f.p), ScriptEnded);
}

std::string screen(const Fixture& f) {
  std::string all;
  for (int r = 1; r <= kScreenRows; ++r) all += f.row(r) + "\n";
  return all;
}

// `width` screen columns of row `r` from column `col`, as code-page-437 bytes.
std::string cols(const Fixture& f, int r, int col, int width) {
  return f.term.rowBytes(r).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(width));
}
std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

void expectSound(Fixture& f) {
  std::string all;
  for (const std::string& s : checkLinks(f.p.db)) all += "\n  " + s;
  EXPECT_TRUE(all.empty()) << "broken links:" << all;
}

struct Case {
  const char* what;
  std::function<void(Fixture&)> setup;
  std::initializer_list<Press> keys;   // through the family screen
  std::function<void(Fixture&)> check;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.setup(f);
    runMain(f, c.keys);
    c.check(f);
    expectSound(f);
  }
}

// Screen rows of the forms: the individual form's birth place (form row 8,
// column 26) and sex (row 4, column 15); the marriage form's place (row 8,
// column 27); the family screen's table rows from 10.
constexpr int kBirthPlaceRow = 11, kBirthPlaceCol = 35;
constexpr int kSexRow = 7, kSexCol = 24;
constexpr int kMarPlaceRow = 16, kMarPlaceCol = 36;

// John SMITH (RIN 1, born in Boston) and Mary JONES (RIN 2), married in
// Boston; places 1 Boston and 2 Paris.
void bostonFamily(Fixture& f) {
  f.place("Boston");
  f.place("Paris");
  f.person("SMITH^John", "M");
  f.person("JONES^Mary", "F");
  f.marriage(1, 2);
  f.p.db.INDIVID.get(1);
  f.p.db.IND.BIRTHPLACE = 1;
  f.p.db.INDIVID.put();
  f.p.db.MARRIAGE.get(1);
  f.p.db.MAR.MARPLACE = 1;
  f.p.db.MARRIAGE.put();
  f.p.db.store.commit();
}

// ----- Nothing lost or changed without the user's doing --------------------

TEST(CarefulUser, AbortsKeepWhatWasThere) {
  // From the family screen: Enter opens John's form; four Enters reach the
  // birth place. F3 on row 1 opens the marriage form; one Enter reaches its
  // place. Each case leaves the form with Esc and opens it again, so that the
  // field shows what was stored.
  const auto birthPlace = [](int16_t number, const char* text) {
    return [=](Fixture& f) {
      EXPECT_EQ(f.ind(1).BIRTHPLACE, number);
      EXPECT_EQ(cols(f, kBirthPlaceRow, kBirthPlaceCol, 32), padded(text, 32));
      EXPECT_EQ(f.p.db.PLACE.records(), 2);
    };
  };
  const auto noNewPerson = [](int barRow) {
    return [=](Fixture& f) {
      EXPECT_EQ(f.p.db.INDIVID.records(), 1);
      EXPECT_EQ(f.p.db.MARRIAGE.records(), 0);
      // The family screen as before: John alone, the bar where it stood.
      EXPECT_EQ(cols(f, 10, 15, 32), padded("John SMITH", 32));
      EXPECT_EQ(cols(f, 11, 15, 32), padded("----Add Spouse----", 32));
      EXPECT_EQ(f.attrs(9 + barRow).substr(2 * 14, 64), test::rep("71", 32));
      EXPECT_EQ(screen(f).find("New or Existing"), std::string::npos);
    };
  };
  const auto sex = [](const char* stored) {
    return [=](Fixture& f) {
      EXPECT_EQ(f.ind(1).SEX.clip(), stored);
      EXPECT_EQ(cols(f, kSexRow, kSexCol, 1), *stored ? stored : " ");
    };
  };
  const auto john = [](const char* sex) {
    return [=](Fixture& f) { f.person("SMITH^John", sex); };
  };

  run({
      {"Esc in the list by name keeps Boston", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, kF3, kEsc, kEsc, kEnter}, birthPlace(1, "Boston")},
      {"Esc in the list by number keeps Boston", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, kF4, kEsc, kEsc, kEnter}, birthPlace(1, "Boston")},
      {"a text typed before the aborted list is dropped", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, "Pa", kF3, kEsc, kEsc, kEnter},
       birthPlace(1, "Boston")},
      {"closing the no-places box keeps Boston", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, "Zurich", kF3, ' ', kEsc, kEnter},
       birthPlace(1, "Boston")},
      {"the list still chooses", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, kF4, kDown, kEnter, kEsc, kEnter},
       birthPlace(2, "Paris")},
      {"a number past the end keeps Boston", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, "12", kEnter, kEsc, kEnter},
       [&](Fixture& f) {
         birthPlace(1, "Boston")(f);
         EXPECT_EQ(f.term.beeps, 1);
       }},
      {"a number past the end left with Esc keeps Boston", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, "12", kEsc, kEnter}, birthPlace(1, "Boston")},
      {"a number past the end in a blank field stores none", bostonFamily,
       {kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, "12", kEnter, kEsc, kEnter},
       [](Fixture& f) {
         EXPECT_EQ(f.ind(1).CHRPLACE, 0);
         EXPECT_EQ(cols(f, kBirthPlaceRow + 1, kBirthPlaceCol, 32), std::string(32, ' '));
       }},
      {"Esc in the marriage form's list keeps Boston", bostonFamily,
       {kF3, kEnter, kF3, kEsc, kEsc, kF3},
       [](Fixture& f) {
         EXPECT_EQ(f.mar(1).MARPLACE, 1);
         EXPECT_EQ(cols(f, kMarPlaceRow, kMarPlaceCol, 32), padded("Boston", 32));
       }},
      {"a number past the end on the marriage form keeps Boston", bostonFamily,
       {kF3, kEnter, "12", kEnter, kEsc, kF3},
       [](Fixture& f) {
         EXPECT_EQ(f.mar(1).MARPLACE, 1);
         EXPECT_EQ(cols(f, kMarPlaceRow, kMarPlaceCol, 32), padded("Boston", 32));
       }},
      // Enter on "----Add Spouse----", then Esc at "New or Existing RIN (N/E):".
      {"Esc at the question makes nobody", john("M"), {kDown, kEnter, kEsc}, noNewPerson(2)},
      {"Esc at the question after a typed E makes nobody", john("M"),
       {kDown, kEnter, 'E', kEsc}, noNewPerson(2)},
      // F3 on John's row: his first marriage is empty, so a spouse is asked for.
      {"Esc at the question on the marriage form makes nobody", john("M"), {kF3, kEsc},
       noNewPerson(1)},
      // Sex typed and the form left with Esc from the sex field.
      {"an invalid sex gives way to the stored one", john("M"), {kEnter, 'C', kEsc, kEnter},
       sex("M")},
      {"an invalid sex over a blank one stores blank", john(""), {kEnter, 'C', kEsc, kEnter},
       sex("")},
      {"an invalid sex refused by Enter, then Esc", john("F"),
       {kEnter, 'x', kEnter, kEsc, kEnter}, sex("F")},
      {"a small letter is stored in capitals", john(""), {kEnter, 'f', kEsc, kEnter}, sex("F")},
      {"a blank sex stays blank", john("M"), {kEnter, ' ', kEsc, kEnter}, sex("")},
  });
}

// ----- People the user can reach -------------------------------------------

TEST(CarefulUser, EveryoneCanBeReached) {
  // Nine SMITHs A to I (RINs 1-9), then SMITH^John (10), SMITH^John Henry
  // (11), a second SMITH^John (12) and SMITH^Karl (13). In name order the
  // two Johns come before John Henry; the first John is on row 10.
  const auto smiths = [](Fixture& f) {
    for (const char* g : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
      f.person(std::string("SMITH^") + g, "M");
    f.person("SMITH^John", "M");
    f.person("SMITH^John Henry", "M");
    f.person("SMITH^John", "F");
    f.person("SMITH^Karl", "M");
  };
  // The list's rows (screen rows 10-19) as "RIN name", blank rows dropped.
  const auto list = [](std::vector<std::string> expected) {
    return [=](Fixture& f) {
      std::vector<std::string> shown;
      for (int r = 10; r <= 19; ++r) {
        std::string row = cols(f, r, 20, 5) + " " + cols(f, r, 27, 32);
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) shown.push_back(row);
      }
      EXPECT_EQ(shown, expected);
    };
  };
  const std::vector<std::string> firstPage = {
      "00001 A SMITH", "00002 B SMITH", "00003 C SMITH", "00004 D SMITH", "00005 E SMITH",
      "00006 F SMITH", "00007 G SMITH", "00008 H SMITH", "00009 I SMITH", "00010 John SMITH"};

  // Seth (RIN 1) without parents and Adam (RIN 2), a man with no marriage
  // (or the marriages a case adds); Adam is chosen as father with E.
  const auto sethAndAdam = [](std::function<void(Fixture&)> more) {
    return [=](Fixture& f) {
      f.person("SEED^Seth", "M");
      f.person("SEED^Adam", "M");
      more(f);
    };
  };
  const auto adamIsFather = [](int16_t mrin, std::vector<int> kids, int16_t wife = 0) {
    return [=](Fixture& f) {
      ASSERT_EQ(f.p.db.MARRIAGE.records(), mrin);
      const MarRecord m = f.mar(mrin);
      EXPECT_EQ(m.HUSBAND, 2);
      EXPECT_EQ(m.WIFE, wife);
      for (std::size_t k = 0; k < kids.size(); ++k) EXPECT_EQ(m.CHILD[static_cast<int>(k) + 1], kids[k]);
      EXPECT_EQ(f.ind(1).PAR_MRIN, mrin);
      EXPECT_NE(findEntry(f.ind(2).MRIN, mrin), 0);
      EXPECT_EQ(cols(f, 12, 15, 32), padded("Adam SEED", 32));
    };
  };
  // Father's row, Enter, "E", the search for SEED (males): Adam, then his form.
  const std::initializer_list<Press> chooseAdam = {kDown, kDown, kEnter, 'E', kEnter,
                                                   "SEED",  kF3,   kEnter, kEsc};

  run({
      {"the first page ends with the first John", smiths, {'N', "SMITH", kF3}, list(firstPage)},
      {"PgDn shows the second John and John Henry", smiths, {'N', "SMITH", kF3, kPgDn},
       list({"00012 John SMITH", "00011 John Henry SMITH", "00013 Karl SMITH"})},
      {"PgUp shows the first page again", smiths, {'N', "SMITH", kF3, kPgDn, kPgUp},
       list(firstPage)},
      {"a given name starts at it", smiths, {'N', "SMITH", kEnter, "John", kF3},
       list({"00010 John SMITH", "00012 John SMITH", "00011 John Henry SMITH",
             "00013 Karl SMITH"})},
      {"John Henry is chosen from the second page", smiths,
       {'N', "SMITH", kF3, kPgDn, kDown, kEnter},
       [](Fixture& f) { EXPECT_EQ(cols(f, 10, 15, 32), padded("John Henry SMITH", 32)); }},
      {"a father without a marriage gets one", sethAndAdam([](Fixture&) {}), chooseAdam,
       adamIsFather(1, {1})},
      {"a father whose marriage is full gets another", sethAndAdam([](Fixture& f) {
         f.marriage(2, f.person("SEED^Eve", "F"));
         for (int k = 1; k <= 20; ++k) {
           const int16_t kid = f.person("SEED^Kid" + std::to_string(k), "M");
           f.p.db.MARRIAGE.get(1);
           f.p.db.MAR.CHILD[k] = kid;
           f.p.db.MARRIAGE.put();
           f.p.db.INDIVID.get(kid);
           f.p.db.IND.PAR_MRIN = 1;
           f.p.db.INDIVID.put();
         }
         f.p.db.store.commit();
       }),
       chooseAdam, adamIsFather(2, {1})},
      {"a mother without a marriage gets one",
       [](Fixture& f) {
         f.person("SEED^Seth", "M");
         f.person("SEED^Eve", "F");
       },
       {kDown, kDown, kDown, kEnter, 'E', kEnter, "SEED", kF3, kEnter, kEsc},
       [](Fixture& f) {
         ASSERT_EQ(f.p.db.MARRIAGE.records(), 1);
         EXPECT_EQ(f.mar(1).HUSBAND, 0);
         EXPECT_EQ(f.mar(1).WIFE, 2);
         EXPECT_EQ(f.mar(1).CHILD[1], 1);
         EXPECT_EQ(f.ind(1).PAR_MRIN, 1);
         EXPECT_EQ(f.ind(2).MRIN[1], 1);
         EXPECT_EQ(cols(f, 13, 15, 32), padded("Eve SEED", 32));
       }},
      {"a father with a marriage that has room still chooses it",
       sethAndAdam([](Fixture& f) { f.marriage(2, f.person("SEED^Eve", "F")); }),
       {kDown, kDown, kEnter, 'E', kEnter, "SEED", kF3, kEnter, kEsc, kEnter},
       adamIsFather(1, {1}, 3)},
  });
}

// ----- Refusals that say why -----------------------------------------------

TEST(CarefulUser, RefusalsSayWhy) {
  struct Refusal {
    const char* what;
    std::function<void(Fixture&)> setup;
    std::initializer_list<Press> bar;    // puts the bar on the row
    std::initializer_list<Press> keys;   // up to the refusal
    std::string message;
  };
  // John (RIN 1, unmarried) and Ann BUSY (RIN 2), a woman with eight marriages.
  const auto johnAndBusyAnn = [](Fixture& f) {
    f.person("SMITH^John", "M");
    const int16_t ann = f.person("BUSY^Ann", "F");
    for (int k = 1; k <= 8; ++k) f.marriage(f.person("HUSBAND^No" + std::to_string(k), "M"), ann);
  };
  // John (RIN 1) married to Mary (RIN 2), with `kids` children.
  const auto married = [](int kids) {
    return [=](Fixture& f) {
      f.person("SMITH^John", "M");
      f.person("JONES^Mary", "F");
      f.marriage(1, 2);
      for (int k = 1; k <= kids; ++k) {
        const int16_t kid = f.person("SMITH^Kid" + std::to_string(k), "M");
        f.p.db.MARRIAGE.get(1);
        f.p.db.MAR.CHILD[k] = kid;
        f.p.db.MARRIAGE.put();
        f.p.db.INDIVID.get(kid);
        f.p.db.IND.PAR_MRIN = 1;
        f.p.db.INDIVID.put();
      }
      f.p.db.store.commit();
    };
  };
  const Refusal cases[] = {
      {"a spouse with eight marriages", johnAndBusyAnn, {kDown},
       {kEnter, 'E', kEnter, "BUSY", kF3, kEnter, kEsc}, "That person already has eight marriages."},
      {"himself as spouse", johnAndBusyAnn, {kDown},
       {kEnter, 'E', kEnter, "SMITH", kF3, kEnter, kEsc}, "A person cannot be his own spouse."},
      {"himself as father", johnAndBusyAnn, {kDown, kDown},
       {kEnter, 'E', kEnter, "SMITH", kF3, kEnter, kEsc}, "A person cannot be his own parent."},
      {"himself as spouse on the marriage form", johnAndBusyAnn, {},
       {kF3, 'E', kEnter, "SMITH", kF3, kEnter, kEsc}, "A person cannot be his own spouse."},
      {"a spouse with eight marriages on the marriage form", johnAndBusyAnn, {},
       {kF3, 'E', kEnter, "BUSY", kF3, kEnter, kEsc}, "That person already has eight marriages."},
      {"himself as child", married(0), {kDown, kDown, kDown, kDown},
       {kEnter, 'E', kEnter, "SMITH", kF3, kEnter, kEsc}, "A person cannot be his own child."},
      {"his wife as child", married(0), {kDown, kDown, kDown, kDown},
       {kEnter, 'E', kEnter, "JONES", kF3, kEnter, kEsc},
       "A partner of the marriage cannot be its child."},
      {"a child inserted into a marriage with twenty children", married(20),
       {kDown, kDown, kDown, kDown}, {kF2}, "That marriage already has twenty children."},
      // Seth (RIN 1) without parents; Adam's first marriage has twenty
      // children, his second none: the list offers both, the first is chosen.
      {"a father's chosen marriage with twenty children",
       [](Fixture& f) {
         f.person("SEED^Seth", "M");
         const int16_t adam = f.person("SEED^Adam", "M");
         f.marriage(adam, f.person("SEED^Eve", "F"));
         f.marriage(adam, f.person("GREY^Ada", "F"));
         for (int k = 1; k <= 20; ++k) {
           const int16_t kid = f.person("KID^No" + std::to_string(k), "M");
           f.p.db.MARRIAGE.get(1);
           f.p.db.MAR.CHILD[k] = kid;
           f.p.db.MARRIAGE.put();
           f.p.db.INDIVID.get(kid);
           f.p.db.IND.PAR_MRIN = 1;
           f.p.db.INDIVID.put();
         }
         f.p.db.store.commit();
       },
       {kDown, kDown}, {kEnter, 'E', kEnter, "SEED", kF3, kEnter, kEsc, kEnter},
       "That marriage already has twenty children."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.setup(f);
    runMain(f, c.bar);
    const std::string before = screen(f);
    const int people = f.p.db.INDIVID.records(), marriages = f.p.db.MARRIAGE.records();
    std::vector<IndRecord> was;
    for (int r = 1; r <= people; ++r) was.push_back(f.ind(static_cast<int16_t>(r)));

    // The message: a box in the common popup style, centred on row 11.
    script(f, c.bar);
    runMain(f, c.keys);
    // 4 rows, the message's length + 5 columns: the bar of 223 in 3C from
    // column 2, the text at row 2, column 4 in 30, the shadow in 07.
    const int width = static_cast<int>(c.message.size()) + 5;
    const int left = (80 - width) / 2 + 1;
    const auto attrsAt = [&](int r, int col, int n) {
      return f.attrs(r).substr(static_cast<std::size_t>(2 * (col - 1)), static_cast<std::size_t>(2 * n));
    };
    EXPECT_EQ(f.term.rowBytes(11).substr(static_cast<std::size_t>(left), static_cast<std::size_t>(width - 1)),
              std::string(static_cast<std::size_t>(width - 1), '\xDF'));
    EXPECT_EQ(attrsAt(11, left + 1, width - 1), test::rep("3C", width - 1));
    EXPECT_EQ(f.term.rowBytes(12).substr(static_cast<std::size_t>(left), static_cast<std::size_t>(width - 1)),
              "  " + c.message + "  ");
    EXPECT_EQ(attrsAt(12, left, width), "07" + test::rep("30", width - 1));
    EXPECT_EQ(attrsAt(13, left, width), "07" + test::rep("30", width - 1));
    EXPECT_EQ(attrsAt(14, left, width - 1), test::rep("07", width - 1));

    // Any key closes it; the family screen stands as before, nothing written.
    script(f, c.bar);
    script(f, c.keys);
    runMain(f, {'x'});
    EXPECT_EQ(screen(f), before);
    EXPECT_EQ(f.p.db.INDIVID.records(), people);
    EXPECT_EQ(f.p.db.MARRIAGE.records(), marriages);
    for (int r = 1; r <= people; ++r) {
      const IndRecord now = f.ind(static_cast<int16_t>(r));
      EXPECT_EQ(0, std::memcmp(&was[static_cast<std::size_t>(r - 1)], &now, sizeof now))
          << "individual " << r;
    }
    expectSound(f);
  }
}


// ----- Letters the code page lacks -----------------------------------------

TEST(CarefulUser, TypedLettersKeepWhatCanBeKept) {
  const auto john = [](Fixture& f) { f.person("SMITH^John", "M"); };
  // John's form: sex, then surname, given name, birth date, birth place.
  const auto typed = [](const char* name, const char* place, int beeps) {
    return [=](Fixture& f) {
      EXPECT_EQ(f.ind(1).NAME.clip(), name);
      EXPECT_EQ(f.pla(f.ind(1).BIRTHPLACE).NAME.clip(), place);
      EXPECT_EQ(f.term.beeps, beeps);
    };
  };
  run({
      {"the nearest letters", john,
       {kEnter, kEnter, "Žižek", kEnter, "Łukasz", kEnter, kEnter, "Łódź", kEsc},
       [&](Fixture& f) {
         typed("Zizek^Lukasz", "L\xA2" "dz", 0)(f);   // ó is in the code page: kept
         EXPECT_EQ(cols(f, 10, 15, 32), padded("Lukasz Zizek", 32));
       }},
      {"letters of the code page stay", john,
       {kEnter, kEnter, "Müller", kEnter, "José", kEnter, kEnter, "Straße", kEsc},
       typed("M\x81ller^Jos\x82", "Stra\xE1" "e", 0)},
      {"no such letter: refused with a beep", john,
       {kEnter, kEnter, "Jo€y", kEnter, "Ann中", kEnter, kEnter, "Boston", kEsc},
       typed("Joy^Ann", "Boston", 2)},
  });
}

// ----- Partner names without a leading blank -------------------------------

TEST(CarefulUser, NamesWithoutGivenNamesHaveNoLeadingBlank) {
  // The marriage form: "Husband:" on screen row 12, "Wife:" on row 13, the
  // names from column 21; the individual form's title centred in columns
  // 15-64 of row 5.
  const auto wifeWithoutGivenNames = [](Fixture& f) {
    f.person("SMITH^John", "M");
    f.person("NEWWIFE^", "F");
    f.marriage(1, 2);
  };
  run({
      {"the marriage form", wifeWithoutGivenNames, {kF3},
       [](Fixture& f) {
         EXPECT_EQ(cols(f, 12, 21, 32), padded("John SMITH", 32));
         EXPECT_EQ(cols(f, 13, 21, 32), padded("NEWWIFE", 32));
       }},
      {"the family screen", wifeWithoutGivenNames, {},
       [](Fixture& f) { EXPECT_EQ(cols(f, 11, 15, 32), padded("NEWWIFE", 32)); }},
      {"the spouse form's title", [](Fixture& f) { f.person("MAN^", "M"); }, {kF3, kEnter},
       [](Fixture& f) {
         EXPECT_EQ(cols(f, 5, 15, 50), std::string(15, ' ') + "Enter Spouse of MAN" + std::string(16, ' '));
       }},
  });
}

}  // namespace
}  // namespace kl
