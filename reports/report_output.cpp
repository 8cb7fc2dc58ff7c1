// Report output: page breaks, the bytes of blocks, field formats, and the
// output of one print command.
#include "reports/report_output.h"

#include <algorithm>

#include "foundation/screen/screen.h"

namespace kl {
namespace {

constexpr char kLF = '\x0A';
constexpr char kCR = '\x0D';
constexpr char kFF = '\x0C';
constexpr std::size_t kFlushAt = 1 << 16;

std::string digits(long long n) {
  std::string s;
  unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    s.insert(s.begin(), static_cast<char>('0' + u % 10));
    u /= 10;
  } while (u != 0);
  return s;
}

}  // namespace

std::string formatField(const Value& v, int width, Format format) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (format == Format::kText || !v.isNumber) {
    std::string s = v.text.substr(0, w);
    s.resize(w, ' ');
    if (format != Format::kText) {   // a text in a number field: right-justified
      std::string t = v.text.substr(0, w);
      s = std::string(w - t.size(), ' ') + t;
    }
    return s;
  }
  const bool negative = v.number < 0;
  std::string d = digits(v.number);
  const std::size_t need = d.size() + (negative ? 1 : 0);
  if (need > w) return std::string(w, '*');
  if (format == Format::kZeros) return (negative ? "-" : "") + std::string(w - need, '0') + d;
  return std::string(w - need, ' ') + (negative ? "-" : "") + d;
}

std::string reportDate(const Date& d) {
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const char* month = d.month >= 1 && d.month <= 12 ? kMonths[d.month - 1] : "   ";
  return std::string(month) + " " + formatField(Value(d.day), 2, Format::kNumber) + "," +
         formatField(Value(d.year), 4, Format::kZeros);
}

std::string centred(std::string_view s, int width) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  if (s.size() > w) s = s.substr(0, w);
  const std::size_t left = (w - s.size()) / 2;
  std::string out(left, ' ');
  out += s;
  out.resize(w, ' ');
  return out;
}

void readReportSettings(Program& p) {
  p.db.USERID.get(1);
  // The configuration lives in the start directory and is closed between
  // uses; when it cannot be opened DR keeps what start-up left in it.
  if (p.db.CONFIG.isOpen() || p.db.CONFIG.open()) {
    const DrRecord keep = p.db.DR;
    if (!p.db.CONFIG.get(1)) p.db.DR = keep;
    p.db.CONFIG.close();
  }
}

std::string reportTitle(Program& p) { return centred(p.db.USR.RTITLE.view(), 50); }
std::string reportToday(Program& p) { return reportDate(p.host.today()); }

// ----- PrintJob --------------------------------------------------------------

PrintJob::PrintJob(Program& p) : p_(p) {}

PrintJob::~PrintJob() {
  if (!finished_ && out_) {
    flush();
    out_->close();
  }
}

void PrintJob::write(std::string_view bytes) {
  if (finished_) return;
  if (!out_) {
    out_ = p_.host.openOutput(p_.db.DR.PORT.view(), p_.START_PATH, p_.db.store.dataDirectory());
    buffer_.reserve(kFlushAt * 2);
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void PrintJob::flush() {
  if (!out_ || buffer_.empty()) return;
  out_->write(buffer_);   // the output keeps its first failure
  buffer_.clear();
}

bool PrintJob::finish() {
  if (finished_) return error_.empty();
  finished_ = true;
  if (!out_) return true;
  flush();
  if (!out_->close()) error_ = out_->error().empty() ? "WRITE FAULT" : out_->error();
  out_.reset();
  if (error_.empty()) return true;

  // One message, one key; nothing of the database was written.
  const std::string first = "The report was not printed:";
  const std::string why = error_.substr(0, 70);
  const int cols = static_cast<int>(std::max(first.size(), why.size())) + 5;
  const Text texts[] = {{2, 4, first}, {3, 4, why}};
  const WindowLayout box{.rows = 5, .cols = cols, .colour = 0x07, .texts = texts};
  Window w(p_.scr, box, boxParts(5, cols));
  p_.scr.ask();
  return false;
}

// ----- Report ----------------------------------------------------------------

Report::Report(PrintJob& job, const ReportDef& def) : job_(job), def_(def) {}

Report::~Report() { close(); }

void Report::open() {
  open_ = true;
  lines_ = 0;
  page_ = 0;
  printHeader();
}

void Report::header() {
  if (!open_)
    open();
  else
    printHeader();
}

void Report::printHeader() {
  ++page_;
  if (def_.header) write(*def_.header, headerValues_);
  lines_ = 0;
}

void Report::printFooter() {
  std::string pad(1, kCR);
  if (def_.pageLength != 0 && lines_ <= def_.pageLength)
    pad.append(static_cast<std::size_t>(def_.pageLength - lines_), kLF);
  job_.write(pad);
  if (def_.footer) {
    write(*def_.footer, footerValues_);
    lines_ += def_.footer->lines;
  }
}

void Report::print(const Block& b, const Values& v) {
  if (!open_) open();
  if (def_.pageLength != 0 && lines_ + b.lines > def_.pageLength) {
    printFooter();
    printHeader();
  }
  write(b, v);
  lines_ += b.lines;
}

void Report::close() {
  if (!open_) return;
  if (def_.footer) printFooter();
  open_ = false;
}

// The bytes of a block: the first line and LF; each further line CR, its
// text and LF (a blank line a bare LF); then CR CR, or for an ejecting
// footer CR FF CR CR (FF CR CR when it has no lines).
void Report::write(const Block& b, const Values& v) {
  std::string out;
  std::size_t next = 0;   // the next value
  for (int line = 1; line <= b.lines; ++line) {
    line_.clear();
    bool any = false;
    for (const Piece& piece : b.pieces) {
      if (piece.line != line) continue;
      any = true;
      std::string s;
      if (piece.width > 0) {
        if (piece.format == Format::kPage)
          s = formatField(Value(page_), piece.width, Format::kNumber);
        else
          s = next < v.size() ? formatField(v[next++], piece.width, piece.format)
                              : std::string(static_cast<std::size_t>(piece.width), ' ');
      } else if (piece.repeat > 0) {
        s.assign(static_cast<std::size_t>(piece.repeat), piece.text.empty() ? ' ' : piece.text[0]);
      } else {
        s = piece.text;
      }
      const std::size_t at = static_cast<std::size_t>(std::max(piece.col, 1) - 1);
      if (line_.size() < at + s.size()) line_.resize(at + s.size(), ' ');
      line_.replace(at, s.size(), s);
    }
    if (line > 1 && any) out += kCR;
    out += line_;
    out += kLF;
  }
  if (b.eject) {
    if (b.lines > 0) out += kCR;
    out += kFF;
    out += kCR;
    out += kCR;
  } else if (b.lines > 0) {
    out += kCR;
    out += kCR;
  }
  job_.write(out);
}

}  // namespace kl
