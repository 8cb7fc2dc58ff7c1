// Damaged inputs of every kind for every file the program opens at start:
// cut, emptied, flipped, appended, replaced by a directory, a FIFO or a
// symbolic link, unreadable. Start-up runs in a child on the headless
// terminal and leaves with Esc and Y: it must end within seconds with a run
// that worked or a clear message, never a signal or an internal error, and
// no file outside the database may change or appear. The help file, read
// only when F1 asks, is damaged the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "foundation/base/keys.h"
#include "foundation/host/host.h"
#include "foundation/screen/help.h"
#include "foundation/screen/screen.h"
#include "support/fixture.h"
#include "support/monkey.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// One way of damaging a file. `outside` is a folder beside the database for
// the targets of links.
struct Damage {
  const char* name;
  std::function<void(const fs::path& file, const fs::path& outside)> apply;
};

const Damage kDamages[] = {
    {"cut in a record", [](const fs::path& f, const fs::path&) {
       const std::string b = readAll(f);
       writeAll(f, b.substr(0, b.size() > 40 ? b.size() - 7 : b.size() / 2));
     }},
    {"cut in the header", [](const fs::path& f, const fs::path&) { writeAll(f, readAll(f).substr(0, 13)); }},
    {"emptied", [](const fs::path& f, const fs::path&) { writeAll(f, ""); }},
    {"flipped in the header", [](const fs::path& f, const fs::path&) {
       std::string b = readAll(f);
       if (b.size() > 10) b[10] = static_cast<char>(b[10] ^ 0x40);
       writeAll(f, b);
     }},
    {"flipped in a record", [](const fs::path& f, const fs::path&) {
       std::string b = readAll(f);
       for (std::size_t i = 40; i < b.size(); i += 97) b[i] = static_cast<char>(b[i] ^ 0xA5);
       writeAll(f, b);
     }},
    {"appended", [](const fs::path& f, const fs::path&) { writeAll(f, readAll(f) + "\x01garbage"); }},
    {"a directory", [](const fs::path& f, const fs::path&) {
       fs::remove(f);
       fs::create_directory(f);
     }},
    {"a FIFO", [](const fs::path& f, const fs::path&) {
       fs::remove(f);
       mkfifo(f.c_str(), 0644);
     }},
    {"a link to a foreign file", [](const fs::path& f, const fs::path& outside) {
       writeAll(outside / "foreign.txt", "not a data file\n");
       fs::remove(f);
       fs::create_symlink(outside / "foreign.txt", f);
     }},
    {"a dangling link", [](const fs::path& f, const fs::path& outside) {
       fs::remove(f);
       fs::create_symlink(outside / "nothing-here", f);
     }},
    {"unreadable", [](const fs::path& f, const fs::path&) { chmod(f.c_str(), 0); }},
};

const char* kFiles[] = {"config.kld",  "individ.dat", "marriage.dat", "place.dat", "history.dat",
                        "userid.dat",  "individ.key", "place.key",    "journal.kjl"};

// Start-up, the family screen and out, in a child. Returns the wait status;
// `err` gets what the child said on its error output.
int runStartup(const std::string& dir, std::string& err) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    alarm(10);
    if (chdir(dir.c_str()) != 0) _exit(126);
    HeadlessTerminal term;
    // Enough keys to get out even past a message or two.
    term.press({' ', kDown, kEnter, kEsc, kEsc, 'Y', kEnter, kEsc, kEsc, 'Y', kEnter, kEsc, kEsc, 'Y', kEnter});
    test::RecordingHost host;
    Program p(term, nullptr, &host);
    p.db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
      std::cerr << "kinledger: cannot open " << file << ": error " << code << " " << text << std::endl;
      _exit(2);
    });
    try {
      GENELOGY(p);
    } catch (const StartupRefused& e) {
      std::cerr << "kinledger: " << e.what() << std::endl;
      _exit(1);
    } catch (const ScriptEnded&) {
      _exit(4);
    } catch (const std::exception& e) {
      std::cerr << "kinledger: internal error: " << e.what() << std::endl;
      _exit(3);
    }
    _exit(0);
  }
  close(fds[1]);
  err.clear();
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Every file of the outside folder, with its bytes.
std::string outsideImage(const fs::path& outside) {
  std::string image;
  for (const auto& e : fs::directory_iterator(outside)) image += e.path().filename().string() + "=" + readAll(e.path()) + ";";
  return image;
}

TEST(DamagedFiles, EveryFileEveryDamageAClearEndOrAWorkingRun) {
  TempDir tmp;
  const fs::path base = tmp.file("base");
  ASSERT_TRUE(test::makeDemoDatabase(base));
  // A journal as a crash leaves it is damaged too: a copy of any file serves
  // as a foreign one.
  fs::copy_file(base / "userid.dat", base / "journal.kjl");
  const bool root = geteuid() == 0;
  long runs = 0, failures = 0;
  for (const char* file : kFiles) {
    for (const Damage& d : kDamages) {
      if (root && std::string(d.name) == "unreadable") continue;   // root reads everything
      const fs::path dir = tmp.file("db"), outside = tmp.file("outside");
      fs::remove_all(dir);
      fs::remove_all(outside);
      fs::copy(base, dir, fs::copy_options::recursive);
      fs::create_directory(outside);
      d.apply(dir / file, outside);
      const std::string before = outsideImage(outside);
      std::string err;
      const int status = runStartup(dir.string(), err);
      ++runs;
      const std::string what = std::string(file) + " " + d.name;
      bool ok = true;
      if (WIFSIGNALED(status)) {
        ADD_FAILURE() << what << ": ended by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
        ok = false;
      } else {
        const int code = WEXITSTATUS(status);
        if (code == 3 || code == 4 || code > 4) {
          ADD_FAILURE() << what << ": exit " << code << " " << err;
          ok = false;
        }
        if ((code == 1 || code == 2) && err.find("kinledger: ") == std::string::npos) {
          ADD_FAILURE() << what << ": refused without a message";
          ok = false;
        }
      }
      if (outsideImage(outside) != before) {
        ADD_FAILURE() << what << ": a file outside the database changed or appeared";
        ok = false;
      }
      chmod((dir / file).c_str(), 0644);
      if (!ok) ++failures;
    }
  }
  std::printf("damaged files: %ld runs, %ld failures\n", runs, failures);
}

// The help file damaged: F1 shows a window or says nothing, and closes.
// The manual's line reader meets the same damage.
TEST(DamagedFiles, TheHelpFileAndTheManualDamagedNeverHangOrCrash) {
  TempDir tmp;
  const fs::path good = fs::path(KL_SOURCE_DIR) / "docs" / "kinldg.hlp";
  for (const Damage& d : kDamages) {
    const fs::path dir = tmp.file(std::string("h") + std::to_string(&d - kDamages));
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    fs::copy_file(good, dir / "kinldg.hlp");
    d.apply(dir / "kinldg.hlp", outside);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      HeadlessTerminal term;
      Screen scr(term);
      scr.setHelpFile((dir / "kinldg.hlp").string());
      term.press({kPgDn, kEsc});
      try {
        scr.showHelp("MAIN");
        TextReader manual;
        std::string line;
        if (manual.open((dir / "kinldg.hlp").string()))
          while (manual.next(line)) {
          }
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << d.name << ": status " << status << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? " (hung)" : "");
  }
}

}  // namespace
}  // namespace kl
