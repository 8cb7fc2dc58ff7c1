/*
 * Plays random but repeatable keys into the family screen, checks the database between steps, and
 * can also run a real program in a pseudo-terminal. For each step runMonkey takes a command from
 * beginStep and lets the screen make one pass, whose key reads are answered by readKey. The links
 * and keys are then checked, and the first failure ends the run with a line for replaying it.
 * MonkeyWorld must be built first, as it opens the files and moves the process into their
 * directory. PtyProgram stands apart: it sends bytes to a child process and gathers what comes
 * back.
 */
#include "monkey.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/cli.h"
#include "app/startup.h"
#include "family/family_screen.h"
#include "foundation/base/keys.h"
#include "foundation/data/link_check.h"
#include "foundation/host/host.h"

namespace kl::test {

// The commands of the family screen. The weights favour the commands that
// change records; moving about keeps the monkey in new families.
const std::vector<MonkeyCommand> kMonkeyCommands = {
    {"edit or add", 12, {kEnter}},
    {"insert child", 3, {kF2}},
    {"marriage", 5, {kF3}},
    {"delete individual", 3, {kF4}},
    {"notes", 4, {kF5}},
    {"reports", 1, {kF6}},
    {"marriage order", 3, {kF7}},
    {"child order", 3, {kF8}},
    {"utilities", 2, {kF9}},
    {"exit", 2, {kEsc}},
    {"spouse", 4, {'S'}},
    {"father", 4, {'F'}},
    {"mother", 4, {'m'}},
    {"child", 4, {'C'}},
    {"other marriage", 3, {'O'}},
    {"rin", 3, {'r'}},
    {"name search", 4, {'N'}},
    {"tree", 3, {'T'}},
    {"page down", 2, {kPgDn}},
    {"page up", 1, {kPgUp}},
    {"help", 1, {kF1}},
    {"any key", 1, {0}},
};

// Inside the windows: mostly what a user types there (Enter, Esc, moves,
// text, digits, Y and N), now and then anything.
const std::vector<MonkeyKey> kMonkeyInsideKeys = {
    {kEnter, 14}, {kEsc, 7},      {kUp, 5},       {kDown, 8},    {kLeft, 2},     {kRight, 2},
    {kTab, 3},    {kShiftTab, 1}, {kPgUp, 2},     {kPgDn, 2},    {kHome, 1},     {kEnd, 1},
    {kBackspace, 2}, {kDel, 1},   {kIns, 1},      {kCtrlPgUp, 1}, {kCtrlPgDn, 1}, {kF1, 1},
    {kShiftF1, 1}, {kF2, 1},      {kF3, 1},       {kF4, 1},      {kF5, 1},       {kF6, 1},
    {kF7, 1},     {kF8, 1},       {kF9, 3},       {kF10, 1},     {'Y', 3},       {'y', 1},
    {'N', 3},     {'E', 2},       {' ', 2},       {kAnyDigit, 9}, {kAnyLetter, 10}, {kAnyByte, 1},
};

// The state moves on by a constant and the mixing works on the copy z, so the starting state alone
// fixes the whole sequence. One draw more or less shifts everything drawn after it.
uint64_t MonkeyTerminal::next() {
  // splitmix64: the same keys from the same seed on every machine.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int MonkeyTerminal::insideKey() {
  static const int total = [] {
    int t = 0;
    for (const auto& k : kMonkeyInsideKeys) t += k.weight;
    return t;
  }();
  // A weighted pick: r loses each entry's weight until it falls inside one. With Enter at 14 and
  // Esc at 7, an r of 16 passes Enter, becomes 2 and picks Esc.
  int r = below(total);
  for (const auto& k : kMonkeyInsideKeys) {
    if (r >= k.weight) {
      r -= k.weight;
      continue;
    }
    switch (k.key) {
      case kAnyDigit: return '0' + below(10);
      case kAnyLetter: {
        const int l = below(52);
        return l < 26 ? 'A' + l : 'a' + l - 26;
      }
      case kAnyByte: {
        int b;
        // Draws from 32 to 255 and tries again on a slash, a dot or 127.
        do b = 32 + below(224);
        while (b == '/' || b == '.' || b == 127);
        return b;
      }
      default: return k.key;
    }
  }
  // Not reached in practice: total is the sum of the same table, so r falls inside one of the
  // entries.
  return kEnter;
}

// Starts a step by dropping what is left of the last one; stepKeys has to be emptied here because
// readKey measures its limits by its length. Up to three cursor moves, about seven in ten of them
// down, come before the command's own keys. The result refers to the constant table and stays
// valid.
const MonkeyCommand& MonkeyTerminal::beginStep() {
  static const int total = [] {
    int t = 0;
    for (const auto& c : kMonkeyCommands) t += c.weight;
    return t;
  }();
  queue_.clear();
  queued_ = 0;
  stepKeys.clear();
  for (int moves = below(4); moves > 0; --moves) queue_.push_back(below(10) < 7 ? kDown : kUp);
  int r = below(total);
  const MonkeyCommand* chosen = &kMonkeyCommands.back();
  for (const auto& c : kMonkeyCommands) {
    if (r < c.weight) {
      chosen = &c;
      break;
    }
    r -= c.weight;
  }
  // A 0 in the table stands for a key drawn afresh, which is how the "any key" command works.
  for (int k : chosen->keys) queue_.push_back(k == 0 ? insideKey() : k);
  return *chosen;
}

int MonkeyTerminal::readKey() {
  // Counts the key about to be given. Scripted keys go first, then the step's queue, then random
  // keys. Once the count passes soft_ with both sources empty, only Esc is sent, to back out of
  // open windows. Passing hard_ throws, which ends a loop that Esc cannot leave.
  const int count = static_cast<int>(stepKeys.size()) + 1;
  if (count > hard_) throw StepHung();
  int key;
  if (!script.empty()) {
    key = script.front();
    script.pop_front();
  } else if (queued_ < queue_.size())
    key = queue_[queued_++];
  else if (count > soft_)
    key = kEsc;
  else
    key = insideKey();
  stepKeys.push_back(key);
  ++keysSent;
  // Runs after the key is recorded, so the hook already finds it in stepKeys and keysSent.
  if (onKey) onKey();
  return key;
}

std::string keyName(int key) {
  static const std::map<int, const char*> names = {
      {kEsc, "Esc"},       {kEnter, "Enter"},       {kTab, "Tab"},         {kBackspace, "Backspace"},
      {kHome, "Home"},     {kEnd, "End"},           {kUp, "Up"},           {kPgUp, "PgUp"},
      {kRight, "Right"},   {kLeft, "Left"},         {kIns, "Ins"},         {kDel, "Del"},
      {kShiftTab, "ShiftTab"}, {kDown, "Down"},     {kPgDn, "PgDn"},       {kCtrlPgUp, "CtrlPgUp"},
      {kCtrlPgDn, "CtrlPgDn"}, {kShiftF1, "ShiftF1"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  if (key >= kF1 && key <= kF10) return "F" + std::to_string(key - kF1 + 1);
  // The space is left out on purpose of the quoted form and appears as #32, like other codes
  // without a name.
  if (key > 32 && key < 127) return std::string("'") + static_cast<char>(key) + "'";
  return "#" + std::to_string(key);
}

bool makeDemoDatabase(const std::string& dir) {
  std::ostringstream out, err;
  // The messages go to local streams and are dropped; a return of 0 is the only sign of success.
  return createDatabase(dir, true, out, err) == 0;
}

MonkeyWorld::MonkeyWorld(const std::string& directory, uint64_t seed, Env* env, bool make)
    : dir(directory), term(seed), p(term, env, &host) {
  if (make && !makeDemoDatabase(dir)) throw std::runtime_error("cannot make the demonstration in " + dir);
  // Taken before the move so the destructor can go back. The paths below are joined to dir after
  // the move, so dir has to be absolute: a relative one would be looked up inside itself.
  oldCwd = currentDirectory();
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
  p.db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    throw std::runtime_error("fatal store error: " + file + " " + std::to_string(code) + " " +
                             std::string(text));
  });
  p.scr.setHelpFile(helpFilePath());
  p.scr.alert(kF1, kF9);   // as the family screen leaves them for every window
  p.scr.alert(kEsc, kEsc);
  // As start-up does it, without its window.
  p.START_PATH = dir;
  p.db.CONFIG.setName(joinPath(dir, kConfigFileName));
  if (!p.db.CONFIG.get(1)) throw std::runtime_error("no configuration in " + dir);
  // Replaces the data path in the record just read into DR. The read must come first, since put()
  // below writes the whole of DR back to record 1.
  p.db.DR.DATAPATH = fallbackDataPath(dir);
  if (!p.db.store.attach(dir)) throw std::runtime_error("cannot attach " + dir + ": " + p.db.error());
  p.db.CONFIG.put();
  buildFileNames(p);
  p.db.CONFIG.close();
  for (StoreFile* f : {&p.db.INDIVID, &p.db.MARRIAGE, &p.db.PLACE, &p.db.HISTORY})
    if (!f->open()) throw std::runtime_error("cannot open " + f->name() + ": " + p.db.error());
  // Closes the unit of work, so the first step does not begin with a dirty store and get blamed
  // for it.
  p.db.store.commit();
}

MonkeyWorld::~MonkeyWorld() {
  if (!oldCwd.empty()) (void)!chdir(oldCwd.c_str());
}

namespace {

// Keeps a file's buffer, current record across a check.
class KeepBuffer {
 public:
  explicit KeepBuffer(StoreFile& f)
      : f_(f),
        bytes_(static_cast<const char*>(f.buffer()), static_cast<const char*>(f.buffer()) + f.recordLength()),
        current_(f.pointer()) {}
  ~KeepBuffer() {
    try {
      // Reading the old record makes it current again but also overwrites the buffer, so the saved
      // bytes are copied back afterwards; that keeps changes not yet written. A failed read is
      // swallowed, because an exception leaving a destructor would end the process.
      if (current_ > 0) f_.get(current_);
    } catch (...) {
    }
    std::memcpy(f_.buffer(), bytes_.data(), bytes_.size());
  }

