// Family group sheets: for each marriage of a list of up to 30, the husband
// and the wife, up to 20 children on up to three pages, the notes and the
// submitter block.
#include <string>
#include <vector>

#include "editing/editing.h"
#include "choose/choose.h"
#include "foundation/base/keys.h"
#include "foundation/data/record_rules.h"
#include "reports/report_output.h"
#include "reports/reports.h"

namespace kl {
namespace {

// ----- The window ------------------------------------------------------------

constexpr Text kTexts[] = {
    {2, 6, "FAMILY GROUP SHEETS"},
    {4, 7, "MRIN     MRIN     MRIN"},
    {16, 5, "F3-Print  F5-NameSearch"},
    {17, 15, "Esc-Quit"},
};
// Entries 1-10, 11-20 and 21-30 down three columns, then their positions.
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 5, .col = 6, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kEntry, .row = 5, .col = 15, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kEntry, .row = 5, .col = 24, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 3, .width = 2, .picture = Picture::kNumber, .count = 10},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 12, .width = 2, .picture = Picture::kNumber, .count = 10},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 21, .width = 2, .picture = Picture::kNumber, .count = 10},
};
// The three position columns are fields 4 to 6 of kFields, counted from 1. FGSREPORT() adds 0 to 2
// to this.
constexpr int kFirstPosition = 4;
constexpr WindowLayout kWindow{.rows = 18, .cols = 29, .row = 6, .col = 45, .colour = 0x30,
                               .help = "FGS", .texts = kTexts, .fields = kFields};

constexpr Text kWaitTexts[] = {{2, 4, "Please wait while printing"}, {4, 9, "Sheet no:"}};
constexpr Field kWaitFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 19, .width = 3, .picture = Picture::kNumber},
};
constexpr WindowLayout kWaitWindow{.rows = 5, .cols = 31, .row = 9, .col = 50, .colour = 0x30,
                                   .texts = kWaitTexts, .fields = kWaitFields};

// ----- The blocks ------------------------------------------------------------

constexpr int kRule = 106;

// In the blocks below, the values given at printing fill the field() pieces in the order listed,
// while text() and rule() pieces take none. Adding or moving a field means changing the matching
// print call as well; for this block it is the list in Sheet::header().
constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),                           // DR.SETUP1
    field(2, 11, 50),                          // the report title, centred
    text(3, 20, "FAMILY GROUP RECORD - MRIN:"),
    field(3, 48, 5, Format::kZeros),           // the MRIN
    field(4, 1, 80),                           // DR.SETUP2
    text(5, 44, "Date:"),
    field(5, 50, 11),                          // today
    text(5, 89, "Page:"),
    field(5, 95, 2, Format::kNumber),          // the sheet's page
};
constexpr Block kHeader{5, kHeaderPieces};

constexpr Piece kPersonPieces[] = {
    rule(1, 1, "=", kRule),
    field(2, 1, 7),                            // "Husband" or "Wife"
    text(2, 8, ":"),
    field(2, 10, 38),                          // name line
    text(2, 81, "LDS ORDINANCE DATA"),
    rule(3, 1, "-", kRule),
    text(4, 1, "Born:"), field(4, 7, 11), text(4, 27, "Place:"), field(4, 34, 32),
    text(4, 80, "Bap:"), field(4, 85, 11), field(4, 98, 3),
    text(5, 2, "Chr:"), field(5, 7, 11), text(5, 27, "Place:"), field(5, 34, 32),
    text(5, 80, "End:"), field(5, 85, 11), field(5, 98, 3),
};
constexpr Block kPerson{5, kPersonPieces};

constexpr Piece kMarriagePieces[] = {
    text(1, 1, "Marr:"), field(1, 7, 11), text(1, 27, "Place:"), field(1, 34, 32),
    text(1, 79, "Seal:"), field(1, 85, 11), field(1, 98, 3),
};
constexpr Block kMarriageLine{1, kMarriagePieces};

constexpr Piece kDeathPieces[] = {
    text(1, 1, "Died:"), field(1, 7, 11), text(1, 27, "Place:"), field(1, 34, 32),
    text(1, 79, "SPar:"), field(1, 85, 11), field(1, 98, 3),
    text(2, 2, "Bur:"), field(2, 7, 11), text(2, 27, "Place:"), field(2, 34, 32),
    text(3, 1, "Father:"), field(3, 9, 38),
    text(4, 1, "Mother:"), field(4, 9, 38),
    text(5, 1, "Other"), field(5, 7, 8), text(5, 15, ":"), field(5, 17, 88),
};
constexpr Block kDeath{5, kDeathPieces};

