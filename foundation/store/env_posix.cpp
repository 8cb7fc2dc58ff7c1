// The real file system behind Env.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/store/env.h"

namespace kl {
namespace {

int closeKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
  return saved;
}

class PosixFile final : public EnvFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  int read(uint64_t offset, void* data, std::size_t n, std::size_t* got) override {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return errno;
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return 0;
  }

  int write(uint64_t offset, const void* data, std::size_t n) override {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (r == 0) return EIO;
      done += static_cast<std::size_t>(r);
    }
    return 0;
  }

  int size(uint64_t* out) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    *out = static_cast<uint64_t>(st.st_size);
    return 0;
  }

  int truncate(uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      if (errno != EINTR) return errno;
    return 0;
  }

  int sync() override {
    // fdatasync carries the size with the data, which is all the store needs.
    while (::fdatasync(fd_) != 0)
      if (errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

class PosixLock final : public EnvLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing the description drops the flock

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    // Not blocking: a FIFO in a file's place must not hang the open; the
    // type is checked before any read. No file of the store is followed
    // through a link: a link could lead into another database, past its
    // lock, or make a write land outside the folder.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd;
    do fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int err = errno;
      struct stat st {};
      if (err == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return kErrNotRegularFile;
      return err;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return closeKeepingErrno(fd);
    if (!S_ISREG(st.st_mode)) {   // a directory, FIFO or device is no file of ours
      ::close(fd);
      return kErrNotRegularFile;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    *file = std::make_unique<PosixFile>(fd);
    return 0;
  }

  int syncDirectory(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = 0;
    while (::fsync(fd) != 0) {
      if (errno == EINTR) continue;
      // Some file systems cannot sync a directory; that is no failure.
      if (errno != EINVAL && errno != EBADF) rc = errno;
      break;
    }
    ::close(fd);
    return rc;
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
  }

  int isDirectory(const std::string& path) override {
    struct stat st {};
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  }

  int writable(const std::string& dir) override {
    return ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0 ? 0 : errno;
  }

  int lockDirectory(const std::string& dir, std::unique_ptr<EnvLock>* lock) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      return closeKeepingErrno(fd);
    }
    *lock = std::make_unique<PosixLock>(fd);
    return 0;
  }

  // Open-file-description locks on one byte each: byte 0 is the commit lock
  // (shared by readers, exclusive for a commit), byte 1 marks the program
  // that has the directory. They conflict between two opens in one process
  // too, and go with the process.
  int lockFile(const std::string& path, LockKind kind, std::unique_ptr<EnvLock>* lock) override {
    int fd = openLockFile(path, kind != LockKind::kShared);
    if (fd < 0) return errno;
    struct flock fl {};
    fl.l_type = kind == LockKind::kExclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kind == LockKind::kRunning ? 1 : 0;
    fl.l_len = 1;
    const int cmd = kind == LockKind::kRunning ? F_OFD_SETLK : F_OFD_SETLKW;
    while (::fcntl(fd, cmd, &fl) != 0) {
      if (errno == EINTR) continue;
      return closeKeepingErrno(fd);
    }
    *lock = std::make_unique<PosixLock>(fd);
    return 0;
  }

  bool lockedRunning(const std::string& path) override {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
  }

 private:
  // The lock file for writing (made when missing, if `create`), else for
  // reading; -1 with errno when neither, or when it is no regular file.
  static int openLockFile(const std::string& path, bool create) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | (create ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      do fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = kErrNotRegularFile;
      return -1;
    }
    return fd;
  }
};

}  // namespace

Env* Env::posix() {
  static PosixEnv env;
  return &env;
}

}  // namespace kl
