// LDS ordinance submission forms: an individual entry (baptism, endowment,
// sealing to parents) or a marriage entry (sealing wife to husband) for each
// of up to 30 numbers, one page per form, all forms of one print command in
// one output.
#include <array>
#include <string>

#include "editing/editing.h"
#include "choose/choose.h"
#include "foundation/data/date_year.h"
#include "foundation/data/record_rules.h"
#include "reports/lists.h"
#include "reports/lists_internal.h"
#include "reports/report_output.h"

namespace kl {
namespace {

// Three columns of ten. The column layout, the binding and the position arithmetic in TSUBMIT all
// rest on 30 = 3 * 10.
constexpr int kNumbers = 30;

// ----- The window ------------------------------------------------------------

// FORM_NUMBERS 1-10, 11-20 and 21-30 are the elements of three columns.
enum : int { kColumn1 = 1, kColumn2, kColumn3 };
constexpr Text kTexts[] = {
    {2, 3, "ORDINANCE SUBMISSION FORMS"},
    {4, 12, "MRIN or RIN"},
    {5, 3, " 1"}, {6, 3, " 2"}, {7, 3, " 3"}, {8, 3, " 4"}, {9, 3, " 5"},
    {10, 3, " 6"}, {11, 3, " 7"}, {12, 3, " 8"}, {13, 3, " 9"}, {14, 3, "10"},
    {5, 12, "11"}, {6, 12, "12"}, {7, 12, "13"}, {8, 12, "14"}, {9, 12, "15"},
    {10, 12, "16"}, {11, 12, "17"}, {12, 12, "18"}, {13, 12, "19"}, {14, 12, "20"},
    {5, 21, "21"}, {6, 21, "22"}, {7, 21, "23"}, {8, 21, "24"}, {9, 21, "25"},
    {10, 21, "26"}, {11, 21, "27"}, {12, 21, "28"}, {13, 21, "29"}, {14, 21, "30"},
    {16, 6, "F1-Help    Esc-Quit"},
    {17, 6, "F3-Print Individual"},
    {18, 6, "F4-Print Marriage"},
    {19, 6, "F5-NameSearch: RIN"},
    {20, 6, "F6-NameSearch: MRIN"},
};
// Ten elements from row 5 reach row 14, beside the printed labels 1-10, 11-20 and 21-30 of kTexts.
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 5, .col = 6, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kEntry, .row = 5, .col = 15, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
    {.kind = FieldKind::kEntry, .row = 5, .col = 24, .width = 5, .picture = Picture::kNumberZeros,
     .highlight = 0x03, .count = 10},
};
constexpr WindowLayout kWindow{.rows = 21, .cols = 29, .row = 3, .col = 45, .colour = 0x30,
                               .help = "OREP", .texts = kTexts, .fields = kFields};

// The window shown while forms print: the list position being printed.
enum : int { kPosition = 1 };
constexpr Area kWaitAreas[] = {{2, 4, 2, 20, 0x30}};
constexpr Text kWaitTexts[] = {
    {1, 2, "\xDF", 19, 0x3C},
    {2, 4, "Printing report"},
    {4, 8, "Page"},
};
constexpr Field kWaitFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 13, .width = 2, .picture = Picture::kNumber},
};
constexpr WindowLayout kWaitWindow{.rows = 5, .cols = 20, .row = 9, .col = 50, .colour = 0x02,
                                   .areas = kWaitAreas, .texts = kWaitTexts, .fields = kWaitFields};

// ----- The forms -------------------------------------------------------------

// The top of every form: the setup string, the date, the heading, the
// submitter and the options.
constexpr Piece kTopPieces[] = {
    field(1, 1, 80),   // DR.SETUP3
    text(2, 1, "Date:"),
    field(2, 7, 11),   // today
    rule(3, 1, "=", 78),
    field(4, 1, 61),   // the heading of the form
    rule(5, 2, "=", 77),
    text(6, 1, "Name and Address of Submitter:"),
    field(7, 1, 32),   // USR.UNAME
    field(8, 1, 32),   // USR.UADD1
    text(8, 37, "Stake Number:"),
    field(8, 51, 10),  // USR.STAKENO
    field(9, 1, 32),   // USR.UADD2
    text(9, 36, "Stake/Mission:"),
    field(9, 51, 28),  // USR.USTAKE
    text(10, 1, "Phone:"),
    field(10, 8, 16),  // USR.PHONE
    rule(11, 1, "-", 78),
    text(12, 1, "Check one option for ordinances:"),
    text(13, 1, "[]Option A: Please provide all proxies at any available temple."),
    text(14, 1, "[]Option B: I will provide proxies for"),
    field(14, 40, 40),  // the ordinances of the form
    rule(15, 1, "=", 78),
    rule(17, 1, "=", 78),
};
// The values for a block are matched to its field() pieces by position, so topValues must list
// them in the order of the pieces, whatever their row: the stake number, for one, comes between
// the two address lines.
constexpr Block kTop{17, kTopPieces};

