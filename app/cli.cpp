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
// The fallback for a build that defines no version. Whatever replaces it must also be a string
// literal, because the --version output joins it to its neighbours at compile time.
#define KL_VERSION "0.0.0"
#endif

namespace kl {

namespace {

namespace fs = std::filesystem;

// Pairs an option that takes one directory with the action it selects. The name is a view, so it
// must refer to text that outlives the table, as a string literal does.
struct OptionWithDir {
  std::string_view name;
  CommandLine::Action action;
};
// parseCommandLine accepts these as "NAME DIR" and as "NAME=DIR". A new row is enough for the
// parsing, but its action also needs a case in runCommand.
constexpr OptionWithDir kDirOptions[] = {
    {"--init", CommandLine::kInit},
    {"--demo", CommandLine::kDemo},
    {"--check", CommandLine::kCheck},
    {"--verify", CommandLine::kVerify},
    {"--duplicates", CommandLine::kDuplicates},
};

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller. The
// message carries no program name, since runCommand puts that in front.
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

// The names in `dir`; `failed` set when it could not be read whole.
std::set<std::string> entriesOf(const fs::path& dir, bool* failed = nullptr) {
  std::set<std::string> names;
  std::error_code ec;
  // The error_code forms report a failure through ec instead of throwing. If the directory cannot
  // be opened the loop does not run and the set is empty; if reading fails part way, the names
  // found so far are kept.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  if (failed != nullptr) *failed = static_cast<bool>(ec);
  return names;
}

// symlink_status looks at the link itself, so a dangling link counts as present. With a check that
// follows links, makeDatabase would take such a name for free.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Reads the error the database holds at the moment of the call, so call it straight after the step
// that failed. The result reads like "cannot use demo: error N text".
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
  // Set before attach, so that a fatal store error from there on leaves as MakeFailed, the one
  // type makeDatabase catches to undo its work.
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    throw MakeFailed("cannot open " + file + ": error " + std::to_string(code) + " " +
                     std::string(text));
  });
  if (!db.store.attach(dir)) throw MakeFailed(storeFailure(db, "cannot use " + dir));
  db.nameFilesIn(dir);
  for (StoreFile* file : db.dataFiles())
    if (!file->create()) throw MakeFailed(storeFailure(db, "cannot create " + file->name()));
  // A fill's records go into the same unit as the new data files: one
  // commit, one round of syncs. Until it, a crash leaves at most a blank
  // configuration and a journal that takes the data files away again.
  if (!fill && !db.store.commit()) throw MakeFailed(storeFailure(db, "cannot write the data files in " + dir));
  // Without a fill the data files are already committed here, and the configuration does not exist
  // yet. The callers never ask for the demonstration family and a fill together.
  if (demo && !buildDemoFamily(db))
    throw MakeFailed(storeFailure(db, "cannot write the demonstration family in " + dir));

  if (!db.CONFIG.create()) throw MakeFailed(storeFailure(db, "cannot create " + db.CONFIG.name()));
  // Cleared before the add, so that the new configuration is written with blank fields.
  clearRecord(db.DR);
  if (!db.CONFIG.add()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));
  db.CONFIG.close();
  // The second commit of a run without a fill: the data files went first, the configuration
  // follows. With a fill both commits are passed over, and the one after the filling covers
  // everything.
  if (!fill && !db.store.commit()) throw MakeFailed(storeFailure(db, "cannot write " + db.CONFIG.name()));

  if (fill) {
    // A fill may throw with its own reason (a file of its own it could not
    // write); the unit is rolled back either way.
    std::string why;
    bool filled = false;
    try {
      // The commit is tried only when fill returned true, and a failed commit counts as a failed
      // fill. Either way the code below rolls back.
      filled = fill(db) && db.store.commit();
    } catch (const std::runtime_error& e) {
      why = e.what();
    }
    // The reason is taken from the exception if there was one, otherwise from the store's error,
    // which is read before the rollback. The throw comes last, so makeDatabase starts deleting
    // files only after the unit has been rolled back.
    if (!filled) {
      if (why.empty()) why = storeFailure(db, "cannot write the data files in " + dir);
      db.store.rollback();
      throw MakeFailed(why);
    }
  }
  db.store.detach();
}

// A number of 1 to `most` digits' worth, or -1.
int positive(std::string_view s, int most) {
  // Five digits at most keep the sum within an int: 99999 is the largest value it can reach. With
  // `most` 32767, "32768" passes this test but is refused at the end; "007" gives 7, while "0",
  // "+5" and "-5" give -1.
  if (s.empty() || s.size() > 5) return -1;
  int n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= most ? n : -1;
}

