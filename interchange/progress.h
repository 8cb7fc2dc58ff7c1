// A progress line on the terminal for long imports and exports: shown only
// once a run has taken more than a moment, rewritten in place, cleared at
// the end.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace kl::gedcom {

class Progress {
 public:
  // `out` null: silent. `what` names the things counted ("individuals").
  Progress(std::ostream* out, std::string verb);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void step(long done, long total, const char* what);
  void finish();   // clears the line when it was shown

 private:
  std::ostream* out_;
  std::string verb_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
  std::size_t width_ = 0;
};

}  // namespace kl::gedcom