constexpr Piece kChildrenHeadingPieces[] = {
    rule(1, 1, "=", kRule),
    text(2, 2, "Sex"), text(2, 30, "CHILDREN"), text(2, 81, "LDS ORDINANCE DATA"),
    text(3, 2, "M/F"), text(3, 12, "List each child (living or dead) in order of birth."),
    text(3, 83, "for Children"),
    rule(4, 1, "=", kRule),
};
constexpr Block kChildrenHeading{4, kChildrenHeadingPieces};

constexpr Piece kChildPieces[] = {
    field(1, 2, 2, Format::kNumber), text(1, 4, ". Name:"), field(1, 12, 38),
    text(1, 56, "Spouse:"), field(1, 64, 38),
    text(2, 1, "----"), field(2, 6, 4), text(2, 10, ":"), field(2, 12, 11), text(2, 27, "Place:"),
    field(2, 34, 32), text(2, 80, "Bap:"), field(2, 85, 11), field(2, 98, 3),
    field(3, 3, 1), text(3, 6, "Marr:"), field(3, 12, 11), text(3, 27, "Place:"), field(3, 34, 32),
    text(3, 80, "End:"), field(3, 85, 11), field(3, 98, 3),
    field(4, 6, 4), text(4, 10, ":"), field(4, 12, 11), text(4, 27, "Place:"), field(4, 34, 32),
    text(4, 79, "SPar:"), field(4, 85, 11), field(4, 98, 3),
};
constexpr Block kChild{4, kChildPieces};

constexpr Piece kSeparatorPieces[] = {rule(1, 1, "-", kRule)};
constexpr Block kSeparator{1, kSeparatorPieces};

constexpr Piece kCouplePieces[] = {
    rule(1, 1, "=", kRule),
    text(2, 1, "Husband:"), field(2, 10, 40), text(2, 81, "Birth:"), field(2, 88, 11),
    rule(3, 1, "-", kRule),
    text(4, 1, "Wife   :"), field(4, 10, 40), text(4, 81, "Birth:"), field(4, 88, 11),
    rule(5, 1, "=", kRule),
};
constexpr Block kCouple{5, kCouplePieces};

// The heading takes 7 columns, so a rule of 99 from column 8 ends at column 106 like the others.
constexpr Piece kNotesHeadingPieces[] = {text(1, 1, "==NOTES"), rule(1, 8, "=", kRule - 7)};
constexpr Block kNotesHeading{1, kNotesHeadingPieces};
// A name column of 35 and a text column of 70. notesOf() cuts its marriage lines to the same 70.
constexpr Piece kNotePieces[] = {field(1, 1, 35), field(1, 36, 70)};
constexpr Block kNote{1, kNotePieces};
constexpr Block kBlankLine{1, {}};

constexpr Piece kSubmitterPieces[] = {
    rule(1, 1, "=", kRule),
    text(2, 1, "Name and Address of Submitter:"),
    text(2, 53, "Check one option for all individuals on this form:"),
    field(3, 1, 32), text(3, 53, "[ ] A. Please provide all proxies at any temple."),
    field(4, 1, 32), text(4, 53, "[ ] B. I will provide proxies for []Bap []End []Seal"),
    field(5, 1, 32), text(5, 60, "at the _______________ temple."),
    text(6, 1, "Phone:"), field(6, 8, 20),
    text(7, 1, "Stake:"), field(7, 8, 32), field(7, 41, 12),
    rule(8, 1, "-", kRule),
    text(9, 1, "Relationship of Submitter to Husband _____________________________ Wife "
               "_____________________________"),
};
constexpr Block kSubmitter{9, kSubmitterPieces};

constexpr Block kFooter{0, {}, true};
constexpr ReportDef kReport{&kHeader, &kFooter, 0};

// The notes section has this many lines on every page, filled up with blank ones if need be, so
// that the submitter block stays in the same place.
constexpr int kNotesLines = 12;

// ----- The people of a sheet -----------------------------------------------

std::string fourDigits(int n) {
  std::string s = std::to_string(n < 0 ? -n : n);
  if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
  return n < 0 ? "-" + s : s;
}

// Given names, a blank, the surname, "-" and the RIN; at most 40.
std::string nameLine(const IndRecord& ind, int rin) {
  const NameParts n = splitName(ind.NAME.view());
  std::string s = n.given + " " + n.surname + "-" + fourDigits(rin);
  // Without given names the line would start with the joining blank, so leading blanks are dropped
  // before the cut to 40.
  const auto at = s.find_first_not_of(' ');
  s = at == std::string::npos ? std::string() : s.substr(at);
  return s.substr(0, 40);
}