// The value of option `name` at argv[i], given as "NAME VALUE" or
// "NAME=VALUE": how many arguments it took (2 or 1), 0 when argv[i] is
// another option, -1 (with `error`) when the value is missing.
int optionValue(int argc, const char* const* argv, int i, std::string_view name, std::string& value,
                std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    // The value must be a further argument; without this test the next read would go past the
    // arguments given.
    if (i + 1 >= argc) {
      error = "option '" + std::string(name) + "' requires a value";
      return -1;
    }
    value = argv[i + 1];
    return 2;
  }
  // The length is compared first, so the character after the name exists. For "--max-age=90" the
  // name has 9 characters, position 9 holds '=' and the value is "90". "--max-ages=90" has an 's'
  // there and does not match. "--paper=" gives an empty value, which the caller has to judge.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return 1;
  }
  return 0;
}

// --chart KIND DIR RIN FILE, --generations N, --paper NAME, --landscape,
// --fan DEGREES, --dpi N, --blank (a value also after "="). Returns how many arguments it took from argv[i]
// on, 0 when argv[i] is none of them, -1 with `error` set when it is wrong.
int parseChartOption(int argc, const char* const* argv, int i, ChartRequest& chart, std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == "--chart") {
    // Four arguments must follow. With --chart at 1 the last one is at 5, so argc must be at least
    // 6.
    if (i + 4 >= argc) {
      error = "option '--chart' requires a kind (pedigree, descendants or fan), a directory, a RIN and a file";
      return -1;
    }
    const std::string_view kind = argv[i + 1];
    if (kind != "pedigree" && kind != "descendants" && kind != "fan") {
      error = "unknown chart '" + std::string(kind) + "' (pedigree, descendants or fan)";
      return -1;
    }
    chart.kind = kind == "pedigree"      ? ChartRequest::kPedigree
                 : kind == "descendants" ? ChartRequest::kDescendants
                                         : ChartRequest::kFan;
    chart.dir = argv[i + 2];
    // A bad number is stored as -1 and refused a few lines down. After a return of -1 the request
    // may be half filled, and parseCommandLine drops it.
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
      error = std::string("'").append(chart.file).append("': the chart file must end in .pdf, .svg or .png");
      return -1;
    }
    return 5;
  }
  if (arg == "--landscape") {
    chart.landscape = true;
    return 1;
  }
  if (arg == "--blank") {
    chart.blankGenerations = true;
    return 1;
  }
  // Each name is tried in turn: 0 from optionValue moves on to the next, and -1 ends the parsing
  // with the error already set. The first match returns from inside the loop.
  for (const std::string_view name : {std::string_view("--generations"), std::string_view("--paper"),
                                      std::string_view("--fan"), std::string_view("--dpi")}) {
    std::string value;
    const int used = optionValue(argc, argv, i, name, value, error);
    if (used <= 0) {
      if (used < 0) return -1;
      continue;
    }
    if (name == "--paper") {
      if (!chart::paperNamed(value)) {
        error = "unknown paper '" + value + "' (a4, letter or a3)";
        return -1;
      }
      chart.paper = value;
    } else if (name == "--fan") {
      if (value != "180" && value != "360") {
        error = "'" + value + "' is not a fan (180 or 360 degrees)";
        return -1;
      }
      // Only the two accepted texts get this far, so anything but "180" is 360.
      chart.fanDegrees = value == "180" ? 180 : 360;
    } else if (name == "--dpi") {
      // Text that is no number and a value above the maximum both come back as -1, which is below
      // the minimum too, so the single test that follows catches every bad value.
      chart.dpi = positive(value, kMostDpi);
      if (chart.dpi < kLeastDpi) {
        error = "'" + value + "' is not a resolution (" + std::to_string(kLeastDpi) + " to " +
                std::to_string(kMostDpi) + " dots an inch)";
        return -1;
      }
    } else {
      // 99 is only a rough bound. The limit for the kind of chart is applied at the end of
      // parseCommandLine, because --generations may stand before --chart, when the kind is not
      // known yet.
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

// The limits of --verify (a value also after "="), the RINs of
// --relationship DIR RIN1 RIN2 and --living private|omit: as
// parseChartOption. `limit` and `living` are set when given, to be checked
// against the command.
int parseResearchOption(int argc, const char* const* argv, int i, CommandLine& c, bool& limit, bool& living,
                        std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == "--relationship") {
    // The count is tested first, so the directory argument exists when its first character is
    // read. The two RINs are kept as typed and go unchecked to relationshipCommand.
    if (i + 3 >= argc || argv[i + 1][0] == '\0') {
      error = "option '--relationship' requires a directory and two RINs";
      return -1;
    }
    c.rin1 = argv[i + 2];
    c.rin2 = argv[i + 3];
    return 4;
  }
  research::VerifyLimits& l = c.limits;
  // Each name points at the field of c.limits that receives its number, so a new numeric limit
  // needs one more row. The null pointer marks --living, which takes a word and is handled before
  // any pointer is followed.
  const std::pair<std::string_view, int*> limits[] = {
      {"--min-parent-age", &l.minParentAge},     {"--max-mother-age", &l.maxMotherAge},
      {"--father-dead-months", &l.fatherDeadMonths}, {"--min-marriage-age", &l.minMarriageAge},
      {"--max-age", &l.maxAge},                 {"--min-birth-gap-months", &l.minBirthGapMonths},
      {"--living", nullptr}};
  for (const auto& [name, target] : limits) {
    std::string value;
    const int used = optionValue(argc, argv, i, name, value, error);
    if (used <= 0) {
      if (used < 0) return -1;
      continue;
    }
    if (target == nullptr) {
      if (value != "private" && value != "omit") {
        error = "unknown value '" + value + "' for --living (private or omit)";
        return -1;
      }
      c.living = value;
      living = true;
      return used;
    }
    *target = positive(value, 999);
    // The field already holds -1 at this point. That does no harm, because parseCommandLine
    // answers an error with a fresh CommandLine.
    if (*target < 0) {
      error = "'" + value + "' is not a number for " + std::string(name);
      return -1;
    }
    // Only notes that a limit was given. Whether --verify was given too is known after the last
    // argument, so the check waits until then.
    limit = true;
    return used;
  }
  return 0;
}

// Today's date, or the one KINLEDGER_TODAY=YYYY-MM-DD fixes, as the program does.
Date today() {
  // A value that is missing or does not parse as a date falls back to the local date without a
  // message.
  const char* fixed = std::getenv("KINLEDGER_TODAY");
  const std::optional<Date> d = fixed ? parseIsoDate(fixed) : std::nullopt;
  return d ? *d : localToday();
}

}  // namespace

