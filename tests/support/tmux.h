// Runs the real program in a real terminal: a detached tmux session of
// 80x25, keys sent, the pane captured.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

  // Keys in tmux send-keys notation ("Enter", "Escape", "PgDn", "F3", "y");
  // several may be given apart by blanks. The key after an Escape waits
  // until a pause has passed since it, so that the program reads the Escape
  // alone and not as Alt with that key, unless a wait below has seen a
  // screen come that was not there when it began.
  void send(std::string_view keys);
  void sendLiteral(std::string_view text);   // typed text, sent as is
  std::string capture() const;               // the pane's 25 lines
  // The pane's lines, at least 25 (missing ones empty).
  std::vector<std::string> lines() const;
  // A capture's lines (of capture() or captureWithAttributes()).
  static std::vector<std::string> linesOf(const std::string& pane);
  // The characters at a row and column (1-based) as the pane shows them:
  // a box character is one column but several bytes of UTF-8.
  static std::string columns(const std::string& line, int col, int width);

  // The waits below poll the pane until it shows what they wait for, for
  // up to `seconds`; false on timeout.
  bool waitFor(std::string_view text, double seconds = 10) const;
  bool waitGone(std::string_view text, double seconds = 10) const;
  // Until anything at all shows.
  bool waitForAnything(double seconds = 10) const;
  // Until row `row` (1-based) holds every one of `texts`.
  bool waitForRow(int row, const std::vector<std::string>& texts, double seconds = 10) const;
  // Until `done` holds for the pane's lines.
  bool waitForLines(const std::function<bool(const std::vector<std::string>&)>& done,
                    double seconds = 10) const;
  // Waits until the program has ended; false on timeout.
  bool waitForExit(double seconds = 10) const;
  bool running() const;

  // The ended program's exit status; -1 while it runs (or unknown).
  int exitStatus() const;
  // The pane with its colours and attributes as escape sequences (capture-pane -e).
  std::string captureWithAttributes() const;
  // A tmux format of the pane, e.g. "#{alternate_on}" or "#{cursor_x},#{cursor_y}".
  std::string query(const std::string& format) const;
  // Resizes the window (and pane) to cols x rows.
  void resize(int cols, int rows);

 private:
  std::string name_;
  std::string statusFile_;   // written with the exit status when the command ends
  std::string socket_;       // the private server's socket, removed at the end
  // When the last Escape was sent; cleared once a screen came after it.
  mutable std::chrono::steady_clock::time_point escapeSent_{};
  void afterEscape();        // waits out the pause after an Escape
  bool waitForScreen(double seconds, const std::function<bool()>& done) const;
};

}  // namespace kl::test
