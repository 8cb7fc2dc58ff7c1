// The notes list: the history notes of every individual who has any, in RIN
// order, each line its own one-line block so a page may break between an
// individual's lines.
#include <string>

#include "foundation/data/record_rules.h"
#include "reports/lists.h"
#include "reports/report_output.h"

namespace kl {
namespace {

// ----- The window ------------------------------------------------------------

enum : int { kMessage1 = 1, kMessage2 };
constexpr Text kTexts[] = {
    {2, 6, "NOTES LIST"},
    {7, 3, "F3-Print Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 15},
    {.kind = FieldKind::kDisplay, .row = 5, .col = 4, .width = 15},
};
// Opened next to the current field (no fixed position).
constexpr WindowLayout kWindow{.rows = 8, .cols = 20, .colour = 0x30, .help = "orep",
                               .texts = kTexts, .fields = kFields};

// ----- The report ------------------------------------------------------------

constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),   // DR.SETUP1
    field(2, 14, 50),  // the title, centred
    text(3, 33, "HISTORY NOTES"),
    field(4, 1, 80),   // DR.SETUP2
    text(5, 79, "Date:"),
    field(5, 85, 11),  // today
    text(6, 2, "RIN"),
    text(6, 8, "Name"),
    text(6, 50, "History Notes"),
    rule(7, 1, "=", 114),
};
constexpr Block kHeader{7, kHeaderPieces};

constexpr Piece kFirstPieces[] = {
    field(1, 1, 5, Format::kZeros),  // RIN
    field(1, 7, 32),                 // name
    text(1, 41, "1."),
    field(1, 44, 70),                // note
};
constexpr Block kFirst{1, kFirstPieces};

constexpr Piece kFurtherPieces[] = {
    field(1, 41, 1, Format::kNumber),  // line number 2..5
    field(1, 44, 70),                  // note
};
constexpr Block kFurther{1, kFurtherPieces};

constexpr Piece kFooterPieces[] = {
    rule(1, 1, "=", 114),
    text(2, 97, "Page:"),
    pageField(2, 103, 4),
};
constexpr Block kFooter{2, kFooterPieces, true};

constexpr ReportDef kReport{&kHeader, &kFooter, 63};

// The most lines an individual's notes hold.
constexpr int kMaxLines = 5;

// Reads note line `n` into HIS; a number outside the file or a failed read
// leaves it blank (and so ends the chain).
bool readNote(Database& db, int n) {
  if (n <= 0 || n > db.HISTORY.records()) {
    db.HISTORY.forget();
    return false;
  }
  return db.HISTORY.get(n);
}

void printNotesList(Program& p, PrintJob& job) {
  Database& db = p.db;
  readReportSettings(p);
  Report report(job, kReport);
  report.setHeader({db.DR.SETUP1, reportTitle(p), db.DR.SETUP2, reportToday(p)});
  report.header();
  const int n = db.INDIVID.records();
  for (int rin = 1; rin <= n; ++rin) {
    if (!readLiveIndividual(db, rin) || db.IND.HISTORY == 0) continue;
    const std::string name = displayName(db.IND.NAME.view());
    readNote(db, db.IND.HISTORY);
    report.print(kFirst, {rin, name, db.HIS.NOTE});
    for (int k = 2; k <= kMaxLines && db.HIS.NEXTPTR != 0; ++k) {
      readNote(db, db.HIS.NEXTPTR);
      report.print(kFurther, {k, db.HIS.NOTE});
    }
  }
  report.close();
}

}  // namespace

void HISTPRNT(Program& p) {
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 8, .cols = 20, .ruleRows = {3, 6}}));
  for (;;) {
    const int key = w.accept().key;
    if (key == kEsc) return;
    if (key != kF3) continue;
    w.show(kMessage1, "Printing Report");
    w.show(kMessage2, "  Please Wait");
    p.scr.refresh();
    {
      PrintJob job(p);
      printNotesList(p, job);
      job.finish();
    }
    w.clear(kMessage1);
    w.clear(kMessage2);
  }
}

}  // namespace kl
