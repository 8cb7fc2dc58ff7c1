// SIGHUP, SIGTERM and SIGINT while a form is open on the real program: the
// individual form of a new individual (whose record the unit has already
// added) is open when the signal comes. The program ends with a status that
// is not 0, the terminal is given back (the alternate screen left, the
// cursor shown), and the database is as it was: no individual added.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "foundation/base/keys.h"
#include "foundation/data/link_check.h"
#include "support/fixture.h"
#include "support/monkey.h"

namespace kl {
namespace {

using test::PtyProgram;
using test::TempDir;
using test::xtermKey;

TEST(Signals, AFormOpenWhenTheSignalComesIsRolledBackAndTheTerminalRestored) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    TempDir tmp;
    const std::string dir = tmp.file("db");
    ASSERT_EQ(std::system((std::string(KL_BINARY) + " --init " + dir + " >/dev/null 2>&1").c_str()), 0);
    PtyProgram prog({KL_BINARY}, dir);
    ASSERT_TRUE(prog.started());
    ASSERT_TRUE(prog.waitFor("Press any key")) << prog.output;
    prog.send(" ");
    ASSERT_TRUE(prog.waitFor("Add Individual"));
    const std::string before = test::databaseImage(dir);
    prog.send(xtermKey(kEnter));
    ASSERT_TRUE(prog.waitFor("(N/E)"));
    prog.send("N");
    prog.send(xtermKey(kEnter));
    ASSERT_TRUE(prog.waitFor("Edit Individual"));
    prog.send("SMITH^John");
    prog.drain(2000, 150);

    const std::size_t mark = prog.output.size();
    kill(prog.pid(), sig);
    const int status = prog.wait();
    ASSERT_NE(status, -1) << "signal " << sig << ": the program did not end";
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << sig;
    const std::string tail = prog.output.substr(mark);
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos) << "signal " << sig << ": alternate screen not left";
    EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "signal " << sig << ": cursor not shown";

    std::ostringstream out;
    EXPECT_EQ(checkDatabase(dir, out), 0) << out.str();
    EXPECT_EQ(test::databaseImage(dir), before) << "signal " << sig << ": the open unit was not rolled back";
  }
}

}  // namespace
}  // namespace kl
