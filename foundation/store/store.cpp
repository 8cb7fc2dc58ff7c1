// The record store: files cached whole in memory, their key indexes, the
// record buffer operations and the error state. Commit and recovery live in
// store_commit.cpp and store_journal.cpp, the key file in store_index.cpp,
// the formats in store_format.cpp.
#include "foundation/store/store.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "foundation/store/store_internal.h"

namespace kl {

using detail::FileData;
using detail::kHeaderSize;
using detail::kMaxRecords;

std::string_view errorText(int code) {
  switch (code) {
    case kOk: return "";
    case kFileNotFound: return "FILE NOT FOUND";
    case kPathNotFound: return "PATH NOT FOUND";
    case kTooManyOpenFiles: return "TOO MANY OPEN FILES";
    case kAccessDenied: return "ACCESS DENIED";
    case kInvalidDrive: return "INVALID DRIVE";
    case kWriteFault: return "WRITE FAULT";
    case kReadFault: return "READ FAULT";
    case kDiskFull: return "DISK FULL";
    case kRecordNotAvailable: return "RECORD NOT AVAILABLE";
    case kRecordNotFound: return "RECORD NOT FOUND";
    case kFileDamaged: return "FILE DAMAGED";
    case kFileLocked: return "DATABASE IN USE";
    case kFileFull: return "FILE FULL";
    case kNotRegularFile: return "NOT A REGULAR FILE";
    case kJournalInvalid: return "INVALID JOURNAL";
    default: return "UNKNOWN ERROR";
  }
}

int errorFromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kAccessDenied;
    case ENODEV:
    case ENXIO: return kInvalidDrive;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EWOULDBLOCK: return kFileLocked;
    case kErrNotRegularFile: return kNotRegularFile;
    case detail::kErrInvalidJournal: return kJournalInvalid;
    default: return kWriteFault;
  }
}

int pathErrorFromErrno(int err) { return err == ENOENT ? kPathNotFound : errorFromErrno(err); }

namespace {

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) p = path;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The code for a failed read: as errorFromErrno, but a fault is a read fault.
int readErrorCode(int err) {
  if (err == EISDIR) return kNotRegularFile;
  const int code = errorFromErrno(err);
  return code == kWriteFault ? kReadFault : code;
}

// The code for a file that could not be opened: a missing file in a present
// directory is FILE NOT FOUND, a missing directory PATH NOT FOUND.
int openErrorCode(Env& env, const std::string& path, int err) {
  if (err == ENOENT) {
    int dirErr = env.isDirectory(detail::parentDirectory(path));
    return dirErr == 0 ? kFileNotFound : kPathNotFound;
  }
  return readErrorCode(err);
}

void defaultFatal(const std::string& file, int code, std::string_view text) {
  std::fprintf(stderr, "KINLEDGER: cannot open %s: error %d %.*s\n", file.c_str(), code,
               static_cast<int>(text.size()), text.data());
  std::exit(2);
}

// What a pass over a file's records found: the damaged ones, and the errno
// of each read that failed (0: the file was cut short).
struct DamageScan {
  std::vector<int32_t> records;
  std::vector<int> readFailures;
};

// Reads every record of `f` once and changes nothing, so that it may run on
// another thread while `f` is left alone.
DamageScan scanForDamage(const FileData& f) {
  // A batch of records at a time, small enough to stay in the cache; the
  // records not read yet are read for the check only (those read later are
  // checked then, see FileData::firstRead).
  constexpr std::size_t kBatchBytes = 64 * 1024;
  const auto batch = static_cast<int32_t>(std::max<std::size_t>(1, kBatchBytes / f.slot));
  DamageScan scan;
  std::vector<uint8_t> scratch;
  for (int32_t r = 1; r <= f.count; r += batch) {
    const int32_t n = std::min(batch, f.count - r + 1);
    const uint8_t* p = f.recs.peek(static_cast<std::size_t>(r - 1) * f.slot, static_cast<std::size_t>(n) * f.slot,
                                   scratch, &scan.readFailures);
    detail::findDamaged(p, f.slot, f.recLen, r, n, &scan.records);
  }
  return scan;
}

// The result of a scan of `f`, taken on the caller's thread: a failed read
// is told as any read of the file tells it, and the index from the key file
// is suspect when a record is damaged.
std::vector<int32_t> takeDamage(FileData& f, DamageScan scan) {
  if (f.recs.onReadFailure)
    for (int err : scan.readFailures) f.recs.onReadFailure(err);
  if (f.indexFromKeyFile && !scan.records.empty()) f.indexSuspect = true;
  return std::move(scan.records);
}

}  // namespace

