// Runs the real program in a real terminal: a detached tmux session of
// 80x25, keys sent, the pane captured.
#pragma once

#include <string>
#include <string_view>

namespace kl::test {

class TmuxSession {
 public:
  // Starts `command` (run by sh) in `directory` with TERM set to `term`.
  TmuxSession(const std::string& command, const std::string& directory,
              const std::string& term = "xterm-256color");
  ~TmuxSession();   // kills the session
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();   // tmux is installed

  // Keys in tmux send-keys notation ("Enter", "Escape", "PgDn", "F3", "y").
  void send(std::string_view keys);
  void sendLiteral(std::string_view text);   // typed text, sent as is
  std::string capture() const;               // the pane's 25 lines
  // Waits until the pane shows `text` (up to `seconds`); false on timeout.
  bool waitFor(std::string_view text, double seconds = 10) const;
  // Waits until the program has ended; false on timeout.
  bool waitForExit(double seconds = 10) const;
  bool running() const;

 private:
  std::string name_;
};

}  // namespace kl::test
