// The real program's system calls, swept with strace: a scripted run that
// gives the family screen's commands is run once per write, sync, truncate,
// rename and unlink it makes, the program killed at that call, and once more
// with that call failing (ENOSPC for a write, EIO otherwise). After a kill
// `kinledger --check` of the database as left is clean, and the database,
// recovered as the next start recovers it, is the state after the last
// completed command or the one in progress;
// after a failure the program went on or ended with a message, told the
// user, and the check is clean. The short run tries a few calls spread over
// the run; KL_STRACE_ALL=1 tries every call (every KL_STRACE_EVERY-th).
// The commands that write a file or a directory (export, chart, backup)
// are swept the same way, one whole run of the command for each call, and
// so is a GEDCOM import.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/keys.h"
#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/monkey.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::PtyProgram;
using test::TempDir;
using test::xtermKey;

// The script: one row a command, its keys as terminal bytes. Every row ends
// back on the family screen.
struct Step {
  const char* name;
  std::vector<int> keys;   // key codes; text as its characters
};
const std::vector<Step> kScript = {
    {"notes", {kF5, 'A', ' ', 'n', 'o', 't', 'e', kEsc}},
    {"edit the spouse", {kDown, kEnter, kEnter, kEnter, 'M', 'a', 'r', 'i', 'e', kEsc, kUp}},
    {"marriage", {kF3, kEsc}},
    {"child order", {kF8, '2', kEnter, '1', kEnter, kF9}},
    {"marriage order", {kF7, '2', kEnter, '1', kEnter, kF9}},
    {"add a child", {kDown, kDown, kDown, kDown, kF2, 'N', kEnter, 'M', kEnter, 'K', 'I', 'D', kEnter, 'N', 'e', 'w', kEsc}},
    {"delete the child", {kF4, 'Y', kEnter}},
    {"printer setup", {kF9, kDown, kEnter, 'o', 'u', 't', '.', 't', 'x', 't', kEnter, '<', '2', '7', '>', kEnter, kEsc, kEsc}},
    {"delete a place", {kF9, kDown, kDown, kEnter, kEnter, 'Y', kEnter, kEsc}},
    {"exit", {kEsc, 'Y', kEnter}},
};

const char* kCalls[] = {"pwrite64", "fdatasync", "fsync", "ftruncate", "rename", "renameat", "renameat2",
                        "unlink", "unlinkat"};

std::string callList() {
  std::string s;
  for (const char* c : kCalls) s += (s.empty() ? "" : ",") + std::string(c);
  return s;
}

// strace installed and allowed to trace here (some containers forbid ptrace).
bool haveStrace() { return std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") == 0; }

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// What one run did.
struct Outcome {
  int status = -1;
  int completed = 0;              // steps finished before it ended
  std::vector<std::string> images;   // the database after start-up and each step
  std::string output;
};

// Recovers an interrupted commit the way the program does when it takes the
// directory; --check only reads, and rolls a journal back in its own copy.
void recover(const std::string& dir) {
  Database db;
  if (db.store.attach(dir)) db.store.detach();
}

// The database once the step's commit is done: no journal, and the same
// bytes twice a little apart (a commit under load can lag the screen).
std::string settled(PtyProgram& prog, const std::string& dir) {
  std::string image = test::databaseImage(dir);
  for (int tries = 0; tries < 30; ++tries) {
    prog.drain(100, 20);
    const std::string again = test::databaseImage(dir);
    if (again == image && !fs::exists(fs::path(dir) / "journal.kjl")) break;
    image = again;
  }
  return image;
}

// Runs the script under strace with `inject` ("" for none), logging to `log`.
Outcome runScript(const std::string& dir, const std::string& inject, const std::string& log) {
  Outcome o;
  std::vector<std::string> argv = {"/usr/bin/strace", "-f", "-qq", "-y", "-o", log, "-e", "trace=" + callList()};
  if (!inject.empty()) {
    argv.push_back("-e");
    argv.push_back(inject);
  }
  argv.push_back(KL_BINARY);
  PtyProgram prog(argv, dir);
  if (!prog.waitFor("Press any key", 20000)) {
    o.status = prog.wait(5000);
    o.output = prog.output;
    return o;
  }
  prog.send(" ");
  prog.waitFor("Individ:", 10000);
  prog.drain(500, 150);
  o.images.push_back(settled(prog, dir));
  for (const Step& s : kScript) {
    for (int k : s.keys) {
      prog.send(xtermKey(k));
      if (prog.ended()) break;
    }
    // The last step ends the program: wait for that, however slow the
    // machine, rather than for a quiet screen.
    if (&s == &kScript.back()) break;
    prog.drain(250, 150);
    if (prog.ended()) break;
    ++o.completed;
    o.images.push_back(settled(prog, dir));
  }
  o.status = prog.wait(10000);
  o.output = prog.output;
  return o;
}

// How often each traced call was made, from a strace log.
std::map<std::string, int> countCalls(const std::string& log) {
  std::map<std::string, int> n;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string pid, call;
    s >> pid >> call;
    call = call.substr(0, call.find('('));
    ++n[call];
  }
  return n;
}

