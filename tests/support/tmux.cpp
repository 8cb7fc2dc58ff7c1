#include "tmux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kl::test {

namespace {

// The tmux program, found on PATH once.
const std::string& tmuxPath() {
  static const std::string path = [] {
    const char* env = std::getenv("PATH");
    std::istringstream dirs(env != nullptr ? env : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
      std::string candidate = (dir.empty() ? "." : dir) + "/tmux";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
  }();
  return path;
}

// Runs tmux with `args` (no shell in between); its output goes to `out` when
// given, else nowhere. Returns tmux's exit status, -1 when it could not run.
int tmux(const std::vector<std::string>& args, std::string* out = nullptr) {
  const std::string& path = tmuxPath();
  if (path.empty()) return -1;
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls. A test run inside someone's tmux must not talk
  // to that server, so TMUX and TMUX_PANE are left out of the environment.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("tmux"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    if (v.starts_with("TMUX=") || v.starts_with("TMUX_PANE=")) continue;
    envp.push_back(*e);
  }
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(out != nullptr ? pipeFds[1] : devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (out != nullptr) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` until it holds; each look costs a tmux client's start.
// `changed` tells whether it held only after a first look that failed.
bool waitUntil(double seconds, const auto& done, bool* changed = nullptr) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (bool first = true;; first = false) {
    if (done()) {
      if (changed != nullptr) *changed = !first;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    sleepMs(10);
  }
}

// Longer than the program's escape delay, with room for a busy machine.
constexpr auto kEscapePause = std::chrono::milliseconds(150);

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory,
                         const std::string& term) {
  static std::atomic<int> counter{0};
  name_ = "kl-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::string dir = "/tmp/" + name_ + "-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  statusFile_ = dir + "/status";
  // The command runs under a small shell that writes its exit status to a
  // file and then keeps the pane open, so that the program's last screen
  // stays as it left it (a dead pane in tmux scrolls its screen up for the
  // "Pane is dead" line). The shell outlives a Ctrl-C sent to the program;
  // its trap is not inherited, so the program still gets the signal.
  const std::string wrapper =
      "trap : INT QUIT; sh -c \"$1\"; echo $? > \"$2.new\"; mv \"$2.new\" \"$2\"; "
      "exec sleep 2147483647";
  // A private server (-L) with no user configuration; no status line, so
  // the pane is the whole 80x25 window.
  const int rc = tmux({"-u", "-L", name_, "-f", "/dev/null", "start-server", ";",
                       "set-option", "-g", "remain-on-exit", "on", ";",
                       "set-option", "-g", "status", "off", ";",
                       "new-session", "-d", "-s", "main", "-x", "80", "-y", "25",
                       "-c", directory,
                       "env", "TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                       "sh", "-c", wrapper, "sh", command, statusFile_});
  if (rc != 0) {
    tmux({"-L", name_, "kill-server"});
    rmdir(dir.c_str());
    throw std::runtime_error("tmux could not start a session for: " + command);
  }
  socket_ = query("#{socket_path}");
}

TmuxSession::~TmuxSession() {
  tmux({"-L", name_, "kill-server"});
  if (socket_.find(name_) != std::string::npos) unlink(socket_.c_str());
  const std::string dir = statusFile_.substr(0, statusFile_.rfind('/'));
  unlink(statusFile_.c_str());
  unlink((statusFile_ + ".new").c_str());
  rmdir(dir.c_str());
}

bool TmuxSession::available() {
  static const bool yes = tmux({"-V"}) == 0;
  return yes;
}

// A screen that came only after the Escape was sent shows that the program
// has read it alone: the next key need not wait out the pause.
bool TmuxSession::waitForScreen(double seconds, const std::function<bool()>& done) const {
  bool changed = false;
  if (!waitUntil(seconds, done, &changed)) return false;
  if (changed) escapeSent_ = {};
  return true;
}

void TmuxSession::afterEscape() {
  const auto ready = escapeSent_ + kEscapePause;
  if (std::chrono::steady_clock::now() < ready) std::this_thread::sleep_until(ready);
}

void TmuxSession::send(std::string_view keys) {
  std::istringstream in{std::string(keys)};
  for (std::string key; in >> key;) {
    afterEscape();
    tmux({"-L", name_, "send-keys", "-t", "main", key});
    if (key == "Escape" || key == "Esc" || key == "C-[") escapeSent_ = std::chrono::steady_clock::now();
  }
}

void TmuxSession::sendLiteral(std::string_view text) {
  afterEscape();
  tmux({"-L", name_, "send-keys", "-t", "main", "-l", "--", std::string(text)});
}

std::string TmuxSession::capture() const {
  std::string out;
  tmux({"-u", "-L", name_, "capture-pane", "-p", "-t", "main"}, &out);
  return out;
}

std::string TmuxSession::captureWithAttributes() const {
  std::string out;
  tmux({"-u", "-L", name_, "capture-pane", "-p", "-e", "-t", "main"}, &out);
  return out;
}

std::string TmuxSession::query(const std::string& format) const {
  std::string out;
  tmux({"-u", "-L", name_, "display-message", "-p", "-t", "main", format}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<std::string> TmuxSession::linesOf(const std::string& pane) {
  std::vector<std::string> out;
  std::istringstream in(pane);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> TmuxSession::lines() const {
  std::vector<std::string> out = linesOf(capture());
  if (out.size() < 25) out.resize(25);
  return out;
}

std::string TmuxSession::columns(const std::string& line, int col, int width) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  if (cells.size() < static_cast<std::size_t>(col - 1 + width))
    cells.resize(static_cast<std::size_t>(col - 1 + width), " ");
  std::string out;
  for (int c = col; c < col + width; ++c) out += cells[static_cast<std::size_t>(c - 1)];
  return out;
}

bool TmuxSession::waitFor(std::string_view text, double seconds) const {
  return waitForScreen(seconds, [&] { return capture().find(text) != std::string::npos; });
}

bool TmuxSession::waitGone(std::string_view text, double seconds) const {
  return waitForScreen(seconds, [&] { return capture().find(text) == std::string::npos; });
}

bool TmuxSession::waitForAnything(double seconds) const {
  return waitForScreen(seconds, [&] { return capture().find_first_not_of(" \n") != std::string::npos; });
}

bool TmuxSession::waitForRow(int row, const std::vector<std::string>& texts, double seconds) const {
  return waitForLines(
      [&](const std::vector<std::string>& l) {
        if (row < 1 || static_cast<std::size_t>(row) > l.size()) return false;
        for (const auto& t : texts)
          if (l[static_cast<std::size_t>(row - 1)].find(t) == std::string::npos) return false;
        return true;
      },
      seconds);
}

bool TmuxSession::waitForLines(const std::function<bool(const std::vector<std::string>&)>& done,
                               double seconds) const {
  return waitForScreen(seconds, [&] { return done(lines()); });
}

bool TmuxSession::waitForExit(double seconds) const {
  return waitUntil(seconds, [&] { return !running(); });
}

bool TmuxSession::running() const {
  return access(statusFile_.c_str(), F_OK) != 0 && query("#{pane_dead}") == "0";
}

int TmuxSession::exitStatus() const {
  std::FILE* f = std::fopen(statusFile_.c_str(), "r");
  if (f == nullptr) return -1;
  int status = -1;
  if (std::fscanf(f, "%d", &status) != 1) status = -1;
  std::fclose(f);
  return status;
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"-L", name_, "resize-window", "-t", "main", "-x", std::to_string(cols), "-y",
        std::to_string(rows)});
}

}  // namespace kl::test
