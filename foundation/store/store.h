// The keyed record store: files of fixed-length records with one record
// buffer each, an optional key with duplicates, and units of work that are
// atomic and durable. Knows nothing of what the records mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

// Error codes after every operation; 0 and an empty text after success.
enum StoreError : int {
  kOk = 0,
  kFileNotFound = 2,        // "FILE NOT FOUND"
  kPathNotFound = 3,        // "PATH NOT FOUND"
  kTooManyOpenFiles = 4,    // "TOO MANY OPEN FILES"
  kAccessDenied = 5,        // "ACCESS DENIED"
  kInvalidDrive = 15,       // "INVALID DRIVE"
  kWriteFault = 29,         // "WRITE FAULT"
  kReadFault = 30,          // "READ FAULT"
  kDiskFull = 39,           // "DISK FULL"
  kRecordNotAvailable = 33, // "RECORD NOT AVAILABLE"
  kRecordNotFound = 35,     // "RECORD NOT FOUND"
  kFileDamaged = 90,        // "FILE DAMAGED" (foreign, truncated or corrupt file)
  kFileLocked = 91,         // "DATABASE IN USE" (another copy holds the lock)
  kFileFull = 92,           // "FILE FULL" (32,767 records, the most a number can address)
  kNotRegularFile = 93,     // "NOT A REGULAR FILE" (a directory, FIFO or device at a file's name)
  kJournalInvalid = 94,     // "INVALID JOURNAL" (names other files, or is another database's)
};
// The text of a code ("" for 0).
std::string_view errorText(int code);
// The store code for an errno value from the file layer. ENOENT is FILE NOT
// FOUND: opening a file whose name is missing.
int errorFromErrno(int err);
// The same, but ENOENT is PATH NOT FOUND: when a file is made, written whole,
// renamed or removed, or a directory entered or locked, a missing name can
// only be a missing directory.
int pathErrorFromErrno(int err);

class Env;
class Store;
class StoreFile;

// How a file's changes reach the disk.
enum class Durability {
  kJournal,  // part of the unit of work; written at commit through the journal
  kReplace,  // a small file rewritten whole at every put (write new, rename over)
};

// A key over one field of the record: (offset, length) bytes, ascending by
// unsigned bytes, duplicates in record-number order.
struct KeySpec {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The key of a file, used as `get (key, n)`, `set (key, value)` and so on.
class StoreKey {
 public:
  explicit StoreKey(StoreFile& file) : file_(file) {}
  bool get(int32_t n);   // n-th record in key order (from 1); fills the buffer
  // The n-th record in key order read in place, for a pass that only reads:
  // the buffer and the current record stay as they are. Valid until the
  // file next changes; null (and kRecordNotFound) when there is none.
  // *record gets its record number.
  const void* view(int32_t n, int32_t* record = nullptr);
  void set();            // position before the first entry not below the buffer's key field
  int32_t records();     // number of key entries
  int32_t pointer();     // key position (from 1) of the current record, 0 if none
  StoreFile& file() { return file_; }

 private:
  StoreFile& file_;
};

class StoreFile {
 public:
  // `buffer` is the record buffer (recordLength bytes) that outlives the file.
  StoreFile(Store& store, std::string label, void* buffer, std::size_t recordLength,
            const KeySpec* key = nullptr, Durability durability = Durability::kJournal);
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // The full file name the next open uses (like INDIVID_FN).
  void setName(std::string path);
  const std::string& name() const;
  const std::string& label() const;

  bool open();     // explicit open: false and the error code on failure
  bool create();   // new and empty, key file too; numbering restarts at 1
  void close();    // the next use reopens under the current name
  bool isOpen() const;

