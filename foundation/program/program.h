// The program-wide state: the database, the screen, the family slots and the
// shared working variables. Every procedure takes it first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/data/database.h"
#include "foundation/host/host.h"
#include "foundation/base/fixed_text.h"
#include "foundation/screen/screen.h"

namespace kl {

struct PedigreeTable;   // the pedigree chart table (reports/), kept for the run

// What EDIT_RIN did: edited the individual it was given (or nothing was made
// or chosen), made a new individual, or had the user choose an existing one.
enum class EditResult : int16_t { kEdited = 0, kMadeNew = 1, kChoseExisting = 2 };

struct Program {
  // `host` (the world outside: date, directories, outputs) must outlive the
  // program; nullptr means the real one.
  explicit Program(Terminal& terminal, Env* env = nullptr, Host* host = nullptr)
      : ownedHost_(host ? nullptr : std::make_unique<PosixHost>()),
        host(host ? *host : *ownedHost_),
        db(env),
        scr(terminal) {}

 private:
  std::unique_ptr<Host> ownedHost_;

 public:
  Host& host;
  Database db;
  Screen scr;

  int16_t CUR_RIN = 1;      // the family screen's individual
  int16_t CUR_MARR = 1;     // entry 1..8 of its IND.MRIN shown
  int16_t SEL_SLOT = 0;     // slot of the row the last command was given on
  EditResult EDIT_RESULT = EditResult::kEdited;   // what the last EDIT_RIN did

  // Family slots: 1 individual, 2 spouse, 3 father, 4 mother, 5..24 children.
  Array1<int16_t, 24> SLOT_RIN;
  Array1<FixedString<32>, 24> SLOT_NAME;
  Array1<FixedString<1>, 24> SLOT_SEX;
  Array1<FixedString<11>, 24> SLOT_BIRTH;
  Array1<FixedString<11>, 24> SLOT_DEATH;

  std::string START_PATH;   // absolute start directory, no trailing "/" (but "/")
  std::string INDIVID_FN, MARRIAGE_FN, PLACE_FN, HISTORY_FN, USERID_FN;

  int16_t NEWRIN_VALUE = 0; // the RIN entry's value, kept between calls
  std::shared_ptr<PedigreeTable> pedigreeTable;   // made on the first use

  // The five data files named in the data directory DR.DATAPATH (relative
  // to the start directory), INDIVID_FN .. USERID_FN with them; the
  // configuration keeps its name.
  void nameDataFiles() {
    const std::string config = db.CONFIG.name();
    db.nameFilesIn(db.DR.DATAPATH.clip());
    db.CONFIG.setName(config);
    takeFileNames();
  }

  // INDIVID_FN .. USERID_FN from the names the data files now carry.
  void takeFileNames() {
    INDIVID_FN = db.INDIVID.name();
    MARRIAGE_FN = db.MARRIAGE.name();
    PLACE_FN = db.PLACE.name();
    HISTORY_FN = db.HISTORY.name();
    USERID_FN = db.USERID.name();
  }

  // Clears the five slot arrays (names, sexes, dates blank; RINs 0).
  void clearSlots() {
    for (int s = 1; s <= 24; ++s) {
      SLOT_RIN[s] = 0;
      SLOT_NAME[s] = "";
      SLOT_SEX[s] = "";
      SLOT_BIRTH[s] = "";
      SLOT_DEATH[s] = "";
    }
  }
};

}  // namespace kl
