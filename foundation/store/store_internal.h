// Inside the record store: the on-disk formats (see docs/file-format.md),
// the cached file, its key index, and the journal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/paths.h"
#include "foundation/store/env.h"
#include "foundation/store/store.h"

namespace kl {
struct UnitImages;
}

namespace kl::detail {

// CRC-32C (Castagnoli polynomial), continued from `crc`.
uint32_t crc32(const void* data, std::size_t n, uint32_t crc = 0);
uint32_t crc32Portable(const void* data, std::size_t n, uint32_t crc = 0);  // the same, without the instruction

inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {   // one load: the hash of a commit reads every record
    std::memcpy(&v, p, 8);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr int32_t kMaxRecords = 32767;
inline constexpr uint16_t kDataVersion = 3;     // 3: the record count in the header; 2: record checksums
inline constexpr uint16_t kKeyVersion = 1;
inline constexpr uint16_t kJournalVersion = 2;  // 2: each file entry carries the file's identity
inline constexpr std::size_t kRecordCheck = 4;  // CRC-32C after each record
// Not a system errno: the journal is not this store's (see recoverDirectory).
inline constexpr int kErrInvalidJournal = 0x10002;
// A journal larger than this is no journal of ours (five whole files and more).
inline constexpr uint64_t kMaxJournalSize = 64u << 20;
inline constexpr uint8_t kDataMagic[8] = {'K', 'L', 'D', 'A', 'T', 'A', 0x1A, '\n'};
inline constexpr uint8_t kKeyMagic[8] = {'K', 'L', 'K', 'E', 'Y', 'S', 0x1A, '\n'};
inline constexpr uint8_t kJournalMagic[8] = {'K', 'L', 'J', 'R', 'N', 'L', 0x1A, '\n'};
inline constexpr const char* kJournalName = "journal.kjl";
// A file written whole under this extension and renamed into place (key
// file, configuration); outside `*.k??`, so a backup never carries one.
inline constexpr const char* kTempExtension = ".tmp";

// The most bytes a data file of records of `recLen` bytes can hold.
inline uint64_t maxFileSize(std::size_t recLen) {
  return kHeaderSize + static_cast<uint64_t>(kMaxRecords) * (recLen + kRecordCheck);
}
// The checksum stored after record `r`: of its bytes, seeded by its number,
// so that a record moved to another place reads as damaged too.
uint32_t recordCheck(const uint8_t* rec, std::size_t recLen, int32_t r);
// Appends to *out, in order, the numbers of the damaged records among the n
// slots from `first` on (records r, r + 1, ...; `slot` bytes apart, each
// record's check right after its recLen bytes).
void findDamaged(const uint8_t* first, std::size_t slot, std::size_t recLen, int32_t r, int32_t n,
                 std::vector<int32_t>* out);

// Data file header, 32 bytes:
//   0 magic(8)  8 version(2)  10 record length(2)  12 generation(4)
//   16 file id(8)  24 record count(4; version 3)  28 CRC-32C of bytes 0..27(4)
struct DataHeader {
  uint16_t recordLength = 0;
  uint32_t generation = 0;
  uint64_t fileId = 0;
  uint16_t version = kDataVersion;  // 1: no record checksums, 2: no count (both rewritten as 3)
  uint32_t count = 0;               // as read (version 3 only)
};
// Always writes the current version, with `count` records.
void encodeHeader(const DataHeader& h, int32_t count, uint8_t out[kHeaderSize]);
bool decodeHeader(const uint8_t in[kHeaderSize], DataHeader* h);  // false: foreign or damaged (versions 1 to 3)
uint64_t newFileId();
// A 64-bit hash of n bytes, continued from `seed`.
uint64_t hash64(const void* data, std::size_t n, uint64_t seed);

// Names beside a data file: its extension replaced (or added).
std::string siblingPath(const std::string& path, const char* extension);
std::string parentDirectory(const std::string& path);  // "" for a bare name

// The record bytes of a file, read from it a chunk at a time on first use,
// so that opening costs no more than the header and the key file.
class RecordArea {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;

  RecordArea() = default;
  RecordArea(RecordArea&& o) noexcept { *this = std::move(o); }
  RecordArea& operator=(RecordArea&& o) noexcept {  // leaves `o` empty
    if (this == &o) return *this;
    buf_ = std::move(o.buf_);
    size_ = o.size_;
    cap_ = o.cap_;
    file_ = o.file_;
    offset_ = o.offset_;
    lazyBytes_ = o.lazyBytes_;
    loaded_ = std::move(o.loaded_);
    onReadFailure = std::move(o.onReadFailure);
    o.clear();
    o.onReadFailure = nullptr;
    return *this;
  }

  // `bytes` bytes of `file` from `offset` on, none read yet; the file must
  // stay open while any are unread.
  void lazy(EnvFile* file, uint64_t offset, std::size_t bytes);
  void assign(std::vector<uint8_t> bytes);  // all in memory
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear();
  void resize(std::size_t n);                // shrinking only
  void append(const uint8_t* p, std::size_t n);
  void loadAll() const;
  // A hint that [off, off + n) is read soon: the bytes already in memory
  // are asked of it now; nothing is read from the file.
  void prefetch(std::size_t off, std::size_t n) const;
  // The bytes [off, off + n) to be read once: in place when all of them are
  // in memory, else gathered in `scratch`, the parts not in memory read from
  // the file and not kept, so that a pass over a file not yet read costs
  // neither the memory nor the cache of holding it. Changes nothing, so it
  // may run on another thread while the area is left alone. A failed read
  // gives zeros and appends its errno (0 for a file cut short) to
  // *failures, for the caller to tell onReadFailure.
  const uint8_t* peek(std::size_t off, std::size_t n, std::vector<uint8_t>& scratch, std::vector<int>* failures) const;

  uint8_t* at(std::size_t off, std::size_t n) {
    if (off < lazyBytes_) load(off, n);
    return buf_.get() + off;
  }
  const uint8_t* at(std::size_t off, std::size_t n) const {
    if (off < lazyBytes_) load(off, n);
    return buf_.get() + off;
  }

  // Called when a chunk cannot be read (errno, or 0 for a file cut short):
  // the file changed under the store. Expected not to return.
  std::function<void(int err)> onReadFailure;

 private:
  void load(std::size_t off, std::size_t n) const;
  void reserve(std::size_t n);
  bool inMemory(std::size_t off) const { return off >= lazyBytes_ || loaded_[off / kChunk]; }
  // The end of the run of chunks from `off` on that are all in memory, or
  // all not, up to `end`.
  std::size_t sameUntil(std::size_t off, std::size_t end) const;

  std::unique_ptr<uint8_t[]> buf_;
  std::size_t size_ = 0, cap_ = 0;
  EnvFile* file_ = nullptr;
  uint64_t offset_ = 0;
  std::size_t lazyBytes_ = 0;               // the first bytes, backed by the file
  mutable std::vector<uint8_t> loaded_;     // per chunk of those
};

// What a file looked like when the open unit of work first changed it.
struct Undo {
  int32_t count = 0;
  DataHeader header;
  bool onDisk = false;
  bool created = false;                 // create() ran: `recs` holds the old records
  bool raw = false;                     // ... over a damaged file: `rawImage` holds its bytes
  std::vector<uint8_t> rawImage;
  bool headerChanged = false;
  bool headerRestored = false;          // an undo put the header back: the commit keeps it
  bool keyFileCurrent = false;
  bool indexFromKeyFile = false;
  RecordArea recs;
  std::map<int32_t, std::vector<uint8_t>> before;  // first images of rewritten records (with checksums)
  std::vector<uint16_t> index;
};

// One data file cached whole, with its key index in key order. Shared by
// every StoreFile of the store that opens the same path.
struct FileData : std::enable_shared_from_this<FileData> {
  std::string path;   // absolute
  std::string dir;
  std::size_t recLen = 0;
  std::size_t slot = 0;   // bytes a record takes in the file: recLen + its checksum
  bool hasKey = false;
  KeySpec key;
  Durability durability = Durability::kJournal;

  std::unique_ptr<EnvFile> handle;   // journaled files keep theirs open
  bool onDisk = false;
  bool readOnly = false;             // opened for reading: writing was denied
  DataHeader header;
  RecordArea recs;                   // count * slot bytes, as in the file
  int32_t count = 0;
  std::vector<uint16_t> index;       // record numbers by (key bytes, record number)
  bool damaged = false;              // a damaged file about to be created over...
  std::vector<uint8_t> damagedImage; // ... and its bytes
  bool legacy = false;               // read from a version-1 file: the next commit that
  std::vector<uint8_t> legacyImage;  // changes it rewrites it whole; its bytes till then

  bool keyFileCurrent = false;  // the key file on disk describes the committed records
  // The index was taken from the key file without reading the records. A
  // record found damaged when it is first read makes it suspect: it is then
  // rebuilt from the records (see StoreFile::Impl::guarded).
  bool indexFromKeyFile = false;
  mutable bool indexSuspect = false;
  mutable std::vector<uint8_t> checked;   // per record, while indexFromKeyFile

  bool inUnit = false;
  Undo undo;

  uint8_t* rec(int32_t r) {
    if (indexFromKeyFile) firstRead(r);
    return recs.at(static_cast<std::size_t>(r - 1) * slot, slot);
  }
  const uint8_t* rec(int32_t r) const {
    if (indexFromKeyFile) firstRead(r);
    return recs.at(static_cast<std::size_t>(r - 1) * slot, slot);
  }
  // A hint that record r is read soon (see RecordArea::prefetch).
  void prefetch(int32_t r) const { recs.prefetch(static_cast<std::size_t>(r - 1) * slot, slot); }
  // Record r read for the first time: its checksum is tested.
  void firstRead(int32_t r) const;
  // The index from the records, trusted from now on.
  void rebuildIndex();
  const uint8_t* keyOf(int32_t r) const { return rec(r) + key.offset; }
  std::size_t keyLength() const { return hasKey ? key.length : 0; }
  uint64_t diskSize() const { return kHeaderSize + static_cast<uint64_t>(count) * slot; }
  // Record r's bytes replaced by `bytes` (recLen of them), checksum and all.
  void setRecord(int32_t r, const uint8_t* bytes);
  void appendRecord(const uint8_t* bytes);   // `bytes` not among the records themselves
  bool sound(int32_t r) const { return get32(rec(r) + recLen) == recordCheck(rec(r), recLen, r); }

  // Entries in key order; a file without a key is in record order.
  int32_t entries() const { return hasKey ? static_cast<int32_t>(index.size()) : count; }
  int32_t entry(int32_t i) const { return hasKey ? index[static_cast<std::size_t>(i)] : i + 1; }
  int compareEntry(int32_t e, const uint8_t* k, int32_t r) const;
  int32_t lowerBound(const uint8_t* k, int32_t r) const;  // first entry >= (k, r)
  int32_t upperBound(const uint8_t* k, int32_t r) const;  // first entry > (k, r)
  int32_t position(int32_t r) const;                      // index of record r
  void buildIndex();
  void indexInsert(int32_t r);
  // r, found at index `at` under oldKey, has a new key now.
  void indexMove(int32_t at, const uint8_t* oldKey, int32_t r);
};

// Loads the key file if it is intact and agrees with the records: 0, or
// ENOENT (and the like) when it must be rebuilt; kErrNotRegularFile when
// something else stands at its name.
int loadKeyFile(Env& env, FileData& f);
// Writes the key file under a temporary name and renames it into place.
int writeKeyFile(Env& env, FileData& f);

// The journal: before-images of the regions a unit changes.
struct JournalRegion {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};
struct JournalEntry {
  std::string name;     // a bare file name in the journal's directory
  bool existed = false; // false: the unit made the file; recovery removes it
  uint64_t size = 0;    // original size; recovery truncates to it
  // The file's identity (header file id and generation) before and after
  // the unit: the file on disk carries one of them, or a torn header.
  uint64_t beforeId = 0, afterId = 0;
  uint32_t beforeGeneration = 0, afterGeneration = 0;
  std::vector<JournalRegion> regions;
};
// The files a journal may name: bare names and their record lengths.
using JournalFiles = std::map<std::string, std::size_t>;
std::vector<uint8_t> encodeJournal(const std::vector<JournalEntry>& entries);
enum class JournalRead {
  kSound,
  kTorn,     // length or checksum wrong: never completely written
  kInvalid,  // complete, but not a journal this version can use
};
JournalRead decodeJournal(const std::vector<uint8_t>& bytes, std::vector<JournalEntry>* entries);
// "" when the entries may be applied in `dir`; else what is wrong.
std::string checkJournal(Env& env, const std::string& dir, const JournalFiles& files,
                         const std::vector<JournalEntry>& entries);
// Puts every file back as the entries describe; idempotent. 0 or errno.
int applyJournal(Env& env, const std::string& dir, const std::vector<JournalEntry>& entries);
// Rolls back the journal in `dir`, if any, and removes it. A journal that
// fails its checksum was never complete, so no data file was touched: it is
// only removed. A journal that is not this store's (see checkJournal) is
// left alone: kErrInvalidJournal and *why says what is wrong. 0 or errno
// (kErrNotRegularFile when journal.kjl is no regular file).
int recoverDirectory(Env& env, const std::string& dir, const JournalFiles& files, std::string* why);

// Reads a whole file. 0 or errno.
int readAll(EnvFile& file, std::vector<uint8_t>* out);

// The lock file readers and commits share, in every data directory.
inline constexpr const char* kCommitLockName = "commit.klk";
std::string commitLockPath(const std::string& dir);

// Files held in memory, as read at one moment: opens of those paths read
// (and, until sealed, write) the copy; every other path may only be read.
// Nothing on disk is ever changed through it.
std::unique_ptr<Env> newSnapshotEnv(Env* target, const std::vector<std::string>& paths);
// From now on the copies may only be read too.
void sealSnapshot(Env& snapshot);

}  // namespace kl::detail

namespace kl {

struct StoreFile::Impl {
  Impl(Store& s, std::string l, void* b, std::size_t len, const KeySpec* k, Durability d);

