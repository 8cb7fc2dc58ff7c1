// Test support: a program on a fresh, empty database in a temp directory,
// with a headless terminal and small builders for records.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/program/program.h"
#include "foundation/base/records.h"
#include "foundation/screen/terminal_headless.h"
#include "tests/support/recording_host.h"
#include "tests/support/store_support.h"

namespace kl::test {

// The five data files, empty, in `dir`; the program's file names point there
// and the store's fatal handler throws std::runtime_error.
struct Fixture {
  Fixture();
  explicit Fixture(bool createFiles);

  TempDir dir;
  HeadlessTerminal term;
  RecordingHost host;   // a fixed date (DEC 21,1987); outputs kept in memory
  Program p{term, nullptr, &host};

  // Builders write through the store and commit. Names are stored as given
  // ("SMITH^John"); text is code-page-437 bytes.
  int16_t person(std::string_view name, std::string_view sex = "M", std::string_view birth = "",
                 std::string_view death = "");
  // A marriage with its partners' next free IND.MRIN entries and the
  // children's IND.PAR_MRIN set.
  int16_t marriage(int16_t husband, int16_t wife, std::initializer_list<int16_t> children = {});
  int16_t place(std::string_view name);
  void user(std::string_view name, std::string_view title);
  // Rewrites individual `rin` with `change` applied, and commits.
  void edit(int16_t rin, const std::function<void(IndRecord&)>& change);
  // A chain of note lines for `rin`, appended in order and hung on
  // IND.HISTORY; returns the first line's record number.
  int16_t notes(int16_t rin, const std::vector<std::string>& lines);
  // config.kld in the start directory with a blank record 1 whose data path
  // is `dataPath`; the process moves to the start directory, as the program
  // runs there.
  void configure(std::string_view dataPath = "");

  // Records read back without disturbing the program's buffers.
  IndRecord ind(int16_t rin);
  MarRecord mar(int16_t mrin);
  PlaRecord pla(int16_t n);

  // The last presented screen, 1-based rows.
  std::string row(int r) const { return term.rowText(r); }
  std::string attrs(int r) const { return term.rowAttrs(r); }
};

// An expected attribute row: "07" everywhere but the spans given (columns
// inclusive, later spans over earlier ones), two hex digits a cell.
struct Span {
  int from, to;
  const char* attr;
};
std::string attrRow(std::initializer_list<Span> spans);
// The same over another base colour.
std::string attrRow(const char* base, std::initializer_list<Span> spans);

// A text of n copies of a character (UTF-8 helpers for expected rows).
std::string rep(std::string_view s, int n);
// A row of exactly 80 characters: `text` at column `col` (1-based) over `base`.
std::string at(std::string base, int col, std::string_view text);

}  // namespace kl::test
