// Whole files and directories for the commands, on POSIX.
#include "foundation/host/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

namespace kl {
namespace {

namespace fs = std::filesystem;

std::string errnoText(int err) { return std::strerror(err); }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file";
}

std::string parentOf(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Whether `path` still names the file open as `fd` (no other run has put
// its own in its place).
bool stillNames(int fd, const std::string& path) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether another run holds the lock of the file at `path` (a regular file).
// A lock that can be taken means the run that made the file has ended.
bool lockedByAnother(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    fd = -1;
    return true;
  }
  return false;
}

int syncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

// Creates `path` new and exclusive, locked for as long as it is open. What
// stands in its way from an ended run (a file, a link, a FIFO) is removed
// first; a file that a running one holds is refused. -1 with `why` set when
// it cannot be made.
int createExclusive(const std::string& path, const std::string& owner, std::string& why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(fd, path)) return fd;
      ::close(fd);
      break;
    }
    if (errno != EEXIST) {
      why = errnoText(errno);
      return -1;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;   // gone already
    if (S_ISDIR(st.st_mode)) {
      why = path + " is in the way (a directory)";
      return -1;
    }
    int stale = -1;
    if (S_ISREG(st.st_mode) && lockedByAnother(path, stale)) break;
    // Held locked, so that no other run takes it for its own meanwhile.
    if (stale < 0 || stillNames(stale, path)) ::unlink(path.c_str());
    if (stale >= 0) ::close(stale);
  }
  why = "another run is writing " + owner + " at the same time";
  return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)), temp_(temporaryPath(target_)) {
  struct stat st {};
  mode_t mode = 0;
  if (::lstat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      fail(std::string("it is ") + kindOf(st.st_mode) + ", not a regular file; it was left as it is");
      return;
    }
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(errnoText(errno));
    return;
  }
  std::string why;
  fd_ = createExclusive(temp_, target_, why);
  if (fd_ < 0) {
    fail(why);
    return;
  }
  if (mode != 0) (void)::fchmod(fd_, mode);   // a new version keeps the old one's permissions
}

AtomicFile::~AtomicFile() {
  if (fd_ < 0) return;
  if (!committed_) ::unlink(temp_.c_str());   // ours: we hold its lock
  ::close(fd_);
}

bool AtomicFile::fail(std::string why) {
  if (error_.empty()) error_ = why.empty() ? "failed" : std::move(why);
  return false;
}

bool AtomicFile::write(const void* data, std::size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0 && ok()) {
    const ssize_t n = ::write(fd_, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(errnoText(n < 0 ? errno : ENOSPC));
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return ok();
}

bool AtomicFile::commit() {
  if (!ok()) return false;
  if (::fsync(fd_) != 0) return fail(errnoText(errno));
  if (!stillNames(fd_, temp_)) return fail("another run is writing " + target_ + " at the same time");
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errnoText(errno));
  committed_ = true;
  const int closed = ::close(fd_);
  const int closeErr = errno;
  fd_ = -1;
  if (closed != 0) return fail(errnoText(closeErr));
  if (const int err = syncDirectory(parentOf(target_)))
    return fail("cannot sync the directory " + parentOf(target_) + ": " + errnoText(err));
  return true;
}

std::string writeWholeFile(const std::string& target, std::string_view bytes) {
  AtomicFile file(target);
  file.write(bytes);
  file.commit();
  return file.error();
}

AtomicDirectory::AtomicDirectory(std::string target) : target_(std::move(target)), temp_(temporaryPath(target_)) {
  while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
  temp_ = temporaryPath(target_);
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      fail(target_ + " is " + kindOf(st.st_mode) + ", not a directory");
      return;
    }
    std::error_code ec;
    if (!fs::is_empty(target_, ec) || ec) {
      fail(target_ + (ec ? ": " + ec.message() : " is not empty; a backup goes to a new or empty directory"));
      return;
    }
  } else if (errno != ENOENT) {
    fail(target_ + ": " + errnoText(errno));
    return;
  }
  const std::string mark = temp_ + "/" + kMarkName;
  if (::lstat(temp_.c_str(), &st) == 0) {
    int stale = -1;
    if (S_ISDIR(st.st_mode) && lockedByAnother(mark, stale)) {
      fail("another run is making " + target_ + " at the same time");
      return;
    }
    std::error_code ec;
    fs::remove_all(temp_, ec);   // a link is removed, never followed
    if (stale >= 0) ::close(stale);
    if (ec) {
      fail("cannot remove the unfinished " + temp_ + " of an earlier run: " + ec.message());
      return;
    }
  }
  if (::mkdir(temp_.c_str(), 0777) != 0) {
    fail(errno == EEXIST ? "another run is making " + target_ + " at the same time"
                         : "cannot make " + temp_ + ": " + errnoText(errno));
    return;
  }
  made_ = true;
  std::string why;
  mark_ = createExclusive(mark, target_, why);
  if (mark_ < 0) {
    made_ = false;   // not ours to remove: another run took it
    fail(why);
  }
}

AtomicDirectory::~AtomicDirectory() {
  if (made_ && !committed_) {
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  if (mark_ >= 0) ::close(mark_);
}

bool AtomicDirectory::fail(std::string why) {
  if (error_.empty()) error_ = why.empty() ? "failed" : std::move(why);
  return false;
}

bool AtomicDirectory::commit() {
  if (!ok()) return false;
  if (const int err = syncDirectory(temp_)) return fail("cannot sync " + temp_ + ": " + errnoText(err));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot rename " + temp_ + ": " + errnoText(errno));
  committed_ = true;
  if (const int err = syncDirectory(parentOf(target_)))
    return fail("cannot sync the directory " + parentOf(target_) + ": " + errnoText(err));
  // The mark travelled with it; a crash before this leaves only that small file.
  ::unlink((target_ + "/" + kMarkName).c_str());
  if (const int err = syncDirectory(target_)) return fail("cannot sync " + target_ + ": " + errnoText(err));
  return true;
}

std::string readWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::strerror(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::string("it is ") + kindOf(st.st_mode) + ", not a regular file";
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      bytes.clear();
      return std::strerror(err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return "";
}

std::FILE* openScratchFile() {
  const char* env = std::getenv("TMPDIR");
  const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = dir + "/kinledger-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w+b");
  if (f == nullptr) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
}

}  // namespace kl
