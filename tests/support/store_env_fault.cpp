// An Env that fails the nth write or sync, for fault tests.
#include <vector>

#include "tests/support/store_env_doubles.h"

namespace kl {
namespace {

// Asks the owning FaultEnv before each change or sync, so all files opened through one env share
// its counts. Reads and size queries pass uncounted. The env is held by reference and must outlive
// the file.
class FaultFile final : public EnvFile {
 public:
  FaultFile(FaultEnv& env, std::unique_ptr<EnvFile> target) : env_(env), target_(std::move(target)) {}

  int read(uint64_t offset, void* data, std::size_t n, std::size_t* got) override {
    return target_->read(offset, data, n, got);
  }
  int write(uint64_t offset, const void* data, std::size_t n) override {
    // For n = 5, 2 bytes are passed on before the error returns; the result of that partial write
    // is ignored.
    if (int err = env_.check(FaultEnv::Op::kWrite)) {
      // A torn write: half of it lands.
      target_->write(offset, data, n / 2);
      return err;
    }
    return target_->write(offset, data, n);
  }
  int size(uint64_t* out) override { return target_->size(out); }
  int truncate(uint64_t size) override {
    if (int err = env_.check(FaultEnv::Op::kTruncate)) return err;
    return target_->truncate(size);
  }
  int sync() override {
    if (int err = env_.check(FaultEnv::Op::kSync)) return err;
    return target_->sync();
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<EnvFile> target_;
};

}  // namespace

// The count restarts at 0, so `n` is relative to this call. The sync trigger and fired() keep
// their state.
void FaultEnv::failWrite(int n, bool persistent, int err) {
  write_ = Trigger{n, persistent, err, false};
  writes_ = 0;
}

void FaultEnv::failSync(int n, bool persistent, int err) {
  sync_ = Trigger{n, persistent, err, false};
  syncs_ = 0;
}

void FaultEnv::clear() {
  write_ = sync_ = Trigger{};
  writes_ = syncs_ = 0;
  fired_ = false;
}

// `count` already includes the current call: with n = 3 the third call fails, and the fourth only
// when persistent.
int FaultEnv::judge(Trigger& t, int count) {
  if (t.n <= 0) return 0;
  if (count == t.n || (t.persistent && count > t.n)) {
    t.tripped = true;
    fired_ = true;
    return t.err;
  }
  return 0;
}

int FaultEnv::check(Op op) {
  // The hook runs before the count moves, so a failWrite(1) made inside it already fails this
  // write.
  if (beforeOp) beforeOp(op);
  if (op == Op::kSync || op == Op::kSyncDirectory) return judge(sync_, ++syncs_);
  return judge(write_, ++writes_);
}

// Opening is neither counted nor failed by a trigger; `*file` is set only on success.
int FaultEnv::open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) {
  std::unique_ptr<EnvFile> inner;
  if (int err = EnvWrapper::open(path, mode, &inner)) return err;
  *file = std::make_unique<FaultFile>(*this, std::move(inner));
  return 0;
}

int FaultEnv::syncDirectory(const std::string& dir) {
  if (int err = check(Op::kSyncDirectory)) return err;
  return EnvWrapper::syncDirectory(dir);
}

// Unlike a torn write, a failed rename returns before touching the disk.
int FaultEnv::rename(const std::string& from, const std::string& to) {
  if (int err = check(Op::kRename)) return err;
  return EnvWrapper::rename(from, to);
}

int FaultEnv::remove(const std::string& path) {
  if (int err = check(Op::kRemove)) return err;
  return EnvWrapper::remove(path);
}

}  // namespace kl
