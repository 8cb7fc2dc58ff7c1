// Units of work reaching the disk: the rollback journal, the commit order,
// and putting things back when a write or sync fails.
//
// Commit order: journal written and synced, its directory synced; data
// files written and synced; journal removed (the commit point) and the
// directory synced. Every journaled file lies in the journal's directory,
// so that last sync also makes the names of new files last; before it, a
// crash rolls them back. Any failure on the
// way puts the disk back from the journal and memory back to the state
// before the unit. A failed sync is never retried: what it covered is
// treated as lost.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "foundation/store/store_internal.h"

namespace kl {

using detail::FileData;
using detail::JournalEntry;
using detail::JournalRegion;
using detail::kHeaderSize;

namespace {

// Writes a file whole under a name made new: whatever stood there before (a
// stale copy, a link planted to have us overwrite its target) is removed
// first, never followed.
int writeWhole(Env& env, const std::string& path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<EnvFile> file;
  if (int err = env.remove(path); err != 0 && err != ENOENT) return err;
  if (int err = env.open(path, OpenMode::kCreateNew, &file)) return err;
  if (int err = file->write(0, bytes.data(), bytes.size())) return err;
  return file->sync();
}

std::vector<uint8_t> image(const FileData& f) {
  std::vector<uint8_t> b(kHeaderSize + f.recs.size());
  detail::encodeHeader(f.header, f.count, b.data());
  if (!f.recs.empty()) std::memcpy(b.data() + kHeaderSize, f.recs.at(0, f.recs.size()), f.recs.size());
  return b;
}

// The before-images of one changed file.
JournalEntry journalEntry(const FileData& f, std::string name) {
  const detail::Undo& u = f.undo;
  JournalEntry e;
  e.name = std::move(name);
  e.existed = u.onDisk;
  e.afterId = f.header.fileId;
  e.afterGeneration = f.header.generation;
  if (!e.existed) return e;
  if (u.raw) {
    // A damaged file: its identity is whatever its header still says. The
    // image is bounded by what a sound file can hold.
    detail::DataHeader old;
    if (u.rawImage.size() >= kHeaderSize && detail::decodeHeader(u.rawImage.data(), &old)) {
      e.beforeId = old.fileId;
      e.beforeGeneration = old.generation;
    }
    const std::size_t n = std::min<std::size_t>(u.rawImage.size(), detail::maxFileSize(f.recLen));
    e.size = n;
    e.regions.push_back({0, std::vector<uint8_t>(u.rawImage.begin(), u.rawImage.begin() + static_cast<std::ptrdiff_t>(n))});
    return e;
  }
  e.beforeId = u.header.fileId;
  e.beforeGeneration = u.header.generation;
  e.size = kHeaderSize + static_cast<uint64_t>(u.count) * f.slot;
  uint8_t header[kHeaderSize];
  detail::encodeHeader(u.header, u.count, header);
  if (u.created) {
    JournalRegion all{0, std::vector<uint8_t>(header, header + kHeaderSize)};
    if (!u.recs.empty()) {
      const uint8_t* p = u.recs.at(0, u.recs.size());
      all.bytes.insert(all.bytes.end(), p, p + u.recs.size());
    }
    e.regions.push_back(std::move(all));
    return e;
  }
  if (u.headerChanged) e.regions.push_back({0, std::vector<uint8_t>(header, header + kHeaderSize)});
  for (const auto& [r, bytes] : u.before) {
    uint64_t at = kHeaderSize + static_cast<uint64_t>(r - 1) * f.slot;
    if (!e.regions.empty() && e.regions.back().offset + e.regions.back().bytes.size() == at)
      e.regions.back().bytes.insert(e.regions.back().bytes.end(), bytes.begin(), bytes.end());
    else
      e.regions.push_back({at, bytes});
  }
  return e;
}

// The file id after the unit: a hash of the id before and of everything the
// unit changed, so that a file id stands for the records themselves. Two
// copies of a file that change differently part for good (a match would
// take a 64-bit collision); the same change made twice gives the same id,
// for the same records.
uint64_t nextIdentity(const FileData& f) {
  const detail::Undo& u = f.undo;
  uint8_t head[16];
  detail::put32(head, f.header.generation);
  detail::put32(head + 4, static_cast<uint32_t>(f.count));
  detail::put64(head + 8, u.header.fileId);
  uint64_t h = detail::hash64(head, sizeof head, 0x4B4C44415441ull);
  auto records = [&](int32_t first, int32_t last) {
    if (first > last) return;
    const std::size_t off = static_cast<std::size_t>(first - 1) * f.slot;
    const std::size_t len = static_cast<std::size_t>(last - first + 1) * f.slot;
    uint8_t at[4];
    detail::put32(at, static_cast<uint32_t>(first));
    h = detail::hash64(f.recs.at(off, len), len, detail::hash64(at, 4, h));
  };
  if (u.created || !u.onDisk) {
    records(1, f.count);
  } else {
    for (const auto& entry : u.before)
      if (entry.first <= f.count) records(entry.first, entry.first);
    records(u.count + 1, f.count);
  }
  return h == 0 ? 1 : h;
}

// The unit's changes of one file, written and synced.
int writeChanges(Env& env, FileData& f) {
  const detail::Undo& u = f.undo;
  if (!f.handle)
    if (int err = env.open(f.path, OpenMode::kCreate, &f.handle)) return err;
  EnvFile& file = *f.handle;
  uint8_t header[kHeaderSize];
  detail::encodeHeader(f.header, f.count, header);
  if (u.created || !u.onDisk) {
    if (int err = file.write(0, header, kHeaderSize)) return err;
    if (!f.recs.empty())
      if (int err = file.write(kHeaderSize, f.recs.at(0, f.recs.size()), f.recs.size())) return err;
    if (int err = file.truncate(f.diskSize())) return err;
  } else {
    if (u.headerChanged)
      if (int err = file.write(0, header, kHeaderSize)) return err;
    // Rewritten records, runs of neighbours in one write.
    auto it = u.before.begin();
    while (it != u.before.end()) {
      int32_t first = it->first, last = first;
      for (++it; it != u.before.end() && it->first == last + 1; ++it) last = it->first;
      const std::size_t off = static_cast<std::size_t>(first - 1) * f.slot;
      const std::size_t len = static_cast<std::size_t>(last - first + 1) * f.slot;
      if (int err = file.write(kHeaderSize + off, f.recs.at(off, len), len)) return err;
    }
    if (f.count > u.count) {
      const std::size_t off = static_cast<std::size_t>(u.count) * f.slot;
      const std::size_t len = static_cast<std::size_t>(f.count - u.count) * f.slot;
      if (int err = file.write(kHeaderSize + off, f.recs.at(off, len), len)) return err;
    }
  }
  return file.sync();
}

}  // namespace

std::string Store::Impl::journalDirectory() const {
  if (!absDirectory.empty()) return absDirectory;
  return unit.empty() ? std::string(".") : unit.front()->dir;
}

std::string Store::Impl::journalName(const FileData& f, const std::string& dir) const {
  // A bare name, so that a copy of the directory (journal included) still
  // recovers; "" for a file the journal could not name (elsewhere, or not
  // under one of the store's labels), which cannot be committed.
  if (f.dir != dir) return "";
  std::string name = f.path.substr(f.path.rfind('/') + 1);
  return journalFiles().count(name) ? name : "";
}

detail::JournalFiles Store::Impl::journalFiles() const {
  detail::JournalFiles names;
  for (const StoreFile::Impl* f : files)
    if (f->durability == Durability::kJournal) names.emplace(f->label, f->recLen);
  return names;
}

int Store::Impl::replaceWrite(FileData& f) {
  const std::string tmp = detail::siblingPath(f.path, detail::kTempExtension);
  replaced = false;
  int err = writeWhole(*env, tmp, image(f));
  if (err == 0) err = env->rename(tmp, f.path);
  else env->remove(tmp);
  if (err == 0) {
    replaced = true;
    err = env->syncDirectory(f.dir);
  }
  return err;
}

void Store::Impl::replaceRestore(FileData& f) {
  // The new contents got in place but may not last: put the old ones back.
  if (replaced && f.onDisk && !f.damaged) replaceWrite(f);
  replaced = false;
}

bool Store::Impl::retryRecovery() {
  if (!recoveryPending) return true;
  Env& e = *env;
  const std::string dir = pendingJournalDir;
  const std::string path = joinPath(dir, detail::kJournalName);
  // A sound journal on disk is used as it is; overwriting it could lose it.
  std::vector<uint8_t> bytes;
  std::vector<JournalEntry> entries;
  bool sound = false;
  {
    std::unique_ptr<EnvFile> file;
    if (e.open(path, OpenMode::kRead, &file) == 0 && detail::readAll(*file, &bytes) == 0)
      sound = detail::decodeJournal(bytes, &entries) == detail::JournalRead::kSound;
  }
  int err = 0;
  const auto commits = lockCommits(dir);
  if (sound) {
    std::string why;
    err = detail::recoverDirectory(e, dir, journalFiles(), &why);
  } else {
    // It never reached the disk whole: put it there (for a crash to come),
    // then use the copy in memory.
    // No data file is touched unless the journal is safely on disk first.
    detail::decodeJournal(pendingJournal, &entries);
    err = writeWhole(e, path, pendingJournal);
    if (err == 0) err = e.syncDirectory(dir);
    if (err == 0) err = detail::applyJournal(e, dir, entries);
    if (err == 0 && (err = e.remove(path)) == ENOENT) err = 0;
    if (err == 0) err = e.syncDirectory(dir);
  }
  if (err != 0) {
    set(pathErrorFromErrno(err));
    return false;
  }
  recoveryPending = false;
  pendingJournal.clear();
  return true;
}

bool Store::Impl::commitUnit() {
  Env& e = *env;
  std::vector<FileData*> changed;
  for (auto& p : unit) {
    FileData& f = *p;
    if (!f.undo.created && f.undo.before.empty() && f.count == f.undo.count) continue;
    // Every committed change gives the file a new identity, so that no key
    // file saved before, and none of a copy that changed on its own, can
    // match it. The header carries the record count, so it is written every
    // time.
    // An undo writes the header back as it was, identity and all: the
    // records are then byte for byte those that identity stood for.
    if (!f.undo.headerRestored) {
      ++f.header.generation;
      f.header.fileId = nextIdentity(f);
    }
    f.undo.headerChanged = true;
    f.keyFileCurrent = false;
    changed.push_back(&f);
  }
  if (changed.empty()) {
    unitDone();
    set(kOk);
    return true;
  }

  const std::string dir = journalDirectory();
  const std::string journalPath = joinPath(dir, detail::kJournalName);
  std::vector<JournalEntry> entries;
  for (FileData* f : changed) {
    std::string name = journalName(*f, dir);
    if (name.empty()) {
      rollbackMemory();
      unitDone();
      errorFile = f->path;
      set(kPathNotFound);
      return false;
    }
    entries.push_back(journalEntry(*f, std::move(name)));
  }
  std::vector<uint8_t> journal = detail::encodeJournal(entries);

  // Puts the disk back from the journal (rewriting it first when it may be
  // gone); if that fails too, the journal stays, on disk and in memory, and
  // is applied before anything else is written.
  auto fail = [&](int err, bool journalOnDisk) {
    int jerr = 0;
    if (!journalOnDisk) {
      // The data files hold the whole unit; touch them only with the journal back.
      jerr = writeWhole(e, journalPath, journal);
      if (jerr == 0) jerr = e.syncDirectory(dir);
    }
    if (jerr == 0 && detail::applyJournal(e, dir, entries) == 0) {
      // A journal left behind now describes the disk as it is: harmless.
      int r = e.remove(journalPath);
      if (r == 0 || r == ENOENT) e.syncDirectory(dir);
    } else {
      recoveryPending = true;
      pendingJournalDir = dir;
      pendingJournal = journal;
    }
    rollbackMemory();
    unitDone();
    set(pathErrorFromErrno(err));
    return false;
  };

  // Readers wait until the data files hold the whole unit or none of it.
  const auto commits = lockCommits(dir);

  // 1. The journal, durable before any data file is touched.
  int err = writeWhole(e, journalPath, journal);
  if (err == 0) err = e.syncDirectory(dir);
  if (err != 0) {
    // No data file was touched: a torn journal is discarded at recovery and
    // a whole one restores what is already there.
    e.remove(journalPath);
    rollbackMemory();
    unitDone();
    set(pathErrorFromErrno(err));
    return false;
  }

  // 2. The data files.
  for (FileData* f : changed)
    if ((err = writeChanges(e, *f)) != 0) return fail(err, true);

  // 3. The commit point.
  if ((err = e.remove(journalPath)) != 0) return fail(err, true);
  if ((err = e.syncDirectory(dir)) != 0) return fail(err, false);

  if (keptImages) keepImages(changed, entries);
  for (FileData* f : changed) {
    f->onDisk = true;
    f->legacy = false;
    f->legacyImage.clear();
  }
  unitDone();
  set(kOk);
  return true;
}

bool Store::commit() {
  Impl& s = *impl_;
  if (!s.fullLabel.empty()) {
    // Part of the unit could not be made: none of it is kept.
    const std::string label = s.fullLabel;
    s.rollbackMemory();
    s.unitDone();
    s.errorFile = label;
    s.errorDetail.clear();
    return s.set(kFileFull), false;
  }
  if (s.recoveryPending && !s.retryRecovery()) {
    const int code = s.code;
    s.rollbackMemory();
    s.unitDone();
    s.set(code);
    return false;
  }
  if (s.unit.empty()) return s.set(kOk), true;
  return s.commitUnit();
}

}  // namespace kl
