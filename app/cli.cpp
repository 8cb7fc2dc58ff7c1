// The command-line options of kinledger.
#include "app/cli.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "foundation/data/link_check.h"
#include "foundation/data/database.h"
#include "app/backup.h"
#include "app/demo.h"
#include "app/gedcom_commands.h"
#include "foundation/host/host.h"
#include "app/startup.h"
#include "charts/chart_layout.h"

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

// Makes the files in `dir`, which exists and holds none of them. The
// configuration marks a finished database, so it comes last; a database that
// `fill` fills (an import) gets it before the filling, so that whatever stops
// the filling leaves a database that holds nothing (its journal rolled back at
// the next open), never data without its configuration.
void makeFiles(const std::string& dir, bool demo, const std::function<bool(Database&)>& fill = {}) {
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

  if (!db.CONFIG.create()) throw MakeFailed(storeFailure(db, "cannot create " + db.CONFIG.name()));
  clearRecord(db.DR);
  if (!db.CONFIG.add()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));
  db.CONFIG.close();
  if (!db.store.commit()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));

  if (fill && !(fill(db) && db.store.commit())) {
    const std::string why = storeFailure(db, "cannot write the data files in " + dir);
    db.store.rollback();
    throw MakeFailed(why);
  }
  db.store.detach();
}

// A number of 1 to `most` digits' worth, or -1.
int positive(std::string_view s, int most) {
  if (s.empty() || s.size() > 5) return -1;
  int n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= most ? n : -1;
}

// --chart KIND DIR RIN FILE, --generations N, --paper NAME, --landscape
// (a value also after "="). Returns how many arguments it took from argv[i]
// on, 0 when argv[i] is none of them, -1 with `error` set when it is wrong.
int parseChartOption(int argc, const char* const* argv, int i, ChartRequest& chart, std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == "--chart") {
    if (i + 4 >= argc) {
      error = "option '--chart' requires a kind (pedigree or descendants), a directory, a RIN and a file";
      return -1;
    }
    const std::string_view kind = argv[i + 1];
    if (kind != "pedigree" && kind != "descendants") {
      error = "unknown chart '" + std::string(kind) + "' (pedigree or descendants)";
      return -1;
    }
    chart.kind = kind == "pedigree" ? ChartRequest::kPedigree : ChartRequest::kDescendants;
    chart.dir = argv[i + 2];
    chart.rin = positive(argv[i + 3], 32767);
    chart.file = argv[i + 4];
    if (chart.dir.empty()) {
      error = "option '--chart' requires a directory";
      return -1;
    }
    if (chart.rin < 0) {
      error = std::string("'").append(argv[i + 3]).append("' is not a RIN (a number from 1 to 32767)");
      return -1;
    }
    if (!isChartFile(chart.file)) {
      error = std::string("'").append(chart.file).append("': the chart file must end in .pdf or .svg");
      return -1;
    }
    return 5;
  }
  if (arg == "--landscape") {
    chart.landscape = true;
    return 1;
  }
  for (const std::string_view name : {std::string_view("--generations"), std::string_view("--paper")}) {
    std::string value;
    int used = 0;
    if (arg == name) {
      if (i + 1 >= argc) {
        error = "option '" + std::string(name) + "' requires a value";
        return -1;
      }
      value = argv[i + 1];
      used = 2;
    } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
      value = std::string(arg.substr(name.size() + 1));
      used = 1;
    } else {
      continue;
    }
    if (name == "--paper") {
      if (!chart::paperNamed(value)) {
        error = "unknown paper '" + value + "' (a4, letter or a3)";
        return -1;
      }
      chart.paper = value;
    } else {
      chart.generations = positive(value, 99);
      if (chart.generations < 0) {
        error = std::string("'").append(value).append("' is not a number of generations");
        return -1;
      }
    }
    return used;
  }
  return 0;
}

}  // namespace

