// Reading GEDCOM files into records: what does not fit is listed line by
// line; every character set; damaged and foreign files refused naming the
// line; our own record numbers restored; the 32,767 limit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/data/link_check.h"
#include "interchange/gedcom.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl::gedcom {
namespace {

// A refused file fails the test through EXPECT_TRUE but does not stop it, because ASSERT_TRUE
// cannot be used in a function that returns a value. The caller then goes on with whatever the
// plan holds, so tests that index into it check the sizes first where a short list would be read
// past its end.
ImportPlan read(const std::string& text) {
  ImportPlan plan;
  std::string error;
  EXPECT_TRUE(readGedcom(text, plan, error)) << error;
  return plan;
}

// The losses' lines, in order.
std::vector<std::string> texts(const ImportPlan& plan) {
  // The losses are read back from the plan into `losses` and `buffer`, which both end with this
  // function, so each text is copied into a string of its own before it is returned.
  std::vector<Loss> losses;
  std::string buffer;
  EXPECT_TRUE(plan.losses.read(losses, buffer)) << plan.losses.error();
  std::vector<std::string> out;
  for (const Loss& l : losses) out.emplace_back(l.text);
  return out;
}

const char* kHead = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";

TEST(GedcomImport, EachKindOfLossIsListed) {
  std::string f = kHead;                                              // lines 1-5
  f += "0 @I1@ INDI\n"                                                // 6
       "1 NAME Bartholomew Maximilian /Featherstonehaugh/\n"          // 7
       "1 SEX M\n"                                                    // 8
       "1 BIRT\n"                                                     // 9
       "2 DATE BET 1850 AND 1860\n"                                   // 10
       "2 PLAC Saint-Jean-sur-Richelieu, Quebec, Canada\n"            // 11
       "1 OCCU Carpenter\n"                                           // 12
       "1 EVEN\n"                                                     // 13
       "2 TYPE Graduation\n"                                          // 14
       "1 NOTE one\n2 CONT two\n2 CONT three\n2 CONT four\n2 CONT five\n2 CONT six\n";  // 15-20
  // Nine marriages for one individual, where a record has room for eight (MRIN[1] to MRIN[8]). The
  // ninth, @F9@, is the one that must be given up.
  for (int k = 1; k <= 9; ++k) f += "1 FAMS @F" + std::to_string(k) + "@\n";          // 21-29
  f += "0 @I2@ INDI\n"                                                // 30
       "1 NAME \xC5\xBD" "ofie /Nov\xC3\xA1k\xC3\xA1v\xC3\xA1/\n"     // 31: Z with caron
       "1 SEX F\n"                                                    // 32
       "1 FAMC @F99@\n"                                               // 33: no such family
       "1 FAMS @F1@\n";                                               // 34
  for (int k = 3; k <= 23; ++k)                                       // 35-76
    f += "0 @I" + std::to_string(k) + "@ INDI\n1 NAME C" + std::to_string(k) + " /X/\n";
  f += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";                      // 77-79
  for (int k = 3; k <= 23; ++k) f += "1 CHIL @I" + std::to_string(k) + "@\n";         // 80-100
  f += "1 _MYTAG x\n";                                                // 101
  for (int k = 2; k <= 9; ++k) f += "0 @F" + std::to_string(k) + "@ FAM\n1 HUSB @I1@\n";  // 102-117
  f += "0 @S1@ SOUR\n1 TITL Parish register\n0 TRLR\n";               // 118-120

  const ImportPlan plan = read(f);
  const std::string bart = "individual @I1@ (Bartholomew Maximilian Featherstonehaugh)";
  const std::string zofie = "individual @I2@ (\xC5\xBDofie Nov\xC3\xA1k\xC3\xA1v\xC3\xA1)";
  const std::vector<std::string> expected = {
      "Line 6, " + bart + ": the notes have 6 lines; KINLEDGER keeps five, and these are left out: \"six\"",
      "Line 7, " + bart + ": the name \"Bartholomew Maximilian /Featherstonehaugh/\" does not fit in the 32 "
                          "characters of a name; kept as \"Bartholomew Ma Featherstonehaugh\": the given names "
                          "\"Bartholomew Maximilian\" cut to \"Bartholomew Ma\"",
      "Line 10, " + bart + ": the date \"BET 1850 AND 1860\" does not fit in 11 characters; kept as \"   BET 1850\"",
      "Line 11, " + bart + ": the place \"Saint-Jean-sur-Richelieu, Quebec, Canada\" is longer than 32 "
                           "characters; kept as \"Saint-Jean-sur-Richelieu, Quebec\"",
      "Line 12, " + bart + ": occupation (OCCU) \"Carpenter\" is not kept",
      "Line 13, " + bart + ": event (EVEN) with 1 line below it is not kept",
      "Line 31, " + zofie + ": the name \"\xC5\xBDofie /Nov\xC3\xA1k\xC3\xA1v\xC3\xA1/\" has characters that code "
                            "page 437 lacks; kept as \"Zofie Nov\xC3\xA1k\xC3\xA1v\xC3\xA1\"",
      "Line 33, " + zofie + ": the link family of parents (FAMC) to \"@F99@\", which is not a family of the "
                            "file, is left out",
      "Line 77, family @F1@: individual @I23@ (C23 X) is a child beyond the twentieth; the link is left out",
      "Line 101, family @F1@: tag _MYTAG \"x\" is not kept",
      "Line 116, family @F9@: " + bart + " has more than eight marriages; he or she is left out of this one",
      "Line 116, family @F9@: no husband, wife or child is left in it, nor a date or place; a family without "
      "members is not kept",
      "Line 118, the source (SOUR) record @S1@ \"Parish register\" is not kept",
  };
  EXPECT_EQ(texts(plan), expected);

  // What was kept.
  ASSERT_EQ(plan.individuals.size(), 23u);
  // The emptied ninth family is reported as not kept, yet its place in the list remains, with
  // HUSBAND 0. The numbers of the other marriages therefore do not depend on whether a family was
  // emptied.
  ASSERT_EQ(plan.marriages.size(), 9u);
  const IndRecord& b = plan.individuals[0];
  // The surname comes first and whole: 17 characters, one for the \"^\", which leaves 32 - 18 = 14
  // for the given names, and \"Bartholomew Ma\" is exactly 14.
  EXPECT_EQ(b.NAME, "Featherstonehaugh^Bartholomew Ma");
  EXPECT_EQ(b.BIRTHDATE, "   BET 1850");
  // Places are stored once in a list and referred to by number, counted from 1; number 1 is
  // therefore plan.places[0].
  EXPECT_EQ(b.BIRTHPLACE, 1);
  EXPECT_EQ(plan.places[0].NAME, "Saint-Jean-sur-Richelieu, Quebec");
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(b.MRIN[k], k);
  EXPECT_EQ(plan.marriages[8].HUSBAND, 0);
  EXPECT_EQ(plan.individuals[1].NAME, "Nov\xA0k\xA0v\xA0^Zofie");   // a-acute is in code page 437
  EXPECT_EQ(plan.individuals[1].PAR_MRIN, 0);
  const MarRecord& m = plan.marriages[0];
  EXPECT_EQ(m.HUSBAND, 1);
  EXPECT_EQ(m.WIFE, 2);
  // Children take the slots in the order of the CHIL lines, the first being @I3@: slot 1 holds 3
  // and slot 20 holds 22. The dropped child, @I23@, must not keep a link back to the family
  // either, which the check of individuals[22] covers.
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(m.CHILD[k], k + 2);
  EXPECT_EQ(plan.individuals[21].PAR_MRIN, 1);   // the twentieth child
  EXPECT_EQ(plan.individuals[22].PAR_MRIN, 0);   // the twenty-first
  // Five note lines, chained, owned by individual 1.
  ASSERT_EQ(plan.notes.size(), 5u);
  // Record numbers start at 1 and the vector at 0, so the note at index k is record k + 1 and
  // points on to k + 2. The chain runs 1, 2, 3, 4, 5, and the fifth ends it with 0.
  EXPECT_EQ(b.HISTORY, 1);
  const char* lines[] = {"one", "two", "three", "four", "five"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(plan.notes[static_cast<std::size_t>(k)].NOTE, lines[k]);
    EXPECT_EQ(plan.notes[static_cast<std::size_t>(k)].INDIV, 1);
    EXPECT_EQ(plan.notes[static_cast<std::size_t>(k)].NEXTPTR, k < 4 ? k + 2 : 0);
  }
}

// The small hand-made files of tests/data, one for each thing other
// programs write that our records hold otherwise: what is stored, and the
// report's lines.
TEST(GedcomImport, HandMadeFilesStoreAndListWhatTheyHold) {
  // At 32 characters this surname fills the field without the \"^\", so it is cut to 31 and the
  // given names are left out entirely. The 30-character surname of the third individual leaves
  // room for one letter after the \"^\", hence \"B\" for \"Bo\".
  const std::string longSurname = "Abcdefghijklmnopqrstuvwxyzabcdef";   // 32 characters
  const struct {
    const char* file;
    std::vector<std::string> names;   // IND.NAME of each individual
    std::vector<std::string> losses;
  } cases[] = {
      {"ansi-cp1252.ged",
       {"M\x81ller^Jos\x82"},
       {"Line 13, individual @I1@ (Jos\xC3\xA9 M\xC3\xBCller): the note line \"Paid 5 \xE2\x82\xAC for the stone; "
        "\xE2\x80\x9Cquoted\xE2\x80\x9D.\" has characters that code page 437 lacks; kept as \"Paid 5 EUR for the "
        "stone; \"quoted\".\""}},
      {"long-surname.ged",
       {"Abcdefghijklmnopqrstuvwxyzabcde^", "Fotheringham-Smythe^Mary Elizabe", "Abcdefghijklmnopqrstuvwxyzabcd^B"},
       {"Line 7, individual @I1@ (Ann " + longSurname + "): the name \"Ann /" + longSurname +
            "/\" does not fit in the 32 characters of a name; kept as \"Abcdefghijklmnopqrstuvwxyzabcde\": the "
            "given names \"Ann\" left out and the surname \"" + longSurname +
            "\" cut to \"Abcdefghijklmnopqrstuvwxyzabcde\"",
        "Line 9, individual @I2@ (Mary Elizabeth Jane Fotheringham-Smythe): the name \"Mary Elizabeth Jane "
        "/Fotheringham-Smythe/\" does not fit in the 32 characters of a name; kept as \"Mary Elizabe "
        "Fotheringham-Smythe\": the given names \"Mary Elizabeth Jane\" cut to \"Mary Elizabe\"",
        "Line 11, individual @I3@ (Bo Abcdefghijklmnopqrstuvwxyzabcd): the name \"Bo "
        "/Abcdefghijklmnopqrstuvwxyzabcd/\" does not fit in the 32 characters of a name; kept as \"B "
        "Abcdefghijklmnopqrstuvwxyzabcd\": the given names \"Bo\" cut to \"B\""}},
      {"temple-text.ged",
       {"Snow^Eliza"},
       {"Line 10, individual @I1@ (Eliza Snow): the temple \"Mormon Temple\" is not a temple code of up to 3 "
        "characters; the temple is left blank",
        "Line 12, individual @I1@ (Eliza Snow): the temple \"SLAKE\" is not a temple code of up to 3 characters; "
        "the temple is left blank"}},
      {"calendars.ged",
       {"Mendel^Moses"},
       {"Line 9, individual @I1@ (Moses Mendel): the calendar (HEBREW) of the date \"@#DHEBREW@ 29 TMZ 4865\" is "
        "not kept; kept as \"29 TMZ 4865\"",
        "Line 13, individual @I1@ (Moses Mendel): the calendar (JULIAN) of the date \"@#DJULIAN@ 12 MAR 1700\" is "
        "not kept; kept as \"12 MAR 1700\"",
        "Line 15, individual @I1@ (Moses Mendel): the calendar (FRENCH R) of the date \"@#DFRENCH R@ 1 VEND 12\" "
        "is not kept; kept as \" 01 VEND 12\""}},
      {"suffix.ged",
       {"Blythe^William Jefferson II"},
       {"Line 7, individual @I1@ (William Jefferson Blythe II): the suffix \"II\" after the surname has no field "
        "of its own; it is kept after the given names, as \"William Jefferson II Blythe\""}},
      {"empty-name.ged", {"^", "^"}, {}},
      {"emptied-family.ged",
       {"Kid^Tom"},
       {"Line 9, individual @I1@ (Tom Kid): is also given as a child of @F3@; KINLEDGER keeps one family of "
        "parents, @F2@",
        "Line 10, family @F1@: no husband, wife or child is left in it, nor a date or place; a family without "
        "members is not kept",
        "Line 13, family @F3@: no husband, wife or child is left in it, nor a date or place; a family without "
        "members is not kept"}},
  };
  // The number of individuals is asserted before the names are compared, as the loop below indexes
  // the plan by the length of the expected list. Every check carries the file name, since all the
  // files go through the same lines.
  for (const auto& c : cases) {
    const ImportPlan plan = read(test::slurp(test::testData(c.file)));
    ASSERT_EQ(plan.individuals.size(), c.names.size()) << c.file;
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(plan.individuals[i].NAME, c.names[i]) << c.file;
    EXPECT_EQ(texts(plan), c.losses) << c.file;
  }
  // What the files' other fields became.
  ImportPlan plan = read(test::slurp(test::testData("ansi-cp1252.ged")));
  // Code page 437 has the u-umlaut at 0x81, so the byte differs from the one in the Windows file.
  // The euro sign and the curly quotes of the note have no such byte and are written as \"EUR\"
  // and straight quotes.
  EXPECT_EQ(plan.places[0].NAME, "Z\x81rich");
  EXPECT_EQ(plan.notes[0].NOTE, "Paid 5 EUR for the stone; \"quoted\".");
  plan = read(test::slurp(test::testData("temple-text.ged")));
  // A temple that is refused does not take the date beside it along: the baptism keeps its date
  // with a blank temple. A text that is too long is not cut to three characters, because the cut
  // could pass for another temple's code.
  EXPECT_EQ(plan.individuals[0].BAPDATE, "05 APR 1835");
  EXPECT_TRUE(plan.individuals[0].BAPTEMP.blank());
  EXPECT_TRUE(plan.individuals[0].ENDTEMP.blank());
  EXPECT_EQ(plan.individuals[0].SEALTEMP, "SL");
  plan = read(test::slurp(test::testData("calendars.ged")));
  EXPECT_EQ(plan.individuals[0].BIRTHDATE, "29 TMZ 4865");
  EXPECT_EQ(plan.individuals[0].CHRDATE, "05 MAY 1850");
  EXPECT_EQ(plan.individuals[0].DEATHDATE, "12 MAR 1700");
  // The date is set against the right end of its 11 characters: \"01 VEND 12\" has ten, so one
  // blank goes before it.
  EXPECT_EQ(plan.individuals[0].BURDATE, " 01 VEND 12");
  plan = read(test::slurp(test::testData("emptied-family.ged")));
  // The first and third families are reported as not kept but still hold their numbers, so the
  // family in use stays record 2 and the child's PAR_MRIN agrees with it.
  ASSERT_EQ(plan.marriages.size(), 3u);
  EXPECT_EQ(plan.marriages[1].CHILD[1], 1);
  EXPECT_EQ(plan.individuals[0].PAR_MRIN, 2);
}

// Descriptions that only say which event it is and whose are counted
// apart; one that says more is a loss like any other. The report sums up
// by kind, then lists each kind's lines.
TEST(GedcomImport, RoutineDescriptionsApartAndTheReportByKind) {
  const std::string f = std::string(kHead) +                             // 1-5
                        "0 @I1@ INDI\n1 NAME Gustaf /Smith/ Sr.\n"        // 6-7
                        "1 BIRT\n2 TYPE Birth of Gustaf Smith, Sr.\n2 DATE 1860\n"   // 8-10
                        "1 IMMI\n2 TYPE Immi\n"                          // 11-12
                        "1 DEAT\n2 TYPE Death after a long illness\n2 DATE 1930\n"  // 13-15
                        "1 FAMS @F1@\n"                                   // 16
                        "0 @I2@ INDI\n1 NAME Anna /Hansdotter/\n1 FAMS @F1@\n"   // 17-19
                        "0 @F1@ FAM\n1 MARR\n2 TYPE Marriage of Gustaf Smith, Sr. and Anna Hansdotter\n"  // 20-22
                        "2 DATE 1885\n1 HUSB @I1@\n1 WIFE @I2@\n"            // 23-25
                        "0 @I3@ INDI\n1 NAME Jo^hn /Doe/\n"                  // 26-27
                        "0 TRLR\n";
  const ImportPlan plan = read(f);
  const std::string gustaf = "individual @I1@ (Gustaf Smith Sr.)";
  EXPECT_EQ(texts(plan), (std::vector<std::string>{
                             "Line 7, " + gustaf + ": the suffix \"Sr.\" after the surname has no field of its own; "
                                                  "it is kept after the given names, as \"Gustaf Sr. Smith\"",
                             "Line 9, " + gustaf + ": type (TYPE) \"Birth of Gustaf Smith, Sr.\" is not kept",
                             "Line 11, " + gustaf + ": immigration (IMMI) with 1 line below it is not kept",
                             "Line 14, " + gustaf + ": type (TYPE) \"Death after a long illness\" is not kept",
                             "Line 22, family @F1@: type (TYPE) \"Marriage of Gustaf Smith, Sr. and Anna "
                             "Hansdotter\" is not kept",
                             "Line 27, individual @I3@ (Jo^hn Doe): the name \"Jo^hn /Doe/\" holds \"^\", which "
                             "parts surname and given names in the record; kept with a blank in its place, as "
                             "\"Jo hn Doe\"",
                         }));
  // A \"^\" within a given name would be taken for the border between surname and given names when
  // the record is read again, so it gives way to a blank.
  EXPECT_EQ(plan.individuals[2].NAME, "Doe^Jo hn");
  EXPECT_EQ(realLosses(plan), 4);
  EXPECT_EQ(lossSummary(plan),
            "     2 names stored otherwise than written\n"
            "     2 other lines not kept\n"
            "plus 2 routine event descriptions, which only repeat the event and the name.\n");
  // The report takes the same texts but groups them by kind, each group in line order: 0 and 5 are
  // the names, 2 and 3 the other lines, 1 and 4 the routine descriptions.
  EXPECT_EQ(lossReport(plan, "f.ged"),
            "What KINLEDGER could not keep of f.ged\n"
            "\n"
            "4 items did not fit the records:\n"
            "     2 names stored otherwise than written\n"
            "     2 other lines not kept\n"
            "plus 2 routine event descriptions, which only repeat the event and the name.\n"
            "\n"
            "Names stored otherwise than written (2)\n" +
                texts(plan)[0] + "\n" + texts(plan)[5] + "\n"
            "\n"
            "Other lines not kept (2)\n" +
                texts(plan)[2] + "\n" + texts(plan)[3] + "\n"
            "\n"
            "Routine event descriptions (2)\n" +
                texts(plan)[1] + "\n" + texts(plan)[4] + "\n");
}

// UTF-16 of a text whose characters all lie below U+10000.
std::string utf16(const std::string& utf8, bool bigEndian) {
  // The byte-order mark comes first and gives the order of the two bytes of each unit that
  // follows: FE FF for the high byte first, FF FE for the low one.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto u = static_cast<unsigned char>(utf8[i]);
    unsigned c = u;
    // The lead byte gives the length of the character. For e-acute, C3 A9, the two-byte branch
    // yields (0x03 << 6) | 0x29 = 0xE9. The input must be valid UTF-8 of at most three bytes a
    // character: a four-byte one would enter the first branch and come out wrong, as no surrogate
    // pairs are made.
    if (u >= 0xE0) {
      c = ((u & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      i += 3;
    } else if (u >= 0xC0) {
      c = ((u & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      i += 2;
    } else {
      ++i;
    }
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(GedcomImport, EveryCharacterSetAndLineEnd) {
  // "José /Núñez/" born in "Zürich", each way it can be written.
  const std::string body = "0 @I1@ INDI\n1 NAME Jos\xC3\xA9 /N\xC3\xBA\xC3\xB1" "ez/\n1 BIRT\n2 PLAC Z\xC3\xBCrich\n0 TRLR\n";
  const std::string utf8 = std::string("0 HEAD\n1 CHAR UTF-8\n") + body;
  std::string crOnly = utf8, crlf;
  // Every line feed is replaced in place, so the file has no line feed left at all and its lines
  // must be parted at the carriage returns alone.
  for (char& c : crOnly) c = c == '\n' ? '\r' : c;
  for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Decomposed UTF-8: e and a combining acute, composed on the way in.
  const std::string nfd = std::string("0 HEAD\n1 CHAR UTF-8\n") +
                          "0 @I1@ INDI\n1 NAME Jose\xCC\x81 /Nu\xCC\x81n\xCC\x83" "ez/\n1 BIRT\n2 PLAC Zu\xCC\x88rich\n0 TRLR\n";
  // ANSEL: the diacritic comes before its letter.
  const std::string ansel =
      "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Jos\xE2" "e /N\xE2u\xE4nez/\n1 BIRT\n2 PLAC Z\xE8urich\n0 TRLR\n";
  // Each entry describes the same person and place, so a single set of expectations serves them
  // all. The CR LF entry puts its own header before the text: substr(22) drops the first two lines
  // of `crlf`, which take 8 and 14 bytes with their line ends. The entry that says UNICODE without
  // a byte-order mark is in fact UTF-8 and has to be read as such.
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"UTF-8", utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8, CR line ends", crOnly},
      {"UTF-8, CR LF line ends", crlf},
      {"UTF-8 decomposed", nfd},
      {"ANSEL", ansel},
      {"IBMPC", "0 HEAD\n1 CHAR IBMPC\n0 @I1@ INDI\n1 NAME Jos\x82 /N\xA3\xA4" "ez/\n1 BIRT\n2 PLAC Z\x81rich\n0 TRLR\n"},
      {"ANSI", "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Jos\xE9 /N\xFA\xF1" "ez/\n1 BIRT\n2 PLAC Z\xFCrich\n0 TRLR\n"},
      {"MACINTOSH", "0 HEAD\n1 CHAR MACINTOSH\n0 @I1@ INDI\n1 NAME Jos\x8E /N\x9C\x96" "ez/\n1 BIRT\n2 PLAC Z\x9Frich\n0 TRLR\n"},
      {"ISO-8859-1", "0 HEAD\n1 CHAR ISO-8859-1\n0 @I1@ INDI\n1 NAME Jos\xE9 /N\xFA\xF1" "ez/\n1 BIRT\n2 PLAC Z\xFCrich\n0 TRLR\n"},
      {"Latin1", "0 HEAD\n1 CHAR Latin1\n0 @I1@ INDI\n1 NAME Jos\xE9 /N\xFA\xF1" "ez/\n1 BIRT\n2 PLAC Z\xFCrich\n0 TRLR\n"},
      {"UTF8", "0 HEAD\n1 CHAR UTF8\n" + body},
      {"UNICODE without a byte-order mark", "0 HEAD\n1 CHAR UNICODE\n" + body},
      {"UTF-16 little-endian", utf16(std::string("0 HEAD\n1 CHAR UNICODE\n") + body, false)},
      {"UTF-16 big-endian, CR LF", utf16(std::string("0 HEAD\r\n1 CHAR UNICODE\r\n") + crlf.substr(22), true)},
  };
  for (const auto& c : cases) {
    ImportPlan plan;
    std::string error;
    ASSERT_TRUE(readGedcom(c.bytes, plan, error)) << c.label << ": " << error;
    ASSERT_EQ(plan.individuals.size(), 1u) << c.label;
    // The literal is split before \"ez\" because a \\x escape takes in all the hexadecimal digits
    // that follow it, and \"e\" is one.
    EXPECT_EQ(plan.individuals[0].NAME, "N\xA3\xA4" "ez^Jos\x82") << c.label;
    ASSERT_EQ(plan.places.size(), 1u) << c.label;
    EXPECT_EQ(plan.places[0].NAME, "Z\x81rich") << c.label;
    // None of these letters is missing from code page 437, so no character set may report a loss,
    // not even where letters and accents had to be composed first.
    EXPECT_EQ(texts(plan), std::vector<std::string>()) << c.label;
  }

  // ASCII, and a byte that ANSEL leaves undefined: left out and listed.
  ImportPlan plan = read("0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME Jose /Nunez/\n0 TRLR\n");
  EXPECT_EQ(plan.individuals[0].NAME, "Nunez^Jose");
  // An undefined ANSEL byte does not refuse the file: the byte is dropped, the name closes up to
  // \"Jose\", and the loss names the line. This differs from ANSI, UTF-8 and ASCII, where the next
  // test expects a refusal.
  plan = read("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Jo\xAFse /Nunez/\n0 TRLR\n");
  EXPECT_EQ(plan.individuals[0].NAME, "Nunez^Jose");
  EXPECT_EQ(texts(plan), std::vector<std::string>{"Line 4, the byte 0xAF has no meaning in ANSEL and was left out"});
}

TEST(GedcomImport, DamagedAndForeignFilesAreRefusedNamingTheLine) {
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n",
       "line 4: the file ends without its last line (0 TRLR): it may have been cut off"},
      {"0 HEAD\n0 @I1@ INDI\n2 NAME A /B/\n0 TRLR\n", "line 3: level 2 follows level 0 (a level may rise by one only)"},
      {"Dear cousin,\n", "line 1: this is not a GEDCOM line (a level number, a tag and a value)"},
      {"1 SOUR X\n0 TRLR\n", "line 1: a GEDCOM file starts with \"0 HEAD\"; this does not look like one"},
      {"0 HEAD\n1 CHAR EBCDIC\n0 TRLR\n",
       "line 2: the character set EBCDIC is not one KINLEDGER reads (UTF-8, ASCII, ANSEL, IBMPC, ANSI, MACINTOSH, "
       "ISO-8859-1, or UTF-16 with a byte-order mark)"},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME \xC3(\n0 TRLR\n", "line 4: byte 0xC3 is not valid UTF-8"},
      {"0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n\n1 NAME \xE9\n0 TRLR\n",
       "line 5: byte 0xE9 is not ASCII, though the header says CHAR ASCII"},
      {"0 HEAD\n0 @I1@ INDI\n0 @I1@ INDI\n0 TRLR\n", "line 3: the cross-reference @I1@ names two records"},
      // The whole file is checked before what its records say: a damaged
      // line after a cross-reference named twice is the one told.
      {"0 HEAD\n0 @I1@ INDI\n0 @I1@ INDI\n1 NAME A\n2 GIVN A\n4 X y\n0 TRLR\n",
       "line 6: level 4 follows level 2 (a level may rise by one only)"},
      {"0 HEAD\n0 TRLR\n0 @I1@ INDI\n", "line 3: there is more after the end of the file (0 TRLR)"},
      {std::string("\xFF\xFE" "0\0 \0H\0", 7), "line 1: the file ends in the middle of a UTF-16 character"},
      {"0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Jo\x81se\n0 TRLR\n", "line 4: byte 0x81 has no meaning in ANSI"},
  };
  for (const auto& c : cases) {
    ImportPlan plan;
    std::string error;
    EXPECT_FALSE(readGedcom(c.bytes, plan, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// Composing may lengthen a character (U+0958 becomes U+0915 U+093C): the
// text that follows it comes through whole, whether the composing done
// before it left room for the longer form (three shortened letters) or not.
TEST(GedcomImport, CompositionThatLengthensTheTextKeepsWhatFollows) {
  // An \"e\" with its combining accent shrinks from 3 bytes to 2 when composed, while `qa` grows
  // from 3 bytes to 6. Three accented letters before it free exactly the 3 bytes it needs; in the
  // first case it comes at the start, with nothing freed.
  const std::string acute = "e\xCC\x81", qa = "\xE0\xA5\x98";
  const std::string composedAcute = "\xC3\xA9", composedQa = "\xE0\xA4\x95\xE0\xA4\xBC";
  const struct {
    std::string occupation, kept;
  } cases[] = {
      {qa + " " + acute + " end", composedQa + " " + composedAcute + " end"},
      {acute + acute + acute + " " + qa + " " + acute + " end",
       composedAcute + composedAcute + composedAcute + " " + composedQa + " " + composedAcute + " end"},
  };
  for (const auto& c : cases) {
    // The OCCU value is used because a tag that is not kept is quoted in full in its loss, so the
    // composed text can be read there. The _X line after it shows that the growth did not
    // overwrite the next line.
    const ImportPlan plan = read(std::string(kHead) + "0 @I1@ INDI\n1 NAME A /B/\n1 OCCU " + c.occupation +
                                 "\n1 _X z\n0 TRLR\n");   // lines 6-9
    EXPECT_EQ(texts(plan), (std::vector<std::string>{
                               "Line 8, individual @I1@ (A B): occupation (OCCU) \"" + c.kept + "\" is not kept",
                               "Line 9, individual @I1@ (A B): tag _X \"z\" is not kept"}));
  }
}

// Blank lines are passed over but counted: a loss names the line of the
// file, however many blank lines come before it, and the first child of a
// line is still the one after it.
TEST(GedcomImport, LossesNameTheFileLineAfterBlankLines) {
  const std::string f = std::string(kHead) +  // lines 1-5
                        "\n"                    // 6
                        "0 @I1@ INDI\n"         // 7
                        "1 OCCU Smith\n"        // 8
                        "   \r\n\r\n"            // 9, 10
                        "1 RELI Quaker\n"       // 11
                        "2 DATE 1800\n"         // 12
                        "\n\n\n"                // 13-15
                        "1 _X y\n"              // 16
                        "0 TRLR\n";             // 17
  EXPECT_EQ(texts(read(f)),
            (std::vector<std::string>{
                "Line 8, individual @I1@: occupation (OCCU) \"Smith\" is not kept",
                "Line 11, individual @I1@: religion (RELI) \"Quaker\" with 1 line below it is not kept",
                "Line 16, individual @I1@: tag _X \"y\" is not kept"}));
}

// Records are read one at a time, an individual's note records beside it:
// notes from records before and after the individual, and the lines of
// both, each listed under its own line of the file.
TEST(GedcomImport, NoteRecordsBeforeAndAfterTheirIndividual) {
  // The individual refers to one note record that has already gone by and to one that is still to
  // come. The losses are nevertheless expected in the order of the file, 7, 12, 16, and those
  // inside a note name both the individual and the note.
  const std::string f = std::string(kHead) +    // lines 1-5
                        "0 @N1@ NOTE First note\n"   // 6
                        "1 _X a\n"                   // 7
                        "0 @I1@ INDI\n"              // 8
                        "1 NAME A /B/\n"             // 9
                        "1 NOTE @N1@\n"              // 10
                        "1 NOTE @N2@\n"              // 11
                        "1 _Y b\n"                   // 12
                        "\n"                         // 13
                        "0 @N2@ NOTE Second\n"       // 14
                        "1 CONT line two\n"          // 15
                        "1 _Z c\n"                   // 16
                        "0 TRLR\n";                  // 17
  const ImportPlan plan = read(f);
  // The notes follow the order of the individual's NOTE lines, and a CONT line becomes a note
  // record of its own: one from @N1@, two from @N2@.
  ASSERT_EQ(plan.notes.size(), 3u);
  EXPECT_EQ(plan.notes[0].NOTE, "First note");
  EXPECT_EQ(plan.notes[1].NOTE, "Second");
  EXPECT_EQ(plan.notes[2].NOTE, "line two");
  EXPECT_EQ(texts(plan), (std::vector<std::string>{
                             "Line 7, individual @I1@ (A B), note @N1@: tag _X \"a\" is not kept",
                             "Line 12, individual @I1@ (A B): tag _Y \"b\" is not kept",
                             "Line 16, individual @I1@ (A B), note @N2@: tag _Z \"c\" is not kept"}));
}

// Once parsed, the text is read back a stretch at a time as records are
// opened: records on either side of each stretch's end, one longer than a
// stretch, and note records far from their individuals all come back whole.
TEST(GedcomImport, RecordsComeBackWholeWhereverTheTextIsCut) {
  constexpr int kPeople = 4000;   // about 300 KB: several stretches
  std::string f = std::string(kHead) + "0 @N1@ NOTE First of all\n";
  for (int k = 1; k <= kPeople; ++k) {
    const std::string n = std::to_string(k);
    f += "0 @I" + n + "@ INDI\n1 NAME Given" + n + " /Surname" + n + "/\n1 OCCU occupation " + n + "\n";
    // Individuals 1000, 2000 and 3000 refer to the note at the start of the file and individual
    // 4000 to the one at its end. Number 2000 also gets the long note, so that its record alone is
    // larger than a stretch.
    if (k % 1000 == 0) f += "1 NOTE @N" + std::string(k == kPeople ? "2" : "1") + "@\n";
    if (k == kPeople / 2) f += "1 NOTE " + std::string(100000, 'x') + "\n";   // longer than a stretch
  }
  f += "0 @N2@ NOTE Last of all\n0 TRLR\n";
  const ImportPlan plan = read(f);
  ASSERT_EQ(plan.individuals.size(), static_cast<std::size_t>(kPeople));
  for (int k = 1; k <= kPeople; ++k) {
    const std::string n = std::to_string(k);
    ASSERT_EQ(plan.individuals[static_cast<std::size_t>(k - 1)].NAME, "Surname" + n + "^Given" + n) << k;
  }
  // Every individual's occupation is listed, and the notes of the one with
  // the long note cut; the last individual's lines: 6 before the first
  // individual, 3 for each one before, 4 of notes among them.
  const std::vector<std::string> lost = texts(plan);
  // One loss for each of the 4000 occupations and one more for the notes of individual 2000, which
  // run over five lines.
  ASSERT_EQ(lost.size(), static_cast<std::size_t>(kPeople) + 1);
  const std::string last = std::to_string(kPeople);
  // The sum is 6 + 3 * 3999 + 4 + 3 = 12010. The 4 are the note lines of individuals 1000, 2000
  // (two of them) and 3000; the last 3 lead to the third line of individual 4000, its occupation.
  EXPECT_EQ(lost.back(), "Line " + std::to_string(6 + 3 * (kPeople - 1) + 4 + 3) + ", individual @I" + last +
                             "@ (Given" + last + " Surname" + last + "): occupation (OCCU) \"occupation " + last +
                             "\" is not kept");
  std::vector<std::string> notes;
  for (const HisRecord& h : plan.notes) notes.push_back(h.NOTE.clip());
  std::vector<std::string> expected{"First of all", "First of all"};
  // The long note has no blank to wrap at, so it is broken every 70 characters. Individual 2000
  // already has \"First of all\" as its first line, which leaves four of its five lines for the
  // x's.
  for (int k = 0; k < 4; ++k) expected.push_back(std::string(70, 'x'));
  expected.insert(expected.end(), {"First of all", "Last of all"});
  EXPECT_EQ(notes, expected);
}

// A note of several megabytes in one line is wrapped in one pass: five
// lines kept, the rest listed whole.
// Only the first of an event is kept, however many other tags come between.
TEST(GedcomImport, ASecondBirthIsListedAfterFewOrManyOtherTags) {
  for (const int others : {2, 40}) {
    std::string f = std::string(kHead) + "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1890\n";   // lines 6-9
    for (int k = 0; k < others; ++k) f += "1 _T" + std::to_string(k) + " x\n";
    f += "1 BIRT\n2 DATE 1900\n0 TRLR\n";
    const ImportPlan plan = read(f);
    ASSERT_EQ(plan.individuals.size(), 1u);
    EXPECT_EQ(plan.individuals[0].BIRTHDATE, "       1890") << others;
    const std::vector<std::string> lost = texts(plan);
    ASSERT_EQ(lost.size(), static_cast<std::size_t>(others) + 1);
    EXPECT_EQ(lost.back(), "Line " + std::to_string(10 + others) +
                                           ", individual @I1@ (A B): birth (BIRT) with 1 line below it is not kept");
  }
}

TEST(GedcomImport, AHugeNoteIsWrappedAndCut) {
  std::string note;
  note.reserve(14 * 60000 * 5);
  // 840,000 words of four letters with a blank between them, about 4.2 million bytes. Fourteen
  // words take 14 * 5 - 1 = 69 characters and a fifteenth would pass 70, so the note wraps to
  // exactly 60,000 equal lines.
  for (int k = 0; k < 14 * 60000; ++k) note += k == 0 ? "word" : " word";   // lines of 14 words
  const ImportPlan plan = read(std::string(kHead) + "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE " + note + "\n0 TRLR\n");
  ASSERT_EQ(plan.notes.size(), 5u);
  const std::string line = note.substr(0, 14 * 5 - 1);
  for (const HisRecord& h : plan.notes) EXPECT_EQ(h.NOTE, line);
  const std::vector<std::string> lost = texts(plan);
  ASSERT_EQ(lost.size(), 1u);
  const std::string lead = "Line 6, individual @I1@ (A B): the notes have 60000 lines; KINLEDGER keeps five, and "
                           "these are left out: \"" + line + " / " + line + " / ";
  EXPECT_EQ(lost[0].substr(0, lead.size()), lead);
  // `lead` already includes two of the lines left out, each with its \" / \", so these are taken
  // off to get the length of the opening words. Then come the 60000 - 5 = 59995 lines with 3
  // characters of separator each, less the separator that the last one lacks, plus the closing
  // quote.
  EXPECT_EQ(lost[0].size(), lead.size() - 2 * (line.size() + 3) + 59995 * (line.size() + 3) - 3 + 1);
}

// Records without a cross-reference or a name count as well, so the shortest possible lines reach
// the limit. Exactly 32767 individuals must pass and one more must be refused, with the number
// found given in the message. Families are then tried with no individuals, to show that each kind
// is counted by itself.
TEST(GedcomImport, AtMost32767IndividualsOrFamilies) {
  std::string f = "0 HEAD\n";
  for (int k = 1; k <= 32767; ++k) f += "0 INDI\n";
  ImportPlan plan;
  std::string error;
  ASSERT_TRUE(readGedcom(f + "0 TRLR\n", plan, error)) << error;
  EXPECT_EQ(plan.individuals.size(), 32767u);
  EXPECT_FALSE(readGedcom(f + "0 INDI\n0 TRLR\n", plan, error));
  EXPECT_EQ(error, "the file holds 32768 individuals and 0 families; KINLEDGER's files hold at most 32767 of "
                   "each. Nothing was written.");
  std::string g = "0 HEAD\n";
  for (int k = 1; k <= 32768; ++k) g += "0 FAM\n";
  EXPECT_FALSE(readGedcom(g + "0 TRLR\n", plan, error));
  EXPECT_EQ(error, "the file holds 0 individuals and 32768 families; KINLEDGER's files hold at most 32767 of "
                   "each. Nothing was written.");
}

// Our own export: RIN lines give the record numbers back, gaps become free
// records; ordinances, sealing and the submitter come back whole.
TEST(GedcomImport, OurRecordNumbersOrdinancesAndSubmitter) {
  // The individuals stand in the file as 5 and then 2, so a reader that numbered them in the order
  // it met them would give them 1 and 2. Only the RIN lines can bring back the numbers expected
  // below.
  const std::string f = std::string(kHead) +
                        "1 SUBM @U1@\n"
                        "0 @U1@ SUBM\n1 NAME Ann Smith\n1 ADDR 1 Main St\n2 CONT Ogden, UT\n1 PHON 555-0100\n"
                        "1 NOTE Stake: Ogden Stake\n2 CONT Stake number: 0512345\n2 CONT Report title: Smiths\n"
                        "0 @I5@ INDI\n1 NAME Ann /Smith/\n1 SEX F\n"
                        "1 BAPL\n2 DATE 12 JUN 1872\n2 TEMP SLC\n"
                        "1 ENDL\n2 DATE 14 MAY 1884\n2 TEMP LOG\n"
                        "1 SLGC\n2 DATE 8 MAR 1895\n2 TEMP SL\n2 FAMC @F3@\n"
                        "1 FAMC @F3@\n1 RIN 5\n"
                        "0 @I2@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 FAMS @F3@\n1 RIN 2\n"
                        "0 @F3@ FAM\n1 HUSB @I2@\n1 CHIL @I5@\n1 SLGS\n2 DATE ABT 1876\n2 TEMP SLC\n1 RIN 3\n"
                        "0 TRLR\n";
  const ImportPlan plan = read(f);
  // An empty list of losses shows that the RIN, SUBM and sealing lines were all understood, and
  // that the labelled lines of the submitter's note were not taken for ordinary text.
  EXPECT_EQ(texts(plan), std::vector<std::string>());
  ASSERT_EQ(plan.individuals.size(), 5u);
  // Indexes 0, 2 and 3 are records 1, 3 and 4, numbers that no RIN line claims. They are filled
  // with \"@^@\", the name that marks a deleted individual, so that records 2 and 5 stay in their
  // places.
  for (int free : {0, 2, 3}) EXPECT_EQ(plan.individuals[static_cast<std::size_t>(free)].NAME, "@^@");
  const IndRecord& ann = plan.individuals[4];
  EXPECT_EQ(ann.NAME, "Smith^Ann");
  EXPECT_EQ(ann.BAPDATE, "12 JUN 1872");
  EXPECT_EQ(ann.BAPTEMP, "SLC");
  EXPECT_EQ(ann.ENDDATE, "14 MAY 1884");
  EXPECT_EQ(ann.ENDTEMP, "LOG");
  EXPECT_EQ(ann.SEALDATE, "08 MAR 1895");
  EXPECT_EQ(ann.SEALTEMP, "SL");
  EXPECT_EQ(ann.PAR_MRIN, 3);
  EXPECT_EQ(plan.individuals[1].MRIN[1], 3);
  // The only family has RIN 3, so two free marriages come before it, and the links of both
  // individuals must hold 3 and not 1.
  ASSERT_EQ(plan.marriages.size(), 3u);
  EXPECT_EQ(plan.marriages[0].HUSBAND, 0);
  const MarRecord& m = plan.marriages[2];
  EXPECT_EQ(m.HUSBAND, 2);
  EXPECT_EQ(m.WIFE, 0);
  EXPECT_EQ(m.CHILD[1], 5);
  EXPECT_EQ(m.SEALDATE, "   ABT 1876");
  EXPECT_EQ(m.SEALPLACE, "SLC");
  // The submitter's fields come from different lines: the CONT of the address fills UADD2, and the
  // labels \"Stake:\", \"Stake number:\" and \"Report title:\" in the note decide which field the
  // rest of each line goes to.
  ASSERT_TRUE(plan.hasUser);
  EXPECT_EQ(plan.user.UNAME, "Ann Smith");
  EXPECT_EQ(plan.user.UADD1, "1 Main St");
  EXPECT_EQ(plan.user.UADD2, "Ogden, UT");
  EXPECT_EQ(plan.user.PHONE, "555-0100");
  EXPECT_EQ(plan.user.USTAKE, "Ogden Stake");
  EXPECT_EQ(plan.user.STAKENO, "0512345");
  EXPECT_EQ(plan.user.RTITLE, "Smiths");

  // Gramps writes our RIN as a fact of type RIN: the numbers come back too.
  const ImportPlan viaGramps = read(std::string(kHead) +
                                    "0 @I0001@ INDI\n1 NAME Ann /Smith/\n1 FACT 3\n2 TYPE RIN\n"
                                    "0 @F0001@ FAM\n1 WIFE @I0001@\n1 FACT 2\n2 TYPE RIN\n0 TRLR\n");
  // The FACT lines are used up as record numbers and must not be listed as facts that were lost.
  // Ann becomes record 3 and the family record 2; she has no FAMS line, so her link to marriage 2
  // comes from the family's WIFE line.
  EXPECT_EQ(texts(viaGramps), std::vector<std::string>());
  ASSERT_EQ(viaGramps.individuals.size(), 3u);
  EXPECT_EQ(viaGramps.individuals[2].NAME, "Smith^Ann");
  EXPECT_EQ(viaGramps.individuals[2].MRIN[1], 2);
  ASSERT_EQ(viaGramps.marriages.size(), 2u);
  EXPECT_EQ(viaGramps.marriages[1].WIFE, 3);
}

// Links given one way only are completed; a child named by two families
// keeps the first.
TEST(GedcomImport, OneSidedAndDoubleLinks) {
  // Each individual has a link that only one side states: @I1@ and @I2@ name @F1@, which does not
  // name them, while @I3@ is named by both families and names neither.
  const std::string f = std::string(kHead) +
                        "0 @I1@ INDI\n1 NAME A /X/\n1 SEX M\n1 FAMS @F1@\n"   // 6-9: F1 does not name him
                        "0 @I2@ INDI\n1 NAME B /X/\n1 FAMC @F1@\n"            // 10-12
                        "0 @I3@ INDI\n1 NAME C /X/\n"                         // 13-14
                        "0 @F1@ FAM\n1 CHIL @I3@\n"                           // 15-16
                        "0 @F2@ FAM\n1 WIFE @I3@\n1 CHIL @I2@\n"              // 17-19
                        "0 TRLR\n";
  const ImportPlan plan = read(f);
  // The family has no HUSB line; his FAMS line together with SEX M puts him in the husband's
  // place.
  EXPECT_EQ(plan.marriages[0].HUSBAND, 1);
  EXPECT_EQ(plan.individuals[0].MRIN[1], 1);
  EXPECT_EQ(plan.marriages[0].CHILD[1], 3);
  // Children named by the family's own CHIL lines take the first slots, and one known only from a
  // FAMC line follows them. So @I3@ is first although @I2@ comes earlier in the file.
  EXPECT_EQ(plan.marriages[0].CHILD[2], 2);    // named by its FAMC only
  EXPECT_EQ(plan.individuals[1].PAR_MRIN, 1);
  EXPECT_EQ(plan.marriages[1].CHILD[1], 0);
  EXPECT_EQ(plan.individuals[2].MRIN[1], 2);   // a wife found through the family
  EXPECT_EQ(texts(plan), std::vector<std::string>{
                             "Line 19, individual @I2@ (B X): is also given as a child of @F2@; KINLEDGER keeps "
                             "one family of parents, @F1@"});
}

// Links that contradict each other, point nowhere, repeat or overflow the
// records still give a database whose every link agrees both ways.
TEST(GedcomImport, TangledLinksStillGiveASoundDatabase) {
  // The generator starts from a fixed number, and the standard defines the values std::mt19937
  // gives, so the same twenty files are built every time and the run number in a failure is enough
  // to find its file again.
  std::mt19937 random(16);
  for (int run = 0; run < 20; ++run) {
    const int people = 40, families = 15;
    auto pick = [&](char kind, int n) {
      const unsigned r = random() % 20;
      // About one link in twenty points to @X1@, a record that no file contains. The rest point to
      // an existing record of the wanted kind, chosen without regard to links already given, so
      // repeats and contradictions come about by themselves.
      return r == 0 ? std::string("@X1@") : "@" + std::string(1, kind) + std::to_string(random() % n + 1) + "@";
    };
    std::string f = kHead;
    for (int i = 1; i <= people; ++i) {
      f += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME P" + std::to_string(i) + " /T/\n";
      f += random() % 2 ? "1 SEX M\n" : "1 SEX F\n";
      // Up to two families of parents, where a record keeps one, and up to three marriages. The
      // families below choose their members independently, so the two sides seldom agree.
      for (unsigned k = random() % 3; k > 0; --k) f += "1 FAMC " + pick('F', families) + "\n";
      for (unsigned k = random() % 4; k > 0; --k) f += "1 FAMS " + pick('F', families) + "\n";
    }
    for (int m = 1; m <= families; ++m) {
      f += "0 @F" + std::to_string(m) + "@ FAM\n";
      if (random() % 4) f += "1 HUSB " + pick('I', people) + "\n";
      if (random() % 4) f += "1 WIFE " + pick('I', people) + "\n";
      // Up to 23 children, which can pass the twenty slots of a marriage, and the same child may
      // be drawn twice.
      for (unsigned k = random() % 24; k > 0; --k) f += "1 CHIL " + pick('I', people) + "\n";
    }
    f += "0 TRLR\n";
    ImportPlan plan = read(f);
    // Every run writes into a new database, so records left by an earlier run cannot hide a broken
    // link or cause one. The links are checked after the commit, on what was written and not on
    // the plan.
    test::Fixture fx;
    ASSERT_TRUE(writePlan(fx.p.db, plan)) << fx.p.db.error();
    ASSERT_TRUE(fx.p.db.store.commit());
    const auto broken = checkLinks(fx.p.db);
    // broken.front() is evaluated only when the expectation fails, as GoogleTest skips the message
    // otherwise; on an empty list the call would be undefined.
    EXPECT_TRUE(broken.empty()) << "run " << run << ": " << broken.front();
  }
}

}  // namespace
}  // namespace kl::gedcom
