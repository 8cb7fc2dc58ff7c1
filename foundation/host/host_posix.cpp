// The real host: the file system, the clock and the print command; and the
// port rules every host shares.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/base/paths.h"
#include "foundation/host/host.h"
#include "foundation/store/store.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Strips blanks, not tabs or NULs; an all-blank text becomes "", which openOutput then takes for
// the printer.
std::string clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string upper(std::string s) {
  // Only ASCII letters change, whatever the locale, so port names and extensions compare the same
  // everywhere.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Case does not matter and an empty name counts as the printer: "lpt2" matches, while "LPT4" does
// not and is treated as a file name.
bool printerPort(const std::string& port) {
  const std::string u = upper(port);
  return u.empty() || u == "PRN" || u == "LPT1" || u == "LPT2" || u == "LPT3";
}

// The absolute, normalised form of a path that may not exist yet.
fs::path normal(const std::string& path) {
  std::error_code ec;
  // Symbolic links in the part that exists are resolved, so two spellings of one file compare
  // equal. If that fails, the path is only tidied as text.
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  return p;
}

// A store file of the data directory: *.dat and *.k?? (keys, journal and
// their temporary files).
bool storeFileName(const std::string& name) {
  // The last dot decides: "PLACE.K01" gives "K01" and matches, "a.dat.txt" gives "TXT" and does
  // not.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = upper(name.substr(dot + 1));
  return ext == "DAT" || (ext.size() == 3 && ext[0] == 'K');
}

// Writes to a file descriptor it owns.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(std::string_view bytes) override {
    // The first failure is final: later writes are refused, so a report cannot go on after a gap.
    if (!error_.empty() || fd_ < 0) return false;
    while (!bytes.empty()) {
      // The system may take only part of the bytes, so the loop goes on with the rest; a call
      // interrupted by a signal is simply repeated.
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(errno == ENOSPC ? "DISK FULL" : std::strerror(errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool close() override {
    // A repeated close touches nothing and gives the same verdict again.
    if (fd_ < 0) return error_.empty();
    const int rc = ::close(fd_);
    // Forgotten even when ::close fails. Otherwise the destructor could close the same number
    // again after another file had been given it.
    fd_ = -1;
    // Some file systems report a failed write only at close, so this result counts as much as that
    // of a write.
    if (rc != 0 && error_.empty()) fail(std::strerror(errno));
    return error_.empty();
  }
  const std::string& error() const override { return error_; }

 protected:
  bool fail(std::string why) {
    // Keeps the first cause, since later errors are often only its consequences. The false result
    // lets callers write "return fail(...)".
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  int fd_;
  std::string error_;
};

// Feeds the print command through a pipe; its exit status is the verdict.
class PrinterOutput : public FdOutput {
 public:
  // The base starts with no descriptor; fd_ is set only once the command's process exists, so each
  // early return leaves nothing for the base to close.
  PrinterOutput(const std::string& command) : FdOutput(-1), command_(command) {
    int fds[2];
    // Close-on-exec keeps the writing end out of the command. If the command held a copy of it, it
    // would never see the end of its input.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      fail("cannot start the print command");
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[0], 0);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {   // the command's chatter must not reach the screen
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    // The reading end was closed just above in this process, so that a write fails once the
    // command is gone.
    if (pid_ < 0) {
      ::close(fds[1]);
      fail("cannot start the print command");
      return;
    }
    fd_ = fds[1];
  }
  // The base destructor would only close the pipe; this call also waits for the command, so that
  // no zombie process stays behind.
  ~PrinterOutput() override { PrinterOutput::close(); }

  bool write(std::string_view bytes) override {
    // A command that stops reading must not end the program with SIGPIPE.
    struct sigaction ignore {}, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    // With the signal ignored, a broken pipe comes back as an ordinary write error, and the
    // previous handler is restored straight afterwards.
    const bool ok = FdOutput::write(bytes);
    ::sigaction(SIGPIPE, &old, nullptr);
    // A command that stopped reading is judged by its exit status at close.
    if (!ok) {
      error_.clear();
      if (fd_ >= 0) ::close(fd_);
      // Further writes are now refused, and close() will not close the descriptor a second time.
      fd_ = -1;
    }
    return ok;
  }
  bool close() override {
    // The pipe must be closed before the wait: the command reads until end of input, and waiting
    // first would leave both sides waiting for each other.
    FdOutput::close();
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      // The process has been waited for; a second close() must not wait for the same number again.
      pid_ = -1;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // 127 is the shell's status for a command it cannot find, and also what the child returns
        // when the shell itself cannot be started.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
          fail("the print command \"" + command_ + "\" cannot be run");
        else
          fail("the print command \"" + command_ + "\" failed");
      }
    }
    return error_.empty();
  }

 private:
  std::string command_;
  pid_t pid_ = -1;
};

}  // namespace

// Compares whole directories after normalising, so only files directly in the start or data
// directory match, not those in subdirectories. An empty data directory means the start directory,
// and an empty start directory means the current one.
bool Host::isDatabaseFile(const std::string& path, const std::string& startPath,
                          const std::string& dataDir) {
  const fs::path target = normal(path);
  const std::string name = target.filename().string();
  const fs::path start = normal(startPath.empty() ? "." : startPath);
  const fs::path data = normal(dataDir.empty() ? (startPath.empty() ? "." : startPath) : dataDir);
  if (target.parent_path() == start && (name == "config.kld" || name == "manual.txt")) return true;
  return target.parent_path() == data && storeFileName(name);
}

std::unique_ptr<Output> Host::openOutput(std::string_view port, const std::string& startPath,
                                         const std::string& dataDir) {
  const std::string name = clipped(port);
  if (printerPort(name)) return openPrinter();
  // A relative name belongs to the start directory: "report.txt" with "/home/kl" becomes
  // "/home/kl/report.txt". An absolute name is used as it is.
  const std::string path = (!name.empty() && name[0] == '/') || startPath.empty()
                               ? name
                               : joinPath(startPath, name);
  // Must come before openFile, which empties an existing file as it opens it; a report sent to a
  // database file's name goes to the printer instead.
  if (isDatabaseFile(path, startPath, dataDir)) return openPrinter();
  if (auto file = openFile(path)) return file;
  return openPrinter();
}

PosixHost::PosixHost(std::optional<Date> fixedToday, std::string printCommand)
    : fixedToday_(fixedToday), printCommand_(std::move(printCommand)) {}

std::string PosixHost::defaultPrintCommand() {
  const char* setting = std::getenv("KINLEDGER_PRINTER");
  // A variable that is set but empty counts as unset.
  return setting && *setting ? std::string(setting) : std::string("lp");
}

Date PosixHost::today() { return fixedToday_ ? *fixedToday_ : localToday(); }

std::string PosixHost::currentDirectory() { return kl::currentDirectory(); }

int PosixHost::changeDirectory(std::string_view path) { return kl::changeDirectory(path); }

bool PosixHost::readTextFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so a FIFO cannot hang the program; only regular files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The test is made on the open descriptor rather than the path, so the file examined is the file
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      // Drops what was already read, so a failure never leaves half a file in `bytes`.
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

int PosixHost::writeTextFile(const std::string& path, std::string_view bytes) {
  return kl::writeTextFile(path, bytes);
}

bool PosixHost::listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order; sorting by bytes makes the list the same on each call.
  std::sort(names.begin(), names.end());
  return true;
}

std::unique_ptr<Output> PosixHost::openFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that nobody reads would wait for ever. The flag is taken
  // off again below, because a write that would block must wait and not fail.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A device (a printer port) is fine; a directory or FIFO is not a report file.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The descriptor now belongs to the FdOutput, which closes it.
  return std::make_unique<FdOutput>(fd);
}

std::unique_ptr<Output> PosixHost::openPrinter() {
  return std::make_unique<PrinterOutput>(printCommand_);
}

}  // namespace kl