constexpr std::string_view kNote = "Note: Surnames are shown in CAPITOL letters.";

constexpr Piece kIndividualPieces[] = {
    text(1, 1, "INDIVIDUAL DATA"),
    text(2, 8, "Name:"),
    field(2, 14, 32),
    text(2, 49, "Sex:"),
    field(2, 54, 1),
    text(3, 2, "Birthplace:"),
    field(3, 14, 32),
    text(4, 2, "Birth date:"),
    field(4, 14, 11),
    text(5, 2, "Chr. place:"),
    field(5, 14, 32),
    text(6, 2, "Chr.  date:"),
    field(6, 14, 11),
    text(7, 2, "Death date:"),
    field(7, 14, 11),
    rule(8, 1, "-", 78),
    text(9, 1, "LDS Ordinance Dates"),
    text(10, 12, "Baptism:"),
    field(10, 21, 11),
    field(10, 47, 3),
    text(11, 10, "Endowment:"),
    field(11, 21, 11),
    field(11, 47, 3),
    text(12, 8, "Seal to Par:"),
    field(12, 21, 11),
    field(12, 47, 3),
    rule(13, 1, "-", 78),
    text(14, 2, "Your Relationship:"),
    rule(15, 1, "=", 78),
    text(16, 1, "FATHER'S DATA"),
    text(17, 8, "Name:"),
    field(17, 14, 32),
    text(18, 50, "Death Date:"),
    field(18, 62, 11),
    rule(19, 1, "=", 78),
    text(20, 1, "MOTHER'S DATA"),
    text(21, 8, "Name:"),
    field(21, 14, 32),
    text(22, 50, "Death Date:"),
    field(22, 62, 11),
    rule(23, 1, "=", 78),
    text(24, 8, "Data Source:"),
    rule(30, 1, "=", 78),
    text(31, 4, kNote),
};
// Takes 17 values in the order of its field() pieces, given by printIndividualForm. A field added
// here needs its value at the same place there.
constexpr Block kIndividual{31, kIndividualPieces};

constexpr Piece kMarriagePieces[] = {
    text(1, 1, "MARRIAGE DATA"),
    text(2, 5, "Marriage place:"),
    field(2, 21, 32),
    text(3, 5, "Marriage  date:"),
    field(3, 21, 11),
    rule(4, 1, "-", 78),
    text(5, 1, "HUSBAND"),
    text(6, 8, "Name:"),
    field(6, 14, 32),
    text(7, 46, "Death date:"),
    field(7, 58, 11),
    text(7, 71, "Age:"),
    field(7, 76, 3),
    rule(8, 1, "-", 78),
    text(9, 1, "WIFE"),
    text(10, 8, "Name:"),
    field(10, 14, 32),
    text(11, 46, "Death date:"),
    field(11, 58, 11),
    text(11, 71, "Age:"),
    field(11, 76, 3),
    rule(12, 1, "=", 78),
    text(13, 1, "HUSBAND'S PARENTS"),
    text(14, 8, "Father:"),
    field(14, 16, 32),
    text(15, 8, "Mother:"),
    field(15, 16, 32),
    rule(16, 1, "=", 78),
    text(17, 1, "WIFE'S PARENTS"),
    text(18, 8, "Father:"),
    field(18, 16, 32),
    text(19, 8, "Mother:"),
    field(19, 16, 32),
    rule(20, 1, "=", 78),
    text(21, 1, "Your relationship to husband/wife:"),
    rule(24, 1, "=", 78),
    text(25, 8, "Data Source:"),
    rule(31, 1, "=", 78),
    text(32, 4, kNote),
};
// Takes 12 values in the order of its field() pieces, given by printMarriageForm: the marriage,
// the husband, the wife, then his parents and hers.
constexpr Block kMarriage{32, kMarriagePieces};

// No header; every form ends with a page eject.
constexpr Block kEject{0, {}, true};
constexpr ReportDef kForm{nullptr, &kEject, 0};

// The heading field of kTop is 61 columns wide and the options field 40. This heading and the
// options below it fill them exactly, so a longer wording needs a wider field.
constexpr std::string_view kIndividualHeading =
    "INDIVIDUAL ENTRY (for baptism, endowment & sealing to parent)";
