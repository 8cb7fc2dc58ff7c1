#include "app/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/data/link_check.h"
#include "foundation/store/env.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The files that make up a database: data and key files, the configuration
// and the manual. Temporary files, the journal and the commit lock file are
// not part of it (the copy is of the committed state, any journal rolled back).
bool belongsToDatabase(const std::string& name) {
  const std::string n = lower(name);
  if (n == "config.kld" || n == "manual.txt") return true;
  const auto dot = n.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = n.substr(dot + 1);
  if (ext == "dat") return true;
  return ext.size() == 3 && ext[0] == 'k' && n != "journal.kjl" && n != "commit.klk" && ext != "ktp";
}

bool holdsDatabase(const fs::path& dir) {
  std::error_code ec;
  if (fs::exists(dir / kConfigFileName, ec)) return true;
  for (const char* name : kDataFileNames)
    if (fs::exists(dir / name, ec)) return true;
  return false;
}

std::string why(const std::string& what) { return what + ": " + std::strerror(errno); }

// Copies one regular file, synced, never over an existing one. It is read
// through `env`: the store's copy of the committed state for its own files.
void copyFile(Env& env, const fs::path& from, const fs::path& to) {
  std::unique_ptr<EnvFile> in;
  std::vector<uint8_t> buf;
  uint64_t size = 0;
  std::size_t got = 0;
  int e = env.open(from.string(), OpenMode::kRead, &in);
  if (e == 0 && (e = in->size(&size)) == 0) {
    buf.resize(static_cast<std::size_t>(size));
    e = in->read(0, buf.data(), buf.size(), &got);
    buf.resize(got);
  }
  if (e == kErrNotRegularFile) throw Failed(from.string() + " is not a regular file");
  if (e != 0) throw Failed("cannot read " + from.string() + ": " + std::strerror(e));
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) throw Failed(why("cannot create " + to.string()));
  bool ok = true;
  std::string problem;
  {
    const auto n = static_cast<ssize_t>(buf.size());
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        problem = why("cannot write " + to.string());
        break;
      }
      done += w;
    }
  }
  if (ok && ::fsync(out) != 0) {
    ok = false;
    problem = why("cannot sync " + to.string());
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    problem = why("cannot write " + to.string());
  }
  if (!ok) throw Failed(problem);
}

void syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw Failed(why("cannot sync " + dir.string()));
  }
  ::close(fd);
}

}  // namespace

int backupDatabase(const std::string& dir, const std::string& dest, std::ostream& out,
                   std::ostream& err) {
  std::error_code ec;
  const fs::path source = fs::absolute(dir, ec).lexically_normal();
  const fs::path target = fs::absolute(dest, ec).lexically_normal();
  if (!fs::is_directory(source, ec) || !holdsDatabase(source)) {
    err << "kinledger: " << dir << " holds no family database\n";
    return 1;
  }
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) {
    err << "kinledger: " << dest << " is not a directory\n";
    return 1;
  }
  if (holdsDatabase(target)) {
    err << "kinledger: " << dest << " already holds a family database; nothing was changed\n";
    return 1;
  }
  if (fs::equivalent(source, target, ec)) {
    err << "kinledger: the backup must go to another directory\n";
    return 1;
  }

  // The copy is of the last committed state, also while the program runs:
  // the store's files come from its snapshot, with a crash's journal rolled
  // back in it, so the copy holds whole units of work only.
  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    throw Failed("cannot open " + file + ": error " + std::to_string(code) + " " + std::string(text));
  });
  std::string src = source.string();
  while (src.size() > 1 && src.back() == '/') src.pop_back();
  if (!db.store.attachSnapshot(src)) {
    err << "kinledger: cannot back up " << dir << ": " << db.error() << "\n";
    return 1;
  }

  const bool made = !fs::exists(target, ec);
  std::vector<fs::path> copied;
  try {
    if (made && !fs::create_directories(target, ec)) throw Failed("cannot make " + dest + ": " + ec.message());
    for (const auto& entry : fs::directory_iterator(source)) {
      const std::string name = entry.path().filename().string();
      if (!belongsToDatabase(name) || !entry.is_regular_file(ec)) continue;
      copyFile(db.store.env(), entry.path(), target / name);
      copied.push_back(target / name);
    }
    syncDirectory(target);
    if (made) syncDirectory(target.parent_path());
    db.store.detach();

    std::ostringstream findings;
    if (checkDatabase(target.string(), findings) != 0)
      throw Failed("the copy in " + dest + " does not check out:\n" + findings.str());
  } catch (const std::exception& e) {
    db.store.detach();
    for (const fs::path& p : copied) fs::remove(p, ec);
    if (made) fs::remove_all(target, ec);
    err << "kinledger: " << e.what() << "\n";
    return 1;
  }
  out << "Backed up " << copied.size() << " files of " << src << " to " << target.string()
      << "; the copy checks out.\n";
  return 0;
}

}  // namespace kl
