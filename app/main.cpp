// kinledger: the command-line options, or the program on the terminal.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/cli.h"
#include "foundation/host/host.h"
#include "foundation/program/program.h"
#include "app/startup.h"
#include "foundation/terminal/terminal_ncurses.h"

namespace {

int runProgram() {
  kl::NcursesTerminal::installSignalHandlers();
  std::unique_ptr<kl::NcursesTerminal> owned;
  try {
    owned = std::make_unique<kl::NcursesTerminal>();
  } catch (const std::exception& e) {   // not a terminal, or one we cannot drive
    std::cerr << "kinledger: " << e.what() << std::endl;
    return 1;
  }
  kl::NcursesTerminal& terminal = *owned;
  try {
    // KINLEDGER_TODAY=YYYY-MM-DD fixes the report date, for reproducible runs.
    const char* fixed = std::getenv("KINLEDGER_TODAY");
    kl::PosixHost host(fixed ? kl::parseIsoDate(fixed) : std::nullopt);
    kl::Program p(terminal, nullptr, &host);
    // A file that cannot be opened, or a failure inside the store, ends the
    // run: the terminal first, then the report.
    p.db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
      kl::NcursesTerminal::restore();
      std::cerr << "kinledger: cannot open " << file << ": error " << code << " " << text << "\n"
                << kl::firstStartHint(file, code) << std::flush;
      std::exit(2);
    });
    kl::GENELOGY(p);
  } catch (const kl::StartupRefused& e) {
    kl::NcursesTerminal::restore();
    std::cerr << "kinledger: " << e.what() << std::endl;
    return 1;
  } catch (const std::exception& e) {
    kl::NcursesTerminal::restore();
    std::cerr << "kinledger: internal error: " << e.what() << std::endl;
    return 3;
  }
  return 0;
}

// Like the GNU tools' close_stdout: a command whose standard output could
// not be written out and closed (a full disk, > /dev/full) did not succeed.
int closeStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  bool ok = !std::cout.fail() && std::fflush(stdout) == 0 && !std::ferror(stdout);
  int err = ok ? 0 : errno;
  // The descriptor, not the stream, is closed: the stream stays valid for
  // the flush at exit, which finds nothing left to write.
  if (::close(STDOUT_FILENO) != 0 && !(ok && errno == EBADF)) {   // a closed stdout never written is fine
    if (ok) err = errno;
    ok = false;
  }
  if (ok) return status;
  std::cerr << "kinledger: cannot write the standard output: " << (err != 0 ? std::strerror(err) : "write error")
            << std::endl;
  return status == 0 ? 2 : status;
}

}  // namespace

int main(int argc, char** argv) {
  const kl::CommandLine cmd = kl::parseCommandLine(argc, argv);
  if (cmd.action != kl::CommandLine::kRun) return closeStandardOutput(kl::runCommand(cmd, std::cout, std::cerr));
  return runProgram();
}
