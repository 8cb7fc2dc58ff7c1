// Start-up: from the configuration in the start directory to the family
// screen and back out.
#include "app/startup.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/base/cp437.h"
#include "family/family.h"
#include "foundation/base/paths.h"
#include "foundation/host/host.h"

#ifndef KL_VERSION
#define KL_VERSION "0.0.0"
#endif
#ifndef KL_DATADIR
#define KL_DATADIR "/usr/local/share/kinledger"
#endif

namespace kl {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDataPathWidth = sizeof(DrRecord::DATAPATH);

// The column that centres `s` in `width` columns starting at `first`.
constexpr int centredAt(std::string_view s, int first, int width) {
  return first + (width - static_cast<int>(s.size())) / 2;
}

constexpr std::string_view kTitle = "KINLEDGER   The Yaro Family Tree Program";
constexpr std::string_view kVersion = "Version " KL_VERSION;
constexpr std::string_view kLine1 = "A family database and genealogy reports";
constexpr std::string_view kLine2 = "Pedigree charts, family group sheets,";
constexpr std::string_view kLine3 = "lists, notes and LDS ordinance forms";
constexpr std::string_view kPressKey = "Press any key to continue";

using namespace cp437;

// The start-up window: the family screen's header and colours, a framed
// note on the blue body, and the prompt on the bottom row.
constexpr Area kStartupAreas[] = {
    {1, 1, 1, 80, 0x0C},  {5, 5, 1, 80, 0x0C},   {2, 2, 1, 80, 0x0E},
    {3, 4, 1, 80, 0x07},  {6, 24, 1, 80, 0x17},  {25, 25, 1, 80, 0x03},
    {11, 14, 17, 64, 0x1F},
};

constexpr Text kStartupTexts[] = {
    {1, 1, kUpperHalf, 80},
    {5, 1, kUpperHalf, 80},
    {2, 19, kTitle},
    {3, centredAt(kVersion, 1, 80), kVersion},
    {9, 16, "\xDA"},  {9, 17, kBoxLine, 48},  {9, 65, "\xBF"},
    {10, 16, kBoxSide}, {10, 65, kBoxSide},
    {11, 16, kBoxSide}, {11, 65, kBoxSide},
    {12, 16, kBoxSide}, {12, 65, kBoxSide},
    {13, 16, kBoxSide}, {13, 65, kBoxSide},
    {14, 16, kBoxSide}, {14, 65, kBoxSide},
    {15, 16, kBoxSide}, {15, 65, kBoxSide},
    {16, 16, "\xC0"}, {16, 17, kBoxLine, 48}, {16, 65, "\xD9"},
    {11, centredAt(kLine1, 17, 48), kLine1},
    {13, centredAt(kLine2, 17, 48), kLine2},
    {14, centredAt(kLine3, 17, 48), kLine3},
    {25, centredAt(kPressKey, 1, 80), kPressKey},
};

const WindowLayout kStartupWindow{kScreenRows, kScreenCols, 1, 1, 0x07, "MAIN",
                                  kStartupAreas, kStartupTexts, {}};

// Told once at start when data files hold records whose checksum fails.
constexpr Text kDamagedTexts[] = {
    {2, 17, "Damaged Records"},
    {10, 4, "Run kinledger --check to list them."},
    {11, 4, "Press any key."},
};
constexpr Field kDamagedFields[] = {
    {FieldKind::kDisplay, 4, 4, 42}, {FieldKind::kDisplay, 5, 4, 42}, {FieldKind::kDisplay, 6, 4, 42},
    {FieldKind::kDisplay, 7, 4, 42}, {FieldKind::kDisplay, 8, 4, 42},
};
constexpr int kDamagedRows = 12, kDamagedCols = 48;
const WindowLayout kDamagedWindow{kDamagedRows, kDamagedCols, 7, 17, 0x30, {}, {}, kDamagedTexts,
                                  kDamagedFields};

void tellDamaged(Program& p, const std::vector<std::string>& files) {
  if (files.empty()) return;
  Window w(p.scr, kDamagedWindow, popupParts(PopupStyle{kDamagedRows, kDamagedCols, {3}}));
  for (std::size_t i = 0; i < files.size() && i < 5; ++i)
    w.show(static_cast<int>(i) + 1, "The file " + files[i] + " has damaged records.");
  p.scr.ask();
  w.close();
}

// The file a failed store operation concerned: the one it names, else `fallback`.
std::string failedFile(Program& p, const std::string& fallback) {
  const std::string& f = p.db.store.errorFile();
  return f.empty() ? fallback : f;
}

// The directory of the running executable; empty when it cannot be told.
fs::path executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// An absolute, normalised directory without a trailing "/" (but "/").
std::string absoluteDirectory(const std::string& startPath, const std::string& dataPath) {
  fs::path p = dataPath;
  if (p.is_relative()) p = fs::path(startPath) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string fallbackDataPath(const std::string& startPath) {
  if (startPath.empty()) return "./";
  std::string path = joinPath(startPath, "");
  return path.size() <= kDataPathWidth ? path : "./";
}

void buildFileNames(Program& p) { p.nameDataFiles(); }

std::string shippedFile(const std::string& name) {
  // Beside the executable in a build folder; in share/kinledger beside its
  // bin/ wherever an installed tree was put; last the folder it was built for.
  std::vector<fs::path> places;
  const fs::path exeDir = executableDirectory();
  if (!exeDir.empty()) {
    places.push_back(exeDir / name);
    places.push_back((exeDir / ".." / "share" / "kinledger" / name).lexically_normal());
  }
  places.push_back(fs::path(KL_DATADIR) / name);
  for (const auto& place : places)
    if (isFile(place)) return place.string();
  return {};
}

std::string helpFilePath() {
  std::string found = shippedFile("kinldg.hlp");
  if (!found.empty()) return found;
  const fs::path exeDir = executableDirectory();
  return (exeDir.empty() ? fs::path("kinldg.hlp") : exeDir / "kinldg.hlp").string();
}

std::string firstStartHint(const std::string& file, int code) {
  const std::string_view name(kConfigFileName);
  const bool config = file == name || (file.size() > name.size() && file.ends_with(name) &&
                                       file[file.size() - name.size() - 1] == '/');
  if (code != kFileNotFound || !config) return "";
  return "To begin, make a database and start kinledger in its directory:\n"
         "  kinledger --init DIR                a new, empty database\n"
         "  kinledger --demo DIR                the demonstration family\n"
         "  kinledger --import-gedcom FILE DIR  a database from a GEDCOM file\n";
}

void GENELOGY(Program& p) {
  // The help file and the start-up window, which stays until the key.
  p.scr.setHelpFile(helpFilePath());
  Window startup(p.scr, kStartupWindow);

  // Configuration record 1 from the start directory. A missing file
  // ends the run in the store's fatal handler.
  p.START_PATH = currentDirectory();
  p.db.CONFIG.setName(p.START_PATH.empty() ? std::string(kConfigFileName)
                                           : joinPath(p.START_PATH, kConfigFileName));
  if (!p.db.CONFIG.get(1)) {
    const int code = p.db.errorCode();
    if (code != kRecordNotFound && code != kRecordNotAvailable) p.db.store.fatal(p.db.CONFIG.name(), code);
    throw StartupRefused(p.db.CONFIG.name() + " holds no configuration record (" + p.db.error() +
                         "); make a new database with kinledger --init");
  }
  // A damaged record is told, and left as it is for --check to find.
  const bool configDamaged = !p.db.CONFIG.damagedRecords().empty();

  // The data directory, or the start directory when it cannot be
  // selected. The current directory stays the start directory.
  std::string configured = p.db.DR.DATAPATH.clip();
  if (const auto nul = configured.find('\0'); nul != std::string::npos) {
    // The system ends a path at a NUL byte: use, and show, what it would use.
    configured.resize(nul);
    p.db.DR.DATAPATH = configured;
  }
  if (changeDirectory(configured, &p.db.store) != kOk) {
    p.db.DR.DATAPATH = fallbackDataPath(p.START_PATH);
  } else if (configured.back() != '/' && configured.size() < kDataPathWidth) {
    // A hand-made path without its final separator would glue the file
    // names onto the directory name.
    p.db.DR.DATAPATH = configured + "/";
  }
  if (!p.START_PATH.empty()) changeDirectory(p.START_PATH);
  const DrRecord settled = p.db.DR;

  // The data directory's lock, before anything is written: a second copy of
  // the program must leave the configuration as it found it.
  const std::string dataDir = absoluteDirectory(p.START_PATH, settled.DATAPATH.clip());
  if (!p.db.store.attach(dataDir)) {
    if (p.db.errorCode() == kFileLocked) throw StartupRefused("KINLEDGER is already running on " + dataDir);
    if (p.db.errorCode() == kJournalInvalid)
      throw StartupRefused(p.db.store.errorFile() + " cannot be used: " + p.db.store.errorDetail() +
                           ". Nothing was changed; see \"An invalid journal\" in the manual");
    p.db.store.fatal(failedFile(p, dataDir), p.db.errorCode());
  }

  // Record 1 is rewritten, changed or not.
  if (p.db.CONFIG.pointer() != 1) p.db.CONFIG.get(1);
  p.db.DR = settled;
  // The data files (the submitter file opens on first use) are opened now,
  // so that the damaged-record check, which reads them whole, runs while
  // the configuration is written. One that cannot be opened is told below,
  // in its turn, as if it were opened only then.
  buildFileNames(p);
  const std::vector<StoreFile*> dataFiles{&p.db.INDIVID, &p.db.MARRIAGE, &p.db.PLACE, &p.db.HISTORY};
  for (StoreFile* f : dataFiles) f->open();
  DamageCheck check(dataFiles);
  // A configuration that cannot be written means a failing disk: end here.
  // One that may only be read belongs to a read-only database, which is
  // browsed as it is.
  // The check's thread is waited for before a fatal error ends the program.
  if (!configDamaged && !p.db.CONFIG.put() && !(p.db.errorCode() == kAccessDenied && p.db.CONFIG.readOnly())) {
    check.wait();
    p.db.store.fatal(p.db.CONFIG.name(), p.db.errorCode());
  }

  p.db.CONFIG.close();
  std::vector<std::string> damaged;
  if (configDamaged) damaged.push_back(kConfigFileName);
  for (StoreFile* f : dataFiles) {
    if (!f->open()) {
      check.wait();
      p.db.store.fatal(failedFile(p, f->name()), p.db.errorCode());
    }
    if (!check.damagedRecords(*f).empty()) damaged.push_back(fs::path(f->name()).filename().string());
  }
  p.db.store.commit();

  // One key, then the family screen from RIN 1, marriage entry 1.
  p.scr.ask();
  startup.close();
  tellDamaged(p, damaged);
  p.CUR_RIN = 1;
  p.CUR_MARR = 1;
  MAIN(p);
  p.db.store.commit();
}

}  // namespace kl