constexpr std::string_view kIndividualOptions = "[]Bap []End []Seal at __________ temple.";
constexpr std::string_view kMarriageHeading = "MARRIAGE ENTRY (for sealing wife to husband)";
constexpr std::string_view kMarriageOptions = "the Sealing at the ____________ temple.";

// Fills kTop from db.USR and db.DR as they stand, so the caller must have read record 1 of USERID
// first.
Values topValues(Program& p, std::string_view heading, std::string_view options) {
  const UsrRecord& u = p.db.USR;
  return {p.db.DR.SETUP3, reportToday(p), heading, u.UNAME, u.UADD1, u.STAKENO,
          u.UADD2, u.USTAKE, u.PHONE, options};
}

// The display name and death date of individual `rin`; blank for nobody.
struct Person {
  std::string name;
  FixedString<11> death;
  // A copy of the record, so that it outlives the next read into db.IND, such as that of a parent.
  IndRecord record{};
  bool found = false;
};
// Reads the individual into db.IND and copies out what the forms need. For a RIN that names no
// live individual, the result has found false and blank texts, which print as empty fields.
Person personOf(Database& db, int rin) {
  Person who;
  if (!readLiveIndividual(db, rin)) return who;
  who.found = true;
  who.record = db.IND;
  who.name = displayName(db.IND.NAME.view());
  who.death = db.IND.DEATHDATE;
  return who;
}

// Father and mother of an individual, from the marriage he was born into.
struct Parents {
  Person father, mother;
};
// Leaves both parents blank when there is no parents' marriage or it is not live. If just one
// partner can be read, the other stays blank. It reads into db.MAR and db.IND, so a caller must
// hold copies of what it still needs from them.
Parents parentsOf(Database& db, const IndRecord& ind) {
  Parents out;
  if (ind.PAR_MRIN == 0 || !readLiveMarriage(db, ind.PAR_MRIN)) return out;
  const int16_t father = db.MAR.HUSBAND, mother = db.MAR.WIFE;
  out.father = personOf(db, father);
  out.mother = personOf(db, mother);
  return out;
}

// Prints one page: the top block, then the individual block. A RIN without a live individual
// returns before the report is opened, so it yields no page at all, not an empty one.
void printIndividualForm(Program& p, PrintJob& job, int rin) {
  Database& db = p.db;
  const Person who = personOf(db, rin);
  if (!who.found) return;
  // Refers to the copy in `who`, not to db.IND, which parentsOf overwrites before the values below
  // are gathered.
  const IndRecord& ind = who.record;
  db.USERID.get(1);
  Report report(job, kForm);
  report.print(kTop, topValues(p, kIndividualHeading, kIndividualOptions));
  const Parents parents = parentsOf(db, ind);
  report.print(kIndividual,
               {who.name, ind.SEX, placeName(db, ind.BIRTHPLACE), ind.BIRTHDATE, placeName(db, ind.CHRPLACE),
                ind.CHRDATE, ind.DEATHDATE, ind.BAPDATE, ind.BAPTEMP, ind.ENDDATE, ind.ENDTEMP, ind.SEALDATE,
                ind.SEALTEMP, parents.father.name, parents.father.death, parents.mother.name,
                parents.mother.death});
  report.close();
}

// Prints one page for a marriage. One that is not live, or that has no partner, is passed over
// before the report is opened.
void printMarriageForm(Program& p, PrintJob& job, int mrin) {
  Database& db = p.db;
  if (!readLiveMarriage(db, mrin)) return;
  // Copied because parentsOf reads the marriages of the partners' parents into db.MAR, while the
  // place, the date and the wife's RIN are still needed.
  const MarRecord mar = db.MAR;
  if (!hasPartner(mar)) return;
  db.USERID.get(1);
  Report report(job, kForm);
  report.print(kTop, topValues(p, kMarriageHeading, kMarriageOptions));
  // A side whose RIN is 0 (or names nobody) stays blank.
  const Person husband = personOf(db, mar.HUSBAND);
  // The parents are looked up through the partner's own record, so they can be known only when the
  // partner was found.
  const Parents his = husband.found ? parentsOf(db, husband.record) : Parents{};
  const Person wife = personOf(db, mar.WIFE);
  const Parents hers = wife.found ? parentsOf(db, wife.record) : Parents{};
  // The age is worked out from the record of a person who was found; otherwise the field stays
  // blank.
  const auto age = [](const Person& who) { return who.found ? lists::ageAtDeath(who.record) : std::string(); };
  report.print(kMarriage, {placeName(db, mar.MARPLACE), mar.MARDATE, husband.name, husband.death, age(husband),
                           wife.name, wife.death, age(wife), his.father.name, his.mother.name,
                           hers.father.name, hers.mother.name});
  report.close();
}

}  // namespace