 private:
  StoreFile& f_;
  std::vector<char> bytes_;
  int32_t current_;
};

// The key holds every record once, in key order.
void checkKey(StoreFile& file, StoreKey& key, std::vector<std::string>& out) {
  // Restores the buffer and position on each of the returns below.
  KeepBuffer keep(file);
  const int32_t n = file.records();
  // Equal counts, together with the test below for numbers out of range or seen before, prove that
  // each record is in the key exactly once.
  if (key.records() != n) {
    out.push_back(file.label() + ": the key has " + std::to_string(key.records()) + " entries for " +
                  std::to_string(n) + " records");
    return;
  }
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  std::string previous;
  for (int32_t k = 1; k <= n; ++k) {
    if (!key.get(k)) {
      out.push_back(file.label() + ": key entry " + std::to_string(k) + " cannot be read");
      return;
    }
    const int32_t r = file.pointer();
    const std::string value(static_cast<const char*>(file.buffer()), 32);
    if (r < 1 || r > n || seen[static_cast<std::size_t>(r)]) {
      out.push_back(file.label() + ": key entry " + std::to_string(k) + " names record " + std::to_string(r) +
                    " twice or out of range");
      return;
    }
    seen[static_cast<std::size_t>(r)] = true;
    // Equal values may follow each other, as two people can share a name. The comparison goes by
    // unsigned bytes, so code page characters above 127 sort after ASCII.
    if (k > 1 && value < previous) {
      out.push_back(file.label() + ": key entry " + std::to_string(k) + " is out of order");
      return;
    }
    previous = value;
  }
}

// Ends the process when a step takes far too long without reading keys.
char watchdogText[512];
// Runs as a signal handler, where formatting text is not allowed. The message is therefore
// prepared before the step, and the process leaves through _exit without running any cleanup.
void onWatchdog(int) {
  (void)!write(STDERR_FILENO, watchdogText, std::strlen(watchdogText));
  _exit(99);
}

}  // namespace

std::vector<std::string> checkBetweenSteps(Program& p) {
  std::vector<std::string> out;
  if (p.db.store.dirty()) out.push_back("a unit of work is still open after the step");
  // The checks read through the same database object and may change its error code, so the code is
  // kept here and put back at the end. The dirty test comes first, before any of those reads.
  const int error = p.db.errorCode();
  for (auto& s : checkLinks(p.db)) out.push_back(s);
  checkKey(p.db.INDIVID, p.db.NAME_KEY, out);
  checkKey(p.db.PLACE, p.db.PLACE_KEY, out);
  p.db.store.setError(error);
  return out;
}

MonkeyFigures runMonkey(MonkeyWorld& w, uint64_t seed, long steps, const std::function<void(long)>& afterStep) {
  using namespace family;
  Program& p = w.p;
  MonkeyFigures f;
  // The terminal's count runs on over several calls, so this run's share is the difference.
  const long keysBefore = w.term.keysSent;
  struct sigaction sa {};
  sa.sa_handler = onWatchdog;
  struct sigaction old {};
  sigaction(SIGALRM, &sa, &old);

  FamilyScreenLoop screen(p);   // the family screen's own passes, as MAIN runs them

  auto replay = [&](long step) {
    // The failing step is given as the number of steps, because its keys depend on everything
    // drawn before it: a failure at step 40 is replayed by running all 40.
    return "replay: KL_MONKEY_SEED=" + std::to_string(seed) + " KL_MONKEY_STEPS=" + std::to_string(step) +
           " ./monkey_test --gtest_filter=Monkey.Replay";
  };
  for (long step = 1; step <= steps; ++step) {
    const MonkeyCommand& c = w.term.beginStep();
    ++f.commands[c.name];
    std::snprintf(watchdogText, sizeof watchdogText, "monkey seed %llu step %ld (%s) did not return\n%s\n",
                  static_cast<unsigned long long>(seed), step, c.name, replay(step).c_str());
    // Setting the alarm again replaces the pending one, so each step has its own 60 seconds.
    alarm(60);
    std::string failure;
    try {
      if (!screen.pass()) {
        ++f.exits;   // confirmed: start again as a new run would
        screen.restart();
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // The database is checked only after a step that threw nothing; otherwise the exception itself
    // is reported.
    if (failure.empty() && w.checks) {
      try {
        std::string joined;
        for (const auto& v : checkBetweenSteps(p)) joined += (joined.empty() ? "" : "; ") + v;
        failure = joined;
      } catch (const std::exception& e) {
        failure = std::string("the check failed: ") + e.what();
      }
    }
    f.steps = step;
    if (!failure.empty()) {
      std::string keys;
      for (int k : w.term.stepKeys) keys += keyName(k) + " ";
      f.violations.push_back("monkey seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" +
                             c.name + "): " + failure + "\n  keys of the step: " + keys + "\n  " + replay(step));
      break;
    }
    if (afterStep) afterStep(step);
  }
  // The alarm is cancelled before the old handler returns, or a late signal would reach that
  // handler, whose default action ends the process.
  alarm(0);
  sigaction(SIGALRM, &old, nullptr);
  f.keys = w.term.keysSent - keysBefore;
  return f;
}

// The files in which two images differ, by name.
std::string imageDifference(const std::string& a, const std::string& b) {
  // Takes apart what databaseImage builds: a name and size on one line, then that many raw bytes,
  // or "missing" and no bytes. The size is needed because the bytes may contain newlines
  // themselves.
  auto split = [](const std::string& image) {
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t at = 0;
    while (at < image.size()) {
      const std::size_t nl = image.find('\n', at);
      std::istringstream head(image.substr(at, nl - at));
      std::string name, size;
      head >> name >> size;
      at = nl + 1;
      std::string bytes;
      if (size != "missing") {
        bytes = image.substr(at, std::stoul(size));
        at += bytes.size();
      }
      files.emplace_back(name, bytes);
    }
    return files;
  };
  const auto fa = split(a), fb = split(b);
  std::string out;
  // Files are paired by position, so both images must be made with the same headers setting.
  for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i)
    if (fa[i] != fb[i]) out += fa[i].first + " (" + std::to_string(fa[i].second.size()) + " vs " +
                               std::to_string(fb[i].second.size()) + " bytes) ";
  return out;
}

std::string databaseImage(const std::string& dir, bool headers) {
  std::string image;
  std::vector<std::string> names(std::begin(kDataFileNames), std::end(kDataFileNames));
  if (headers) names.push_back(kConfigFileName);
  for (const auto& name : names) {
    std::ifstream in(joinPath(dir, name), std::ios::binary);
    image += name;
    if (!in) {
      image += " missing\n";
      continue;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cuts the first 32 bytes so that they do not count as a difference; a shorter file just
    // becomes empty. The size is written after the cut and so matches the bytes that follow.
    if (!headers) bytes.erase(0, 32);
    image += " " + std::to_string(bytes.size()) + "\n" + bytes;
  }
  return image;
}

}  // namespace kl::test

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace kl::test {

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const std::string& directory,
                       const std::string& term) {
  std::vector<char*> args;
  // The pointers lead into the caller's strings, which outlive the fork. execv needs the null
  // pointer at the end.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  std::fflush(nullptr);
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // The child resolves a relative argv[0] from the new directory, and execv does not search
    // PATH. It returns only on failure, and _exit then keeps the child from running on as a second
    // copy of the tests.
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    execv(args[0], args.data());
    _exit(127);
  }
}

PtyProgram::~PtyProgram() {
  // A status of -1 means the child has not been collected yet. It is killed and then waited for,
  // so no zombie stays behind.
  if (pid_ > 0 && status_ == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (fd_ >= 0) close(fd_);
}

void PtyProgram::send(const std::string& bytes) {
  // An Esc is read alone only when nothing follows it within the terminal's
  // escape delay: the answers to the keys before it are taken first, then
  // after a pause the screen the Esc brings (every Esc changes it).
  const bool esc = bytes == "\x1b";
  if (esc) drain(50, 50);
  (void)!write(fd_, bytes.data(), bytes.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(esc ? 60 : 5));
  if (esc) drain(2000, 30);
}

// Waits up to firstMs for the first output, then only quietMs after each piece. With 2000 and 30,
// a screen that arrives at once costs about 30 ms more, while steady output keeps the loop going.
std::string PtyProgram::drain(int firstMs, int quietMs) {
  std::string got;
  int wait = firstMs;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;   // EIO once the program has ended
    got.append(buf, static_cast<std::size_t>(n));
    wait = quietMs;
  }
  output += got;
  return got;
}

bool PtyProgram::waitFor(const std::string& text, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Looks back by the length of the text, so a match that has partly or just fully arrived still
  // counts while older output does not. With 100 bytes gathered and a text of 5, the search starts
  // at 95.
  const std::size_t from = output.size() > text.size() ? output.size() - text.size() : 0;
  while (std::chrono::steady_clock::now() < until) {
    if (output.find(text, from) != std::string::npos) return true;
    if (drain(50, 20).empty() && ended()) break;
  }
  return output.find(text, from) != std::string::npos;
}

int PtyProgram::wait(int ms) {
  // A child can be collected only once, so its status is kept for later calls. It is the raw
  // waitpid status, not the exit code, and -1 means the time ran out.
  if (status_ != -1 || pid_ <= 0) return status_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = st;
      drain(500, 50);   // what it wrote last may still wait in the pty
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return -1;
    // Reading while waiting matters: a child that fills the pseudo-terminal would block on its
    // write and never end.
    drain(20, 10);
  }
}