// ---- StoreFile::Impl --------------------------------------------------------------

StoreFile::Impl::Impl(Store& s, std::string l, void* b, std::size_t len, const KeySpec* k, Durability d)
    : store(s),
      label(std::move(l)),
      name(label),
      buffer(static_cast<uint8_t*>(b)),
      recLen(len),
      hasKey(k != nullptr && k->length > 0 && k->offset + k->length <= len),
      key(k ? *k : KeySpec{}),
      durability(d),
      blank(len, ' ') {}

std::shared_ptr<FileData> StoreFile::Impl::newData(const std::string& path) const {
  auto f = std::make_shared<FileData>();
  f->path = path;
  f->dir = detail::parentDirectory(path);
  f->recLen = recLen;
  f->slot = recLen + detail::kRecordCheck;
  f->hasKey = hasKey;
  f->key = key;
  f->durability = durability;
  return f;
}

int StoreFile::Impl::openData() {
  Store::Impl& s = store.impl();
  const std::string path = absolutePath(name);
  if (auto it = s.openFiles.find(path); it != s.openFiles.end()) {
    if (auto shared = it->second.lock()) {
      if (shared->recLen != recLen) return kFileDamaged;
      if (shared->hasKey != hasKey || (hasKey && (shared->key.offset != key.offset ||
                                                  shared->key.length != key.length)))
        return kAccessDenied;
      data = shared;
      return kOk;
    }
  }

  auto f = newData(path);

  Env& env = *s.env;
  std::unique_ptr<EnvFile> file;
  int err = env.open(path, OpenMode::kReadWrite, &file);
  if (err == EACCES || err == EPERM || err == EROFS) {
    // Writing is denied: the file can still be read.
    err = env.open(path, OpenMode::kRead, &file);
    f->readOnly = err == 0;
  }
  if (err != 0) return openErrorCode(env, path, err);
  uint64_t size = 0;
  uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if ((err = file->size(&size)) != 0 || (err = file->read(0, header, kHeaderSize, &got)) != 0)
    return readErrorCode(err);
  const bool decoded = got == kHeaderSize && detail::decodeHeader(header, &f->header);
  const bool legacy = decoded && f->header.version == 1;
  const std::size_t slot = legacy ? recLen : f->slot;
  if (!decoded || f->header.recordLength != recLen || (size - kHeaderSize) % slot != 0 ||
      (size - kHeaderSize) / slot > static_cast<uint64_t>(kMaxRecords))
    return kFileDamaged;
  f->count = static_cast<int32_t>((size - kHeaderSize) / slot);
  // The count every commit writes: a file cut (or grown) by whole records
  // shows here.
  if (f->header.version >= 3 && f->header.count != static_cast<uint32_t>(f->count)) return kFileDamaged;
  f->onDisk = true;
  if (legacy) {
    // Records without checksums: given theirs in memory; the file keeps its
    // old form until a committed change rewrites it whole.
    std::vector<uint8_t> old(static_cast<std::size_t>(size));
    if ((err = file->read(0, old.data(), old.size(), &got)) != 0 || got != old.size())
      return err ? readErrorCode(err) : kFileDamaged;
    const int32_t n = f->count;
    f->count = 0;
    for (int32_t r = 1; r <= n; ++r)
      f->appendRecord(old.data() + kHeaderSize + static_cast<std::size_t>(r - 1) * recLen);
    f->legacy = true;
    f->legacyImage = std::move(old);
    if (durability == Durability::kJournal) f->handle = std::move(file);
  } else if (durability == Durability::kJournal) {
    // Records are read as they are first used.
    f->handle = std::move(file);
    f->recs.lazy(f->handle.get(), kHeaderSize, static_cast<std::size_t>(size - kHeaderSize));
    Store* st = &store;
    f->recs.onReadFailure = [st, path](int e) { st->fatal(path, e == 0 ? kFileDamaged : readErrorCode(e)); };
  } else {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size - kHeaderSize));
    if ((err = file->read(kHeaderSize, bytes.data(), bytes.size(), &got)) != 0 || got != bytes.size())
      return err ? readErrorCode(err) : kFileDamaged;
    f->recs.assign(std::move(bytes));
  }
  if (hasKey) {
    const int keyErr = detail::loadKeyFile(env, *f);
    if (keyErr == kErrNotRegularFile) {
      // Something other than a key file stands at its name: say so rather
      // than read from it or replace it.
      s.errorFile = detail::siblingPath(path, ".key");
      return kNotRegularFile;
    }
    f->keyFileCurrent = keyErr == 0;
    if (!f->keyFileCurrent) f->buildIndex();
    if (f->keyFileCurrent) {
      f->indexFromKeyFile = true;
      f->checked.assign(static_cast<std::size_t>(f->count), 0);
    }
  }
  s.openFiles[path] = f;
  data = std::move(f);
  return kOk;
}