// A person as the sheet prints it; nobody (RIN 0, or no readable record)
// is all blank.
struct Person {
  int rin = 0;
  IndRecord ind{};
  std::string name;
  FixedString<32> birthPlace, chrPlace, deathPlace, burPlace;
};

// Reads all that the sheet needs of one person, with the places already turned into names. If the
// read fails, `rin` stays 0, and the other methods test that.
Person readPerson(Program& p, int rin) {
  Person x;
  if (rin == 0 || !readLiveIndividual(p.db, rin)) return x;
  x.rin = rin;
  // A copy, because p.db.IND is a shared buffer that the next person read overwrites.
  x.ind = p.db.IND;
  x.name = nameLine(x.ind, rin);
  x.birthPlace = placeName(p.db, x.ind.BIRTHPLACE);
  x.chrPlace = placeName(p.db, x.ind.CHRPLACE);
  x.deathPlace = placeName(p.db, x.ind.DEATHPLACE);
  x.burPlace = placeName(p.db, x.ind.BURPLACE);
  return x;
}

// The name line of `rin`; blank for nobody.
std::string nameOf(Program& p, int rin) {
  if (rin == 0 || !readLiveIndividual(p.db, rin)) return {};
  return nameLine(p.db.IND, rin);
}

// The person's marriages other than `m`, in list order, up to the first 0.
std::vector<int> otherMarriages(const Person& x, int m) {
  std::vector<int> entries;
  for (int e = 1; e <= 8; ++e) {
    const int mrin = x.ind.MRIN[e];
    if (mrin == 0) break;
    if (mrin != m) entries.push_back(e);
  }
  return entries;
}

// "3. 0012:" and the spouse's name line in entry `e` of the person's list.
std::string otherMarriageEntry(Program& p, const Person& x, int e) {
  const int mrin = x.ind.MRIN[e];
  readLiveMarriage(p.db, mrin);
  const int spouse = partnerOf(p.db.MAR, x.rin);
  return std::to_string(e) + ". " + fourDigits(mrin) + ":" + nameOf(p, spouse);
}

// One sheet in the making. The database buffers are shared by all reads, so whatever must last is
// copied here or into local variables.
struct Sheet {
  Program& p;
  Report& r;
  int m;
  std::string title, date;
  // Filled by print() before the first block that uses them, then kept for the notes of page 1 and
  // the couple block of the later pages.
  Person husband, wife;

  // Set anew for each page, as the page number is one of its values.
  void header(int page) {
    r.setHeader({p.db.DR.SETUP1, title, m, p.db.DR.SETUP2, date, page});
    r.header();
  }

  // The husband or the wife: person block, (marriage line), death block.
  void side(const Person& x, bool isHusband) {
    const IndRecord& i = x.ind;
    std::string father, mother, summary;
    if (x.rin != 0) {
      if (i.PAR_MRIN != 0 && readLiveMarriage(p.db, i.PAR_MRIN)) {
        // Both numbers are taken before nameOf() reads further records.
        const int f = p.db.MAR.HUSBAND, mo = p.db.MAR.WIFE;
        father = nameOf(p, f);
        mother = nameOf(p, mo);
      }
      const std::vector<int> others = otherMarriages(x, m);
      // Only two other marriages fit on the line. With more, the line ends in "(See Notes)" and
      // notes() lists the rest, so this 2 must match the 2 it passes to notesOf().
      for (std::size_t k = 0; k < others.size() && k < 2; ++k)
        summary += "  " + otherMarriageEntry(p, x, others[k]);
      if (others.size() > 2) summary += "  (See Notes)";
    }
    r.print(kPerson, {isHusband ? "Husband" : "Wife", x.name, i.BIRTHDATE, x.birthPlace, i.BAPDATE,
                      i.BAPTEMP, i.CHRDATE, x.chrPlace, i.ENDDATE, i.ENDTEMP});
    if (isHusband) {
      // The look-ups for parents and other marriages above may have left a different record in
      // p.db.MAR.
      readLiveMarriage(p.db, m);
      const MarRecord mar = p.db.MAR;
      r.print(kMarriageLine, {mar.MARDATE, placeName(p.db, mar.MARPLACE), mar.SEALDATE, mar.SEALPLACE});
    }
    r.print(kDeath, {i.DEATHDATE, x.deathPlace, i.SEALDATE, i.SEALTEMP, i.BURDATE, x.burPlace, father,
                     mother, isHusband ? "Wives" : "Husbands", summary});
  }

