// The chart command: open the database for reading, lay the chart out, draw
// it into a temporary file beside the target and rename it into place.
#include "charts/charts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "charts/chart_layout.h"
#include "charts/chart_people.h"
#include "charts/chart_render.h"
#include "foundation/data/database.h"
#include "foundation/data/record_rules.h"
#include "foundation/host/atomic_file.h"

namespace kl {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative value other than
// EOF, which a plain char can hold for a byte of 0x80 or above.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// The size test is strict, so a string that is nothing but the tail, such as ".pdf", does not
// count as ending in it.
bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// 65536 bytes: both the room reserved for the gathering buffer in writeChart and the size from
// which a block bypasses it.
constexpr std::size_t kWriteSize = 1 << 16;

// Thrown by the store's fatal handler and caught at the end of writeChart, carrying the file's
// name and error code for the message.
struct CannotRead {
  std::string file;
  int code;
};

}  // namespace

bool isChartFile(const std::string& file) {
  const std::string l = lower(file);
  return endsWith(l, ".pdf") || endsWith(l, ".svg") || endsWith(l, ".png");
}

// Paper and file ending are checked before the database is touched, so a bad request returns 2
// with nothing opened.
int writeChart(const ChartRequest& request, std::ostream& out, std::ostream& err) {
  const bool pedigree = request.kind == ChartRequest::kPedigree;
  const bool fan = request.kind == ChartRequest::kFan;
  const std::optional<chart::Paper> named = chart::paperNamed(request.paper);
  if (!named) {
    err << "kinledger: unknown paper '" << request.paper << "' (a4, letter or a3)\n";
    return 2;
  }
  if (!isChartFile(request.file)) {
    err << "kinledger: " << request.file << ": the chart file must end in .pdf, .svg or .png\n";
    return 2;
  }
  chart::Paper paper = *named;
  if (request.landscape) std::swap(paper.width, paper.height);
  // Zero or a negative count takes the kind's default, so a fan asked for with 0 gets 5
  // generations.
  const int generations = request.generations > 0 ? request.generations
                          : pedigree                 ? kPedigreeGenerations
                          : fan                      ? kFanGenerations
                                                     : kDescendantGenerations;

  // Trailing slashes go, so "data//" becomes "data", but a lone "/" stays as the root directory.
  std::string dir = request.dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    throw CannotRead{file, code};
  });
  if (!db.store.attachSnapshot(dir)) {
    err << "kinledger: cannot read the database in " << dir << ": " << db.error() << "\n";
    return 2;
  }
  db.nameFilesIn(dir);
  // A non-null result is the file that failed to open. The snapshot is attached by now, so this
  // exit has to detach it.
  if (const StoreFile* file = db.openDataFiles()) {
    err << "kinledger: cannot open " << file->name() << ": " << db.error() << "\n";
    db.store.detach();
    return 2;
  }

  int status = 0;
  try {
    // Asked before the output file is created, so an unknown RIN returns 1 without touching the
    // target.
    if (!readLiveIndividual(db, request.rin)) {
      err << "kinledger: there is no individual with RIN " << request.rin << " in " << dir << "\n";
      db.store.detach();
      return 1;
    }
    chart::DatabaseFamilies family(db);
    const std::string ending = lower(request.file);
    // PDF needs no test of its own: isChartFile has already turned away other endings.
    const chart::Format format = endsWith(ending, ".svg")   ? chart::Format::kSvg
                                 : endsWith(ending, ".png") ? chart::Format::kPng
                                                            : chart::Format::kPdf;
    chart::Style style;
    style.blankGenerations = request.blankGenerations;
    chart::Chart c = pedigree ? chart::layoutPedigree(family, request.rin, generations, paper, style)
                     : fan    ? chart::layoutFan(family, request.rin, generations, request.fanDegrees, paper, style)
                              : chart::layoutDescendants(family, request.rin, generations, paper, style);
    if (request.kind == ChartRequest::kDescendants && format != chart::Format::kPdf) chart::putOnOneSheet(c);
    // Taken from the final chart, after any move to one sheet, because renderChart expects one
    // text per box.
    const std::vector<chart::BoxText> texts = chart::boxTexts(db, c);
    const std::string title = std::string(pedigree ? "Pedigree of " : fan ? "Ancestors of " : "Descendants of ") +
                              chart::displayName(db, request.rin) + " (RIN " + std::to_string(request.rin) + ")";

    AtomicFile file(request.file);
    std::string error;
    if (file.ok()) {
      // cairo hands over its bytes a few at a time: gathered into large
      // writes, not a system call each.
      std::vector<unsigned char> pending;
      pending.reserve(kWriteSize);
      // An empty buffer counts as success. The buffer is cleared even when the write fails.
      auto flush = [&] {
        const bool ok = pending.empty() || file.write(pending.data(), pending.size());
        pending.clear();
        return ok;
      };
      // Buffered bytes go out before a large block is written directly, which keeps the file in
      // order. With 60000 bytes pending and 10000 arriving, 70000 exceeds 65536, so the 60000 are
      // written and the 10000 start the buffer again. It thus never outgrows its reserve.
      const chart::Sink sink = [&](const unsigned char* data, std::size_t n) {
        if (pending.size() + n > kWriteSize && !flush()) return false;
        if (n >= kWriteSize) return file.write(data, n);
        pending.insert(pending.end(), data, data + n);
        return true;
      };
      const bool drawn = chart::renderChart(c, texts, title, format, sink, error, request.dpi);
      // The last bytes are usually still in the buffer, so the flush must succeed before the
      // commit; otherwise the target would be replaced by a truncated chart.
      if (drawn && flush()) file.commit();
    }
    // When only the last flush fails, renderChart has already succeeded and left no message, so
    // file.ok() has to be asked as well.
    if (!file.ok() || !error.empty()) {
      err << "kinledger: cannot write " << request.file << ": " << (file.ok() ? error : file.error()) << "\n";
      status = 2;
    } else {
      const std::size_t pages = c.pages.size();
      out << "Wrote " << title << ": " << c.boxes.size() << (c.boxes.size() == 1 ? " box" : " boxes") << " on "
          << pages << (pages == 1 ? " page" : " pages") << " to " << request.file << ".\n";
    }
  } catch (const CannotRead& e) {
    err << "kinledger: cannot read " << e.file << ": " << errorText(e.code) << "\n";
    status = 2;
  }
  // Reached after success, a write error or a caught read error. The objects made from db inside
  // the try block are destroyed by then.
  db.store.detach();
  return status;
}

}  // namespace kl
