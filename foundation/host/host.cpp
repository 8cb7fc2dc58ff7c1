// Host services on POSIX.
#include "foundation/host/host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "foundation/store/store.h"

namespace kl {

std::string currentDirectory() {
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) break;
    // Only ERANGE means the buffer was too small. It doubles from 256 bytes, and the last size
    // tried is 2 MiB.
    if (errno != ERANGE || buf.size() > (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
  std::string dir(buf.data());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

int changeDirectory(std::string_view path, Store* store) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  int code = kOk;
  if (path.empty()) {
    code = kPathNotFound;
  } else if (::chdir(std::string(path).c_str()) != 0) {
    code = pathErrorFromErrno(errno);
    // A failed change must not return kOk, even when errno maps to no store error.
    if (code == kOk) code = kPathNotFound;
  }
  // Success is stored too, which replaces an earlier error.
  if (store) store->setError(code);
  return code;
}

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(const Date& d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table below.
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // February has 29 days in 2000 but 28 in 1900, which divides by 100 and not by 400.
  int days = kDays[d.month - 1] + (d.month == 2 && leapYear(d.year) ? 1 : 0);
  return d.day <= days;
}

}  // namespace

std::optional<Date> parseIsoDate(std::string_view v) {
  // The length test comes first, so the fixed positions read here and below exist.
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return std::nullopt;
  auto num = [&](std::size_t at, std::size_t n, int& dst) {
    int x = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (v[i] < '0' || v[i] > '9') return false;
      x = x * 10 + (v[i] - '0');
    }
    dst = x;
    return true;
  };
  Date d;
  if (!num(0, 4, d.year) || !num(5, 2, d.month) || !num(8, 2, d.day) || !validDate(d))
    return std::nullopt;
  return d;
}

Date localToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path) {
  // Releases a file opened before; if this open then fails, the reader stays closed.
  close();
  // Only a plain file: opening a FIFO would wait for a writer for ever.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

bool TextReader::next(std::string& line) {
  line.clear();
  if (!file_) return false;
  // An int, because a char could not tell EOF from the byte 0xFF.
  int c;
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    any = true;
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  // "a\nb" gives "a", "b", then false. An empty line returns true with no text, and a final LF
  // adds no extra line.
  return any;
}

void TextReader::close() {
  if (file_) std::fclose(file_);
  // Cleared so that a second close, or the destructor after one, does nothing.
  file_ = nullptr;
}

int writeTextFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    int code = pathErrorFromErrno(errno);
    return code == kOk ? kAccessDenied : code;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Saved before fclose, which can change errno.
  int err = ok ? 0 : errno;
  // Buffered bytes may reach the disk only now, so a full disk can first show here. An earlier
  // write error keeps precedence.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return kOk;
  int code = errorFromErrno(err);
  return code == kOk ? kWriteFault : code;
}

}  // namespace kl