namespace {
// Options that take a GEDCOM file and a directory, in their order.
struct OptionWithFileAndDir {
  std::string_view name;
  CommandLine::Action action;
  // Tells which of the two arguments is the file: true for "FILE DIR" as in the import, false for
  // "DIR FILE" as in the export.
  bool fileFirst;
};
constexpr OptionWithFileAndDir kGedcomOptions[] = {
    {"--export-gedcom", CommandLine::kExportGedcom, false},
    {"--import-gedcom", CommandLine::kImportGedcom, true},
};
}  // namespace

// Turns the arguments into one action with its settings, without touching a database. Modifiers
// may stand before or after the command they belong to, so the loop only records them and the
// checks after it decide whether they fit. With no arguments the action stays kRun.
CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine c;
  bool chosen = false;
  // The first command wins and a later one returns false, even a repeat of the same: "--help
  // --help" is refused.
  auto choose = [&](CommandLine::Action a, std::string dir = {}) -> bool {
    if (chosen) return false;
    chosen = true;
    c.action = a;
    c.dir = std::move(dir);
    return true;
  };
  bool chartOptions = false, limitOptions = false, livingOption = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool known = false;
    // The two helpers are asked first. Each says how many arguments it used, counting the option
    // itself, and the loop adds one of its own, hence the "used - 1": --chart at 1 uses 5, i
    // becomes 5, and the next argument looked at is 6.
    if (const int used = parseResearchOption(argc, argv, i, c, limitOptions, livingOption, c.error); used != 0) {
      if (used < 0) return failure(c.error);
      if (arg == "--relationship" && !choose(CommandLine::kRelationship, argv[i + 1]))
        return failure("only one option may be given");
      i += used - 1;
      continue;
    }
    if (const int used = parseChartOption(argc, argv, i, c.chart, c.error); used != 0) {
      if (used < 0) return failure(c.error);
      if (arg == "--chart" && !choose(CommandLine::kChart)) return failure("only one option may be given");
      // Set by the modifiers but not by --chart itself, so that a modifier without a chart can be
      // refused after the loop.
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
      // The count comes first, so both arguments exist when their first characters are read. An
      // empty one, such as an unset shell variable in quotes, counts as missing.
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
    }
    for (const auto& o : kGedcomOptions) {
      // Once an option is known this loop does nothing more; i may have moved on by then, while
      // arg still views the option.
      if (known || arg != o.name) continue;
      known = true;
      const char* usage = o.fileFirst ? " requires a GEDCOM file and a directory" : " requires a directory and a GEDCOM file";
      if (i + 2 >= argc || argv[i + 1][0] == '\0' || argv[i + 2][0] == '\0')
        return failure("option '" + std::string(o.name) + "'" + usage);
      // For "--import-gedcom a.ged fam" the file comes first, so the directory is "fam" at i + 2
      // and the file "a.ged" at i + 1. For the export the two places are swapped.
      if (!choose(o.action, argv[o.fileFirst ? i + 2 : i + 1])) return failure("only one option may be given");
      c.file = argv[o.fileFirst ? i + 1 : i + 2];
      i += 2;
    }
    for (const auto& o : kDirOptions) {
      if (known) break;
      std::string dir;
      if (arg == o.name) {
        if (i + 1 >= argc) return failure("option '" + std::string(o.name) + "' requires a directory");
        // Moves i onto the directory, so that the main loop does not take it for an option.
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
    // The test for an empty argument comes before its first character is read; an empty one is
    // reported as unexpected.
    if (!arg.empty() && arg[0] == '-') return failure("unrecognized option '" + std::string(arg) + "'");
    return failure("unexpected argument '" + std::string(arg) + "'");
  }
  if (chartOptions && c.action != CommandLine::kChart)
    return failure("--generations, --paper, --landscape, --fan, --dpi and --blank go with --chart");
  if (limitOptions && c.action != CommandLine::kVerify) return failure("the limits of the data check go with --verify");
  if (livingOption && c.action != CommandLine::kExportGedcom && c.action != CommandLine::kWeb)
    return failure("--living goes with --export-gedcom or --web");
  // Without --living the web request keeps its own default. The word was checked during parsing,
  // so anything but "omit" is "private".
  if (livingOption && c.action == CommandLine::kWeb)
    c.web.living = c.living == "omit" ? WebLiving::kOmit : WebLiving::kPrivate;
  if (c.action == CommandLine::kChart) {
    const ChartRequest::Kind kind = c.chart.kind;
    const int most = kind == ChartRequest::kPedigree ? kMostPedigreeGenerations
                     : kind == ChartRequest::kFan    ? kMostFanGenerations
                                                     : kMostDescendantGenerations;
    // Refuses what passed the rough bound of 99 but is too much for this kind of chart.
    if (c.chart.generations > most)
      return failure(std::string(kind == ChartRequest::kPedigree ? "a pedigree"
                                 : kind == ChartRequest::kFan    ? "a fan"
                                                                 : "a descendant") +
                     " chart has at most " + std::to_string(most) + " generations");
  }
  return c;
}