  Store& store;
  std::string label;
  std::string name;
  uint8_t* buffer;
  std::size_t recLen;
  bool hasKey;
  KeySpec key;
  Durability durability;
  std::vector<uint8_t> blank;
  std::unique_ptr<StoreKey> keyObject;

  std::shared_ptr<detail::FileData> data;   // null while closed
  int32_t current = 0;                      // record number, 0 none

  // The position of set/next/previous: between entries of the order last set.
  bool keyOrder = false;
  enum class Cursor { kStart, kAt, kEnd } cursor = Cursor::kStart;
  int32_t cursorRec = 0;                    // record order: the record; key order: tie-break
  std::vector<uint8_t> cursorKey;           // key order: the key bytes
  bool lastWasLast = false;

  // The shared data of this file at `path`, described but not read yet.
  std::shared_ptr<detail::FileData> newData(const std::string& path) const;
  // Runs `op`, which reads through the index. When a record it read proved
  // damaged and the index came from the key file, the index is rebuilt
  // from the records and `op` runs again from where it started.
  template <class Op>
  auto guarded(Op op) -> decltype(op()) {
    detail::FileData& f = *data;
    if (f.indexSuspect) f.rebuildIndex();
    if (!f.indexFromKeyFile) return op();
    const std::vector<uint8_t> bytes(buffer, buffer + recLen);
    const int32_t cur = current, at = cursorRec;
    const bool order = keyOrder, last = lastWasLast;
    const Cursor where = cursor;
    const std::vector<uint8_t> k = cursorKey;
    auto result = op();
    if (!f.indexSuspect) return result;
    f.rebuildIndex();
    std::memcpy(buffer, bytes.data(), recLen);
    current = cur;
    cursorRec = at;
    keyOrder = order;
    lastWasLast = last;
    cursor = where;
    cursorKey = k;
    return op();
  }
  bool ensureOpen();       // implicit open; runs the fatal handler on failure
  int openData();          // 0 or a store error code
  void failRead(int code);
  void fill(int32_t r);
  void advance(bool forward);
};

struct Store::Impl {
  explicit Impl(Env* e);

