// The store's test doubles: an Env that fails chosen calls and one that
// forgets what never reached stable storage. Test code only; the program
// links neither.
#pragma once

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "foundation/store/env.h"

namespace kl {

// Fails chosen calls, for fault tests. "Writes" are the calls that change
// the disk (write, truncate, rename, remove); "syncs" are file and directory
// syncs. A failed write first writes half of its bytes, as a torn write would.
// Not thread-safe.
class FaultEnv : public EnvWrapper {
 public:
  enum class Op { kWrite, kTruncate, kRename, kRemove, kSync, kSyncDirectory };

  explicit FaultEnv(Env* target = Env::posix()) : EnvWrapper(target) {}

  // The nth write (or sync) from now, counted from 1, fails with `err`;
  // `persistent`: every later one fails too. n = 0 disarms.
  void failWrite(int n, bool persistent = false, int err = EIO);
  void failSync(int n, bool persistent = false, int err = EIO);
  void clear();                    // disarm both and reset the counts
  int writes() const { return writes_; }   // counted since the last arm or clear
  int syncs() const { return syncs_; }
  bool fired() const { return fired_; }    // some call has been failed

  // Runs before every write and sync (a crash test may end the process there).
  std::function<void(Op)> beforeOp;

  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override;
  int syncDirectory(const std::string& dir) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;

  // The verdict for one call of kind `op`: 0 or the errno to fail it with.
  int check(Op op);

 private:
  struct Trigger {
    int n = 0;
    bool persistent = false;
    int err = 0;
    bool tripped = false;
  };
  int judge(Trigger& t, int count);

  Trigger write_, sync_;
  int writes_ = 0, syncs_ = 0;
  bool fired_ = false;
};

// Remembers what reached stable storage and forgets the rest at a simulated
// crash, for crash tests on the real file system beneath. A file's contents
// count from its last sync; a directory entry made, renamed or removed
// counts from the next sync of its directory. crash() puts every directory
// it has seen back as stable storage holds it. kill() first makes every
// later change fail with EIO and reach nothing, as if the machine had
// stopped there. Not thread-safe.
class ForgetfulEnv : public EnvWrapper {
 public:
  explicit ForgetfulEnv(Env* target = Env::posix());
  ~ForgetfulEnv() override;

  void kill() { dead_ = true; }
  bool dead() const { return dead_; }
  // Drops what was never synced, then lives again.
  void crash();

  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override;
  int syncDirectory(const std::string& dir) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
  bool dead_ = false;
};

}  // namespace kl
