// A reader's copy of a data directory's files, taken in one moment under
// the shared commit lock, and the environment that serves it.
#include <algorithm>
#include <cerrno>
#include <map>

#include "foundation/store/store_internal.h"

namespace kl::detail {
namespace {

using Bytes = std::shared_ptr<std::vector<uint8_t>>;

// Shares its buffer with the snapshot's entry and with other handles open on the same path, so a
// write through one is seen by all. A handle keeps the bytes alive even after the path is removed.
class MemoryFile final : public EnvFile {
 public:
  explicit MemoryFile(Bytes b) : b_(std::move(b)) {}
  int read(uint64_t offset, void* data, std::size_t n, std::size_t* got) override {
    const uint64_t size = b_->size();
    // Reading past the end gives fewer bytes, not an error: from 100 bytes, 20 asked for at offset
    // 90 yield 10, and at offset 100 none.
    const std::size_t take = offset >= size ? 0 : static_cast<std::size_t>(std::min<uint64_t>(n, size - offset));
    if (take) std::memcpy(data, b_->data() + offset, take);
    *got = take;
    return 0;
  }
  int write(uint64_t offset, const void* data, std::size_t n) override {
    // A gap is filled with zeros: 5 bytes written at offset 20 of a 10-byte file make it 25 long,
    // with 10 to 19 zero.
    if (offset + n > b_->size()) b_->resize(static_cast<std::size_t>(offset + n));
    if (n) std::memcpy(b_->data() + offset, data, n);
    return 0;
  }
  int size(uint64_t* out) override {
    *out = b_->size();
    return 0;
  }
  int truncate(uint64_t size) override {
    b_->resize(static_cast<std::size_t>(size));
    return 0;
  }
  int sync() override { return 0; }

 private:
  Bytes b_;
};

// A copy writes until sealed (the journal is rolled back in it), then only
// reads, like every file outside it.
class SnapshotEnv final : public EnvWrapper {
 public:
  // A file that cannot be opened or read does not stop the copy: its error is kept and returned
  // when that path is opened.
  SnapshotEnv(Env* target, const std::vector<std::string>& paths) : EnvWrapper(target) {
    for (const std::string& path : paths) {
      Entry& e = files_[path];
      std::unique_ptr<EnvFile> file;
      e.err = target->open(path, OpenMode::kRead, &file);
      if (e.err != 0) continue;
      auto bytes = std::make_shared<std::vector<uint8_t>>();
      e.err = readAll(*file, bytes.get());
      // Bytes are kept only after a complete read, so a partial copy is never served.
      if (e.err == 0) e.bytes = std::move(bytes);
    }
  }
  void seal() { sealed_ = true; }

  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    const bool writing = mode != OpenMode::kRead;
    auto it = files_.find(path);
    // A path that was not copied is read live from the target, outside the snapshot's moment, and
    // can never be written.
    if (it == files_.end()) return writing ? EROFS : target()->open(path, OpenMode::kRead, file);
    if (writing && sealed_) return EROFS;
    Entry& e = it->second;
    if (!e.bytes) {
      const bool make = mode == OpenMode::kCreate || mode == OpenMode::kTruncate || mode == OpenMode::kCreateNew;
      // Only a file that was missing can be made. Any other error stands even for a creating mode,
      // so an unreadable file is not replaced by an empty one.
      if (e.err != ENOENT || !make) return e.err;
      e.err = 0;
      e.bytes = std::make_shared<std::vector<uint8_t>>();
    } else if (mode == OpenMode::kCreateNew) {
      return EEXIST;
    } else if (mode == OpenMode::kTruncate) {
      e.bytes->clear();
    }
    *file = std::make_unique<MemoryFile>(e.bytes);
    return 0;
  }
  int syncDirectory(const std::string&) override { return 0; }
  int rename(const std::string&, const std::string&) override { return EROFS; }
  int remove(const std::string& path) override {
    auto it = files_.find(path);
    if (it == files_.end() || sealed_) return EROFS;
    if (!it->second.bytes) return ENOENT;
    // Drops the entry's hold on the bytes; with ENOENT set, a later creating open may make the
    // file anew until the snapshot is sealed.
    it->second.bytes.reset();
    it->second.err = ENOENT;
    return 0;
  }
  int exists(const std::string& path) override {
    auto it = files_.find(path);
    if (it == files_.end()) return target()->exists(path);
    return it->second.bytes ? 0 : it->second.err;
  }
  int writable(const std::string&) override { return EROFS; }
  int lockDirectory(const std::string&, std::unique_ptr<EnvLock>* lock) override {
    *lock = std::make_unique<EnvLock>();
    return 0;
  }
  // Succeeds with no lock object, so callers must accept a null lock here.
  int lockFile(const std::string&, LockKind, std::unique_ptr<EnvLock>* lock) override {
    lock->reset();
    return 0;
  }
  bool lockedRunning(const std::string&) override { return false; }

 private:
  struct Entry {
    int err = ENOENT;   // when there are no bytes: why (ENOENT, kErrNotRegularFile, ...)
    Bytes bytes;
  };
  std::map<std::string, Entry> files_;
  bool sealed_ = false;
};

}  // namespace

// The copy starts unsealed. For recoverDirectory to work in it, paths must include the journal and
// the files it names, since removing or writing any other path gives EROFS.
std::unique_ptr<Env> newSnapshotEnv(Env* target, const std::vector<std::string>& paths) {
  return std::make_unique<SnapshotEnv>(target, paths);
}

// The cast is unchecked: snapshot must come from newSnapshotEnv.
void sealSnapshot(Env& snapshot) { static_cast<SnapshotEnv&>(snapshot).seal(); }

// An empty dir gives the bare lock name, and a dir that ends in a slash gets no second one.
std::string commitLockPath(const std::string& dir) {
  if (dir.empty()) return kCommitLockName;
  return dir.back() == '/' ? dir + kCommitLockName : dir + "/" + kCommitLockName;
}

}  // namespace kl::detail