// The defaults and limits in this text are written out by hand. Changing one in the code, such as
// a kMost constant or a field of the limits, means changing it here as well.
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
         "  --chart pedigree|descendants|fan DIR RIN FILE\n"
         "                draw the pedigree, the descendants or the ancestors' fan of\n"
         "                individual RIN of the database in DIR into FILE (.pdf,\n"
         "                .svg or .png), with --generations N (pedigree 5, at most\n"
         "                12; descendants 4, at most 30; fan 5, at most 8),\n"
         "                --paper a4|letter|a3 (a4), --landscape, --fan 180|360\n"
         "                (360), --dpi N for a PNG (150) and --blank (generations\n"
         "                with nobody known drawn as empty boxes)\n"
         "  --living private|omit\n"
         "                with --export-gedcom: people presumed living go out as\n"
         "                \"Living\" with no dates, places or notes, or not at all\n"
         "  --verify DIR  list the facts of the database in DIR that cannot or should\n"
         "                not be, with the limits --min-parent-age N (13),\n"
         "                --max-mother-age N (55), --father-dead-months N (12),\n"
         "                --min-marriage-age N (13), --max-age N (110) and\n"
         "                --min-birth-gap-months N (8)\n"
         "  --relationship DIR RIN1 RIN2\n"
         "                say how individuals RIN1 and RIN2 of DIR are related\n"
         "  --duplicates DIR\n"
         "                list pairs of individuals that may be one person\n"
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
         "or file error, 3 an internal error. --verify, --relationship and --duplicates:\n"
         "0 nothing found, 1 something found, 2 a bad database or argument.\n";
}

namespace {
// Declared ahead because both createDatabase functions call it before its definition. `made` is
// set only on success.
int makeDatabase(const std::string& dir, bool demo, const std::function<bool(Database&)>& fill,
                 std::ostream& err, std::string& made);
}  // namespace

