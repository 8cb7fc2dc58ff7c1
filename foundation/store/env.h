// The file-system environment of the record store. Every file operation the
// store does goes through an Env, so tests can swap in one that fails chosen
// calls. Every call returns 0 or an errno value; nothing throws.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kl {

// An open file. Reads and writes are positional; the file keeps no cursor.
class EnvFile {
 public:
  virtual ~EnvFile() = default;
  // Reads up to n bytes at offset; *got is short only at the end of the file.
  // May run on a thread of its own (the damage check) beside the
  // environment's calls for other files.
  virtual int read(uint64_t offset, void* data, std::size_t n, std::size_t* got) = 0;
  // Writes all n bytes at offset (the file grows as needed) or fails.
  virtual int write(uint64_t offset, const void* data, std::size_t n) = 0;
  virtual int size(uint64_t* out) = 0;
  virtual int truncate(uint64_t size) = 0;
  // Data and size on stable storage.
  virtual int sync() = 0;
};

// A held lock; released when destroyed (and by the system when the process dies).
class EnvLock {
 public:
  virtual ~EnvLock() = default;
};

// The locks on a data directory's commit lock file, which readers and the
// program's commits share (see Env::lockFile).
enum class LockKind {
  kShared,     // a reader loading the files: waits while a commit writes them
  kExclusive,  // a commit writing the files: waits while readers load them
  kRunning,    // held by the program for as long as it has the directory
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file
  kCreate,     // read-write, made empty when missing
  kTruncate,   // read-write, made or emptied
  kCreateNew,  // read-write, made new: fails with EEXIST when the name is taken
               // (by a file, a link or anything else); never follows a link
};

// Not a system errno: open() found something other than a regular file
// (a directory, a FIFO, a device, a symbolic link) and did not use it.
inline constexpr int kErrNotRegularFile = 0x10001;

class Env {
 public:
  virtual ~Env() = default;
  // Opens only regular files, never through a symbolic link, without
  // waiting on a FIFO or a device.
  virtual int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) = 0;
  // Makes the creation, renaming and removal of entries in `dir` durable.
  virtual int syncDirectory(const std::string& dir) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // 0 when `path` exists (of any kind); ENOENT, ENOTDIR, ... otherwise.
  virtual int exists(const std::string& path) = 0;
  // 0 when `path` is a directory; ENOTDIR when it is something else.
  virtual int isDirectory(const std::string& path) = 0;
  // 0 when files may be made in directory `dir`.
  virtual int writable(const std::string& dir) = 0;
  // An exclusive lock on directory `dir`, without waiting: EWOULDBLOCK when
  // another open holds it (a second lock in the same process conflicts too).
  virtual int lockDirectory(const std::string& dir, std::unique_ptr<EnvLock>* lock) = 0;
  // A lock of `kind` on the lock file `path`, waiting for kShared and
  // kExclusive; kRunning does not wait. The file is made when missing (if
  // it may be), but not for kShared: a reader makes nothing. An environment
  // without other processes holds nothing and succeeds.
  virtual int lockFile(const std::string& path, LockKind kind, std::unique_ptr<EnvLock>* lock) {
    (void)path, (void)kind;
    lock->reset();
    return 0;
  }
  // Whether someone else holds kRunning on `path`.
  virtual bool lockedRunning(const std::string& path) {
    (void)path;
    return false;
  }

  // The real file system; lives for the whole program.
  static Env* posix();
};

// Forwards every call to another Env; the base of wrappers that change a few.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }
  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    return target_->open(path, mode, file);
  }
  int syncDirectory(const std::string& dir) override { return target_->syncDirectory(dir); }
  int rename(const std::string& from, const std::string& to) override { return target_->rename(from, to); }
  int remove(const std::string& path) override { return target_->remove(path); }
  int exists(const std::string& path) override { return target_->exists(path); }
  int isDirectory(const std::string& path) override { return target_->isDirectory(path); }
  int writable(const std::string& dir) override { return target_->writable(dir); }
  int lockDirectory(const std::string& dir, std::unique_ptr<EnvLock>* lock) override {
    return target_->lockDirectory(dir, lock);
  }
  int lockFile(const std::string& path, LockKind kind, std::unique_ptr<EnvLock>* lock) override {
    return target_->lockFile(path, kind, lock);
  }
  bool lockedRunning(const std::string& path) override { return target_->lockedRunning(path); }

 private:
  Env* target_;
};

}  // namespace kl
