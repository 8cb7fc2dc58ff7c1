#include "app/gedcom_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/cli.h"
#include "foundation/data/database.h"
#include "foundation/host/atomic_file.h"
#include "foundation/host/host.h"
#include "interchange/gedcom.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

struct CannotOpen {
  std::string file;
  int code;
};

std::ostream* progressStream(std::ostream& err) { return isatty(STDERR_FILENO) ? &err : nullptr; }

// Whether `file` would overwrite a file of the database in `dir`.
bool partOfDatabase(const std::string& dir, const std::string& file) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
  const fs::path home = fs::weakly_canonical(fs::absolute(dir, ec), ec);
  if (target.parent_path() != home) return false;
  const std::string name = target.filename().string();
  for (const char* data : kDataFileNames)
    if (name == data) return true;
  if (name == kConfigFileName) return true;
  const std::string ext = target.extension().string();   // key files and the journal: *.k??
  return ext.size() == 4 && ext[1] == 'k';
}

// Writes `bytes` to `path` through a temporary file beside it, synced and
// renamed over: the old file stays whole until the new one is complete.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(errno);
      ::close(fd);
      ::unlink(part.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    why = std::strerror(errno);
    ::unlink(part.c_str());
    return false;
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int exportGedcomCommand(const std::string& dirIn, const std::string& file, std::ostream& out, std::ostream& err,
                        const gedcom::ExportOptions& options) {
  std::string dir = dirIn;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  if (partOfDatabase(dir, file)) {
    err << "kinledger: " << file << " is a file of the database itself; choose another name\n";
    return 2;
  }
  if (fs::is_directory(file, ec)) {
    err << "kinledger: " << file << " is a directory; name a file to write\n";
    return 2;
  }
  Database db;
  db.store.setFatalHandler([](const std::string& f, int code, std::string_view) { throw CannotOpen{f, code}; });
  if (!db.store.attachSnapshot(dir)) {
    err << "kinledger: cannot read " << dir << ": " << db.error() << "\n";
    return 1;
  }
  db.nameFilesIn(dir);
  std::string text;
  gedcom::Counts counts;
  try {
    for (StoreFile* f : db.dataFiles()) {
      if (!f->open()) {   // the data directory alone is enough, as for --check
        err << "kinledger: " << dir << " holds no family database that can be read (" << f->name() << ": "
            << db.error() << ")\n";
        db.store.detach();
        return 1;
      }
    }
    gedcom::Progress progress(progressStream(err), "Exporting");
    text = gedcom::writeGedcom(db, localToday(), counts, &progress, options);
  } catch (const CannotOpen& e) {
    err << "kinledger: cannot read " << e.file << ": " << errorText(e.code) << "\n";
    db.store.detach();
    return 1;
  }
  db.store.detach();
  if (const std::string why = writeWholeFile(file, text); !why.empty()) {
    err << "kinledger: cannot write " << file << ": " << why << "\n";
    return 2;
  }
  out << "Exported " << plural(counts.individuals, "individual", "individuals") << " and "
      << plural(counts.families, "family", "families") << " to " << file << ".\n";
  return 0;
}

namespace {

// Removes the files of a database in `dir` that holds nothing: every data
// file there opens and has no record, and a configuration, when there is
// one, names no other data directory. Opening rolls back a journal first.
// Anything else, or a directory that cannot be read, is left as it is.
void clearEmptyDatabase(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  const fs::path d(dir);
  bool any = fs::exists(d / kConfigFileName, ec);
  for (const char* name : kDataFileNames) any = any || fs::exists(d / name, ec);
  if (!any) return;
  bool empty = true;
  {
    Database db;
    db.store.setFatalHandler([](const std::string&, int, std::string_view) {
      throw std::runtime_error("cannot open");
    });
    if (!db.store.attach(dir)) return;
    try {
      db.nameFilesIn(dir);
      for (StoreFile* f : db.dataFiles())
        if (fs::exists(f->name(), ec)) empty = empty && f->open() && f->records() == 0;
      if (empty && fs::exists(db.CONFIG.name(), ec))
        empty = db.CONFIG.open() && db.CONFIG.records() <= 1 &&
                (db.CONFIG.records() == 0 || (db.CONFIG.get(1) && db.DR.DATAPATH.blank()));
    } catch (const std::exception&) {
      empty = false;
    }
    db.store.detach();
  }
  if (!empty) return;
  for (const char* name : kDataFileNames) fs::remove(d / name, ec);
  for (const char* name : {"individ.key", "place.key", kConfigFileName}) fs::remove(d / name, ec);
}

}  // namespace

int importGedcomCommand(const std::string& file, const std::string& dir, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (const std::string why = readWholeFile(file, bytes); !why.empty()) {
    err << "kinledger: cannot read " << file << ": " << why << "\n";
    return 2;
  }
  gedcom::ImportPlan plan;
  std::string error;
  if (!gedcom::readGedcom(std::move(bytes), plan, error)) {
    err << "kinledger: " << file << ": " << error << "\nNothing was written.\n";
    return 1;
  }

  // A database that holds nothing (an import stopped half-way leaves one,
  // once its journal is rolled back) is made anew; one with data is refused.
  clearEmptyDatabase(dir);

  std::string made;
  gedcom::Progress progress(progressStream(err), "Importing");
  const int status = createDatabase(
      dir, [&](Database& db) { return gedcom::writePlan(db, plan, &progress); }, err, made);
  progress.finish();
  if (status != 0) return 1;

  const std::string reportPath = joinPath(made, kImportReportName);
  std::string report = "What KINLEDGER could not keep of " + file + "\n\n";
  for (const std::string& l : plan.losses) report += l + "\n";
  if (plan.losses.empty()) report += "Nothing: every line of the file was kept.\n";
  std::string why;
  const bool reported = writeWhole(reportPath, report, why);

  const auto& c = plan.counts;
  out << "Imported " << plural(c.individuals, "individual", "individuals") << ", "
      << plural(c.families, "family", "families") << ", " << plural(c.places, "place", "places") << " and "
      << plural(c.noteLines, "note line", "note lines") << " into " << made << ".\n";
  if (plan.losses.empty()) {
    out << "Everything in the file was kept.\n";
  } else {
    out << plural(static_cast<long>(plan.losses.size()), "item", "items")
        << " did not fit the records; they are listed in " << reportPath << ".\n";
  }
  if (!reported) {
    err << "kinledger: cannot write " << reportPath << ": " << why << "\n";
    return 2;
  }
  return 0;
}

}  // namespace kl
