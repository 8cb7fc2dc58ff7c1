#include "app/gedcom_commands.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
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
    // The data directory alone is enough, as for --check.
    if (const StoreFile* f = db.openDataFiles()) {
      err << "kinledger: " << dir << " holds no family database that can be read (" << f->name() << ": "
          << db.error() << ")\n";
      db.store.detach();
      return 1;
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
  // The report of an import whose records were rolled back tells of nothing.
  fs::remove(d / kImportReportName, ec);
  fs::remove(d / (std::string(kImportReportName) + ".part"), ec);
}

// Whether `path` is free for a report: missing, or a regular file (not a
// link, directory, FIFO or device), which the report replaces.
bool reportTargetFree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// Puts the import's report at `path` through the one output helper: written
// under a temporary name beside it, created new and exclusive without
// following links, synced, renamed over the target and the directory synced.
// Throws std::runtime_error naming what failed.
void placeReport(const std::string& path, const gedcom::ImportPlan& plan, const std::string& file) {
  AtomicFile report(path);
  const bool written =
      gedcom::writeLossReport(plan, file, [&](std::string_view piece) { return report.write(piece); });
  const std::string why = !report.ok() ? report.error() : !written ? plan.losses.error() : "";
  if (why.empty() && report.commit()) return;
  throw std::runtime_error("cannot write " + path + ": " + (why.empty() ? report.error() : why) +
                           "; nothing was imported");
}

}  // namespace

int importGedcomCommand(const std::string& file, const std::string& dir, std::ostream& out, std::ostream& err) {
  // The import's steps each let go of as much as the file's size: large
  // blocks go back to the system when freed, instead of the allocator's
  // threshold rising to keep them (it does so after the first).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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

  malloc_trim(0);   // what the reading built and let go, for the report and the records
  std::error_code pathError;
  fs::path home = fs::absolute(dir, pathError).lexically_normal();
  if (home.has_filename() == false && home.has_parent_path()) home = home.parent_path();
  const std::string reportPath = (home / kImportReportName).string();
  if (!reportTargetFree(reportPath)) {
    err << "kinledger: " << reportPath << " is there and is not a regular file; nothing was written\n";
    return 2;
  }

  // A database that holds nothing (an import stopped before its commit
  // leaves one, once its journal is rolled back) is made anew; one with data
  // is refused.
  clearEmptyDatabase(dir);

  // One whole: the report and the records, the report put in place before
  // the commit point, so that a stop anywhere leaves either both or a
  // directory that a rerun imports into. The report goes first, while the
  // data files hold nothing yet: the losses it reads back are as large as
  // the file.
  const long lost = static_cast<long>(plan.losses.size());
  const long real = gedcom::realLosses(plan);
  const std::string summary = real > 0 ? gedcom::lossSummary(plan) : std::string();
  bool placed = false;
  std::string made;
  gedcom::Progress progress(progressStream(err), "Importing");
  const int status = createDatabase(
      dir,
      [&](Database& db) {
        placeReport(reportPath, plan, file);
        placed = true;   // from here a failure takes the report away again
        if (!gedcom::writePlan(db, plan, &progress)) return false;
        progress.finish();
        return true;
      },
      err, made);
  progress.finish();
  if (status != 0) {
    if (placed) fs::remove(reportPath, pathError);
    return 1;
  }

  const auto& c = plan.counts;
  out << "Imported " << plural(c.individuals, "individual", "individuals") << ", "
      << plural(c.families, "family", "families") << ", " << plural(c.places, "place", "places") << " and "
      << plural(c.noteLines, "note line", "note lines") << " into " << made << ".\n";
  const long routine = lost - real;
  if (lost == 0) {
    out << "Everything in the file was kept.\n";
  } else if (real == 0) {
    out << "Everything in the file was kept but " << gedcom::routineDescriptions(routine) << "; they are listed in "
        << reportPath << ".\n";
  } else {
    out << plural(real, "item", "items") << " did not fit the records; they are listed in " << reportPath << ":\n"
        << summary;
  }
  return 0;
}

}  // namespace kl