// The number of the first fdatasync of a data file that another data file's
// follows within the same commit: killed there, the disk holds half a unit
// and a journal to roll it back.
int firstSyncAmidAUnit(const std::string& log) {
  std::ifstream in(log);
  int n = 0, dataSync = 0;
  for (std::string line; std::getline(in, line);) {
    const bool sync = line.find(" fdatasync(") != std::string::npos;
    const bool data = line.find(".dat>") != std::string::npos;
    if (sync) ++n;
    if (sync && data && dataSync) return dataSync;
    dataSync = sync && data ? n : line.find("journal.kjl") != std::string::npos ? 0 : dataSync;
  }
  return 1;
}

// The injected line of a log ("" when no call was injected).
std::string injectedLine(const std::string& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find("INJECTED") != std::string::npos) return line;
  return "";
}

TEST(Strace, EveryWriteSyncRenameAndUnlinkKilledOrFailing) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  // LeakSanitizer traces the process at its end, which it cannot under strace.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  TempDir tmp;
  const std::string base = tmp.file("base"), dir = tmp.file("db"), log = tmp.file("strace.log");
  ASSERT_TRUE(test::makeDemoDatabase(base));
  auto fresh = [&] {
    fs::remove_all(dir);
    fs::copy(base, dir, fs::copy_options::recursive);
  };
  fresh();
  const Outcome ref = runScript(dir, "", log);
  if (const char* keep = std::getenv("KL_STRACE_OUTPUT")) std::ofstream(keep, std::ios::binary) << ref.output;
  ASSERT_TRUE(WIFEXITED(ref.status) && WEXITSTATUS(ref.status) == 0) << "status " << ref.status << " after " << ref.completed << " steps";
  ASSERT_EQ(ref.completed, static_cast<int>(kScript.size()) - 1) << "the script did not reach its end";
  const auto calls = countCalls(log);
  const int amidAUnit = firstSyncAmidAUnit(log);
  // KL_STRACE_LOG=path keeps the reference run's calls for a reader.
  if (const char* keep = std::getenv("KL_STRACE_LOG")) fs::copy_file(log, keep, fs::copy_options::overwrite_existing);
  // The script must change the database.
  ASSERT_NE(ref.images.front(), ref.images.back());

  const bool all = std::getenv("KL_STRACE_ALL") != nullptr;
  long kills = 0, failures = 0, bad = 0, total = 0;
  for (const auto& [call, count] : calls) {
    total += count;
    std::vector<int> points;
    if (all) {
      const char* e = std::getenv("KL_STRACE_EVERY");
      const int every = e && *e ? std::max(1, std::atoi(e)) : 1;
      for (int n = 1; n <= count; n += every) points.push_back(n);
    } else if (call == "pwrite64") {
      points = {1 + count / 2};
    } else if (call == "fdatasync") {
      points = {amidAUnit};
    }
    // KL_STRACE_ONLY=call:n tries that one call alone.
    if (const char* only = std::getenv("KL_STRACE_ONLY")) {
      const std::string o = only;
      points.clear();
      if (o.substr(0, o.find(':')) == call) points.push_back(std::stoi(o.substr(o.find(':') + 1)));
    }
    for (int n : points) {
      const std::string when = ":when=" + std::to_string(n);
      // Killed at the call.
      fresh();
      const Outcome k = runScript(dir, "inject=" + call + ":signal=KILL" + when, log);
      ++kills;
      std::ostringstream what;
      what << call << " #" << n << " killed in step " << k.completed + 1;
      const std::string check = run(std::string(KL_BINARY) + " --check " + dir + " 2>&1; echo status $?");
      bool ok = check.find("status 0") != std::string::npos;
      EXPECT_TRUE(ok) << what.str() << ": " << check;
      recover(dir);
      const std::string now = test::databaseImage(dir);
      const std::size_t c = static_cast<std::size_t>(k.completed);
      // Killed before the family screen came: the database as it was, or
      // as start-up left it. Else the state after the step before, or after
      // the one that was running; the step before counts too, since a
      // commit can begin after its screen has come.
      bool known = k.images.empty() && (now == test::databaseImage(base) || now == ref.images[0]);
      for (std::size_t i = c == 0 ? 0 : c - 1; !k.images.empty() && i <= c + 1 && i < ref.images.size(); ++i)
        known = known || now == ref.images[i];
      EXPECT_TRUE(known) << what.str() << ": the database is neither before nor after the step; it differs from "
                         << "the state before in " << test::imageDifference(now, ref.images[std::min(c, ref.images.size() - 1)]);
      if (!ok || !known) ++bad;

      // Failing at the call (the short run fails a sync in its place).
      fresh();
      const std::string failing = all ? call : "fdatasync";
      const std::string err = failing == "pwrite64" ? "ENOSPC" : "EIO";
      const Outcome f = runScript(dir, "inject=" + failing + ":error=" + err + when, log);
      ++failures;
      const std::string line = injectedLine(log);
      std::ostringstream fwhat;
      fwhat << failing << " #" << n << " failing (" << line << ")";
      const bool signalled = WIFSIGNALED(f.status);
      EXPECT_FALSE(signalled) << fwhat.str() << ": ended by a signal";
      // A key file is derived data, saved through individ.tmp or place.tmp
      // at the end: when it cannot be saved it is rebuilt at the next start.
      const bool keyFile = line.find(".key") != std::string::npos || line.find("/individ.tmp") != std::string::npos ||
                           line.find("/place.tmp") != std::string::npos;
      const bool told = f.output.find("Not Saved") != std::string::npos ||
                        f.output.find("kinledger: ") != std::string::npos || f.output.find("FAULT") != std::string::npos ||
                        f.output.find("DISK FULL") != std::string::npos;
      EXPECT_TRUE(told || keyFile || line.empty()) << fwhat.str() << ": the user was not told";
      const std::string fcheck = run(std::string(KL_BINARY) + " --check " + dir + " 2>&1; echo status $?");
      const bool fok = fcheck.find("status 0") != std::string::npos;
      EXPECT_TRUE(fok) << fwhat.str() << ": " << fcheck;
      if (signalled || !(told || keyFile || line.empty()) || !fok) ++bad;
    }
  }
  std::printf("strace: %ld traced calls in the script, %ld kills, %ld failed calls, %ld violations\n", total, kills,
              failures, bad);
  for (const auto& [call, count] : calls) std::printf("  %-10s %d\n", call.c_str(), count);
}

