// The marriage list: every marriage with husband, wife, date, place and
// sealing, in MRIN order.
#include <string>

#include "foundation/data/record_rules.h"
#include "reports/lists.h"
#include "reports/report_output.h"

namespace kl {
namespace {

// ----- The window ------------------------------------------------------------

enum : int { kMessage1 = 1, kMessage2 };
constexpr Text kTexts[] = {
    {2, 4, "MARRIAGE RECORD LIST"},
    {7, 6, "F3-Print  Esc-Quit"},
};
// In the order of the enum above: kMessage1 is row 4, kMessage2 row 5.
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 6, .width = 15},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 6, .width = 15},
};
constexpr WindowLayout kWindow{.rows = 8, .cols = 26, .row = 14, .col = 50, .colour = 0x30,
                               .help = "orep", .texts = kTexts, .fields = kFields};

// ----- The report ------------------------------------------------------------

constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),    // DR.SETUP1
    field(2, 19, 50),   // the title, centred
    text(3, 33, "MARRIAGE RECORD REPORT"),
    field(4, 1, 80),    // DR.SETUP2
    text(5, 101, "Date:"),
    field(5, 107, 11),  // today
    rule(6, 1, "=", 133),
    text(7, 1, "MRIN"),
    text(7, 8, "RIN"),
    text(7, 13, "Husband"),
    text(7, 45, "RIN"),
    text(7, 51, "Wife"),
    text(7, 83, "Marriage"),
    text(7, 94, "Place"),
    text(7, 120, "Sealing"),
    rule(8, 1, "-", 133),
};
// Its four fields take the setHeader values in table order, so a field added or moved here needs
// the same change there.
constexpr Block kHeader{8, kHeaderPieces};

// The nine values printed per marriage follow this order. Columns count from 1: the wife's name
// fills 50 to 79, which leaves column 80 blank before the date at 81.
constexpr Piece kDetailPieces[] = {
    field(1, 1, 4, Format::kZeros),   // MRIN
    field(1, 7, 4, Format::kZeros),   // husband
    field(1, 12, 30),
    field(1, 44, 4, Format::kZeros),  // wife
    field(1, 50, 30),
    field(1, 81, 11),                 // marriage date
    field(1, 93, 25),                 // marriage place
    field(1, 119, 11),                // sealing date
    field(1, 131, 3),                 // sealing temple
};
constexpr Block kDetail{1, kDetailPieces};

constexpr Piece kFooterPieces[] = {rule(1, 1, "=", 133)};
constexpr Block kFooter{1, kFooterPieces, true};

constexpr ReportDef kReport{&kHeader, &kFooter, 63};

// The display name of individual `rin`; blank for 0 or nobody.
std::string nameOf(Database& db, int rin) {
  // The read replaces db.IND, so the name is returned as a string of its own that survives the
  // next lookup.
  return readLiveIndividual(db, rin) ? displayName(db.IND.NAME.view()) : std::string();
}

void printMarriageList(Program& p, PrintJob& job) {
  Database& db = p.db;
  // Comes before setHeader, which takes its setup lines from db.DR.
  readReportSettings(p);
  Report report(job, kReport);
  report.setHeader({db.DR.SETUP1, reportTitle(p), db.DR.SETUP2, reportToday(p)});
  report.header();
  const int n = db.MARRIAGE.records();
  for (int m = 1; m <= n; ++m) {
    if (!readLiveMarriage(db, m)) continue;
    // Copied out of the shared buffer, so the row keeps its values while the names and the place
    // are looked up.
    const MarRecord mar = db.MAR;
    if (!hasPartner(mar)) continue;
    // Both names can stand in one list although each lookup reuses db.IND. A partner number of 0
    // gives a blank name, and the row is still printed.
    report.print(kDetail, {m, mar.HUSBAND, nameOf(db, mar.HUSBAND), mar.WIFE, nameOf(db, mar.WIFE),
                           mar.MARDATE, placeName(db, mar.MARPLACE), mar.SEALDATE, mar.SEALPLACE});
  }
  report.close();
}

}  // namespace

// Stays open until Esc, so F3 can print the whole list again; other keys just wait for the next
// one.
void MRINRPT(Program& p) {
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 8, .cols = 26, .ruleRows = {3, 6}}));
  for (;;) {
    const int key = w.accept().key;
    if (key == kEsc) return;
    if (key != kF3) continue;
    w.show(kMessage1, "Report Printing");
    w.show(kMessage2, "  Please Wait");
    // Brings the messages to the screen before the printing starts, as the loop handles no key
    // until it ends.
    p.scr.refresh();
    {
      // Each F3 has its own job, which is finished and then destroyed at the end of this block,
      // before the messages are cleared.
      PrintJob job(p);
      printMarriageList(p, job);
      job.finish();
    }
    w.clear(kMessage1);
    w.clear(kMessage2);
  }
}

}  // namespace kl
