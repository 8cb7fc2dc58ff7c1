// Emptying the database: all five data files made anew, after a warning.
// Part of the command step's unit of work: the files are either all emptied
// or all kept.
#include <string>

#include "utilities/utilities.h"

namespace kl {
namespace {

enum : int { kPath = 1, kAnswer, kProgress };

constexpr Text kTexts[] = {
    {2, 10, "CREATE EMPTY KINLEDGER DATA FILES"},
    {4, 4, "WARNING! This utility will erase all data in", 0, 0x3C},
    {5, 4, "the KINLEDGER database.", 0, 0x3C},
    {5, 28, "Undo ends with it.", 0, 0x3C},
    {7, 4, "Do you want to Empty the data files (Y/N):"},
    {10, 16, "F1-Help  Esc-Abort"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 3, .col = 11, .width = 30},
    {.kind = FieldKind::kEntry, .row = 7, .col = 47, .width = 1, .highlight = 0x03},
    {.kind = FieldKind::kDisplay, .row = 8, .col = 4, .width = 44},
};
constexpr WindowLayout kWindow{.rows = 11, .cols = 49, .colour = 0x30, .help = "EMPTY",
                               .texts = kTexts, .fields = kFields};

}  // namespace

void DATAFILE(Program& p) {
  Database& db = p.db;
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 11, .cols = 49, .ruleRows = {6, 9}}));
  db.CONFIG.get(1);
  const std::string path = db.DR.DATAPATH.clip();
  w.show(kPath, path.empty() ? std::string("--Default-Subdirectory--") : path);

  FixedString<1> answer;
  w.bind(kAnswer, answer);
  w.display();
  const Accepted a = w.accept();
  if (a.key == kEsc || !(answer == std::string_view("Y") || answer == std::string_view("y"))) return;

  // The files in the order they are emptied, each under its current name.
  const struct {
    StoreFile* file;
    const char* text;
  } steps[] = {
      {&db.INDIVID, "Emptying INDIVID.DAT"}, {&db.MARRIAGE, "Emptying MARRIAGE.DAT"},
      {&db.HISTORY, "Emptying HISTORY.DAT"}, {&db.PLACE, "Emptying PLACE.DAT"},
      {&db.USERID, "Emptying USERID.DAT"},
  };
  // All five or none: a file that cannot be made anew undoes the command,
  // and the command step commits the rest with everything else it did.
  bool ok = true;
  for (const auto& step : steps) {
    w.show(kProgress, step.text);
    p.scr.refresh();
    if (!(ok = step.file->create())) break;
  }
  clearRecord(db.USR);
  if (ok) {
    w.show(kProgress, "Files are empty - Press a key to continue");
  } else {
    const std::string why = db.error();
    db.store.rollback();
    w.show(kProgress, "Files not emptied: " + why);
  }
  p.CUR_RIN = 1;
  p.CUR_MARR = 1;
  p.scr.ask();
}

}  // namespace kl
