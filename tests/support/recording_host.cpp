/*
 * Keeps report output in memory: each successful open appends a record to `outputs` and returns a
 * writer that shares it, so a test can still read the bytes after the writer is gone. Text files
 * are looked up in `files` first, then on disk.
 */
#include "tests/support/recording_host.h"

#include <algorithm>

namespace kl::test {
namespace {

class RecordingOutput : public Output {
 public:
  RecordingOutput(std::shared_ptr<RecordingHost::Recorded> into, std::string closeError)
      : into_(std::move(into)), closeError_(std::move(closeError)) {}
  bool write(std::string_view bytes) override {
    into_->bytes.append(bytes);
    return true;
  }
  bool close() override {
    into_->closed = true;
    // The failure shows only here: writes succeed and error() stays empty until close, and
    // `closed` is set even when close returns false.
    error_ = closeError_;
    return error_.empty();
  }
  const std::string& error() const override { return error_; }

 private:
  std::shared_ptr<RecordingHost::Recorded> into_;
  std::string closeError_;
  std::string error_;
};

}  // namespace

bool RecordingHost::readTextFile(const std::string& path, std::string& bytes) {
  if (auto it = files.find(path); it != files.end()) {
    bytes = it->second;
    return true;
  }
  return PosixHost::readTextFile(path, bytes);
}

std::unique_ptr<Output> RecordingHost::openFile(const std::string& path) {
  // A refused path returns null before anything is recorded, so `outputs` holds no entry for it.
  if (std::find(unopenable.begin(), unopenable.end(), path) != unopenable.end()) return nullptr;
  outputs.push_back(std::make_shared<Recorded>(Recorded{path, {}, false}));
  return std::make_unique<RecordingOutput>(outputs.back(), "");
}

std::unique_ptr<Output> RecordingHost::openPrinter() {
  outputs.push_back(std::make_shared<Recorded>(Recorded{"PRN", {}, false}));
  return std::make_unique<RecordingOutput>(outputs.back(), printerError);
}

}  // namespace kl::test
