// The individual list: every individual with sex, first marriage, birth (or
// christening) and death (or burial), sorted by name or by RIN. Its menu
// also leads to the ordinance check list.
#include <array>
#include <string_view>

#include "foundation/data/record_rules.h"
#include "reports/list_lines.h"
#include "reports/lists.h"
#include "reports/lists_internal.h"
#include "reports/report_output.h"

namespace kl {
namespace {

// ----- The menu window -------------------------------------------------------

constexpr std::array<std::string_view, 3> kItems = {"Alphabetical", "RIN sorted", "Ord Chk List"};
enum : int { kMenu = 1, kMessage1, kMessage2 };
constexpr Text kTexts[] = {
    {2, 3, "INDIVIDUAL NAME LIST"},
    {11, 5, "F1-Help  Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kMenu, .row = 4, .col = 7, .width = 12, .highlight = 0x03, .items = kItems},
    {.kind = FieldKind::kDisplay, .row = 8, .col = 6, .width = 15, .colour = 0x34},
    {.kind = FieldKind::kDisplay, .row = 9, .col = 6, .width = 15, .colour = 0x34},
};
// Opened next to the current field (no fixed position).
constexpr WindowLayout kWindow{.rows = 12, .cols = 23, .colour = 0x30, .help = "orep",
                               .texts = kTexts, .fields = kFields};

// ----- The report ------------------------------------------------------------

constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),    // DR.SETUP1
    field(2, 19, 50),   // the title, centred
    text(3, 32, "INDIVIDUAL RECORD REPORT"),
    field(4, 19, 50),   // the order
    field(5, 1, 80),    // DR.SETUP2
    text(6, 105, "Date:"),
    field(6, 111, 11),  // today
    rule(7, 1, "=", 133),
    text(8, 1, "RIN"),
    text(8, 6, "Sex"),
    text(8, 11, "Name"),
    text(8, 41, "MRIN"),
    text(8, 48, "Birth(Chr)"),
    text(8, 62, "Place"),
    text(8, 92, "Death(Bur)"),
    text(8, 106, "Place"),
    rule(9, 1, "-", 133),
};
constexpr Block kHeader{9, kHeaderPieces};

constexpr Piece kDetailPieces[] = {
    field(1, 1, 4, Format::kZeros),   // RIN
    field(1, 6, 1),                   // sex
    field(1, 8, 32),                  // name
    field(1, 41, 4, Format::kZeros),  // first MRIN
    field(1, 45, 1),                  // "*": a second marriage
    field(1, 47, 1),                  // "c": christening
    field(1, 48, 11),                 // birth or christening date
    field(1, 60, 30),                 // its place
    field(1, 91, 1),                  // "b": burial
    field(1, 92, 11),                 // death or burial date
    field(1, 104, 30),                // its place
};
constexpr Block kDetail{1, kDetailPieces};
// The detail line goes to the report whole (see list_lines.h).
constexpr int kLineLength = lists::lineLength(kDetail);
static_assert(kLineLength == 133 && lists::piecesApart(kDetail));
constexpr Piece kWholeLinePieces[] = {field(1, 1, kLineLength)};
constexpr Block kWholeLine{1, kWholeLinePieces};

constexpr Piece kFooterPieces[] = {
    rule(1, 1, "=", 133),
    text(2, 5, "* Indicates Multiple Marriages"),
    text(2, 110, "Page:"),
    pageField(2, 116, 3),
};
constexpr Block kFooter{2, kFooterPieces, true};

constexpr ReportDef kReport{&kHeader, &kFooter, 61};

constexpr std::string_view kByNameTitle = "            Sorted by Name (Surname first)";
constexpr std::string_view kByRinTitle = "     Sorted by Record Identification Number (RIN)";

}  // namespace

namespace lists {

void printIndividualList(Program& p, PrintJob& job, Order order) {
  using namespace std::string_view_literals;   // marks without a length to count
  Database& db = p.db;
  readReportSettings(p);
  Report report(job, kReport);
  report.setHeader({db.DR.SETUP1, reportTitle(p), order == Order::kByName ? kByNameTitle : kByRinTitle,
                    db.DR.SETUP2, reportToday(p)});
  report.header();
  LineFormat line(kDetail);
  const int n = db.INDIVID.records();
  for (int i = 1; i <= n; ++i) {
    int rin = i;
    const IndRecord* read = &db.IND;
    if (order == Order::kByName) {
      // In place, not copied: the records are met in name order, all over the file.
      read = static_cast<const IndRecord*>(db.NAME_KEY.view(i, &rin));
      if (!read || isDeleted(*read)) continue;
    } else if (!readLiveIndividual(db, i)) {
      continue;
    }
    const IndRecord& ind = *read;   // place names read PLA only
    const bool christened = ind.BIRTHDATE.blank() && !ind.CHRDATE.blank();
    const bool buried = ind.DEATHDATE.blank() && !ind.BURDATE.blank();
    const FixedString<32> born = placeName(db, christened ? ind.CHRPLACE : ind.BIRTHPLACE);
    const FixedString<32> died = placeName(db, buried ? ind.BURPLACE : ind.DEATHPLACE);
    char name[kShownNameLength];
    const std::string_view shown(name, displayName(ind.NAME.view(), name));
    report.print(kWholeLine,
                 line.whole(rin, ind.SEX, shown, ind.MRIN[1], ind.MRIN[2] > 0 ? "*"sv : ""sv,
                            christened ? "c"sv : ""sv, christened ? ind.CHRDATE : ind.BIRTHDATE, born,
                            buried ? "b"sv : ""sv, buried ? ind.BURDATE : ind.DEATHDATE, died));
  }
  // The buffer as a pass of reads in name order leaves it.
  if (order == Order::kByName && n > 0) db.NAME_KEY.get(n);
  report.close();
}

}  // namespace lists

void RINRPT(Program& p) {
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 12, .cols = 23, .ruleRows = {3, 10}}));
  int item = 1;
  w.bind(kMenu, item);
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) return;
    if (a.choice == 3) {
      ORDCHK(p);
      continue;
    }
    if (a.choice != 1 && a.choice != 2) continue;
    w.show(kMessage1, "Report Printing");
    w.show(kMessage2, "  Please wait");
    p.scr.refresh();
    {
      PrintJob job(p);
      lists::printIndividualList(p, job, a.choice == 1 ? lists::Order::kByName : lists::Order::kByRin);
      job.finish();
    }
    w.clear(kMessage1);
    w.clear(kMessage2);
  }
}

}  // namespace kl
