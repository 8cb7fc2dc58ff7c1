/*
 * Gives tests a scratch directory and whole-file byte operations on it. The in-place edits read
 * the file into memory, change the copy and write all of it back, so they suit small files.
 * Directory snapshots are maps keyed by bare file name, which lets two directories be compared.
 */
#include "store_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kl::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the unique name over the X's in this buffer, so path_ is taken from it only
  // afterwards.
  std::string tmpl = (fs::temp_directory_path() / "kinledger-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overloads keep filesystem errors from throwing out of the destructor, which
  // would terminate the test run.
  std::error_code ec;
  // A test may have taken the write bits away.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void flipByte(const std::string& path, uint64_t offset, uint8_t mask) {
  std::vector<uint8_t> b = readBytes(path);
  if (offset >= b.size()) throw std::runtime_error("flipByte past the end of " + path);
  b[static_cast<std::size_t>(offset)] ^= mask;
  writeBytes(path, b);
}

void overwrite(const std::string& path, uint64_t offset, std::string_view bytes) {
  std::vector<uint8_t> b = readBytes(path);
  // A write past the end grows the file, with zeros in any gap: 2 bytes at offset 6 of a 4-byte
  // file give 8 bytes, 4 and 5 zero.
  if (b.size() < offset + bytes.size()) b.resize(static_cast<std::size_t>(offset + bytes.size()));
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  writeBytes(path, b);
}

void shrinkFile(const std::string& path, uint64_t bytes) {
  const auto size = fs::file_size(path);
  // Clamped because the unsigned subtraction would wrap: cutting 12 from 10 bytes leaves 0.
  fs::resize_file(path, bytes >= size ? 0 : size - bytes);
}

void appendBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void copyDirectory(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

DataFileBytes dataFileBytes(const std::string& dir) {
  DataFileBytes out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".dat") out[e.path().filename().string()] = readBytes(e.path().string());
  return out;
}

std::vector<std::string> differingFiles(const DataFileBytes& a, const DataFileBytes& b) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out.push_back(name);
  // Shared names were compared above, so this adds only those missing from `a` and none appears
  // twice.
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out.push_back(name);
  return out;
}

}  // namespace kl::test