// Cursor keys, Home and End use the ESC O forms of application cursor mode. A key without a
// sequence gives an empty string, so sending it writes nothing.
std::string xtermKey(int key) {
  switch (key) {
    case kEsc: return "\x1b";
    case kEnter: return "\r";
    case kTab: return "\t";
    case kBackspace: return "\x7f";
    case kUp: return "\x1bOA";
    case kDown: return "\x1bOB";
    case kRight: return "\x1bOC";
    case kLeft: return "\x1bOD";
    case kHome: return "\x1bOH";
    case kEnd: return "\x1bOF";
    case kPgUp: return "\x1b[5~";
    case kPgDn: return "\x1b[6~";
    case kIns: return "\x1b[2~";
    case kDel: return "\x1b[3~";
    case kShiftTab: return "\x1b[Z";
    case kF1: return "\x1bOP";
    case kF2: return "\x1bOQ";
    case kF3: return "\x1bOR";
    case kF4: return "\x1bOS";
    case kF5: return "\x1b[15~";
    case kF6: return "\x1b[17~";
    case kF7: return "\x1b[18~";
    case kF8: return "\x1b[19~";
    case kF9: return "\x1b[20~";
    case kF10: return "\x1b[21~";
    case kShiftF1: return "\x1b[1;2P";
    case kCtrlPgUp: return "\x1b[5;5~";
    case kCtrlPgDn: return "\x1b[6;5~";
    default: break;
  }
  if (key >= 32 && key < 127) return std::string(1, static_cast<char>(key));
  return "";
}

}  // namespace kl::test
