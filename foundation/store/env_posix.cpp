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
    // Not blocking: a FIFO in a file's place must not hang the open. The
    // journal and temporary files (kTruncate) are the store's own and are
    // never followed through a link, which could write outside the folder.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    // Non-blocking, so that a FIFO or a device cannot hang the open; the
    // type is checked before any read.
    flags |= O_NONBLOCK;
    int fd;
    do fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return closeKeepingErrno(fd);
    if (!S_ISREG(st.st_mode)) {   // a directory, FIFO or device is no file of ours
      ::close(fd);
      return kErrNotRegularFile;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return closeKeepingErrno(fd);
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
};

}  // namespace

Env* Env::posix() {
  static PosixEnv env;
  return &env;
}

}  // namespace kl
