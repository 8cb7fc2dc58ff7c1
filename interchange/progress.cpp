/*
 * Rewrites a single terminal line by returning to its start and covering the older text with
 * blanks. step() is silent for the first 700 ms and then writes at most every 100 ms. finish()
 * blanks the line only if one was shown, and the destructor calls it, so leaving early clears it
 * too.
 */
#include "interchange/progress.h"

namespace kl::gedcom {

namespace {
constexpr auto kMoment = std::chrono::milliseconds(700);   // quiet before this
constexpr auto kEvery = std::chrono::milliseconds(100);    // then at most this often
}  // namespace

Progress::Progress(std::ostream* out, std::string verb, Clock clock)
    : out_(out),
      verb_(std::move(verb)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      start_(clock_()),
      last_(start_) {}

Progress::~Progress() { finish(); }

void Progress::step(long done, long total, const char* what) {
  if (out_ == nullptr) return;
  const auto now = clock_();
  // The 100 ms limit counts only once a line is shown, so the first one appears as soon as the
  // quiet time is over.
  if (now - start_ < kMoment || (shown_ && now - last_ < kEvery)) return;
  last_ = now;
  std::string text = verb_ + ": " + std::to_string(done) + " of " + std::to_string(total) + " " + what;
  const std::size_t len = text.size();
  // A text of 30 characters after one of 34 gets 4 blanks, or the old ending would stay visible.
  if (len < width_) text += std::string(width_ - len, ' ');
  width_ = len;
  *out_ << '\r' << text << std::flush;
  shown_ = true;
}

void Progress::finish() {
  if (!shown_ || out_ == nullptr) return;
  *out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  shown_ = false;
}

}  // namespace kl::gedcom
