// The files and directories that the commands write: put in place whole or
// not at all, never through a link planted in their way, never over
// something that is not a regular file; and the files they read, never a
// FIFO or a device that could hang them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace kl {

// A new version of the file `target`. The bytes go to "<target>.part",
// created new and exclusive without following links (a stale one left by a
// killed run is removed; one that another run is still writing is refused);
// commit() syncs it, renames it over the target and syncs the directory. A
// target that exists and is not a regular file (a device, a FIFO, a
// directory, a symbolic link) is refused and left alone. The first failure
// is kept; the temporary file of an uncommitted one is removed when it ends.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }   // plain words; "" when fine
  bool write(const void* data, std::size_t length);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Puts the file in place; false (and the target as it was) on failure.
  bool commit();

  static std::string temporaryPath(const std::string& target) { return target + ".part"; }

 private:
  bool fail(std::string why);

  std::string target_, temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::string error_;
};

// Writes `bytes` as the whole of `target` through an AtomicFile. Returns ""
// or why it could not (the target then as it was).
std::string writeWholeFile(const std::string& target, std::string_view bytes);

// A new directory `target`, built under "<target>.part" beside it and
// renamed into place whole by commit(). The target must be missing or an
// empty directory. A stale temporary directory of a killed run is removed;
// one that another run is building is refused. An uncommitted one is
// removed when it ends, with everything in it.
class AtomicDirectory {
 public:
  explicit AtomicDirectory(std::string target);
  ~AtomicDirectory();
  AtomicDirectory(const AtomicDirectory&) = delete;
  AtomicDirectory& operator=(const AtomicDirectory&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return temp_; }   // where to build
  // Syncs the directory, renames it over the target and syncs its parent.
  bool commit();

  static std::string temporaryPath(const std::string& target) { return target + ".part"; }
  // The file in the temporary directory that marks it as being built.
  static constexpr const char* kMarkName = ".kinledger-building";

 private:
  bool fail(std::string why);

  std::string target_, temp_;
  int mark_ = -1;
  bool made_ = false, committed_ = false;
  std::string error_;
};

// Reads the whole regular file `path` into `bytes`. A FIFO, a device or a
// directory is refused without waiting on it. Returns "" or why not.
std::string readWholeFile(const std::string& path, std::string& bytes);

// A scratch file with no name, read and written, gone when closed or when
// the program ends however it ends: in $TMPDIR, else /tmp, as users expect
// of temporary files (glibc's tmpfile() takes no notice of TMPDIR). Null
// with errno set when it cannot be made.
std::FILE* openScratchFile();

}  // namespace kl