int createDatabase(const std::string& dir, bool demo, std::ostream& out, std::ostream& err) {
  std::string abs;
  // The null fill becomes an empty function, which makeFiles tests to choose its two separate
  // commits. The message about a failure has already been written to `err`.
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
  // Follows links, so a link to a directory is accepted as the directory. A missing path is no
  // error here and makes `existed` false.
  const auto status = fs::status(path, ec);
  const bool existed = fs::exists(status);
  if (existed && !fs::is_directory(status)) {
    err << "kinledger: " << dir << " is not a directory\n";
    return 1;
  }
  if (existed) {
    std::vector<std::string> names(std::begin(kDataFileNames), std::end(kDataFileNames));
    // The configuration goes to the front, so a directory holding a whole database is refused by
    // that name rather than by a data file's.
    names.insert(names.begin(), kConfigFileName);
    for (const auto& name : names) {
      if (present(path / name)) {
        err << "kinledger: " << dir << " already holds a family database (" << name
            << " is there); nothing was changed\n";
        return 1;
      }
    }
  } else if (!fs::create_directories(path, ec) && ec) {
    // Reached only when create_directories returned false and also set an error; false alone just
    // means that it created nothing.
    err << "kinledger: cannot make the directory " << dir << ": " << ec.message() << "\n";
    return 1;
  }

  fs::path absolute = fs::absolute(path, ec).lexically_normal();
  // Normalizing keeps a final slash: "demo/" given in /work becomes "/work/demo/", which the loop
  // below cuts to "/work/demo". The root "/" is left as it is.
  std::string abs = absolute.string();
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();

  // What is there already stays, whatever happens; unread, it could not.
  bool unread = false;
  // Taken after the directory exists and before anything is put in it, so a later name that is not
  // in this set was added during the call. A newly made directory gives an empty set.
  const auto before = entriesOf(path, &unread);
  if (unread) {
    err << "kinledger: cannot read the directory " << dir << "; nothing was changed\n";
    if (!existed) fs::remove(path, ec);
    return 1;
  }
  // Takes away what this call made, and nothing else.
  auto undo = [&](const std::string& why) {
    // The names are collected in full before the first removal, so nothing is deleted while the
    // directory is being read. If it held notes.txt before and now has manual.txt and config.kld
    // too, only the last two go.
    for (const auto& name : entriesOf(path))
      if (!before.count(name)) fs::remove_all(path / name, ec);
    // remove takes away only an empty directory, so this comes after its contents.
    if (!existed) fs::remove(path, ec);
    err << "kinledger: " << why << "\n";
    return 1;
  };
  // The manual before the records, so that the last commit completes the
  // database (an import's report goes in place just before it).
  const std::string manual = shippedFile("manual.txt");
  // A missing manual is only a warning and the database is still made. A manual.txt already in the
  // directory is kept, and undo spares it because its name is in `before`.
  if (manual.empty()) {
    err << "kinledger: manual.txt was not found beside the program; the manual cannot be printed\n";
  } else if (!present(path / "manual.txt")) {
    // A copy cut short (a full disk) must not pass for the manual.
    fs::copy_file(manual, path / "manual.txt", ec);
    if (ec) return undo("cannot copy manual.txt: " + ec.message() + "; nothing was made");
  }
  try {
    makeFiles(abs, demo, fill);
  } catch (const MakeFailed& e) {
    // The Database inside makeFiles has been destroyed by the time this handler runs, so undo
    // deletes the files after it is gone.
    return undo(e.what());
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
      // A copy, because the command is const and the date is filled in only now, when the site is
      // written.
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
    case CommandLine::kExportGedcom: {
      gedcom::ExportOptions options;
      // Without --living the export options keep their defaults. The current year is set only
      // along with the treatment of living people.
      if (!cmd.living.empty()) {
        options.living = cmd.living == "omit" ? gedcom::LivingPeople::kOmit : gedcom::LivingPeople::kPrivate;
        options.currentYear = today().year;
      }
      return exportGedcomCommand(cmd.dir, cmd.file, out, err, options);
    }
    case CommandLine::kVerify:
      return research::verifyCommand(cmd.dir, cmd.limits, today().year, out, err);
    case CommandLine::kRelationship:
      return research::relationshipCommand(cmd.dir, cmd.rin1, cmd.rin2, out, err);
    case CommandLine::kDuplicates:
      return research::duplicatesCommand(cmd.dir, out, err);
    case CommandLine::kImportGedcom:
      return importGedcomCommand(cmd.file, cmd.dir, out, err);
    case CommandLine::kError:
      err << "kinledger: " << cmd.error << "\nTry 'kinledger --help' for more information.\n";
      return 2;
    case CommandLine::kRun:
      // Starting the program is not done here, so the caller must handle kRun itself; passed in
      // anyway, it gives 2 without a message.
      break;
  }
  return 2;
}

}  // namespace kl
