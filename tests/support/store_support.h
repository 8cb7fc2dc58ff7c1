// Test support that needs the record store alone: temp directories that go
// away however a test ends, and byte-level helpers to read, damage and
// shrink files behind the store's back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kl::test {

// A directory that exists for the test's lifetime; removed with all it holds
// when the object goes, so also when an assertion ends the test early.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A file's bytes; empty when it cannot be read.
std::vector<uint8_t> readBytes(const std::string& path);
// Replaces the file's contents (made when missing).
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// XORs the byte at `offset` with `mask` (bits to flip).
void flipByte(const std::string& path, uint64_t offset, uint8_t mask = 0x01);
// Writes `bytes` over the file at `offset`.
void overwrite(const std::string& path, uint64_t offset, std::string_view bytes);
// Cuts `bytes` off the end of the file.
void shrinkFile(const std::string& path, uint64_t bytes);
// Appends `bytes` to the file.
void appendBytes(const std::string& path, std::string_view bytes);
// A copy of directory `from` (its files) at `to`, which is emptied first.
void copyDirectory(const std::string& from, const std::string& to);

// The data files of a directory (not the key files, which are derived), by
// name, with their bytes.
using DataFileBytes = std::map<std::string, std::vector<uint8_t>>;
DataFileBytes dataFileBytes(const std::string& dir);
// The names of the files whose bytes differ or that only one side has, for
// a readable failure.
std::vector<std::string> differingFiles(const DataFileBytes& a, const DataFileBytes& b);

}  // namespace kl::test