  // Every operation below opens the file on first use; when that fails the
  // store's fatal handler runs (it does not return).
  bool get(int32_t recordNumber);   // get (file, n)
  bool get(StoreKey& key);          // get (file, key): exact match of the buffer's key field
  void set();                       // set (file): before record 1, record-number order
  bool next();                      // next in the order last set
  bool previous();                  // previous in the order last set
  bool eof();                       // last next read the last record, or empty / not open
  bool add();                       // append the buffer as record count + 1
  bool put();                       // rewrite the current record
  int32_t records();                // number of records
  int32_t pointer() const;          // record number of the current record, 0 if none

  // What the buffer holds after a failed read (texts blank, numbers 0);
  // all blanks until set.
  void setBlankImage(const void* record);
  // The buffer blank and no current record, as after a failed read; the
  // error state is left as it is.
  void forget();

  // Opened for reading only, because writing was denied: add, put and
  // create fail with kAccessDenied and change nothing.
  bool readOnly();
  // The records whose checksum fails, in record order (reads them all; see
  // also DamageCheck).
  std::vector<int32_t> damagedRecords();

  StoreKey& key();                  // only for a file with a key
  void* buffer() const;
  std::size_t recordLength() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// StoreFile::damagedRecords of open files, read on a thread of its own
// while the caller goes on with other work. Until their results are taken
// the files must be left alone; the store's other files may be used.
// Waits for the thread when destroyed.
class DamageCheck {
 public:
  explicit DamageCheck(const std::vector<StoreFile*>& files);   // those open are read
  ~DamageCheck();
  DamageCheck(const DamageCheck&) = delete;
  DamageCheck& operator=(const DamageCheck&) = delete;

  // file.damagedRecords(), a failed read told as it tells it: waited for
  // when the file was read here, else found now.
  std::vector<int32_t> damagedRecords(StoreFile& file);
  // Waits for the thread, so that none is left running at an exit.
  void wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Owns the error state, the data directory's lock and journal, and the unit
// of work that every journaled change belongs to until commit. Must outlive
// its files. attach() to another directory commits the open unit first.
class Store {
 public:
  using FatalHandler = std::function<void(const std::string& file, int code, std::string_view text)>;

  explicit Store(Env* env = nullptr);  // nullptr: the real file system
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int errorCode() const;
  std::string_view error() const;   // "" after success
  void setError(int code);          // for host services that share the error state
  // After a failed attach, open or commit: the file at fault when it is not
  // the one asked for (the journal, a key file; the full file's label after
  // kFileFull), and for an invalid journal what is wrong with it.
  const std::string& errorFile() const;
  const std::string& errorDetail() const;

  // Takes the lock of the data directory and rolls back a journal left by a
  // crash. False with the error set when the lock is held elsewhere or the
  // recovery fails; a journal that names files other than this store's own
  // (by their labels) or belongs to other files is kJournalInvalid and is
  // left as it is. Closes files of a previous data directory first.
  bool attach(const std::string& dataDirectory);
  // For commands that only read: the last committed state of the database
  // in `dataDirectory`, also while the program has it. Its data and key
  // files are read into memory under the shared commit lock (which commits
  // respect), a journal left on disk is rolled back in that copy, and no
  // file is touched: every change fails with kAccessDenied. Errors as for
  // attach; the files' own errors come when they are opened.
  bool attachSnapshot(const std::string& dataDirectory);
  // After attachSnapshot: the program had the directory in use.
  bool running() const;
  void detach();                    // commits nothing; releases the lock
  const std::string& dataDirectory() const;

  // Ends the unit of work: true when every change since the last commit is
  // on disk. On failure the changes are rolled back (memory and disk) and
  // the error tells why (kDiskFull, kWriteFault, ...).
  // A unit in which an add found its file full never commits: it is rolled
  // back whole and commit fails with kFileFull (errorFile() the file's label).
  bool commit();
  void rollback();                  // forget the changes of the open unit
  bool dirty() const;               // the open unit holds changes
  // No change can be saved: the data directory or an open data file may
  // not be written.
  bool readOnly();

  // Called when a file cannot be opened on first use; must not return.
  void setFatalHandler(FatalHandler handler);
  [[noreturn]] void fatal(const std::string& file, int code);

  Env& env();
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl
