// A host for tests: the real file system for directories and text files, a
// fixed date, and report outputs recorded in memory instead of written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/host/host.h"

namespace kl::test {

class RecordingHost : public PosixHost {
 public:
  // Every output opened, in order. `target` is the file's path, or "PRN"
  // for the standard printer.
  struct Recorded {
    std::string target;
    std::string bytes;
    bool closed = false;
  };

  explicit RecordingHost(Date today = Date{1987, 12, 21}) : PosixHost(today, "true") {}

  std::vector<std::shared_ptr<Recorded>> outputs;
  // Text files that exist only here; looked at before the disk.
  std::map<std::string, std::string> files;
  // The standard printer fails at its close with this text ("" works).
  std::string printerError;
  // Files that cannot be opened (the port then falls back to the printer).
  std::vector<std::string> unopenable;

  void setToday(Date d) { today_ = d; }
  Date today() override { return today_; }
  bool readTextFile(const std::string& path, std::string& bytes) override;

  // The bytes of the last output (any target); "" when there is none.
  std::string lastBytes() const { return outputs.empty() ? std::string() : outputs.back()->bytes; }

 protected:
  std::unique_ptr<Output> openFile(const std::string& path) override;
  std::unique_ptr<Output> openPrinter() override;

 private:
  Date today_{1987, 12, 21};
};

}  // namespace kl::test
