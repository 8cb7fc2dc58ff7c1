#include "app/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "foundation/base/paths.h"
#include "foundation/data/database.h"
#include "foundation/data/link_check.h"
#include "foundation/host/atomic_file.h"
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

// Copies one regular file into the copy, synced, never over an existing one.
// It is read through `env`: the store's copy of the committed state for its
// own files.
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
  AtomicFile out(to.string());
  out.write(buf.data(), buf.size());
  if (!out.commit()) throw Failed("cannot write " + to.string() + ": " + out.error());
}

// The copy's configuration names the copy itself (a blank data path, as a
// new database has), so that starting the program there opens the copy.
void pointConfigurationAtCopy(const std::string& copy, const std::string& shownAs) {
  std::error_code ec;
  const std::string config = joinPath(copy, kConfigFileName);
  if (!fs::exists(config, ec)) return;
  Database db;
  db.store.setFatalHandler([&](const std::string&, int code, std::string_view text) {
    throw Failed("cannot write the copy's " + std::string(kConfigFileName) + " in " + shownAs + ": error " +
                 std::to_string(code) + " " + std::string(text));
  });
  if (!db.store.attach(copy)) throw Failed("cannot use the copy in " + shownAs + ": " + db.error());
  db.CONFIG.setName(config);
  if (db.CONFIG.get(1) && !db.DR.DATAPATH.blank()) {
    db.DR.DATAPATH = "";
    if (!db.CONFIG.put() || !db.store.commit())
      throw Failed("cannot write the copy's " + std::string(kConfigFileName) + " in " + shownAs + ": " + db.error());
  }
  db.CONFIG.close();
  db.store.detach();
}

}  // namespace

int backupDatabase(const std::string& dir, const std::string& dest, std::ostream& out,
                   std::ostream& err) {
  std::error_code ec;
  const fs::path source = fs::absolute(dir, ec).lexically_normal();
  fs::path target = fs::absolute(dest, ec).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();   // "copy/" is "copy"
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
  if (!fs::exists(target.parent_path(), ec) && !fs::create_directories(target.parent_path(), ec) && ec) {
    err << "kinledger: cannot make " << target.parent_path().string() << ": " << ec.message() << "\n";
    return 1;
  }

  // The copy is built beside the target and renamed into place once it is
  // whole and checked: the target is either missing or a complete copy.
  AtomicDirectory copy(target.string());
  if (!copy.ok()) {
    err << "kinledger: cannot back up to " << dest << ": " << copy.error() << "\n";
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

  int files = 0;
  try {
    for (const auto& entry : fs::directory_iterator(source)) {
      const std::string name = entry.path().filename().string();
      if (!belongsToDatabase(name) || !entry.is_regular_file(ec)) continue;
      copyFile(db.store.env(), entry.path(), fs::path(copy.path()) / name);
      ++files;
    }
    db.store.detach();
    pointConfigurationAtCopy(copy.path(), dest);

    std::ostringstream findings;
    if (checkDatabase(copy.path(), findings) != 0)
      throw Failed("the copy in " + dest + " does not check out:\n" + findings.str());
    // Opening the copy to check it made its readers' lock file; a backup
    // holds the database's files alone.
    fs::remove(fs::path(copy.path()) / "commit.klk", ec);
    if (!copy.commit()) throw Failed("cannot put the copy in place as " + dest + ": " + copy.error());
  } catch (const std::exception& e) {
    db.store.detach();
    err << "kinledger: " << e.what() << "\n";
    return 1;
  }
  out << "Backed up " << files << " files of " << src << " to " << target.string()
      << "; the copy checks out.\n";
  return 0;
}

}  // namespace kl
