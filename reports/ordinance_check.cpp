// The ordinance check list: all known ancestors of one individual,
// generation by generation, with their LDS ordinance dates, the sealing to
// the first spouse and a count of sealed children.
#include <array>
#include <string>

#include "choose/choose.h"
#include "foundation/data/record_rules.h"
#include "reports/list_lines.h"
#include "reports/lists.h"
#include "reports/lists_internal.h"
#include "reports/report_output.h"

namespace kl {
namespace {

// ----- The window ------------------------------------------------------------

enum : int { kBegin = 1, kNow };
constexpr Text kTexts[] = {
    {2, 5, "ORDINANCE CHECK LIST"},
    {4, 3, "Enter beginning RIN:"},
    {6, 4, "Now Print Indiv:"},
    {8, 4, "F3-Print  F5-NameSearch"},
    {9, 14, "Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 4, .col = 24, .width = 4, .picture = Picture::kNumber,
     .highlight = 0x03},
    {.kind = FieldKind::kDisplay, .row = 6, .col = 21, .width = 4, .picture = Picture::kNumber},
};
// Opened next to the current field (no fixed position).
constexpr WindowLayout kWindow{.rows = 10, .cols = 28, .colour = 0x30, .help = "OREP",
                               .texts = kTexts, .fields = kFields};

// ----- The report ------------------------------------------------------------

constexpr Piece kHeaderPieces[] = {
    field(1, 1, 80),    // DR.SETUP1
    field(2, 19, 50),   // the title, centred
    text(3, 34, "ORDINANCE CHECK LIST"),
    field(4, 19, 50),   // "Ancestors of ...", centred
    field(5, 1, 80),    // DR.SETUP2
    text(6, 96, "Date:"),
    field(6, 102, 11),  // today
    rule(7, 1, "=", 133),
    text(8, 1, "RIN"),
    text(8, 6, "Sex"),
    text(8, 11, "Name"),
    text(8, 41, "MRIN"),
    text(8, 48, "Baptism"),
    text(8, 64, "Endowment"),
    text(8, 80, "Seal Parents"),
    text(8, 96, "Seal Spouse"),
    text(8, 112, "Seal Children"),
    rule(9, 1, "-", 133),
};
constexpr Block kHeader{9, kHeaderPieces};

constexpr Piece kDetailPieces[] = {
    field(1, 1, 4, Format::kZeros),   // RIN
    field(1, 6, 1),                   // sex
    field(1, 8, 32),                  // name
    field(1, 41, 4, Format::kZeros),  // first MRIN
    field(1, 45, 1),                  // "*": a second marriage
    field(1, 47, 11),                 // baptism
    field(1, 59, 3),
    field(1, 63, 11),                 // endowment
    field(1, 75, 3),
    field(1, 79, 11),                 // sealing to parents
    field(1, 91, 3),
    field(1, 95, 11),                 // sealing to the first spouse
    field(1, 107, 3),
    field(1, 111, 11),                // the first children's sealing date met
    field(1, 124, 5),                 // sealed/total children
};
constexpr Block kDetail{1, kDetailPieces};
// The detail line goes to the report whole (see list_lines.h).
constexpr int kLineLength = lists::lineLength(kDetail);
static_assert(kLineLength == 128 && lists::piecesApart(kDetail));
constexpr Piece kWholeLinePieces[] = {field(1, 1, kLineLength)};
constexpr Block kWholeLine{1, kWholeLinePieces};

constexpr Piece kFooterPieces[] = {
    rule(1, 1, "=", 133),
    text(2, 4, "* Indicates Multiple marriages"),
    text(2, 110, "Page:"),
    pageField(2, 116, 3),
};
constexpr Block kFooter{2, kFooterPieces, true};

constexpr ReportDef kReport{&kHeader, &kFooter, 61};

// The line of the individual `ind` (RIN `rin`). Reads marriages and
// children, so the caller passes a copy.
const Values& detailLine(Database& db, lists::LineFormat& line, int rin, const IndRecord& ind) {
  using namespace std::string_view_literals;   // marks without a length to count
  FixedString<11> spouseSealed;
  FixedString<3> spouseTemple;
  if (ind.MRIN[1] == 0) {
    spouseSealed = std::string_view("---None---");
  } else if (readLiveMarriage(db, ind.MRIN[1])) {
    spouseSealed = db.MAR.SEALDATE;
    spouseTemple = db.MAR.SEALPLACE;
  }
  // The children of every marriage up to the first empty entry; a child who
  // is not there (deleted, past the end) is not counted.
  const Array1<Short, 8> slots = ind.MRIN;   // MARRIAGE_SLOTS
  int total = 0, sealed = 0;
  FixedString<11> childrenSealed;
  for (int s = 1; s <= 8 && slots[s] != 0; ++s) {
    if (!readLiveMarriage(db, slots[s])) continue;
    const Array1<Short, 20> children = db.MAR.CHILD;
    for (int c = 1; c <= 20 && children[c] != 0; ++c) {
      if (!readLiveIndividual(db, children[c])) continue;
      ++total;
      if (!db.IND.SEALDATE.blank() || !db.IND.SEALTEMP.blank()) ++sealed;
      if (childrenSealed.blank() && !db.IND.SEALDATE.blank()) childrenSealed = db.IND.SEALDATE;
    }
  }
  // Sealed and total, each right-justified in two positions, joined by "/".
  char count[] = "  /  ";
  const auto two = [](char* at, int n) {
    if (n > 99) {
      at[0] = at[1] = '*';
      return;
    }
    if (n >= 10) at[0] = static_cast<char>('0' + n / 10);
    at[1] = static_cast<char>('0' + n % 10);
  };
  two(count, sealed);
  two(count + 3, total);
  char name[kShownNameLength];
  const std::string_view shown(name, displayName(ind.NAME.view(), name));
  return line.whole(rin, ind.SEX, shown, ind.MRIN[1], ind.MRIN[2] > 0 ? "*"sv : ""sv,
                    ind.BAPDATE, ind.BAPTEMP, ind.ENDDATE, ind.ENDTEMP, ind.SEALDATE, ind.SEALTEMP,
                    spouseSealed, spouseTemple, childrenSealed, std::string_view(count, 5));
}

}  // namespace

namespace lists {

int printOrdinanceCheck(Program& p, PrintJob& job, int rin, const std::function<void(int)>& progress) {
  Database& db = p.db;
  if (rin < 1 || rin > db.INDIVID.records()) return 0;
  readReportSettings(p);
  if (!readLiveIndividual(db, rin)) return 0;
  const std::string ancestorsOf = centred("Ancestors of " + displayName(db.IND.NAME.view()), 50);

  Report report(job, kReport);
  report.setHeader({db.DR.SETUP1, reportTitle(p), ancestorsOf, db.DR.SETUP2, reportToday(p)});
  report.header();

  // ANCESTOR_QUEUE, 1-based: each individual's parents are appended behind
  // the generation being printed, until the queue is full.
  LineFormat line(kDetail);
  std::array<int16_t, kQueueSize + 1> queue{};
  queue[1] = static_cast<int16_t>(rin);
  int written = 1;
  const auto append = [&](int16_t parent) {
    if (parent != 0 && written < kQueueSize) queue[static_cast<std::size_t>(++written)] = parent;
  };
  int r = 1;
  for (; r <= kQueueSize && queue[static_cast<std::size_t>(r)] != 0; ++r) {
    if (progress) progress(r);
    const int16_t at = queue[static_cast<std::size_t>(r)];
    queue[static_cast<std::size_t>(r)] = 0;
    // An ancestor who is not there (deleted, past the end) has no line and
    // no parents of his own.
    if (!readLiveIndividual(db, at)) continue;
    const IndRecord ind = db.IND;
    if (ind.PAR_MRIN != 0 && readLiveMarriage(db, ind.PAR_MRIN)) {
      const int16_t father = db.MAR.HUSBAND, mother = db.MAR.WIFE;
      append(father);
      append(mother);
    }
    report.print(kWholeLine, detailLine(db, line, at, ind));
  }
  report.close();
  return r - 1;
}

}  // namespace lists

void ORDCHK(Program& p) {
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 10, .cols = 28, .ruleRows = {3, 7}}));
  int16_t begin = 0;
  w.bind(kBegin, begin);
  for (;;) {
    w.display(kBegin);
    const Accepted a = w.accept();
    if (a.key == kEsc) return;
    if (a.key == kF5) {
      begin = NAMESEARCH(p, SearchFor::kAnyone);
    } else if (a.key == kF3) {
      w.update(kBegin);   // a RIN typed without Enter counts
      PrintJob job(p);
      // The position is brought to the screen now and then, which is what
      // the eye can follow, and when the list ends.
      const int last = lists::printOrdinanceCheck(p, job, begin, [&](int r) {
        if (r % 32 != 1) return;
        w.show(kNow, static_cast<long>(r));
        p.scr.refresh();
      });
      if (last > 0) w.show(kNow, static_cast<long>(last));
      job.finish();
    }
  }
}

}  // namespace kl
