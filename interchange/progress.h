// A progress line on the terminal for long imports and exports: shown only
// once a run has taken more than a moment, rewritten in place, cleared at
// the end.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace kl::gedcom {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `out` null: silent. `verb` starts the line ("Importing"). `clock` for
  // tests; the steady clock when empty.
  Progress(std::ostream* out, std::string verb, Clock clock = {});
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `what` names the things counted ("individuals").
  void step(long done, long total, const char* what);
  void finish();   // clears the line when it was shown

 private:
  std::ostream* out_;
  std::string verb_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
  std::size_t width_ = 0;
};

}  // namespace kl::gedcom
