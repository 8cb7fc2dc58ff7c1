// Report output: page breaks, the bytes of blocks, field formats, and the
// output of one print command.
#include "reports/report_output.h"

#include <algorithm>
#include <cstring>

#include "foundation/screen/screen.h"

namespace kl {
namespace {

constexpr char kCR = '\x0D';

}  // namespace

void formatNumberInto(char* out, long long number, int width, Format format) {
  if (width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  if (format == Format::kText) {   // a number has no text
    std::memset(out, ' ', w);
    return;
  }
  const bool negative = number < 0;
  const unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(number)
                                        : static_cast<unsigned long long>(number);
  // The digits from the right; in 32 bits when they fit (RINs and counts
  // always do), as those divisions are the cheaper ones.
  // Two digits a division, from a table of the pairs.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char d[24];
  char* first = d + sizeof d;
  const auto digits = [&first](auto v) {
    while (v >= 100) {
      const auto pair = static_cast<std::size_t>(v % 100) * 2;
      v /= 100;
      first -= 2;
      first[0] = kPairs[pair];
      first[1] = kPairs[pair + 1];
    }
    if (v >= 10) {
      first -= 2;
      first[0] = kPairs[v * 2];
      first[1] = kPairs[v * 2 + 1];
    } else {
      *--first = static_cast<char>('0' + v);
    }
  };
  if (u <= 0xFFFFFFFFULL)
    digits(static_cast<uint32_t>(u));
  else
    digits(u);
  const auto n = static_cast<std::size_t>(d + sizeof d - first);
  const std::size_t need = n + (negative ? 1 : 0);
  if (need > w) {
    std::memset(out, '*', w);
    return;
  }
  std::size_t at = 0;
  if (format == Format::kZeros) {
    if (negative) out[at++] = '-';
    while (at < w - n) out[at++] = '0';
  } else {
    while (at < w - need) out[at++] = ' ';
    if (negative) out[at++] = '-';
  }
  std::memcpy(out + at, first, n);
}

void formatFieldInto(char* out, const Value& v, int width, Format format) {
  if (v.isNumber)
    formatNumberInto(out, v.number, width, format);
  else
    formatTextInto(out, v.text(), width, format);
}

std::string formatField(const Value& v, int width, Format format) {
  if (width <= 0) return {};
  std::string s(static_cast<std::size_t>(width), ' ');
  formatFieldInto(s.data(), v, width, format);
  return s;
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
  pending().append(bytes);
  written();
}

void PrintJob::open() {
  out_ = p_.host.openOutput(p_.db.DR.PORT.view(), p_.START_PATH, p_.db.store.dataDirectory());
  buffer_.reserve(kFlushAt * 2);
}

void PrintJob::drain() {
  if (finished_) buffer_.clear();   // nothing goes out after the end
  else flush();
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
    pad.append(static_cast<std::size_t>(def_.pageLength - lines_), '\x0A');
  job_.write(pad);
  if (def_.footer) {
    write(*def_.footer, footerValues_);
    lines_ += def_.footer->lines;
  }
}

void Report::print(const Block& b, std::span<const Value> v) {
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
void Report::write(const Block& b, std::span<const Value> v) {
  std::string& out = job_.pending();
  std::size_t next = 0;   // the next value
  for (int line = 1; line <= b.lines; ++line) {
    bool any = false;
    std::size_t start = out.size();
    for (const Piece& piece : b.pieces) {
      if (piece.line != line) continue;
      if (!any && line > 1) {
        out += kCR;
        ++start;
      }
      any = true;
      const std::size_t at = start + static_cast<std::size_t>(std::max(piece.col, 1) - 1);
      const std::size_t n = piece.width > 0    ? static_cast<std::size_t>(piece.width)
                            : piece.repeat > 0 ? static_cast<std::size_t>(piece.repeat)
                                               : piece.text.size();
      // A text field at the end of the line so far is appended as it is.
      if (at == out.size() && piece.width > 0 && piece.format == Format::kText && next < v.size() &&
          !v[next].isNumber) {
        const std::string_view t = v[next++].text().substr(0, n);
        out.append(t);
        if (t.size() < n) out.append(n - t.size(), ' ');
        continue;
      }
      if (out.size() < at + n) out.resize(at + n, ' ');
      char* to = out.data() + at;
      if (piece.width > 0) {
        if (piece.format == Format::kPage)
          formatFieldInto(to, Value(page_), piece.width, Format::kNumber);
        else if (next < v.size())
          formatFieldInto(to, v[next++], piece.width, piece.format);
        else
          std::memset(to, ' ', n);
      } else if (piece.repeat > 0) {
        std::memset(to, piece.text.empty() ? ' ' : piece.text[0], n);
      } else if (n > 0) {
        std::memcpy(to, piece.text.data(), n);
      }
    }
    out += '\x0A';
  }
  if (b.eject)
    out += b.lines > 0 ? std::string_view("\r\f\r\r") : std::string_view("\f\r\r");
  else if (b.lines > 0)
    out.append({'\r', '\r'});   // two stores, not a copy of two bytes
  job_.written();
}

}  // namespace kl