bool StoreFile::Impl::ensureOpen() {
  if (data) return true;
  store.impl().errorFile.clear();
  int code = openData();
  if (code != kOk) {
    const std::string at = store.impl().errorFile;
    store.fatal(at.empty() ? name : at, code);
  }
  current = 0;
  return true;
}

void StoreFile::Impl::failRead(int code) {
  std::memcpy(buffer, blank.data(), recLen);
  current = 0;
  store.impl().set(code);
}

void StoreFile::Impl::fill(int32_t r) {
  std::memcpy(buffer, data->rec(r), recLen);
  current = r;
  store.impl().set(kOk);
}

// One step of next (forward) or previous in the order last set.
void StoreFile::Impl::advance(bool forward) {
  FileData& f = *data;
  lastWasLast = false;
  int32_t i;  // the entry to read, in the order's numbering from 0
  const int32_t n = keyOrder ? f.entries() : f.count;
  if (cursor == Cursor::kStart) {
    i = forward ? 0 : -1;
  } else if (cursor == Cursor::kEnd) {
    i = forward ? n : n - 1;
  } else if (keyOrder) {
    i = forward ? f.upperBound(cursorKey.data(), cursorRec) : f.lowerBound(cursorKey.data(), cursorRec) - 1;
  } else {
    i = forward ? cursorRec : cursorRec - 2;   // cursorRec is the record last read
    i = std::clamp(i, -1, n);
  }
  if (i < 0 || i >= n) {
    cursor = i < 0 ? Cursor::kStart : Cursor::kEnd;
    if (forward) lastWasLast = true;
    failRead(kRecordNotAvailable);
    return;
  }
  int32_t r = keyOrder ? f.entry(i) : i + 1;
  cursor = Cursor::kAt;
  cursorRec = r;
  if (keyOrder) cursorKey.assign(f.keyOf(r), f.keyOf(r) + f.keyLength());
  if (forward && i == n - 1) lastWasLast = true;
  fill(r);
}

// ---- StoreFile ------------------------------------------------------------------------

StoreFile::StoreFile(Store& store, std::string label, void* buffer, std::size_t recordLength,
                     const KeySpec* key, Durability durability)
    : impl_(std::make_unique<Impl>(store, std::move(label), buffer, recordLength, key, durability)) {
  impl_->keyObject = std::make_unique<StoreKey>(*this);
  store.impl().files.push_back(impl_.get());
}

StoreFile::~StoreFile() {
  close();
  auto& files = impl_->store.impl().files;
  files.erase(std::remove(files.begin(), files.end(), impl_.get()), files.end());
}

void StoreFile::setName(std::string path) { impl_->name = std::move(path); }
const std::string& StoreFile::name() const { return impl_->name; }
const std::string& StoreFile::label() const { return impl_->label; }
bool StoreFile::isOpen() const { return impl_->data != nullptr; }
void* StoreFile::buffer() const { return impl_->buffer; }
std::size_t StoreFile::recordLength() const { return impl_->recLen; }
StoreKey& StoreFile::key() { return *impl_->keyObject; }

bool StoreFile::readOnly() {
  impl_->ensureOpen();
  return impl_->data->readOnly;
}

std::vector<int32_t> StoreFile::damagedRecords() {
  impl_->ensureOpen();
  return takeDamage(*impl_->data, scanForDamage(*impl_->data));
}
int32_t StoreFile::pointer() const { return impl_->current; }

void StoreFile::setBlankImage(const void* record) {
  std::memcpy(impl_->blank.data(), record, impl_->recLen);
}

void StoreFile::forget() {
  std::memcpy(impl_->buffer, impl_->blank.data(), impl_->recLen);
  impl_->current = 0;
}

bool StoreFile::open() {
  Impl& m = *impl_;
  if (m.data) return m.store.impl().set(kOk), true;
  m.store.impl().errorFile.clear();
  int code = m.openData();
  m.current = 0;
  m.store.impl().set(code);
  return code == kOk;
}

