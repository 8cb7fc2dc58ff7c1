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

#include "charts/chart_layout.h"
#include "charts/chart_people.h"
#include "charts/chart_render.h"
#include "foundation/data/database.h"
#include "foundation/data/record_rules.h"

namespace kl {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct CannotRead {
  std::string file;
  int code;
};

// A file written whole or not at all: bytes go to a temporary file in the
// same directory, renamed over the target when everything is written.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target) : target_(target), temp_(target + ".XXXXXX") {
    fd_ = mkstemp(temp_.data());
    created_ = fd_ >= 0;
    if (!created_) error_ = std::strerror(errno);
  }
  ~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !done_) unlink(temp_.c_str());
  }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool write(const unsigned char* data, std::size_t length) {
    while (length > 0 && ok()) {
      const ssize_t n = ::write(fd_, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      data += n;
      length -= static_cast<std::size_t>(n);
    }
    return ok();
  }
  bool finish() {
    if (!ok()) return false;
    // mkstemp makes the file 0600; a chart is as readable as any file the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    if (close(fd_) != 0) error_ = std::strerror(errno);
    fd_ = -1;
    if (ok() && std::rename(temp_.c_str(), target_.c_str()) != 0) error_ = std::strerror(errno);
    done_ = ok();
    return done_;
  }

 private:
  std::string target_, temp_;
  int fd_ = -1;
  bool created_ = false;
  bool done_ = false;
  std::string error_;
};

}  // namespace

bool isChartFile(const std::string& file) {
  const std::string l = lower(file);
  return endsWith(l, ".pdf") || endsWith(l, ".svg");
}

int writeChart(const ChartRequest& request, std::ostream& out, std::ostream& err) {
  const bool pedigree = request.kind == ChartRequest::kPedigree;
  const std::optional<chart::Paper> named = chart::paperNamed(request.paper);
  if (!named) {
    err << "kinledger: unknown paper '" << request.paper << "' (a4, letter or a3)\n";
    return 2;
  }
  if (!isChartFile(request.file)) {
    err << "kinledger: " << request.file << ": the chart file must end in .pdf or .svg\n";
    return 2;
  }
  chart::Paper paper = *named;
  if (request.landscape) std::swap(paper.width, paper.height);
  const int generations = request.generations > 0 ? request.generations
                                                  : pedigree ? kPedigreeGenerations : kDescendantGenerations;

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
  for (StoreFile* file : db.dataFiles()) {
    if (!file->open()) {
      err << "kinledger: cannot open " << file->name() << ": " << db.error() << "\n";
      db.store.detach();
      return 2;
    }
  }

  int status = 0;
  try {
    if (!readLiveIndividual(db, request.rin)) {
      err << "kinledger: there is no individual with RIN " << request.rin << " in " << dir << "\n";
      db.store.detach();
      return 1;
    }
    chart::DatabaseFamilies family(db);
    const chart::Format format = endsWith(lower(request.file), ".svg") ? chart::Format::kSvg : chart::Format::kPdf;
    chart::Chart c = pedigree ? chart::layoutPedigree(family, request.rin, generations, paper)
                              : chart::layoutDescendants(family, request.rin, generations, paper);
    if (!pedigree && format == chart::Format::kSvg) chart::putOnOneSheet(c);
    const std::vector<chart::BoxText> texts = chart::boxTexts(db, c);
    const std::string title = std::string(pedigree ? "Pedigree of " : "Descendants of ") +
                              chart::displayName(db, request.rin) + " (RIN " + std::to_string(request.rin) + ")";

    AtomicFile file(request.file);
    std::string error;
    if (file.ok()) {
      const chart::Sink sink = [&file](const unsigned char* data, std::size_t n) { return file.write(data, n); };
      const bool drawn = chart::renderChart(c, texts, title, format, sink, error);
      if (drawn) file.finish();
    }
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
  db.store.detach();
  return status;
}

}  // namespace kl
