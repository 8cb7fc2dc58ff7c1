// Host services: the current directory and changing it, today's date, and
// plain text files read line by line or written whole.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kl {

class Store;

// The absolute current directory, without a trailing "/" (only "/" itself
// ends with one). Empty when the platform cannot tell.
std::string currentDirectory();

// Changes the current directory; trailing blanks of `path` are ignored.
// Returns a store error code: 0, 3 PATH NOT FOUND (blank, missing or not a
// directory), 5 ACCESS DENIED, or another code for rarer failures. When
// `store` is given its error code and text are set to the result.
int changeDirectory(std::string_view path, Store* store = nullptr);

// `dir` and `name` joined by one "/" (none added when `dir` ends with one).
std::string joinPath(std::string_view dir, std::string_view name);

struct Date {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
};
// Today's local date. KINLEDGER_TODAY=YYYY-MM-DD in the environment fixes
// it (for tests and reproducible reports); an invalid value is ignored.
Date today();

// Reads a text file one line at a time. A line is every byte up to the next
// LF, without the LF; CR, tabs and Ctrl-Z are left for the caller to treat.
// A last line without an LF is still a line.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool open(const std::string& path);   // false when it cannot be read
  bool next(std::string& line);         // false at the end (or not open)
  void close();
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

// Creates or truncates `path` and writes `bytes` to it. Returns 0 or a store
// error code (for example 3 when the directory is missing, 5 when denied).
int writeTextFile(const std::string& path, std::string_view bytes);

}  // namespace kl
