// Undoing committed units of work: the before-images a commit wrote to its
// journal, kept in memory by record, and written back by a new unit.
#include "foundation/store/store_undo.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/store/store_internal.h"

namespace kl {

using detail::FileData;
using detail::kHeaderSize;

bool UnitImages::madeAnew() const {
  for (const File& f : files)
    if (f.madeAnew) return true;
  return false;
}

bool UnitImages::changed(const std::string& name) const {
  for (const File& f : files)
    if (f.name == name) return true;
  return false;
}

void UnitImages::merge(UnitImages later) {
  undoable = undoable && later.undoable;
  for (File& l : later.files) {
    File* mine = nullptr;
    for (File& f : files)
      if (f.name == l.name) mine = &f;
    if (mine == nullptr) {
      files.push_back(std::move(l));
      continue;
    }
    // A region the earlier unit did not change was, before the later one,
    // as it had been before both.
    if (mine->header.empty()) mine->header = std::move(l.header);
    for (auto& [r, bytes] : l.records) mine->records.emplace(r, std::move(bytes));
    mine->madeAnew = mine->madeAnew || l.madeAnew;
  }
}

void Store::Impl::keepImages(const std::vector<FileData*>& changed,
                             const std::vector<detail::JournalEntry>& entries) {
  UnitImages images;
  bool altered = false;
  for (std::size_t i = 0; i < changed.size() && i < entries.size(); ++i) {
    const FileData& f = *changed[i];
    const detail::JournalEntry& e = entries[i];
    if (!e.existed || f.undo.raw) images.undoable = false;
    UnitImages::File file{e.name, e.size, f.slot, {}, {}, f.undo.created};
    // The journal's regions are the header and runs of whole records.
    for (const detail::JournalRegion& region : e.regions) {
      uint64_t at = region.offset;
      std::size_t used = 0;
      if (at == 0 && region.bytes.size() >= kHeaderSize) {
        file.header.assign(region.bytes.begin(), region.bytes.begin() + kHeaderSize);
        at = used = kHeaderSize;
      }
      if (at < kHeaderSize || (at - kHeaderSize) % f.slot != 0) {
        images.undoable = false;
        continue;
      }
      for (; used + f.slot <= region.bytes.size(); used += f.slot, at += f.slot) {
        const auto r = static_cast<int32_t>((at - kHeaderSize) / f.slot + 1);
        const uint8_t* old = region.bytes.data() + used;
        // A record written again as it was (a form left unchanged) needs no image.
        if (r <= f.count && std::memcmp(f.rec(r), old, f.slot) == 0) continue;
        file.records.emplace(r, std::vector<uint8_t>(old, old + f.slot));
      }
      if (used != region.bytes.size()) images.undoable = false;
    }
    if (!file.records.empty() || file.size != f.diskSize() || file.madeAnew) altered = true;
    images.files.push_back(std::move(file));
  }
  // A unit that only wrote records back as they were changed nothing to undo.
  if (altered || !images.undoable) keptImages->merge(std::move(images));
}

void keepUnitImages(Store& store, bool on) {
  Store::Impl& s = store.impl();
  if (!on) s.keptImages.reset();
  else if (!s.keptImages) s.keptImages = std::make_shared<UnitImages>();
}

UnitImages takeUnitImages(Store& store) {
  Store::Impl& s = store.impl();
  if (!s.keptImages) return {};
  UnitImages taken = std::move(*s.keptImages);
  *s.keptImages = UnitImages{};
  return taken;
}

namespace {

// Puts one file's images into the open unit and the file's present state
// of the same regions into *inverse; a store error code on failure (the
// caller rolls the unit back).
int restoreFile(Store::Impl& s, StoreFile::Impl& m, const UnitImages::File& image, UnitImages::File* inverse) {
  m.ensureOpen();
  FileData& f = *m.data;
  if (f.readOnly) return kAccessDenied;
  if (image.slot != f.slot || image.size < kHeaderSize || (image.size - kHeaderSize) % f.slot != 0)
    return kFileDamaged;
  const auto target = static_cast<int32_t>((image.size - kHeaderSize) / f.slot);
  for (int32_t r = f.count + 1; r <= target; ++r)
    if (!image.records.count(r)) return kFileDamaged;   // a record to append that was never kept
  detail::DataHeader header = f.header;
  if (!image.header.empty() && !detail::decodeHeader(image.header.data(), &header)) return kFileDamaged;

  // The key file describes the records as they are now; it goes, and is
  // made anew from the records, so that none can outlive its generation.
  const int err = s.env->remove(detail::siblingPath(f.path, ".key"));
  if (err != 0 && err != ENOENT) return pathErrorFromErrno(err);

  // What undoes this: the header and the records it rewrites or drops, as
  // they are now. Smaller than this unit's journal, which holds a file it
  // shortens whole.
  *inverse = UnitImages::File{image.name, f.diskSize(), f.slot, std::vector<uint8_t>(kHeaderSize), {}, false};
  detail::encodeHeader(f.header, f.count, inverse->header.data());
  for (const auto& [r, slot] : image.records)
    if (r <= f.count) inverse->records.emplace(r, std::vector<uint8_t>(f.rec(r), f.rec(r) + f.slot));
  for (int32_t r = target + 1; r <= f.count; ++r)
    inverse->records.emplace(r, std::vector<uint8_t>(f.rec(r), f.rec(r) + f.slot));

  s.touch(f);
  if (target < f.count) {
    // Records to drop: the unit writes the file whole, as create() does.
    f.recs.loadAll();
    std::vector<uint8_t> bytes(f.recs.at(0, f.recs.size()),
                               f.recs.at(0, f.recs.size()) + static_cast<std::size_t>(target) * f.slot);
    for (const auto& [r, slot] : image.records)
      if (r <= target) std::memcpy(bytes.data() + static_cast<std::size_t>(r - 1) * f.slot, slot.data(), f.slot);
    f.undo.created = true;
    f.undo.recs = std::move(f.recs);
    f.recs = detail::RecordArea{};
    f.recs.assign(std::move(bytes));
    f.count = target;
  } else {
    for (const auto& [r, slot] : image.records) {
      if (r > f.count) break;
      s.beforeRewrite(f, r);
      std::memcpy(f.rec(r), slot.data(), f.slot);
    }
    for (int32_t r = f.count + 1; r <= target; ++r) {
      f.recs.append(image.records.at(r).data(), f.slot);
      ++f.count;
    }
  }
  f.header = header;
  f.undo.headerChanged = true;
  f.buildIndex();
  f.keyFileCurrent = false;
  f.undo.headerRestored = true;   // the header is written back as it was, identity and all
  for (StoreFile::Impl* other : s.files)
    if (other->data.get() == &f && other->current > f.count) other->current = 0;
  return kOk;
}

}  // namespace

bool restoreUnitImages(Store& store, const UnitImages& images, UnitImages* inverse) {
  Store::Impl& s = store.impl();
  if (!images.undoable) return s.set(kFileDamaged), false;
  if (store.readOnly()) return s.set(kAccessDenied), false;
  if (store.dirty() && !store.commit()) return false;
  UnitImages undo;
  for (const UnitImages::File& image : images.files) {
    StoreFile::Impl* file = nullptr;
    for (StoreFile::Impl* m : s.files)
      if (m->label == image.name && m->durability == Durability::kJournal) file = m;
    undo.files.emplace_back();
    const int code = file ? restoreFile(s, *file, image, &undo.files.back()) : kFileNotFound;
    if (code != kOk) {
      store.rollback();
      return s.set(code), false;
    }
  }
  // The write-back is kept for nobody's undo: its inverse is returned.
  std::shared_ptr<UnitImages> kept = std::move(s.keptImages);
  const bool ok = store.commit();
  s.keptImages = std::move(kept);
  if (ok && inverse) *inverse = std::move(undo);
  return ok;
}

}  // namespace kl
