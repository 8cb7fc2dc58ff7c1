// The monkey: seeded random keys over the family screen and everything it
// opens, with the database checked after every command step. A step that
// reads more keys than its budget has hung; a failing run says how to
// replay it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/program/program.h"
#include "foundation/screen/terminal_headless.h"
#include "tests/support/fixture.h"
#include "tests/support/recording_host.h"

namespace kl::test {

// One command of the family screen: the keys that give it and how often it
// is chosen. New commands are one more row of kMonkeyCommands.
struct MonkeyCommand {
  const char* name;
  int weight;
  std::vector<int> keys;   // 0 stands for a random key of the inside alphabet
};
extern const std::vector<MonkeyCommand> kMonkeyCommands;

// A key inside the windows a command opens, and how often.
struct MonkeyKey {
  int key;      // a key code, or one of the classes below
  int weight;
};
inline constexpr int kAnyDigit = -1;    // 0..9
inline constexpr int kAnyLetter = -2;   // A..Z, a..z
inline constexpr int kAnyByte = -3;     // any code-page-437 character but "/" and "."
extern const std::vector<MonkeyKey> kMonkeyInsideKeys;

// A step read more keys than its budget.
struct StepHung : std::runtime_error {
  StepHung() : std::runtime_error("the step read more keys than its budget") {}
};

// Random keys from a seed. At the start of each step (beginStep) it picks a
// command and gives a few bar moves, the command's keys, then random inside
// keys; after `softBudget` keys in the step only Esc, which leaves every
// window; past `hardBudget` it throws StepHung.
class MonkeyTerminal : public HeadlessTerminal {
 public:
  explicit MonkeyTerminal(uint64_t seed, int softBudget = 60, int hardBudget = 300)
      : state_(seed * 0x9E3779B97F4A7C15ull + 1), soft_(softBudget), hard_(hardBudget) {}

  // Starts a step: returns the command chosen for it.
  const MonkeyCommand& beginStep();
  int readKey() override;

  // Keys given before any random one (a scripted start).
  std::deque<int> script;
  std::function<void()> onKey;   // runs as each key is read (the screen as shown)
  long keysSent = 0;
  std::vector<int> stepKeys;   // the keys of the current step

 private:
  uint64_t next();
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int insideKey();

  uint64_t state_;
  int soft_, hard_;
  std::vector<int> queue_;
  std::size_t queued_ = 0;
};

// A key's readable name ("Enter", "F9", "'a'").
std::string keyName(int key);

// A demonstration database made by `kinledger --demo` in `dir`, opened as
// start-up opens it, with the current directory moved there for the
// program's life. With `make` false the database in `dir` is only opened.
struct MonkeyWorld {
  MonkeyWorld(const std::string& dir, uint64_t seed, Env* env = nullptr, bool make = true);
  ~MonkeyWorld();
  MonkeyWorld(const MonkeyWorld&) = delete;
  MonkeyWorld& operator=(const MonkeyWorld&) = delete;

  std::string dir;
  std::string oldCwd;
  bool checks = true;   // false: only exceptions and hangs count (a damaged database)
  MonkeyTerminal term;
  RecordingHost host;
  Program p;
};

// Makes the demonstration database in `dir` (kinledger --demo); false on failure.
bool makeDemoDatabase(const std::string& dir);

// What a run did.
struct MonkeyFigures {
  long keys = 0;
  long steps = 0;
  long exits = 0;
  std::map<std::string, long> commands;
  std::vector<std::string> violations;   // empty: none
};

// Everything that must hold between two command steps: no open unit, sound
// links, keys agreeing with the records. Empty when all is well. Buffers,
// current records and the error state are left as they were.
std::vector<std::string> checkBetweenSteps(Program& p);

// Runs `steps` command steps on the family screen of `w`; after each, the
// checks and then `afterStep(stepNumber)` when given. Stops at the first
// violation, which names the seed, the step, its keys and the replay line.
MonkeyFigures runMonkey(MonkeyWorld& w, uint64_t seed, long steps,
                        const std::function<void(long)>& afterStep = {});

// The bytes of the database's files (data files and configuration) in `dir`,
// concatenated in a fixed order with their names: equal states compare equal.
// Without `headers` only the records of the data files: equal whatever the
// directory and the files' identities.
std::string databaseImage(const std::string& dir, bool headers = true);
// The files in which two images differ, with their sizes.
std::string imageDifference(const std::string& a, const std::string& b);

}  // namespace kl::test

namespace kl::test {

// A program on a pseudo-terminal of 80x25: bytes in, its output collected.
class PtyProgram {
 public:
  // Runs `argv` (argv[0] the path) in `directory` with TERM=`term`.
  PtyProgram(const std::vector<std::string>& argv, const std::string& directory,
             const std::string& term = "xterm-256color");
  ~PtyProgram();   // kills what still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Sends bytes; after an Esc alone it waits for the program's answer, so
  // that the Esc is read alone and not as the start of a sequence.
  void send(const std::string& bytes);
  // Reads until the output has been quiet for `quietMs` after its first byte,
  // or nothing came within `firstMs`; appends to `output` and returns what came.
  std::string drain(int firstMs = 5000, int quietMs = 200);
  // Reads until the output holds `text` (up to `ms`).
  bool waitFor(const std::string& text, int ms = 10000);
  // The exit status once it has ended (waits up to `ms`); -1 while it runs.
  int wait(int ms = 10000);
  bool ended() { return wait(0) != -1; }

  std::string output;   // everything it wrote

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Terminal bytes of a key for TERM=xterm-256color in keypad mode.
std::string xtermKey(int key);

}  // namespace kl::test