void StoreFile::close() {
  Impl& m = *impl_;
  if (!m.data) return;
  m.store.impl().release(m.data);
  m.current = 0;
  m.cursor = Impl::Cursor::kStart;
  m.lastWasLast = false;
}

bool StoreFile::create() {
  Impl& m = *impl_;
  Store::Impl& s = m.store.impl();
  Env& env = *s.env;
  if (!m.data) {
    // The file may not exist yet; reuse an open copy, else see what is on disk.
    const std::string path = absolutePath(m.name);
    const std::string dir = detail::parentDirectory(path);
    int code = m.openData();
    if (code == kFileNotFound) {
      if (int err = env.writable(dir)) return s.set(errorFromErrno(err)), false;
      auto f = m.newData(path);
      f->onDisk = false;
      s.openFiles[path] = f;
      m.data = std::move(f);
    } else if (code == kFileDamaged) {
      // A damaged file is replaced whole; keep its bytes so a rollback restores them.
      std::unique_ptr<EnvFile> file;
      int err = env.open(path, OpenMode::kReadWrite, &file);
      std::vector<uint8_t> old;
      if (err == 0) err = detail::readAll(*file, &old);
      if (err != 0) return s.set(openErrorCode(env, path, err)), false;
      auto f = m.newData(path);
      f->onDisk = true;
      f->handle = m.durability == Durability::kJournal ? std::move(file) : nullptr;
      f->damaged = true;
      f->damagedImage = std::move(old);
      s.openFiles[path] = f;
      m.data = std::move(f);
    } else if (code != kOk) {
      return s.set(code), false;
    }
  }
  FileData& f = *m.data;
  if (f.readOnly) return s.set(kAccessDenied), false;
  m.current = 0;
  m.cursor = Impl::Cursor::kStart;
  m.lastWasLast = false;

  if (f.durability == Durability::kReplace) {
    detail::RecordArea oldRecs = std::move(f.recs);
    const int32_t oldCount = f.count;
    const detail::DataHeader oldHeader = f.header;
    f.recs.clear();
    f.count = 0;
    f.header = {static_cast<uint16_t>(f.recLen), 1, detail::newFileId()};
    if (int err = s.replaceWrite(f)) {
      f.recs = std::move(oldRecs);
      f.count = oldCount;
      f.header = oldHeader;
      s.replaceRestore(f);
      // A file that was missing or damaged stays so: let go of it.
      if (!f.onDisk || f.damaged) s.release(m.data);
      return s.set(errorFromErrno(err)), false;
    }
    f.onDisk = true;
    f.damaged = false;
    f.damagedImage.clear();
    return s.set(kOk), true;
  }

  s.touch(f);
  if (!f.undo.created) {
    f.undo.created = true;
    f.recs.loadAll();  // the journal keeps them all, and the file will shrink
    f.undo.recs = std::move(f.recs);
    if (f.damaged) {
      f.undo.raw = true;
      f.undo.rawImage = std::move(f.damagedImage);
      f.damagedImage.clear();
      f.damaged = false;
    }
  }
  f.recs.clear();
  f.count = 0;
  f.index.clear();
  f.header = {static_cast<uint16_t>(f.recLen), 1, detail::newFileId()};
  f.undo.headerChanged = true;
  f.keyFileCurrent = false;
  f.indexFromKeyFile = false;
  f.checked.clear();
  for (StoreFile::Impl* other : s.files)
    if (other->data.get() == &f) other->current = 0;
  return s.set(kOk), true;
}

bool StoreFile::get(int32_t recordNumber) {
  Impl& m = *impl_;
  m.ensureOpen();
  if (recordNumber < 1 || recordNumber > m.data->count) return m.failRead(kRecordNotFound), false;
  m.fill(recordNumber);
  return true;
}

bool StoreFile::get(StoreKey& key) {
  Impl& m = *impl_;
  m.ensureOpen();
  FileData& f = *m.data;
  if (&key.file() != this || !f.hasKey) return m.failRead(kRecordNotFound), false;
  return m.guarded([&] {
    const uint8_t* k = m.buffer + f.key.offset;
    int32_t i = f.lowerBound(k, 0);
    if (i >= f.entries() || std::memcmp(f.keyOf(f.entry(i)), k, f.key.length) != 0)
      return m.failRead(kRecordNotFound), false;
    m.fill(f.entry(i));
    return true;
  });
}