// ----- the commands ------------------------------------------------------

// A command that writes one file or one directory.
struct Command {
  const char* name;
  std::vector<std::string> args;
  std::string target;
  bool directory;   // a backup: the target is a directory that did not exist
};

const char* kCommandCalls[] = {"write", "pwrite64", "fsync", "fdatasync", "rename", "renameat", "renameat2",
                               "unlink", "unlinkat", "mkdir", "mkdirat"};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Ran {
  int status = -1;   // -1 when ended by a signal
  std::string err;
};

// Runs the command, under strace when `inject` is not "" ("none" traces
// without injecting), its standard output and errors kept in `scratch`.
Ran runCommand(const TempDir& scratch, const Command& c, const std::string& inject, const std::string& log) {
  std::string cmd;
  if (!inject.empty()) {
    std::string calls;
    for (const char* call : kCommandCalls) calls += (calls.empty() ? "" : ",") + std::string(call);
    cmd = "/usr/bin/strace -f -qq -y -o " + quoted(log) + " -e trace=" + calls;
    if (inject != "none") cmd += " -e " + quoted(inject);
    cmd += " ";
  }
  cmd += quoted(KL_BINARY);
  for (const auto& a : c.args) cmd += " " + quoted(a);
  cmd += " >" + quoted(scratch.file("stdout")) + " 2>" + quoted(scratch.file("stderr")) + " </dev/null";
  const int rc = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream in(scratch.file("stderr"), std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The commands' files, swept like the program: each command killed at each
// write, sync, rename, unlink and mkdir it makes, and then with that call
// failing. After a kill the target is as it was (the old file, or no
// directory) or whole, and a plain rerun puts it right; after a failure the
// command either succeeded with the whole target or said why with a status
// that is not 0, leaving the old target or the whole one, and no temporary
// file behind. A failure in the last line to the standard output counts.
TEST(Strace, TheCommandsKilledOrFailingAtEveryCall) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  TempDir tmp;
  const std::string db = tmp.file("db"), log = tmp.file("strace.log");
  ASSERT_TRUE(test::makeDemoDatabase(db));
  {
    // A data path as a program in use leaves it, which the backup rewrites.
    Database config;
    ASSERT_TRUE(config.store.attach(db));
    config.CONFIG.setName(db + "/config.kld");
    ASSERT_TRUE(config.CONFIG.get(1));
    config.DR.DATAPATH = "../db/";
    ASSERT_TRUE(config.CONFIG.put());
    config.store.detach();
  }
  const std::string records = test::databaseImage(db, false);
  const std::vector<Command> commands = {
      {"export", {"--export-gedcom", db, tmp.file("out.ged")}, tmp.file("out.ged"), false},
      {"chart", {"--chart", "pedigree", db, "1", tmp.file("c.svg")}, tmp.file("c.svg"), false},
      {"backup", {"--backup", db, tmp.file("bk")}, tmp.file("bk"), true},
  };
  const bool all = std::getenv("KL_STRACE_ALL") != nullptr;
  const char* e = std::getenv("KL_STRACE_EVERY");
  const int every = e && *e ? std::max(1, std::atoi(e)) : 1;
  long kills = 0, failures = 0, bad = 0, total = 0;
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    auto fresh = [&] {
      fs::remove_all(c.target);
      fs::remove_all(c.target + ".part");
      if (!c.directory) std::ofstream(c.target, std::ios::binary) << "old";
    };
    fresh();
    const Ran ref = runCommand(tmp, c, "none", log);
    ASSERT_EQ(ref.status, 0) << ref.err;
    const std::string whole = c.directory ? "" : bytesOf(c.target);
    const auto calls = countCalls(log);
    // Neither as it was nor whole: what must never be seen.
    auto state = [&]() -> std::string {
      if (c.directory) {
        if (!fs::exists(c.target)) return "old";
        const bool sound = test::databaseImage(c.target, false) == records &&
                           bytesOf(c.target + "/config.kld").find("../db/") == std::string::npos &&
                           run(std::string(KL_BINARY) + " --check " + c.target + " 2>&1").find("No broken links") !=
                               std::string::npos;
        return sound ? "whole" : "a half copy";
      }
      const std::string now = bytesOf(c.target);
      return now == "old" ? "old" : now == whole ? "whole" : "a damaged file of " + std::to_string(now.size()) + " bytes";
    };
    for (const auto& [call, count] : calls) {
      total += count;
      std::vector<int> points;
      if (all)
        for (int n = 1; n <= count; n += every) points.push_back(n);
      else
        points = {1 + count / 2};
      for (int n : points) {
        const std::string when = ":when=" + std::to_string(n);
        std::ostringstream what;
        what << c.name << ": " << call << " #" << n;
        bool ok = true;

        fresh();
        runCommand(tmp, c, "inject=" + call + ":signal=KILL" + when, log);
        ++kills;
        const std::string killed = state();
        EXPECT_TRUE(killed == "old" || killed == "whole") << what.str() << " killed: " << killed;
        ok = ok && (killed == "old" || killed == "whole");
        const Ran again = runCommand(tmp, c, "", log);
        const bool refusedWhole = c.directory && killed == "whole" && again.status == 1;   // already there
        EXPECT_TRUE(again.status == 0 || refusedWhole) << what.str() << " killed, then run again: " << again.err;
        EXPECT_EQ(state(), "whole") << what.str() << " killed, then run again";
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target + ".part"))) << what.str() << " killed, then run again";
        ok = ok && (again.status == 0 || refusedWhole) && state() == "whole" && !fs::exists(c.target + ".part");

        fresh();
        const std::string err = call == "write" || call == "pwrite64" ? "ENOSPC" : "EIO";
        const Ran f = runCommand(tmp, c, "inject=" + call + ":error=" + err + when, log);
        // AddressSanitizer probes memory with writes to a pipe of its own,
        // which cannot fail; those calls are not the command's.
        if (injectedLine(log).find("<pipe:") != std::string::npos) {
          if (!ok) ++bad;
          continue;
        }
        ++failures;
        const std::string failed = state();
        const bool told = f.status > 0 && f.err.find("kinledger: ") != std::string::npos;
        const bool sound = f.status == 0 ? failed == "whole" : told && (failed == "old" || failed == "whole");
        EXPECT_TRUE(sound) << what.str() << " failing (" << injectedLine(log) << "): status " << f.status << ", "
                           << failed << ", " << f.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target + ".part"))) << what.str() << " failing";
        ok = ok && sound && !fs::exists(c.target + ".part");
        if (!ok) ++bad;
      }
    }
  }
  std::printf("strace: the commands: %ld traced calls, %ld kills, %ld failed calls, %ld violations\n", total, kills,
              failures, bad);
}

