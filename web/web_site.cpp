// The site command: read the database, write every page into a new
// directory beside the target and put it in the target's place whole.
#include "web/web_site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/data/database.h"
#include "foundation/store/store.h"
#include "web/web_family.h"
#include "web/web_pages.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

struct CannotRead {
  std::string file;
  int code;
};

std::string withoutSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Writes `bytes` to a new file; false with `error` set when it fails.
bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) error = std::strerror(written ? errno : writeErrno);
  return written && closed;
}

// Whether `path` lies in `dir` or is it (both made absolute and normal).
bool within(const fs::path& path, const fs::path& dir) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec), d = fs::weakly_canonical(dir, ec);
  auto pi = p.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (di->empty()) continue;   // a trailing separator
    if (pi == p.end() || *pi != *di) return false;
  }
  return true;
}

// Refuses a target that holds something this command did not write, or
// that holds the database. 0 when the target may be written.
int checkTarget(const std::string& target, const std::string& dataDir, std::ostream& err) {
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  if (within(dataDir, target)) {
    err << "kinledger: " << target << " holds the database itself; choose another directory for the site\n";
    return 1;
  }
  if (!fs::exists(st)) return 0;
  if (!fs::is_directory(st)) {
    err << "kinledger: " << target << " is not a directory; nothing was changed\n";
    return 1;
  }
  if (fs::exists(fs::path(target) / kWebMarkerName, ec)) return 0;
  if (fs::directory_iterator(target, ec) != fs::directory_iterator() || ec) {
    err << "kinledger: " << target << " holds files that kinledger --web did not write; nothing was changed\n";
    return 1;
  }
  return 0;
}

// Puts the directory `fresh` where `target` is: exchanged in one step where
// the system can, else the old one moved aside first. The old site is
// removed afterwards. False with `error` set when neither can be done.
bool replaceDirectory(const std::string& fresh, const std::string& target, std::string& error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) {
    if (std::rename(fresh.c_str(), target.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
  }
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(fresh, ec);   // now the old site
    return true;
  }
#endif
  const std::string old = fresh + ".old";
  if (std::rename(target.c_str(), old.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (std::rename(fresh.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    std::rename(old.c_str(), target.c_str());
    return false;
  }
  fs::remove_all(old, ec);
  return true;
}

}  // namespace

int writeWebSite(const WebRequest& request, std::ostream& out, std::ostream& err) {
  const std::string dir = withoutSlashes(request.dir);
  const std::string target = withoutSlashes(request.outDir);
  if (int refused = checkTarget(target, dir, err); refused != 0) return refused;

  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) { throw CannotRead{file, code}; });
  if (!db.store.attachSnapshot(dir)) {
    err << "kinledger: cannot read the database in " << dir << ": " << db.error() << "\n";
    return 1;
  }
  db.nameFilesIn(dir);
  web::Family family;
  try {
    if (const StoreFile* file = db.openDataFiles()) {
      err << "kinledger: " << dir << " holds no family database that can be read (" << file->name() << ": "
          << db.error() << ")\n";
      db.store.detach();
      return 1;
    }
    family = web::readFamily(db, request.living, request.today.year);
  } catch (const CannotRead& e) {
    err << "kinledger: cannot read " << e.file << ": " << errorText(e.code) << "\n";
    db.store.detach();
    return 1;
  }
  db.store.detach();

  // The new site is made beside the target, so that the rename stays on one file system.
  const fs::path targetPath(target);
  fs::path parent = targetPath.parent_path();
  if (parent.empty()) parent = ".";
  std::string fresh = (parent / ("." + targetPath.filename().string() + ".web-XXXXXX")).string();
  if (!mkdtemp(fresh.data())) {
    err << "kinledger: cannot make a directory beside " << target << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  // mkdtemp makes it private; a site is as readable as any directory the user makes.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(fresh.c_str(), 0777 & ~mask);

  std::string error;
  std::size_t files = 0, bytes = 0;
  const web::FileSink sink = [&](const std::string& name, const std::string& text) {
    if (!writeFile(fresh + "/" + name, text, error)) {
      error = name + ": " + error;
      return false;
    }
    ++files;
    bytes += text.size();
    return true;
  };
  bool ok = writeFile(fresh + "/" + kWebMarkerName,
                      "A web site written by kinledger --web; it is replaced whole when written again.\n", error) &&
            web::writePages(family, request.today, sink);
  if (ok && !replaceDirectory(fresh, target, error)) {
    error = "cannot put it in place: " + error;
    ok = false;
  }
  if (!ok) {
    std::error_code ec;
    fs::remove_all(fresh, ec);
    err << "kinledger: cannot write the site " << target << ": " << error << "; nothing was changed\n";
    return 2;
  }
  int people = 0;
  for (int rin = 1; rin < static_cast<int>(family.people.size()); ++rin) people += family.person(rin) ? 1 : 0;
  out << "Wrote a web site of " << people << (people == 1 ? " individual" : " individuals") << " to " << target
      << " (" << files << " files, " << bytes << " bytes).\n";
  return 0;
}

}  // namespace kl