void StoreFile::set() {
  Impl& m = *impl_;
  m.ensureOpen();
  m.keyOrder = false;
  m.cursor = Impl::Cursor::kStart;
  m.lastWasLast = false;
  m.store.impl().set(kOk);
}

bool StoreFile::next() {
  impl_->ensureOpen();
  return impl_->guarded([this] {
    impl_->advance(true);
    return impl_->store.impl().code == kOk;
  });
}

bool StoreFile::previous() {
  impl_->ensureOpen();
  return impl_->guarded([this] {
    impl_->advance(false);
    return impl_->store.impl().code == kOk;
  });
}

bool StoreFile::eof() {
  Impl& m = *impl_;
  if (!m.data || m.data->count == 0) return true;
  return m.lastWasLast;
}

int32_t StoreFile::records() {
  impl_->ensureOpen();
  return impl_->data->count;
}

bool StoreFile::add() {
  Impl& m = *impl_;
  m.ensureOpen();
  Store::Impl& s = m.store.impl();
  FileData& f = *m.data;
  if (f.readOnly) return s.set(kAccessDenied), false;
  if (f.count >= kMaxRecords) {
    if (f.durability == Durability::kJournal) s.fullLabel = m.label;
    return s.set(kFileFull), false;
  }
  if (f.durability == Durability::kReplace) {
    const auto oldSize = f.recs.size();
    f.appendRecord(m.buffer);
    if (int err = s.replaceWrite(f)) {
      f.recs.resize(oldSize);
      --f.count;
      s.replaceRestore(f);
      return s.set(errorFromErrno(err)), false;
    }
    f.indexInsert(f.count);
    m.current = f.count;
    return s.set(kOk), true;
  }
  s.touch(f);
  f.appendRecord(m.buffer);
  f.indexInsert(f.count);
  if (f.indexSuspect) f.rebuildIndex();
  m.current = f.count;
  return s.set(kOk), true;
}

bool StoreFile::put() {
  Impl& m = *impl_;
  m.ensureOpen();
  Store::Impl& s = m.store.impl();
  FileData& f = *m.data;
  const int32_t r = m.current;
  if (r < 1 || r > f.count) return s.set(kRecordNotAvailable), false;
  if (f.readOnly) return s.set(kAccessDenied), false;
  if (f.durability == Durability::kReplace) {
    std::vector<uint8_t> old(f.rec(r), f.rec(r) + f.slot);
    const int32_t at = f.hasKey ? f.position(r) : 0;
    f.setRecord(r, m.buffer);
    if (int err = s.replaceWrite(f)) {
      std::memcpy(f.rec(r), old.data(), f.slot);
      s.replaceRestore(f);
      return s.set(errorFromErrno(err)), false;
    }
    if (f.hasKey) f.indexMove(at, old.data() + f.key.offset, r);
    return s.set(kOk), true;
  }
  s.beforeRewrite(f, r);
  if (!f.hasKey) {
    f.setRecord(r, m.buffer);
    return s.set(kOk), true;
  }
  // Find the entry under the old key before the record changes.
  const int32_t at = f.position(r);
  std::vector<uint8_t> oldKey(f.keyOf(r), f.keyOf(r) + f.key.length);
  f.setRecord(r, m.buffer);
  f.indexMove(at, oldKey.data(), r);
  if (f.indexSuspect) f.rebuildIndex();
  return s.set(kOk), true;
}

// ---- DamageCheck ---------------------------------------------------------------------

struct DamageCheck::Impl {
  std::vector<std::pair<StoreFile*, DamageScan>> scans;   // the files read on the thread
  std::thread thread;
};

