// Report output: every printed report is a definition of fixed blocks (a
// page header, detail blocks, a footer), printed through one engine that
// owns the page breaks, the bytes and the field formats.
//
// How to write a report:
//
//   1. Blocks are constexpr tables of pieces, in the order of the layout:
//        constexpr Piece kHeaderPieces[] = {
//            field(1, 1, 80),                        // DR.SETUP1
//            field(2, 17, 50),                       // the title, centred already
//            text(3, 35, "PEDIGREE CHART"),
//            rule(13, 1, "=", 131),                  // 131 "="
//            pageField(5, 119, 3),                   // the page counter, filled in
//        };
//        constexpr Block kHeader{14, kHeaderPieces};          // 14 lines
//        constexpr Block kFooter{0, {}, /*eject=*/true};      // page eject only
//        constexpr ReportDef kReport{&kHeader, &kFooter, 61};  // 61 lines a page
//      A line with no piece is a blank line. Fields take their values in table
//      order (a page field takes none); field(l, c, 5, Format::kZeros) prints
//      a RIN as 00012, Format::kNumber a count with leading blanks.
//
//   2. One print command (one key that prints, however many sheets or charts)
//      is one PrintJob: it opens the output named by DR.PORT at the first byte
//      and closes it at finish(), which tells the user once when the output
//      failed (a print command that cannot run, a full disk). Call
//      readReportSettings(p) first, so DR and USR hold record 1 of the
//      configuration and of the submitter file.
//
//   3. Each chart, sheet or list is one Report run on the job:
//        PrintJob job(p);
//        Report r(job, kReport);
//        r.setHeader({p.db.DR.SETUP1, reportTitle(p), ...});   // kept for every page
//        r.header();                       // opens and prints the header; a list
//                                          // must call it to print an empty page
//        r.print(kDetail, {rin, name});    // breaks the page first when it would not fit
//        r.close();                        // pads and ejects the last page
//        ... more runs on the same job ...
//        job.finish();
//      A Report that printed nothing writes nothing when it closes. Closing a
//      run and starting another on the same job starts at page 1 again but
//      keeps the output: the file is emptied once per print command.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/fixed_text.h"
#include "foundation/host/host.h"
#include "foundation/program/program.h"

namespace kl {

// How a field's value is written into its width.
enum class Format : uint8_t {
  kText,     // the first `width` characters, padded with blanks
  kZeros,    // RIN and MRIN: right-justified with leading zeros (12 in 4 -> 0012)
  kNumber,   // right-justified with leading blanks; 0 prints as 0
  kPage,     // the report's page counter, as kNumber; takes no value
};

// One piece of a block line (line and column 1-based): a fixed text, a text
// of one character repeated, or a field (width > 0).
struct Piece {
  int line = 1;
  int col = 1;
  std::string_view text = {};
  int repeat = 0;      // > 0: text[0] this many times
  int width = 0;       // > 0: a field
  Format format = Format::kText;
};
constexpr Piece text(int line, int col, std::string_view t) { return Piece{line, col, t}; }
constexpr Piece rule(int line, int col, std::string_view ch, int count) {
  return Piece{line, col, ch, count};
}
constexpr Piece field(int line, int col, int width, Format f = Format::kText) {
  return Piece{line, col, {}, 0, width, f};
}
constexpr Piece pageField(int line, int col, int width) {
  return Piece{line, col, {}, 0, width, Format::kPage};
}

// A block: a fixed number of lines. `eject` marks a footer that ends the
// page with a form feed.
struct Block {
  int lines = 0;
  std::span<const Piece> pieces = {};
  bool eject = false;
};

// A report: its header and footer (either may be absent) and the number of
// detail lines a page holds (0: no automatic page breaks).
struct ReportDef {
  const Block* header = nullptr;
  const Block* footer = nullptr;
  int pageLength = 0;
};

// A field's value: a text or a number. A text given as a view (a string
// literal, a record field, a std::string lvalue) is not copied: the Values
// passed to print() need only live through the call. setHeader and
// setFooter keep their own copies.
struct Value {
  long long number = 0;
  bool isNumber = false;

  Value(std::string_view s) : view_(s) {}             // NOLINT: implicit by design
  Value(const char* s) : view_(s) {}                  // NOLINT
  Value(const std::string& s) : view_(s) {}           // NOLINT
  Value(std::string&& s) : owned_(std::move(s)), owns_(true) {}  // NOLINT
  template <std::size_t N>
  Value(const FixedString<N>& s) : view_(s.view()) {} // NOLINT
  Value(int n) : number(n), isNumber(true) {}         // NOLINT
  Value(long n) : number(n), isNumber(true) {}        // NOLINT
  Value(long long n) : number(n), isNumber(true) {}   // NOLINT
  Value(Short n) : number(static_cast<int16_t>(n)), isNumber(true) {}  // NOLINT