  // Without a child the block is still printed with its number and labels, so that the form keeps
  // its full set of places to fill in by hand.
  void child(int k, int rin) {
    if (rin == 0) {
      // Number, name, spouse, the birth line, sex and marriage, the death line.
      r.print(kChild, {k, "", "", "Born", "", "", "", "", "", "", "", "", "", "Died"});
      return;
    }
    const Person c = readPerson(p, rin);
    const IndRecord& i = c.ind;
    std::string spouse;
    FixedString<11> marDate;
    FixedString<32> marPlace;
    // The block has room for one marriage, the first in the list. Further ones go to the notes,
    // where notes() passes 1 as already shown.
    if (c.rin != 0 && i.MRIN[1] != 0) {
      readLiveMarriage(p.db, i.MRIN[1]);
      const MarRecord mar = p.db.MAR;
      spouse = nameOf(p, partnerOf(mar, rin));
      marDate = mar.MARDATE;
      marPlace = placeName(p.db, mar.MARPLACE);
    }
    // The christening stands in only when there is no birth date but a christening date. Label,
    // date and place change together. With both dates blank the line stays "Born". Burial and
    // death work the same way.
    const bool chr = i.BIRTHDATE.blank() && !i.CHRDATE.blank();
    const bool bur = i.DEATHDATE.blank() && !i.BURDATE.blank();
    r.print(kChild, {k, c.name, spouse, chr ? " Chr" : "Born", chr ? i.CHRDATE : i.BIRTHDATE,
                     chr ? c.chrPlace : c.birthPlace, i.BAPDATE, i.BAPTEMP, i.SEX, marDate, marPlace,
                     i.ENDDATE, i.ENDTEMP, bur ? " Bur" : "Died", bur ? i.BURDATE : i.DEATHDATE,
                     bur ? c.burPlace : c.deathPlace, i.SEALDATE, i.SEALTEMP});
  }

  // The notes of one person: up to five note lines, then a line for each
  // other marriage the summary or the child block does not show. Stops at
  // the page's twelve lines.
  void notesOf(int rin, int shown, int& lines) {
    const Person x = readPerson(p, rin);
    if (x.rin == 0) return;
    int h = x.ind.HISTORY;
    // Notes are a chain of records linked by NEXTPTR and ended by 0. The limit of five also stops
    // a chain that leads back to itself.
    for (int n = 0; n < 5 && h > 0 && lines < kNotesLines; ++n) {
      if (!p.db.HISTORY.get(h)) break;
      r.print(kNote, {n == 0 ? x.name : std::string(), p.db.HIS.NOTE});
      ++lines;
      h = p.db.HIS.NEXTPTR;
    }
    // The name stands on the person's first line only. Someone without notes gets it on the first
    // marriage line instead.
    std::string nameColumn = x.ind.HISTORY == 0 ? x.name : std::string();
    const std::vector<int> others = otherMarriages(x, m);
    // With `shown` 2 and other marriages at places 1, 3 and 4, only the one at place 4 gets a line
    // here.
    for (std::size_t k = static_cast<std::size_t>(shown); k < others.size(); ++k) {
      if (lines >= kNotesLines) return;
      r.print(kNote, {nameColumn, ("OthMarr: " + otherMarriageEntry(p, x, others[k])).substr(0, 70)});
      nameColumn.clear();
      ++lines;
    }
  }

  // The notes section of a page: `first`..`last` are its children.
  void notes(int page, int first, int last) {
    r.print(kNotesHeading);
    int lines = 0;
    if (page == 1) {
      notesOf(husband.rin, 2, lines);
      notesOf(wife.rin, 2, lines);
    }
    for (int k = first; k <= last; ++k) {
      // Needed on every turn, because notesOf() may read other marriages into the same buffer.
      readLiveMarriage(p.db, m);
      const int c = p.db.MAR.CHILD[k];
      if (c == 0) break;
      notesOf(c, 1, lines);
    }
    // Fills the section up to its twelve lines.
    for (; lines < kNotesLines; ++lines) r.print(kBlankLine);
  }

  void submitter() {
    p.db.USERID.get(1);
    const UsrRecord& u = p.db.USR;
    r.print(kSubmitter, {u.UNAME, u.UADD1, u.UADD2, u.PHONE, u.USTAKE, u.STAKENO});
  }

  void couple() {
    r.print(kCouple, {husband.name, husband.ind.BIRTHDATE, wife.name, wife.ind.BIRTHDATE});
  }