DamageCheck::DamageCheck(const std::vector<StoreFile*>& files) : impl_(std::make_unique<Impl>()) {
  for (StoreFile* f : files)
    if (f->isOpen()) impl_->scans.emplace_back(f, DamageScan{});
  if (impl_->scans.empty()) return;
  // Signals stay with the caller's thread, whose handlers expect to stop it.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    impl_->thread = std::thread([scans = &impl_->scans] {
      for (auto& [file, scan] : *scans) scan = scanForDamage(*file->impl().data);
    });
  } catch (const std::system_error&) {
    impl_->scans.clear();   // no thread to be had: each file is read when asked for
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

DamageCheck::~DamageCheck() { wait(); }

void DamageCheck::wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::vector<int32_t> DamageCheck::damagedRecords(StoreFile& file) {
  wait();
  auto& scans = impl_->scans;
  const auto it = std::find_if(scans.begin(), scans.end(), [&](const auto& s) { return s.first == &file; });
  if (it == scans.end()) return file.damagedRecords();
  DamageScan scan = std::move(it->second);
  scans.erase(it);
  return takeDamage(*file.impl().data, std::move(scan));
}

// ---- StoreKey -----------------------------------------------------------------------

bool StoreKey::get(int32_t n) {
  StoreFile::Impl& m = file_.impl();
  m.ensureOpen();
  FileData& f = *m.data;
  if (n < 1 || n > f.entries()) return m.failRead(kRecordNotFound), false;
  return m.guarded([&] {
    m.fill(f.entry(n - 1));
    return true;
  });
}

const void* StoreKey::view(int32_t n, int32_t* record) {
  StoreFile::Impl& m = file_.impl();
  m.ensureOpen();
  FileData& f = *m.data;
  if (n < 1 || n > f.entries()) return m.store.impl().set(kRecordNotFound), nullptr;
  // As guarded(), without a buffer or a cursor to put back.
  if (f.indexSuspect) f.rebuildIndex();
  const uint8_t* p = f.rec(f.entry(n - 1));
  if (f.indexSuspect) {
    f.rebuildIndex();
    p = f.rec(f.entry(n - 1));
  }
  if (record) *record = f.entry(n - 1);
  // A pass by position goes on to the entries after n, whose records lie
  // anywhere in the file: the record a few entries on is asked of the
  // memory now, so that it has come when the pass reaches it.
  constexpr int32_t kReadAhead = 8;
  if (n + kReadAhead <= f.entries()) f.prefetch(f.entry(n - 1 + kReadAhead));
  m.store.impl().set(kOk);
  return p;
}

void StoreKey::set() {
  StoreFile::Impl& m = file_.impl();
  m.ensureOpen();
  FileData& f = *m.data;
  m.keyOrder = true;
  m.cursor = StoreFile::Impl::Cursor::kAt;
  m.cursorRec = 0;
  m.cursorKey.assign(m.buffer + (f.hasKey ? f.key.offset : 0),
                     m.buffer + (f.hasKey ? f.key.offset + f.key.length : 0));
  m.lastWasLast = false;
  m.store.impl().set(kOk);
}

int32_t StoreKey::records() {
  StoreFile::Impl& m = file_.impl();
  m.ensureOpen();
  return m.data->entries();
}

int32_t StoreKey::pointer() {
  StoreFile::Impl& m = file_.impl();
  if (!m.data || m.current < 1 || m.current > m.data->count) return 0;
  return m.guarded([&] { return m.data->position(m.current) + 1; });
}

// ---- Store ----------------------------------------------------------------------------

Store::Impl::Impl(Env* e) : env(e ? e : Env::posix()), baseEnv(env), fatalHandler(defaultFatal) {}

std::unique_ptr<EnvLock> Store::Impl::lockCommits(const std::string& dir) {
  std::unique_ptr<EnvLock> held;
  // Without it (a lock file that may not be made or written) the commit
  // goes on: a reader then risks what it did before there were readers.
  if (env->lockFile(detail::commitLockPath(dir), LockKind::kExclusive, &held) != 0) held.reset();
  return held;
}

Store::Store(Env* env) : impl_(std::make_unique<Impl>(env)) {}

Store::~Store() {
  detach();
  for (StoreFile::Impl* f : impl_->files) f->data.reset();  // files that outlive the store
}

int Store::errorCode() const { return impl_->code; }
const std::string& Store::errorFile() const { return impl_->errorFile; }
const std::string& Store::errorDetail() const { return impl_->errorDetail; }

bool Store::readOnly() {
  Impl& s = *impl_;
  if (s.readOnlyDirectory) return true;
  for (const StoreFile::Impl* f : s.files)
    if (f->data && f->data->readOnly && f->durability == Durability::kJournal) return true;
  return false;
}
std::string_view Store::error() const { return errorText(impl_->code); }
void Store::setError(int code) { impl_->code = code; }
Env& Store::env() { return *impl_->env; }
const std::string& Store::dataDirectory() const { return impl_->dataDirectory; }
bool Store::dirty() const { return !impl_->unit.empty(); }

void Store::setFatalHandler(FatalHandler handler) {
  impl_->fatalHandler = handler ? std::move(handler) : FatalHandler(defaultFatal);
}

void Store::fatal(const std::string& file, int code) {
  impl_->set(code);
  impl_->fatalHandler(file, code, errorText(code));
  std::abort();  // a handler that returns leaves nothing sensible to do
}

bool Store::attach(const std::string& dataDirectory) {
  Impl& s = *impl_;
  if (s.snapshot) detach();
  const std::string abs = absolutePath(dataDirectory);
  s.errorFile.clear();
  s.errorDetail.clear();
  if (s.lock && abs == s.absDirectory) {
    s.dataDirectory = dataDirectory;
    return s.set(kOk), true;
  }
  std::unique_ptr<EnvLock> lock;
  if (int err = s.env->lockDirectory(abs, &lock)) {
    return s.set(pathErrorFromErrno(err)), false;
  }
  if ((!s.unit.empty() || s.recoveryPending) && !commit()) return false;  // the error tells why
  for (StoreFile::Impl* f : s.files) {
    if (f->data) {
      s.release(f->data);
      f->current = 0;
      f->cursor = StoreFile::Impl::Cursor::kStart;
    }
  }
  s.lock = std::move(lock);
  s.dataDirectory = dataDirectory;
  s.absDirectory = abs;
  s.recoveryPending = false;
  s.pendingJournal.clear();
  s.readOnlyDirectory = s.env->writable(abs) != 0;
  // Readers see that the program has the directory (and so may commit).
  s.runningLock.reset();
  if (s.env->lockFile(detail::commitLockPath(abs), LockKind::kRunning, &s.runningLock) != 0) s.runningLock.reset();
  int recovered;
  {
    // Readers wait while a journal left by a crash is applied (none can
    // appear meanwhile: only this holder of the directory writes one).
    const std::string journal = abs == "/" ? std::string("/") + detail::kJournalName : abs + "/" + detail::kJournalName;
    const auto commits = s.env->exists(journal) == ENOENT ? nullptr : s.lockCommits(abs);
    recovered = detail::recoverDirectory(*s.env, abs, s.journalFiles(), &s.errorDetail);
  }
  if (int err = recovered) {
    s.lock.reset();
    s.runningLock.reset();
    s.dataDirectory.clear();
    s.absDirectory.clear();
    s.errorFile = joinPath(abs, detail::kJournalName);
    return s.set(err == EIO ? kWriteFault : errorFromErrno(err)), false;
  }
  return s.set(kOk), true;
}

bool Store::attachSnapshot(const std::string& dataDirectory) {
  Impl& s = *impl_;
  detach();
  const std::string abs = absolutePath(dataDirectory);
  s.errorFile.clear();
  s.errorDetail.clear();
  if (int err = s.env->isDirectory(abs)) return s.set(err == ENOENT || err == ENOTDIR ? kPathNotFound : errorFromErrno(err)), false;
  auto join = [&abs](const std::string& name) { return abs == "/" ? "/" + name : abs + "/" + name; };
  std::vector<std::string> paths{join(detail::kJournalName)};
  for (const StoreFile::Impl* f : s.files) {
    if (f->durability != Durability::kJournal) continue;
    paths.push_back(join(f->label));
    if (f->hasKey) paths.push_back(detail::siblingPath(join(f->label), ".key"));
  }
  std::unique_ptr<Env> snapshot;
  const std::string lockPath = detail::commitLockPath(abs);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // One moment: no commit writes while the files are read. Without a lock
    // file no program has had the directory since it was made; one that
    // appears meanwhile may have written, so the files are read again.
    std::unique_ptr<EnvLock> shared;
    const int err = s.env->lockFile(lockPath, LockKind::kShared, &shared);
    s.wasRunning = s.env->lockedRunning(lockPath);
    snapshot = detail::newSnapshotEnv(s.env, paths);
    if (err != ENOENT || s.env->exists(lockPath) != 0) break;
  }
  // A journal is rolled back in the copy, as the program would on disk.
  if (int err = detail::recoverDirectory(*snapshot, abs, s.journalFiles(), &s.errorDetail)) {
    s.errorFile = join(detail::kJournalName);
    return s.set(errorFromErrno(err)), false;
  }
  detail::sealSnapshot(*snapshot);
  s.snapshot = std::move(snapshot);
  s.env = s.snapshot.get();
  s.lock = std::make_unique<EnvLock>();
  s.dataDirectory = dataDirectory;
  s.absDirectory = abs;
  s.readOnlyDirectory = true;
  return s.set(kOk), true;
}

