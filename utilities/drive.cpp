// Moving to another data directory: the path stored in the configuration,
// the data files named and opened there (made when the directory has none),
// and "backup.bat" written for copying them.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

enum : int { kPath = 1, kMessage };

constexpr Text kTexts[] = {
    {2, 6, "SELECT DRIVE AND DIRECTORY"},
    {3, 7, "For KINLEDGER Data Files"},
    {8, 5, "F1-Help  F9-Save  Esc-Abort"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 5, .col = 4, .width = 30, .highlight = 0x03},
    {.kind = FieldKind::kDisplay, .row = 6, .col = 4, .width = 30},
};
constexpr WindowLayout kWindow{.rows = 9, .cols = 35, .colour = 0x30, .help = "DRIVE",
                               .texts = kTexts, .fields = kFields};

constexpr std::size_t kPathWidth = 30;
constexpr std::size_t kBatchLineWidth = 78;

// Characters the command interpreter that runs "backup.bat" would act on.
bool safeForBatch(const std::string& path) {
  return path.find_first_of("&|<>%^\"") == std::string::npos;
}

std::string batchLine(std::string text) {
  text.resize(kBatchLineWidth, ' ');
  return text + "\r\n";
}

// The copy argument: quoted when the path holds a blank, so it stays one.
std::string copyArgument(const std::string& path, const char* pattern) {
  const std::string arg = path + pattern;
  return path.find(' ') == std::string::npos ? arg : "\"" + arg + "\"";
}

std::string backupBatch(const FixedString<30>& path) {
  const std::string padded(path.view());
  const std::string clipped = path.clip();
  const char* lines[] = {
      "echo off",
      "echo .  ",
      "echo .     INSERT A BLANK FORMATTED DISKETTE IN DRIVE A:",
      nullptr,
      "echo .  ",
      "echo .     To skip backup procedure press Ctrl-C now.",
      "echo .  ",
      "pause   ",
      nullptr,
      nullptr,
      "echo .  ",
      "echo .     KINLEDGER DATA FILES ARE NOW COPIED TO DRIVE A:",
      "echo .  ",
  };
  std::string out;
  for (int i = 0; i < 13; ++i) {
    std::string text;
    if (i == 3) text = "echo .     FOR KINLEDGER DATA FILE BACKUP FROM " + padded;
    else if (i == 8) text = "copy " + copyArgument(clipped, "*.dat") + " a:";
    else if (i == 9) text = "copy " + copyArgument(clipped, "*.k??") + " a:";
    else text = lines[i];
    out += batchLine(text);
  }
  return out;
}

// How many of the five data files a directory holds.
int dataFilesIn(Host& host, const std::string& dir) {
  std::vector<std::string> names;
  if (!host.listDirectory(dir, names)) return 0;
  int n = 0;
  for (const char* file : kDataFileNames)
    for (const std::string& name : names)
      if (name == file) ++n;
  return n;
}

// Makes the five files empty, with a blank submitter as USERID record 1.
bool createDataFiles(Database& db) {
  for (StoreFile* f : {&db.INDIVID, &db.MARRIAGE, &db.HISTORY, &db.PLACE, &db.USERID})
    if (!f->create()) return false;
  clearRecord(db.USR);
  return db.USERID.add() && db.store.commit();
}

bool openDataFiles(Database& db) {
  for (StoreFile* f : db.dataFiles())
    if (!f->open()) return false;
  return true;
}

}  // namespace

DirectoryChange DRIVE(Program& p, int16_t unused) {
  (void)unused;
  Database& db = p.db;
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 9, .cols = 35, .ruleRows = {4, 7}}));
  db.CONFIG.get(1);
  FixedString<30> path = db.DR.DATAPATH;
  w.bind(kPath, path);
  DirectoryChange tried = DirectoryChange::kNone;
  w.show(kMessage, "A change ends undo history.");

  auto fail = [&](std::string_view message) {
    w.show(kMessage, message);
    p.CUR_RIN = 1;
    p.CUR_MARR = 1;
  };

  for (;;) {
    w.display(kPath);
    const Accepted a = w.accept();
    w.update(kPath);
    if (a.key == kEsc) return tried;
    if (a.key != kF9) continue;
    tried = DirectoryChange::kTried;

    std::string dir = path.clip();
    if (dir.empty()) dir = p.host.currentDirectory();
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (dir.size() > kPathWidth) {
      fail("PATH TOO LONG");
      continue;
    }
    if (!safeForBatch(dir)) {
      fail("NO & | < > % ^ \" IN A PATH");
      continue;
    }
    const int code = p.host.changeDirectory(dir);
    if (!p.START_PATH.empty()) p.host.changeDirectory(p.START_PATH);
    if (code != kOk) {
      db.store.setError(code);
      fail(db.error());
      continue;
    }

    // The new directory must hold all five data files or none.
    const std::string absolute = dir[0] == '/' ? dir : joinPath(p.START_PATH, dir);
    const int present = dataFilesIn(p.host, absolute);
    if (present != 0 && present != 5) {
      fail("DATA FILES INCOMPLETE THERE");
      continue;
    }

    // Everything as it was when the new directory cannot be used.
    const std::string oldDirectory = db.store.dataDirectory();
    std::vector<std::string> oldNames;
    for (StoreFile* file : db.dataFiles()) oldNames.push_back(file->name());
    auto revert = [&](std::string message) {
      db.store.rollback();
      const auto files = db.dataFiles();
      for (std::size_t i = 0; i < files.size(); ++i) files[i]->setName(oldNames[i]);
      p.takeFileNames();
      db.store.attach(oldDirectory);
      fail(message);
    };
    // The database in use, named another way, stays in this command's unit
    // of work; another one is a new unit, so this one is committed first.
    std::error_code ec;
    const bool same = std::filesystem::equivalent(absolute, oldDirectory, ec);
    if (!same) {
      if (!db.store.commit()) {
        fail("NOT SAVED: " + std::string(db.error()));
        continue;
      }
      if (!db.store.attach(absolute)) {
        revert(db.error());
        continue;
      }
    }
    db.DR.DATAPATH = dir;
    p.nameDataFiles();
    if (same) {
      // Nothing to make or open: the files are the ones in use.
    } else if (present == 0) {
      w.show(kMessage, "Creating new data files...");
      p.scr.refresh();
      if (!createDataFiles(db)) {
        revert(db.error());
        continue;
      }
    } else if (!openDataFiles(db)) {
      // Never made anew over files that are there but cannot be opened.
      revert(db.error());
      continue;
    }

    if (db.CONFIG.get(1)) {
      db.DR.DATAPATH = dir;
      // The move stands for this run only when the configuration cannot be
      // written: say so before going on.
      if (!db.CONFIG.put()) {
        w.show(kMessage, "NOT SAVED: " + std::string(db.error()));
        p.scr.ask();
      }
    }
    db.CONFIG.close();
    w.show(kMessage, "Changing Subdirectory...");
    p.scr.refresh();
    if (!same && !db.store.commit()) {
      revert("NOT SAVED: " + std::string(db.error()));
      continue;
    }
    // A batch file that cannot be written is skipped: the change stands.
    p.host.writeTextFile(joinPath(p.START_PATH, "backup.bat"), backupBatch(FixedString<30>(dir)));
    return DirectoryChange::kTried;
  }
}

}  // namespace kl
