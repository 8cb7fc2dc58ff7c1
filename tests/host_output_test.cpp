// Where report output goes: the port rules, and the real print command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/host/host.h"
#include "support/fixture.h"

namespace kl {
namespace {

using test::RecordingHost;
using test::TempDir;

// Asks a host for an output by port name, start directory and data directory, then checks where it
// leads. The recording host shows the target chosen: blank names and printer ports give PRN, other
// names a path under the start directory unless they are absolute. The POSIX host really runs the
// print command or writes the file, and there success is known only once close has returned.
TEST(HostOutput, PortsNameThePrinterOrAFile) {
  TempDir start;
  const std::string data = start.file("data");
  const struct {
    const char* port;
    std::string target;
  } cases[] = {
      {"", "PRN"},
      {"   ", "PRN"},
      {"PRN", "PRN"},
      {"lpt1", "PRN"},
      {"LPT3  ", "PRN"},
      {"LPT4", start.file("LPT4")},
      {"report.txt", start.file("report.txt")},
      {"/tmp/kl-out.txt", "/tmp/kl-out.txt"},
      // Files of the database are never emptied by a report.
      {"config.kld", "PRN"},
      {"manual.txt", "PRN"},
      {"data/individ.dat", "PRN"},
      {"data/../data/place.k01", "PRN"},
      {"data/journal.kjl", "PRN"},
      {"data/notes.txt", start.file("data/notes.txt")},
      {"individ.dat", start.file("individ.dat")},   // not in the data directory
  };
  for (const auto& c : cases) {
    RecordingHost host;
    auto out = host.openOutput(c.port, start.path(), data);
    ASSERT_TRUE(out) << c.port;
    // One output for each port: a name that belongs to the database goes straight to PRN, without
    // its file being opened first.
    ASSERT_EQ(host.outputs.size(), 1u) << c.port;
    EXPECT_EQ(host.outputs[0]->target, c.target) << "'" << c.port << "'";
  }
}

TEST(HostOutput, AFileThatCannotBeOpenedGoesToThePrinter) {
  TempDir start;
  RecordingHost host;
  // The open fails for this path. The name itself is an acceptable one, so the PRN below can come
  // only from the fallback.
  host.unopenable.push_back(start.file("out.txt"));
  host.openOutput("out.txt", start.path(), start.path());
  ASSERT_EQ(host.outputs.size(), 1u);
  EXPECT_EQ(host.outputs[0]->target, "PRN");
}

TEST(HostOutput, ThePrintCommandIsFedTheBytes) {
  TempDir d;
  const std::string sink = d.file("printed");
  PosixHost host(std::nullopt, "cat > '" + sink + "'");
  auto out = host.openOutput("PRN", d.path(), d.path());
  ASSERT_TRUE(out->write(std::string("A\r\n\x0c", 4)));
  // The sink is read right after this, so close has to wait until the command has ended; otherwise
  // the file could still be short.
  ASSERT_TRUE(out->close()) << out->error();
  std::ifstream in(sink, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), std::string("A\r\n\x0c", 4));
}

TEST(HostOutput, APrintCommandThatFailsIsTold) {
  TempDir d;
  const struct {
    const char* command;
    const char* error;
  } cases[] = {{"exit 3", "the print command \"exit 3\" failed"},
               {"no-such-printer-command-kl", "the print command \"no-such-printer-command-kl\" cannot be run"}};
  for (const auto& c : cases) {
    PosixHost host(std::nullopt, c.command);
    auto out = host.openOutput("", d.path(), d.path());
    out->write(std::string(100000, 'x'));   // more than a pipe holds: must not hang or die
    // How much the command takes before it ends is a matter of timing, so the result of write is
    // not tested; close gives the verdict.
    EXPECT_FALSE(out->close()) << c.command;
    EXPECT_EQ(out->error(), c.error);
  }
}

TEST(HostOutput, AFileOutputIsEmptiedAndWritten) {
  TempDir d;
  std::ofstream(d.file("out.txt")) << "old contents";
  PosixHost host;
  auto out = host.openOutput("out.txt", d.path(), d.file("data"));
  ASSERT_TRUE(out->write("new"));
  ASSERT_TRUE(out->close());
  std::string bytes;
  ASSERT_TRUE(host.readTextFile(d.file("out.txt"), bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(host.readTextFile(d.path(), bytes));   // a directory is no text file
  std::vector<std::string> names;
  ASSERT_TRUE(host.listDirectory(d.path(), names));
  // Nothing but the finished file is left, and the listing gives its name without the directory.
  EXPECT_EQ(names, std::vector<std::string>{"out.txt"});
}

}  // namespace
}  // namespace kl