  // Children 1 to 6 go on page 1, 7 to 16 on page 2 and 17 to 20 on page 3. With 8 children, page
  // 2 shows 7 and 8, then empty blocks for 9 to 16, and there is no page 3.
  void print() {
    header(1);
    readLiveMarriage(p.db, m);
    const int h = p.db.MAR.HUSBAND, w = p.db.MAR.WIFE;
    husband = readPerson(p, h);
    wife = readPerson(p, w);
    side(husband, true);
    side(wife, false);
    r.print(kChildrenHeading);
    for (int k = 1; k <= 20; ++k) {
      // child() and notes() read other marriages into p.db.MAR, so the children list must be
      // fetched again each time.
      readLiveMarriage(p.db, m);
      const int c = p.db.MAR.CHILD[k];
      // A missing child ends the sheet only where a new page would begin. Elsewhere the loop goes
      // on, so that a page once started gets all its blocks and its closing part.
      if ((k == 7 || k == 17) && c == 0) break;
      if (k == 7 || k == 17) {
        header(k == 7 ? 2 : 3);
        couple();
      }
      child(k, c);
      // The last child of a page is followed by the notes and the submitter block instead of a
      // separator.
      if (k == 6 || k == 16 || k == 20) {
        const int page = k == 6 ? 1 : k == 16 ? 2 : 3;
        notes(page, page == 1 ? 1 : page == 2 ? 7 : 17, k);
        submitter();
      } else {
        r.print(kSeparator);
      }
    }
  }
};

// The sheet of marriage `m` as one report run of `job`; nothing for an MRIN
// outside the file.
void printFamilyGroupSheet(Program& p, PrintJob& job, int m) {
  if (m < 1 || m > p.db.MARRIAGE.records()) return;
  Report r(job, kReport);
  Sheet sheet{p, r, m, reportTitle(p), reportToday(p), {}, {}};
  sheet.print();
  r.close();
}

}  // namespace

// Takes up to 30 MRINs in three columns and prints a sheet for each. F5 fills an entry by way of a
// name, F3 prints and Esc leaves. The list outlives a printing, so it can be changed and printed
// again.
void FGSREPORT(Program& p) {
  Array1<int16_t, 30> SHEET_MRINS{};
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 18, .cols = 29, .ruleRows = {3, 15}}));
  for (int k = 1; k <= 30; ++k) {
    // Entry k becomes a column and a row, both from 1: 11 is column 2, row 1, and 30 is column 3,
    // row 10.
    w.bind((k - 1) / 10 + 1, (k - 1) % 10 + 1, SHEET_MRINS[k]);
    w.show(kFirstPosition + (k - 1) / 10, static_cast<long>(k), (k - 1) % 10 + 1);
  }
  for (;;) {
    w.display();
    const Accepted a = w.accept();
    // The way back: column 2, row 3 is entry 13. Outside the entry columns it is 0, which no entry
    // has, and the keys below test for that.
    const int entry = a.field >= 1 && a.field <= 3 ? (a.field - 1) * 10 + a.element : 0;
    switch (a.key) {
      case kEsc:
        return;
      case kF5:
        if (entry > 0) {
          const int16_t rin = NAMESEARCH(p, SearchFor::kAnyone);
          const int16_t position = rin != 0 ? MULTMAR(p, rin, MarriageListMode::kChooseOnly) : int16_t{0};
          // The choice gives a place in the person's marriage list, so the person is read again to
          // get the MRIN from it. If no person or marriage is chosen, the entry becomes 0.
          SHEET_MRINS[entry] = position > 0 && readLiveIndividual(p.db, rin) ? p.db.IND.MRIN[position] : Short(0);
          w.select(a.field, a.element);
        }
        break;
      case kF3: {
        // What is typed counts, finished with Enter or not.
        if (entry > 0) w.update(a.field, a.element);
        readReportSettings(p);
        Window wait(p.scr, kWaitWindow, popupParts(PopupStyle{.rows = 5, .cols = 31, .ruleRows = {}, .titleRow = 0}));
        PrintJob job(p);
        // The first 0 ends the list, so 12, 0, 15 prints only marriage 12. All sheets go into one
        // print job, finished after the last.
        for (int k = 1; k <= 30 && SHEET_MRINS[k] != 0; ++k) {
          // The number shown is the place in the list, not a page: a sheet of three pages counts
          // once.
          wait.show(1, static_cast<long>(k));
          p.scr.refresh();
          printFamilyGroupSheet(p, job, SHEET_MRINS[k]);
        }
        job.finish();
        if (entry > 0) w.select(a.field, a.element);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace kl
