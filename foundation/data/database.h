// The family database: the six files of the program with their record
// buffers and keys, on one record store.
#pragma once

#include <array>
#include <string>

#include "foundation/base/paths.h"
#include "foundation/base/records.h"
#include "foundation/store/store.h"

namespace kl {

// The data file names in the data directory, in file order.
inline constexpr const char* kDataFileNames[] = {"individ.dat", "marriage.dat", "place.dat",
                                                 "history.dat", "userid.dat"};
inline constexpr const char* kConfigFileName = "config.kld";

inline constexpr KeySpec kNameKeySpec{0, 32};   // IND.NAME
inline constexpr KeySpec kPlaceKeySpec{0, 32};  // PLA.NAME

struct Database {
  explicit Database(Env* env = nullptr) : store(env) {
    const IndRecord ind{};
    const MarRecord mar{};
    const PlaRecord pla{};
    const HisRecord his{};
    const UsrRecord usr{};
    const DrRecord dr{};
    INDIVID.setBlankImage(&ind);
    MARRIAGE.setBlankImage(&mar);
    PLACE.setBlankImage(&pla);
    HISTORY.setBlankImage(&his);
    USERID.setBlankImage(&usr);
    CONFIG.setBlankImage(&dr);
  }

  Store store;

  // Record buffers, one per file, shared by every procedure.
  IndRecord IND;
  MarRecord MAR;
  PlaRecord PLA;
  HisRecord HIS;
  UsrRecord USR;
  DrRecord DR;

  StoreFile INDIVID{store, "individ.dat", &IND, sizeof(IndRecord), &kNameKeySpec};
  StoreFile MARRIAGE{store, "marriage.dat", &MAR, sizeof(MarRecord)};
  StoreFile PLACE{store, "place.dat", &PLA, sizeof(PlaRecord), &kPlaceKeySpec};
  StoreFile HISTORY{store, "history.dat", &HIS, sizeof(HisRecord)};
  StoreFile USERID{store, "userid.dat", &USR, sizeof(UsrRecord)};
  StoreFile CONFIG{store, "config.kld", &DR, sizeof(DrRecord), nullptr, Durability::kReplace};

  StoreKey& NAME_KEY = INDIVID.key();
  StoreKey& PLACE_KEY = PLACE.key();

  // The five data files in file order, INDIVID to USERID.
  std::array<StoreFile*, 5> dataFiles() { return {&INDIVID, &MARRIAGE, &PLACE, &HISTORY, &USERID}; }
  // Names the five data files and the configuration in `directory`.
  void nameFilesIn(const std::string& directory) {
    const auto files = dataFiles();
    for (std::size_t i = 0; i < files.size(); ++i) files[i]->setName(joinPath(directory, kDataFileNames[i]));
    CONFIG.setName(joinPath(directory, kConfigFileName));
  }
  // Opens the five data files: the first that does not open (the store
  // holds why), or nullptr when all of them are open.
  StoreFile* openDataFiles() {
    for (StoreFile* file : dataFiles())
      if (!file->open()) return file;
    return nullptr;
  }

  int errorCode() const { return store.errorCode(); }
  std::string error() const { return std::string(store.error()); }
};


}  // namespace kl