  Env* env;                      // baseEnv, or the snapshot's
  Env* baseEnv;
  std::unique_ptr<Env> snapshot;  // after attachSnapshot
  bool wasRunning = false;        // ... the program had the directory
  std::unique_ptr<EnvLock> runningLock;  // the program's mark on the commit lock file
  // The commit lock file of the data directory, exclusive while a commit or
  // a recovery writes the data files (null when it cannot be had).
  std::unique_ptr<EnvLock> lockCommits(const std::string& dir);
  int code = 0;
  FatalHandler fatalHandler;
  std::string dataDirectory;     // as given to attach
  std::string absDirectory;      // absolute, no trailing "/"
  std::unique_ptr<EnvLock> lock;

  std::map<std::string, std::weak_ptr<detail::FileData>> openFiles;  // by absolute path
  std::vector<std::shared_ptr<detail::FileData>> unit;               // changed in the open unit
  std::vector<StoreFile::Impl*> files;                               // every StoreFile of the store

  // After a rollback that did not reach the disk: the journal to apply
  // before anything else is written (kept here too, in case it never got
  // onto the disk).
  bool recoveryPending = false;
  std::vector<uint8_t> pendingJournal;
  std::string pendingJournalDir;

  int set(int c) { return code = c; }
  std::string errorFile, errorDetail;  // see Store::errorFile
  std::string fullLabel;               // a file found full in the open unit
  bool readOnlyDirectory = false;      // the data directory may not be written
  detail::JournalFiles journalFiles() const;  // the journaled files' labels
  std::string journalDirectory() const;
  std::string journalName(const detail::FileData& f, const std::string& dir) const;
  void touch(detail::FileData& f);                 // first change in the unit: keep the undo
  void beforeRewrite(detail::FileData& f, int32_t r);
  void rollbackMemory();
  void release(std::shared_ptr<detail::FileData>& f);   // a StoreFile lets go
  void finishFile(detail::FileData& f);                  // last holder gone: save the key file
  int replaceWrite(detail::FileData& f);                 // kReplace: whole file, new name, rename
  void replaceRestore(detail::FileData& f);              // after a failed one, memory back as it was
  bool replaced = false;                                 // the last replaceWrite got as far as the rename
  bool commitUnit();
  bool retryRecovery();
  void unitDone();

  // While set, each commit adds its before-images here (store_undo.cpp).
  std::shared_ptr<UnitImages> keptImages;
  void keepImages(const std::vector<detail::FileData*>& changed,
                  const std::vector<detail::JournalEntry>& entries);
};

}  // namespace kl
