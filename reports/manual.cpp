// Printing the manual: "manual.txt" of the current directory, line by line,
// as a report without header, footer or page breaks.
#include "foundation/host/host.h"
#include "reports/manual_text.h"
#include "reports/report_output.h"
#include "reports/reports.h"

namespace kl {

std::vector<std::string> manualLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line(kManualLineWidth, ' ');
  std::size_t at = 0;
  bool any = false;   // the current line has begun
  for (const char c : bytes) {
    if (c == '\x1a') break;
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.assign(kManualLineWidth, ' ');
      at = 0;
      any = false;
    } else if (c == '\r') {
      at = 0;
    } else if (c == '\t') {
      at = (at / 8 + 1) * 8;
    } else {
      if (at < kManualLineWidth) line[at] = c;
      ++at;
    }
  }
  if (any) lines.push_back(line);   // a last line without its line end
  return lines;
}

namespace {

enum : int { kMessage = 1 };

constexpr Text kTexts[] = {
    {2, 4, "PRINT THE KINLEDGER MANUAL"},
    {6, 4, "F1-Help  F3-Print Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 4, .col = 4, .width = 25},
};
constexpr WindowLayout kWindow{.rows = 7, .cols = 31, .colour = 0x07, .help = "print",
                               .texts = kTexts, .fields = kFields};

constexpr Piece kLinePieces[] = {field(1, 1, static_cast<int>(kManualLineWidth))};
constexpr Block kLine{1, kLinePieces};
constexpr ReportDef kManualReport{nullptr, nullptr, 0};

void printManual(Program& p) {
  readReportSettings(p);
  std::string bytes;
  // A missing manual prints nothing.
  const std::string dir = p.host.currentDirectory();
  if (!p.host.readTextFile(dir.empty() ? "manual.txt" : joinPath(dir, "manual.txt"), bytes)) bytes.clear();
  PrintJob job(p);
  Report report(job, kManualReport);
  for (const std::string& line : manualLines(bytes)) report.print(kLine, {line});
  report.close();
  job.finish();
}

}  // namespace

void MANUAL(Program& p) {
  Window w(p.scr, kWindow,
           popupParts(PopupStyle{.rows = 7, .cols = 31, .ruleRows = {3, 5}, .titleRow = 0}));
  for (;;) {
    const Accepted a = w.accept();
    if (a.key == kEsc) return;
    if (a.key != kF3) continue;
    w.show(kMessage, "Please wait. Printing...");
    p.scr.refresh();
    printManual(p);
    w.show(kMessage, "Printing complete.");
  }
}

}  // namespace kl
