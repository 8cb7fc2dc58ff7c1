// The command-line options of kinledger.
#include "app/cli.h"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "foundation/data/link_check.h"
#include "foundation/data/database.h"
#include "app/backup.h"
#include "app/demo.h"
#include "foundation/host/host.h"
#include "app/startup.h"

#ifndef KL_VERSION
#define KL_VERSION "0.0.0"
#endif

namespace kl {

namespace {

namespace fs = std::filesystem;

struct OptionWithDir {
  std::string_view name;
  CommandLine::Action action;
};
constexpr OptionWithDir kDirOptions[] = {
    {"--init", CommandLine::kInit},
    {"--demo", CommandLine::kDemo},
    {"--check", CommandLine::kCheck},
};

CommandLine failure(std::string message) {
  CommandLine c;
  c.action = CommandLine::kError;
  c.error = std::move(message);
  return c;
}

// A store failure while the database is being made.
struct MakeFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::set<std::string> entriesOf(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string storeFailure(Database& db, const std::string& what) {
  return what + ": error " + std::to_string(db.errorCode()) + " " + db.error();
}

// Makes the files in `dir`, which exists and holds none of them.
void makeFiles(const std::string& dir, bool demo) {
  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    throw MakeFailed("cannot open " + file + ": error " + std::to_string(code) + " " +
                     std::string(text));
  });
  if (!db.store.attach(dir)) throw MakeFailed(storeFailure(db, "cannot use " + dir));
  db.nameFilesIn(dir);
  for (StoreFile* file : db.dataFiles())
    if (!file->create()) throw MakeFailed(storeFailure(db, "cannot create " + file->name()));
  if (!db.store.commit()) throw MakeFailed(storeFailure(db, "cannot write the data files in " + dir));
  if (demo && !buildDemoFamily(db))
    throw MakeFailed(storeFailure(db, "cannot write the demonstration family in " + dir));

  // The configuration last: its presence marks a finished database.
  if (!db.CONFIG.create()) throw MakeFailed(storeFailure(db, "cannot create " + db.CONFIG.name()));
  clearRecord(db.DR);
  if (!db.CONFIG.add()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));
  db.CONFIG.close();
  if (!db.store.commit()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));
  db.store.detach();
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine c;
  bool chosen = false;
  auto choose = [&](CommandLine::Action a, std::string dir = {}) -> bool {
    if (chosen) return false;
    chosen = true;
    c.action = a;
    c.dir = std::move(dir);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool known = false;
    if (arg == "--help" || arg == "-h") {
      known = true;
      if (!choose(CommandLine::kHelp)) return failure("only one option may be given");
    } else if (arg == "--version") {
      known = true;
      if (!choose(CommandLine::kVersion)) return failure("only one option may be given");
    } else if (arg == "--backup") {
      known = true;
      if (i + 2 >= argc || argv[i + 1][0] == '\0' || argv[i + 2][0] == '\0')
        return failure("option '--backup' requires a directory and a destination");
      if (!choose(CommandLine::kBackup, argv[i + 1])) return failure("only one option may be given");
      c.dest = argv[i + 2];
      i += 2;
    }
    for (const auto& o : kDirOptions) {
      if (known) break;
      std::string dir;
      if (arg == o.name) {
        if (i + 1 >= argc) return failure("option '" + std::string(o.name) + "' requires a directory");
        dir = argv[++i];
      } else if (arg.size() > o.name.size() && arg.substr(0, o.name.size()) == o.name &&
                 arg[o.name.size()] == '=') {
        dir = std::string(arg.substr(o.name.size() + 1));
      } else {
        continue;
      }
      known = true;
      if (dir.empty()) return failure("option '" + std::string(o.name) + "' requires a directory");
      if (!choose(o.action, dir)) return failure("only one option may be given");
    }
    if (known) continue;
    if (!arg.empty() && arg[0] == '-') return failure("unrecognized option '" + std::string(arg) + "'");
    return failure("unexpected argument '" + std::string(arg) + "'");
  }
  return c;
}