namespace lists {

int yearOf(std::string_view date) { return dateYear(date); }

// The difference of two years, without regard to month and day: born 1850 and died 1912 gives
// "62", even if the birthday had not come round yet. The christening stands in for a missing birth
// year and the burial for a missing death year.
std::string ageAtDeath(const IndRecord& ind) {
  int born = yearOf(ind.BIRTHDATE.view());
  if (born == 0) born = yearOf(ind.CHRDATE.view());
  int died = yearOf(ind.DEATHDATE.view());
  if (died == 0) died = yearOf(ind.BURDATE.view());
  // Year 0 means that no year could be had. A death in the year of birth, or before it, also gives
  // a blank, not "0".
  if (born == 0 || died == 0 || died - born <= 0) return {};
  const std::string age = std::to_string(died - born);
  // The age field of the form has three columns; a longer number is shown as "***", not cut to a
  // wrong age.
  return age.size() > 3 ? std::string(3, '*') : age;
}

}  // namespace lists

// Keeps one list of 30 numbers that has no kind of its own: F3 takes the numbers as RINs and F4 as
// MRINs. The list stays after printing, so the same numbers can be printed again or changed until
// Esc.
void TSUBMIT(Program& p) {
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 21, .cols = 29, .ruleRows = {3, 15}}));
  Array1<int16_t, kNumbers> numbers{};   // FORM_NUMBERS, cleared at every call
  // Position 17, for example, becomes element 7 of column 2: (17 - 1) / 10 = 1 column further and
  // (17 - 1) % 10 + 1 = 7.
  for (int k = 1; k <= kNumbers; ++k) w.bind(kColumn1 + (k - 1) / 10, (k - 1) % 10 + 1, numbers[k]);
  for (;;) {
    // Shown again on each round because F5 and F6 change the numbers behind the fields.
    w.display();
    const Accepted a = w.accept();
    if (a.key == kEsc) return;
    const bool inEntry = a.field >= kColumn1 && a.field <= kColumn3 && a.element >= 1;
    // The reverse of the binding: column 2, element 7 gives (2 - 1) * 10 + 7 = 17. Outside the
    // entries k is 0, which no position has, so F5 and F6 do nothing there.
    const int k = inEntry ? (a.field - kColumn1) * 10 + a.element : 0;
    if (a.key == kF5 && k > 0) {
      numbers[k] = NAMESEARCH(p, SearchFor::kAnyone);
    } else if (a.key == kF6 && k > 0) {
      const int16_t rin = NAMESEARCH(p, SearchFor::kAnyone);
      const int16_t entry = MULTMAR(p, rin, MarriageListMode::kChooseOnly);
      // marriageAt works on the record in db.IND, so the individual is read again after the
      // marriage list has run. Without a chosen marriage or a live individual the position becomes
      // 0.
      numbers[k] = entry > 0 && readLiveIndividual(p.db, rin) ? marriageAt(p.db.IND, entry) : 0;
    } else if (a.key == kF3 || a.key == kF4) {
      if (inEntry) w.update(a.field, a.element);   // a number typed without Enter counts
      readReportSettings(p);
      const bool individuals = a.key == kF3;
      // The upper limit follows the key, since a number may exist as a RIN but not as an MRIN.
      const int count = individuals ? p.db.INDIVID.records() : p.db.MARRIAGE.records();
      Window wait(p.scr, kWaitWindow);
      // Made once, outside the loop, so that the forms of one command share one output.
      PrintJob job(p);
      for (int n = 1; n <= kNumbers; ++n) {
        const int number = numbers[n];
        // A number outside the file is passed over and the list goes on, whereas a 0 ends it: with
        // 12, 0, 15 only 12 is printed.
        if (number < 0 || number > count) continue;
        if (number == 0) break;
        // Shows the position in the list, not a count of pages: positions passed over leave gaps,
        // and a number whose record is not live is shown though it prints nothing.
        wait.show(kPosition, static_cast<long>(n));
        p.scr.refresh();
        if (individuals)
          printIndividualForm(p, job, number);
        else
          printMarriageForm(p, job, number);
      }
      job.finish();
    }
    // A key that did not complete the entry leaves the cursor where it was.
    if (inEntry && p.scr.alerted(a.key)) w.select(a.field, a.element);
  }
}

}  // namespace kl