  std::string_view text() const { return owns_ ? std::string_view(owned_) : view_; }
  // The same value holding its own copy of the text.
  Value owned() const {
    Value v = *this;
    if (!owns_) {
      v.owned_ = std::string(view_);
      v.owns_ = true;
    }
    return v;
  }

 private:
  std::string_view view_;
  std::string owned_;
  bool owns_ = false;
};
using Values = std::vector<Value>;

// ----- Formats ---------------------------------------------------------------

// A value written into `width` positions by `format`; a number with more
// digits than positions prints as asterisks filling the field.
std::string formatField(const Value& v, int width, Format format);
// The same, written over `width` bytes at `out`.
void formatFieldInto(char* out, const Value& v, int width, Format format);
// The same for a text and for a number, without making a Value (a number
// in a text field prints blank).
void formatNumberInto(char* out, long long number, int width, Format format);
// Here, to be inlined into the line formats of the long lists.
inline void formatTextInto(char* out, std::string_view t, int width, Format format) {
  if (width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  const std::size_t n = t.size() < w ? t.size() : w;
  // A text in a number field is right-justified like a number.
  const std::size_t lead = format == Format::kText ? 0 : w - n;
  // Only the calls that write something: a list line has a dozen fields,
  // most filled to the last position.
  if (lead > 0) std::memset(out, ' ', lead);
  if (n > 0) std::memcpy(out + lead, t.data(), n);
  if (lead + n < w) std::memset(out + lead + n, ' ', w - lead - n);
}
// The report date: "DEC 21,1987", "MAR  5,1851" (11 characters).
std::string reportDate(const Date& d);
// `s` without outer blanks, centred in `width`; an odd blank goes right.
std::string centred(std::string_view s, int width);

// Reads record 1 of the submitter file into USR and record 1 of the
// configuration into DR. A record that cannot be read leaves its buffer as
// the store leaves it (blank); a missing configuration keeps DR as it is.
void readReportSettings(Program& p);
// USR.RTITLE centred in 50; today's date in the report format.
std::string reportTitle(Program& p);
std::string reportToday(Program& p);

// ----- Output ----------------------------------------------------------------

// The output of one print command. Opens DR.PORT (see Host::openOutput) at
// the first byte written; finish() closes it. Bytes are gathered and written
// in large pieces.
class PrintJob {
 public:
  explicit PrintJob(Program& p);
  ~PrintJob();   // finish(), quietly when it was not called
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  void write(std::string_view bytes);
  // The bytes not yet written, for appending in place; the output is open.
  // Call written() after appending.
  // Inline: the long lists ask for them on every line.
  std::string& pending() {
    if (!out_ && !finished_) open();
    return buffer_;
  }
  void written() {
    if (finished_ || buffer_.size() >= kFlushAt) drain();
  }
  // Closes the output. False when a write, the close or the print command
  // failed; the user is then told once in a message box (one key).
  bool finish();
  bool opened() const { return out_ != nullptr; }
  const std::string& error() const { return error_; }
  Program& program() { return p_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  void open();
  void drain();   // written() past kFlushAt or after finish()
  void flush();
  Program& p_;
  std::unique_ptr<Output> out_;
  std::string buffer_;
  std::string error_;
  bool finished_ = false;
};

// One run of a report on a job: opened by its first printed block (which
// prints the header first), closed by close().
class Report {
 public:
  Report(PrintJob& job, const ReportDef& def);
  ~Report();   // close()
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Values of the header's and footer's fields, used for every page.
  void setHeader(std::initializer_list<Value> v) { headerValues_ = ownedCopy(v); }
  void setFooter(std::initializer_list<Value> v) { footerValues_ = ownedCopy(v); }
  void setHeader(const Values& v) { headerValues_ = ownedCopy(v); }
  void setFooter(const Values& v) { footerValues_ = ownedCopy(v); }

  // Opens the report when closed; otherwise starts a new page (without a
  // footer before it).
  void header();
  // A detail block; when the page length is set and the block would not fit,
  // the footer and a new header come first.
  void print(const Block& b, std::initializer_list<Value> v = {}) { print(b, std::span<const Value>(v.begin(), v.size())); }
  void print(const Block& b, const Values& v) { print(b, std::span<const Value>(v)); }
  void print(const Block& b, std::span<const Value> v);
  // Pads and ejects the last page (when there is a footer) and ends the run.
  // Nothing happens when the run printed nothing.
  void close();

  bool isOpen() const { return open_; }
  int page() const { return page_; }
  int linesOnPage() const { return lines_; }

 private:
  void open();
  void printHeader();
  void printFooter();
  void write(const Block& b, std::span<const Value> v);
  template <typename List>
  static Values ownedCopy(const List& list) {
    Values out;
    for (const Value& v : list) out.push_back(v.owned());
    return out;
  }

  PrintJob& job_;
  const ReportDef& def_;
  Values headerValues_, footerValues_;
  bool open_ = false;
  int page_ = 0;
  int lines_ = 0;
};

}  // namespace kl