bool Store::running() const { return impl_->snapshot && impl_->wasRunning; }

void Store::detach() {
  Impl& s = *impl_;
  rollback();
  s.retryRecovery();
  for (StoreFile::Impl* f : s.files) {
    if (f->data) {
      s.release(f->data);
      f->current = 0;
      f->cursor = StoreFile::Impl::Cursor::kStart;
    }
  }
  s.lock.reset();
  s.runningLock.reset();
  s.dataDirectory.clear();
  s.absDirectory.clear();
  if (s.snapshot) {
    s.env = s.baseEnv;
    s.snapshot.reset();
    s.wasRunning = false;
    s.readOnlyDirectory = false;
  }
}

void Store::rollback() {
  Impl& s = *impl_;
  s.rollbackMemory();
  s.unitDone();
}

// ---- Store::Impl: unit bookkeeping ---------------------------------------------------------

void Store::Impl::touch(FileData& f) {
  if (f.inUnit) return;
  detail::Undo& u = f.undo;
  u = detail::Undo{};
  u.count = f.count;
  u.header = f.header;
  u.onDisk = f.onDisk;
  u.keyFileCurrent = f.keyFileCurrent;
  u.indexFromKeyFile = f.indexFromKeyFile;
  u.index = f.index;
  if (f.legacy) {
    // The whole file is rewritten in the current form; the journal keeps its old bytes.
    u.created = u.raw = u.headerChanged = true;
    u.rawImage = f.legacyImage;
    u.recs.assign(std::vector<uint8_t>(f.recs.at(0, f.recs.size()), f.recs.at(0, f.recs.size()) + f.recs.size()));
  }
  f.inUnit = true;
  unit.push_back(f.shared_from_this());
}

