// Host services: everything outside the program. The current directory and
// changing it, today's date, report outputs (files and the print command),
// plain text files read or written whole, directory listings. Procedures
// reach them through the `Host` that `Program` owns, so tests can put a
// recording fake in its place.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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


struct Date {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
};
// Today's local date from the system clock.
Date localToday();
// "YYYY-MM-DD" exactly, and a real day of the calendar; nullopt otherwise.
std::optional<Date> parseIsoDate(std::string_view text);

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

// Where the bytes of one report go. The first failure is kept: later writes
// do nothing and `close` reports it.
class Output {
 public:
  virtual ~Output() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Ends the output (for the printer: waits for the print command).
  // False when a write or the close failed; `error()` then says why.
  virtual bool close() = 0;
  virtual const std::string& error() const = 0;   // plain words; "" when fine
};

class Host {
 public:
  virtual ~Host() = default;

  virtual Date today() = 0;
  virtual std::string currentDirectory() = 0;
  // As the free function: 0 or a store error code (3 PATH NOT FOUND, 5 ...).
  virtual int changeDirectory(std::string_view path) = 0;
  // Reads a whole file; false when it cannot be read (missing, a directory,
  // not a regular file, no permission).
  virtual bool readTextFile(const std::string& path, std::string& bytes) = 0;
  // Creates or empties `path` and writes `bytes`; 0 or a store error code.
  virtual int writeTextFile(const std::string& path, std::string_view bytes) = 0;
  // The entries of a directory, without "." and "..", sorted; false when it
  // cannot be listed.
  virtual bool listDirectory(const std::string& path, std::vector<std::string>& names) = 0;

  // The report output a port (DR.PORT) names. Blank, PRN and LPT1 to LPT3
  // (any case) mean the standard printer. Anything else is a file relative
  // to `startPath`, created or emptied; a file that cannot be opened, and one
  // that names a file of the database (data, key or journal files in
  // `dataDir`, config.kld or manual.txt in `startPath`), go to the standard
  // printer instead, so a report can never empty the database.
  std::unique_ptr<Output> openOutput(std::string_view port, const std::string& startPath,
                                     const std::string& dataDir);
  // Whether `path` names a file of the database (see openOutput).
  static bool isDatabaseFile(const std::string& path, const std::string& startPath,
                             const std::string& dataDir);

 protected:
  // A file created or emptied for writing; nullptr when it cannot be opened.
  virtual std::unique_ptr<Output> openFile(const std::string& path) = 0;
  // The standard printer; never nullptr (a printer that fails says so at
  // write or close).
  virtual std::unique_ptr<Output> openPrinter() = 0;
};

// The real host: the system clock (or a fixed date), the file system, and
// the print command of the setting KINLEDGER_PRINTER (default "lp"), which
// is run by the shell and fed the report's bytes on its standard input.
class PosixHost : public Host {
 public:
  explicit PosixHost(std::optional<Date> fixedToday = std::nullopt,
                     std::string printCommand = defaultPrintCommand());
  static std::string defaultPrintCommand();   // KINLEDGER_PRINTER, else "lp"

  Date today() override;
  std::string currentDirectory() override;
  int changeDirectory(std::string_view path) override;
  bool readTextFile(const std::string& path, std::string& bytes) override;
  int writeTextFile(const std::string& path, std::string_view bytes) override;
  bool listDirectory(const std::string& path, std::vector<std::string>& names) override;

 protected:
  std::unique_ptr<Output> openFile(const std::string& path) override;
  std::unique_ptr<Output> openPrinter() override;

 private:
  std::optional<Date> fixedToday_;
  std::string printCommand_;
};

}  // namespace kl