void printUsage(std::ostream& out) {
  out << "Usage: kinledger [OPTION]\n"
         "Keep a family database and print genealogy reports, in an 80x25 terminal.\n"
         "\n"
         "With no option the program starts on the database that config.kld in the\n"
         "current directory names.\n"
         "\n"
         "  --init DIR    make a new, empty family database in DIR\n"
         "  --demo DIR    make a new database in DIR holding a demonstration family\n"
         "  --check DIR   check the links between the records of the database in DIR\n"
         "  --backup DIR DEST\n"
         "                copy the database in DIR to the new directory DEST, checked\n"
         "  -h, --help    show this help and exit\n"
         "      --version show the version and exit\n"
         "\n"
         "Start the program in the directory that holds config.kld, for example:\n"
         "  kinledger --demo demo && cd demo && kinledger\n"
         "\n"
         "Exit status: 0 success, 1 a database refused or unsound, 2 a command-line\n"
         "or file error, 3 an internal error.\n";
}

int createDatabase(const std::string& dir, bool demo, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  const fs::path path(dir);
  const auto status = fs::status(path, ec);
  const bool existed = fs::exists(status);
  if (existed && !fs::is_directory(status)) {
    err << "kinledger: " << dir << " is not a directory\n";
    return 1;
  }
  if (existed) {
    std::vector<std::string> names(std::begin(kDataFileNames), std::end(kDataFileNames));
    names.insert(names.begin(), kConfigFileName);
    for (const auto& name : names) {
      if (present(path / name)) {
        err << "kinledger: " << dir << " already holds a family database (" << name
            << " is there); nothing was changed\n";
        return 1;
      }
    }
  } else if (!fs::create_directories(path, ec) && ec) {
    err << "kinledger: cannot make the directory " << dir << ": " << ec.message() << "\n";
    return 1;
  }

  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  std::string abs = absolute.string();
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();

  const auto before = entriesOf(path);
  try {
    makeFiles(abs, demo);
  } catch (const MakeFailed& e) {
    // Take away what this call made, and nothing else.
    for (const auto& name : entriesOf(path))
      if (!before.count(name)) fs::remove_all(path / name, ec);
    if (!existed) fs::remove(path, ec);
    err << "kinledger: " << e.what() << "\n";
    return 1;
  }

  const std::string manual = shippedFile("manual.txt");
  if (manual.empty()) {
    err << "kinledger: manual.txt was not found beside the program; the manual cannot be printed\n";
  } else if (!present(path / "manual.txt")) {
    fs::copy_file(manual, path / "manual.txt", ec);
    if (ec) err << "kinledger: cannot copy manual.txt: " << ec.message() << "\n";
  }

  out << (demo ? "Made a demonstration family database in " : "Made a new, empty family database in ")
      << abs << ".\nStart KINLEDGER in that directory to use it.\n";
  return 0;
}

int runCommand(const CommandLine& cmd, std::ostream& out, std::ostream& err) {
  switch (cmd.action) {
    case CommandLine::kHelp:
      printUsage(out);
      return 0;
    case CommandLine::kVersion:
      out << "kinledger " KL_VERSION "\n";
      return 0;
    case CommandLine::kInit:
      return createDatabase(cmd.dir, false, out, err) == 0 ? 0 : 1;
    case CommandLine::kDemo:
      return createDatabase(cmd.dir, true, out, err) == 0 ? 0 : 1;
    case CommandLine::kCheck:
      return checkDatabase(cmd.dir, out);
    case CommandLine::kBackup:
      return backupDatabase(cmd.dir, cmd.dest, out, err);
    case CommandLine::kError:
      err << "kinledger: " << cmd.error << "\nTry 'kinledger --help' for more information.\n";
      return 2;
    case CommandLine::kRun:
      break;
  }
  return 2;
}

}  // namespace kl