void Store::Impl::beforeRewrite(FileData& f, int32_t r) {
  touch(f);
  if (f.undo.created || r > f.undo.count) return;
  if (f.undo.before.count(r)) return;
  f.undo.before.emplace(r, std::vector<uint8_t>(f.rec(r), f.rec(r) + f.slot));
}

void Store::Impl::rollbackMemory() {
  for (auto& p : unit) {
    FileData& f = *p;
    detail::Undo& u = f.undo;
    if (u.created) {
      f.recs = std::move(u.recs);
    } else {
      f.recs.resize(static_cast<std::size_t>(u.count) * f.slot);
      for (auto& [r, bytes] : u.before) std::memcpy(f.rec(r), bytes.data(), f.slot);
    }
    f.count = u.count;
    f.header = u.header;
    f.keyFileCurrent = u.keyFileCurrent;
    if (u.indexFromKeyFile && !f.indexFromKeyFile) {
      f.keyFileCurrent = false;
      f.buildIndex();  // found suspect (or emptied) in the unit: from the records again
    } else {
      f.index = std::move(u.index);
    }
    if (!u.onDisk) f.handle.reset();
    f.onDisk = u.onDisk;
    f.inUnit = false;
    // A file that did not exist, or was damaged, before the unit is so again:
    // its StoreFiles let go, and the next use opens it and finds out.
    const bool drop = u.raw || !u.onDisk;
    u = detail::Undo{};
    for (StoreFile::Impl* sf : files) {
      if (sf->data.get() != &f) continue;
      if (sf->current > f.count) sf->current = 0;
      if (drop) {
        sf->data.reset();
        sf->current = 0;
      }
    }
    if (drop) {
      f.handle.reset();
      auto it = openFiles.find(f.path);
      if (it != openFiles.end() && it->second.lock() == p) openFiles.erase(it);
    }
  }
}

void Store::Impl::unitDone() {
  fullLabel.clear();
  std::vector<std::shared_ptr<FileData>> done;
  done.swap(unit);
  for (auto& p : done) {
    p->inUnit = false;
    p->undo = detail::Undo{};
    release(p);
  }
}

void Store::Impl::release(std::shared_ptr<FileData>& p) {
  if (!p) return;
  // The last holder (no StoreFile, not in the open unit) saves the key file.
  if (p.use_count() == 1 && !p->inUnit) finishFile(*p);
  if (p.use_count() == 1) {
    auto it = openFiles.find(p->path);
    if (it != openFiles.end() && (it->second.expired() || it->second.lock() == p)) openFiles.erase(it);
  }
  p.reset();
}

void Store::Impl::finishFile(FileData& f) {
  if (f.hasKey && f.onDisk && !f.keyFileCurrent && !recoveryPending &&
      f.durability == Durability::kJournal) {
    if (detail::writeKeyFile(*env, f) == 0) {
      f.keyFileCurrent = true;
    }
  }
  f.handle.reset();
}

}  // namespace kl
