// Undoing committed units of work. At each commit the store can keep the
// before-images its journal wrote (the records and header as they were, and
// the file's size); writing them back is a unit of work like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/store/store.h"

namespace kl {

// What one or more committed units changed, as the files were before them.
struct UnitImages {
  struct File {
    std::string name;                 // bare name of a journaled file in the data directory
    uint64_t size = 0;                // its size before
    std::size_t slot = 0;             // bytes of a record with its checksum
    std::vector<uint8_t> header;      // the header before, or empty when it did not change
    std::map<int32_t, std::vector<uint8_t>> records;   // record number -> its slot before
    bool madeAnew = false;            // the unit emptied the file (create)
  };
  std::vector<File> files;
  // False when a unit made a file that was missing or rewrote a damaged or
  // old-format one: such a unit cannot be written back.
  bool undoable = true;

  bool empty() const { return files.empty(); }
  bool madeAnew() const;   // some file was emptied
  bool changed(const std::string& name) const;
  // Adds the images of a unit that committed after these: for each region
  // the earlier image stays.
  void merge(UnitImages later);
};

// From now on (on = true) every unit that commits adds its before-images to
// those kept in the store; off drops them and keeps none.
void keepUnitImages(Store& store, bool on);
// The images kept since the last take, merged; none are kept after.
UnitImages takeUnitImages(Store& store);

// Writes `images` back in one new unit of work and commits it. True when
// every file is as the images describe; *inverse then holds the images that
// undo this (none are kept for it). False with the store's error set when the
// database is read-only (kAccessDenied), the images do not fit the files as
// they are (kFileDamaged), or the commit fails; nothing is changed then.
bool restoreUnitImages(Store& store, const UnitImages& images, UnitImages* inverse);

}  // namespace kl