namespace {
// Options that take a GEDCOM file and a directory, in their order.
struct OptionWithFileAndDir {
  std::string_view name;
  CommandLine::Action action;
  bool fileFirst;
};
constexpr OptionWithFileAndDir kGedcomOptions[] = {
    {"--export-gedcom", CommandLine::kExportGedcom, false},
    {"--import-gedcom", CommandLine::kImportGedcom, true},
};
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
  bool chartOptions = false;
  bool livingGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool known = false;
    if (const int used = parseChartOption(argc, argv, i, c.chart, c.error); used != 0) {
      if (used < 0) return failure(c.error);
      if (arg == "--chart" && !choose(CommandLine::kChart)) return failure("only one option may be given");
      chartOptions = chartOptions || arg != "--chart";
      i += used - 1;
      continue;
    }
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
    } else if (arg == "--web") {
      known = true;
      if (i + 2 >= argc || argv[i + 1][0] == '\0' || argv[i + 2][0] == '\0')
        return failure("option '--web' requires a directory and a directory for the site");
      if (!choose(CommandLine::kWeb, argv[i + 1])) return failure("only one option may be given");
      c.web.dir = argv[i + 1];
      c.web.outDir = argv[i + 2];
      i += 2;
    } else if (arg == "--living") {
      known = true;
      const std::string_view how = i + 1 < argc ? std::string_view(argv[i + 1]) : std::string_view();
      if (how != "private" && how != "omit") return failure("option '--living' requires private or omit");
      c.web.living = how == "omit" ? WebLiving::kOmit : WebLiving::kPrivate;
      livingGiven = true;
      ++i;
    }
    for (const auto& o : kGedcomOptions) {
      if (known || arg != o.name) continue;
      known = true;
      const char* usage = o.fileFirst ? " requires a GEDCOM file and a directory" : " requires a directory and a GEDCOM file";
      if (i + 2 >= argc || argv[i + 1][0] == '\0' || argv[i + 2][0] == '\0')
        return failure("option '" + std::string(o.name) + "'" + usage);
      if (!choose(o.action, argv[o.fileFirst ? i + 2 : i + 1])) return failure("only one option may be given");
      c.file = argv[o.fileFirst ? i + 1 : i + 2];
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
  if (livingGiven && c.action != CommandLine::kWeb) return failure("--living goes with --web");
  if (chartOptions && c.action != CommandLine::kChart)
    return failure("--generations, --paper and --landscape go with --chart");
  if (c.action == CommandLine::kChart && c.chart.generations > (c.chart.kind == ChartRequest::kPedigree
                                                                    ? kMostPedigreeGenerations
                                                                    : kMostDescendantGenerations))
    return failure("a " + std::string(c.chart.kind == ChartRequest::kPedigree ? "pedigree" : "descendant") +
                   " chart has at most " +
                   std::to_string(c.chart.kind == ChartRequest::kPedigree ? kMostPedigreeGenerations
                                                                          : kMostDescendantGenerations) +
                   " generations");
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
         "  --export-gedcom DIR FILE  write the database in DIR to FILE as GEDCOM 5.5.1\n"
         "  --import-gedcom FILE DIR  make a new database in DIR from the GEDCOM FILE;\n"
         "                what does not fit is listed in DIR/gedcom-import.txt\n"
         "  -h, --help    show this help and exit\n"
         "      --version show the version and exit\n"
         "  --chart pedigree|descendants DIR RIN FILE\n"
         "                draw the pedigree or the descendants of individual RIN of\n"
         "                the database in DIR into FILE (.pdf or .svg), with\n"
         "                --generations N (pedigree 5, at most 12; descendants 4,\n"
         "                at most 30), --paper a4|letter|a3 (a4) and --landscape\n"
         "  --web DIR OUTDIR [--living private|omit]\n"
         "                write the database in DIR as a static web site in OUTDIR\n"
         "                (replaced whole if an earlier --web made it); people\n"
         "                presumed living show as \"Living\" (private, the default)\n"
         "                or not at all (omit)\n"
         "\n"
         "Start the program in the directory that holds config.kld, for example:\n"
         "  kinledger --demo demo && cd demo && kinledger\n"
         "\n"
         "Exit status: 0 success, 1 a database refused or unsound, 2 a command-line\n"
         "or file error, 3 an internal error.\n";
}

namespace {
int makeDatabase(const std::string& dir, bool demo, const std::function<bool(Database&)>& fill,
                 std::ostream& err, std::string& made);
}  // namespace

int createDatabase(const std::string& dir, bool demo, std::ostream& out, std::ostream& err) {
  std::string abs;
  if (makeDatabase(dir, demo, nullptr, err, abs) != 0) return 1;
  out << (demo ? "Made a demonstration family database in " : "Made a new, empty family database in ")
      << abs << ".\nStart KINLEDGER in that directory to use it.\n";
  return 0;
}

int createDatabase(const std::string& dir, const std::function<bool(Database&)>& fill, std::ostream& err,
                   std::string& made) {
  return makeDatabase(dir, false, fill, err, made);
}

namespace {
int makeDatabase(const std::string& dir, bool demo, const std::function<bool(Database&)>& fill,
                 std::ostream& err, std::string& made) {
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
  // Takes away what this call made, and nothing else.
  auto undo = [&](const std::string& why) {
    for (const auto& name : entriesOf(path))
      if (!before.count(name)) fs::remove_all(path / name, ec);
    if (!existed) fs::remove(path, ec);
    err << "kinledger: " << why << "\n";
    return 1;
  };
  try {
    makeFiles(abs, demo, fill);
  } catch (const MakeFailed& e) {
    return undo(e.what());
  }

  const std::string manual = shippedFile("manual.txt");
  if (manual.empty()) {
    err << "kinledger: manual.txt was not found beside the program; the manual cannot be printed\n";
  } else if (!present(path / "manual.txt")) {
    // A copy cut short (a full disk) must not pass for the manual.
    fs::copy_file(manual, path / "manual.txt", ec);
    if (ec) return undo("cannot copy manual.txt: " + ec.message() + "; nothing was made");
  }

  made = abs;
  return 0;
}
}  // namespace

int runCommand(const CommandLine& cmd, std::ostream& out, std::ostream& err) {
  switch (cmd.action) {
    case CommandLine::kChart:
      return writeChart(cmd.chart, out, err);
    case CommandLine::kWeb: {
      WebRequest request = cmd.web;
      // KINLEDGER_TODAY=YYYY-MM-DD fixes the date, as for the program.
      const char* fixed = std::getenv("KINLEDGER_TODAY");
      const std::optional<Date> given = fixed ? parseIsoDate(fixed) : std::nullopt;
      request.today = given ? *given : localToday();
      return writeWebSite(request, out, err);
    }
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
    case CommandLine::kExportGedcom:
      return exportGedcomCommand(cmd.dir, cmd.file, out, err);
    case CommandLine::kImportGedcom:
      return importGedcomCommand(cmd.file, cmd.dir, out, err);
    case CommandLine::kError:
      err << "kinledger: " << cmd.error << "\nTry 'kinledger --help' for more information.\n";
      return 2;
    case CommandLine::kRun:
      break;
  }
  return 2;
}

}  // namespace kl