// An import is one whole: killed or failing at any write, sync, rename or
// unlink it makes, it leaves either the complete database with its report
// or a directory that a plain second run imports into; it reports success
// only when it is complete, and never says "Imported" before a failure.
TEST(Strace, AnImportKilledOrFailingAtEveryCallIsWholeOrRunsAgain) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  TempDir tmp;
  const std::string ged = tmp.file("demo.ged"), dir = tmp.file("db"), log = tmp.file("strace.log");
  const std::string kl = KL_BINARY;
  ASSERT_NE(run(kl + " --demo " + tmp.file("demo") + " >/dev/null && " + kl + " --export-gedcom " +
                tmp.file("demo") + " " + ged + " >/dev/null; echo status $?"),
            "status 1\n");
  const std::string calls =
      "write,pwrite64,fsync,fdatasync,ftruncate,rename,renameat,renameat2,unlink,unlinkat,openat";
  // Status, output and the final image of one import under strace.
  struct Run {
    int status = -1;
    std::string out;
  };
  auto import = [&](const std::string& inject) {
    std::string cmd = "/usr/bin/strace -f -qq -y -o " + log + " -e trace=" + calls;
    if (!inject.empty()) cmd += " -e " + inject;
    cmd += " " + kl + " --import-gedcom " + ged + " " + dir + " >" + tmp.file("out") + " 2>" + tmp.file("err");
    Run r;
    r.status = std::system(cmd.c_str());
    std::ifstream in(tmp.file("out"));
    r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  };
  auto whole = [&] {
    std::ifstream in(dir + "/gedcom-import.txt", std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each database has an identity of its own in its headers: the records only.
    return test::databaseImage(dir, false) + (fs::exists(dir + "/config.kld") ? "config\n" : "no config\n") +
           "report " + report;
  };
  fs::remove_all(dir);
  const Run ref = import("");
  ASSERT_TRUE(WIFEXITED(ref.status) && WEXITSTATUS(ref.status) == 0) << ref.out;
  const std::string complete = whole();
  ASSERT_NE(complete.find("report What KINLEDGER"), std::string::npos);
  const auto counts = countCalls(log);
  int lastDirectory = 0;   // the open of the directory for the final sync
  {
    std::ifstream in(log);
    int opens = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find(" openat(") == std::string::npos) continue;
      ++opens;
      if (line.find("O_DIRECTORY") != std::string::npos) lastDirectory = opens;
    }
  }

  const bool all = std::getenv("KL_STRACE_ALL") != nullptr;
  const char* e = std::getenv("KL_STRACE_EVERY");
  const int every = all && e && *e ? std::max(1, std::atoi(e)) : 1;
  long kills = 0, failures = 0, bad = 0, total = 0;
  for (const auto& [call, count] : counts) {
    total += count;
    std::vector<int> points;
    if (all) {
      for (int n = 1; n <= count; n += every) points.push_back(n);
    } else if (call == "fsync" || call == "rename" || call == "unlink" || call == "pwrite64") {
      points = {count, 1 + count / 2};   // the last (the commit's), and one on the way
    } else if (call == "openat") {
      points = {lastDirectory};
    }
    for (int n : points) {
      for (const bool kill : {true, false}) {
        fs::remove_all(dir);
        const std::string err = call == "write" || call == "pwrite64" ? "ENOSPC" : "EIO";
        const Run r = import("inject=" + call + (kill ? ":signal=KILL" : ":error=" + err) + ":when=" + std::to_string(n));
        ++(kill ? kills : failures);
        std::ostringstream what;
        what << call << " #" << n << (kill ? " killed" : " failing") << " (" << injectedLine(log) << ")";
        const bool succeeded = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
        const bool isWhole = whole() == complete;
        bool ok = true;
        const bool sync = call == "fsync" || call == "fdatasync" ||
                          (call == "openat" && injectedLine(log).find("O_DIRECTORY") != std::string::npos);
        if (succeeded) {
          EXPECT_TRUE(isWhole) << what.str() << ": success reported, but the import is not whole";
          EXPECT_FALSE(sync && !kill) << what.str() << ": a failed sync, and success reported";
          ok = isWhole && !(sync && !kill);
        } else if (!isWhole) {
          if (!kill) {
            EXPECT_EQ(r.out.find("Imported"), std::string::npos) << what.str() << ": " << r.out;
            ok = r.out.find("Imported") == std::string::npos;
          }
          // Not whole: a plain second run imports it.
          const std::string again = run(kl + " --import-gedcom " + ged + " " + dir + " 2>&1 >/dev/null; echo status $?");
          EXPECT_EQ(again, "status 0\n") << what.str() << ": the second run: " << again;
          EXPECT_EQ(whole(), complete) << what.str() << ": the second run did not make the whole import";
          ok = ok && again == "status 0\n" && whole() == complete;
        }
        if (!ok) ++bad;
      }
    }
  }
  std::printf("strace: %ld traced calls in the import, %ld kills, %ld failed calls, %ld violations\n", total, kills,
              failures, bad);
}

}  // namespace
}  // namespace kl
