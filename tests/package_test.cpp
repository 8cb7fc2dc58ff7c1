// The Debian package, made from this build as "./run package" makes it:
// its fields and files, lintian's verdict, and the program unpacked from it
// into a temporary root and run from a directory outside the source tree.
// The unpacked copy must do its work with nothing from the build folder or
// the source tree: it finds its help and manual in share/kinledger beside
// its bin/. strace shows every file it named.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/run_program.h"
#include "support/tmux.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::TempDir;
using test::TmuxSession;

struct Shell {
  int status = -1;
  std::string out;   // stdout and stderr together
};

Shell sh(const std::string& cmd) {
  Shell r;
  FILE* f = popen((cmd + " 2>&1").c_str(), "r");
  if (f == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.out.append(buf, n);
  const int rc = pclose(f);
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

bool have(const std::string& command) { return sh("command -v " + command).status == 0; }

// `s` as one word of a shell command (it holds no quote).
std::string shellWord(const std::string& s) { return "'" + s + "'"; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The quoted texts of an strace log ("..." with backslash escapes, kept as
// written) that name one of `folders` or a path inside it.
std::set<std::string> pathsWithin(const std::string& log, const std::vector<std::string>& folders) {
  std::set<std::string> found;
  for (std::size_t open = log.find('"'); open != std::string::npos;) {
    std::size_t close = open + 1;
    while (close < log.size() && log[close] != '"') close += log[close] == '\\' ? 2 : 1;
    if (close >= log.size()) break;
    const std::string path = log.substr(open + 1, close - open - 1);
    for (const auto& folder : folders)
      if (path == folder || path.starts_with(folder + "/")) found.insert(path);
    open = log.find('"', close + 1);
  }
  return found;
}

class Package : public ::testing::Test {
 protected:
  TempDir work;
  std::string deb, root, program;
  std::string outside;             // the directory the program runs in
  std::vector<std::string> forbidden;   // the build folder and the source tree
  std::string strace;              // the strace command, or "" when it cannot trace here
  int traces = 0;

  void SetUp() override {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed: the package cannot be built";
    const std::string build = fs::path(KL_BINARY).parent_path().string();
    for (const std::string& dir : {build, std::string(KL_SOURCE_DIR)}) {
      forbidden.push_back(dir);
      std::error_code ec;
      const std::string real = fs::canonical(dir, ec).string();
      if (!ec && real != dir) forbidden.push_back(real);
    }
    outside = work.file("outside");
    fs::create_directory(outside);
    for (const auto& dir : forbidden) ASSERT_FALSE(outside.starts_with(dir + "/")) << outside;

    const Shell made = sh("cpack -G DEB --config " + shellWord(build + "/CPackConfig.cmake") + " -B " +
                          shellWord(work.file("out")));
    ASSERT_EQ(made.status, 0) << made.out;
    for (const auto& entry : fs::directory_iterator(work.file("out")))
      if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << made.out;
    root = work.file("root");
    const Shell unpacked = sh("dpkg-deb -x " + shellWord(deb) + " " + shellWord(root));
    ASSERT_EQ(unpacked.status, 0) << unpacked.out;
    program = root + "/usr/bin/kinledger";

    if (sh("strace -f -qq -o /dev/null true").status == 0) {
      strace = "strace -f -qq -e trace=%file -o ";
      // LeakSanitizer cannot stop a traced process's threads.
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
      unsetenv("LSAN_OPTIONS");
    }
  }

  // `args` for the unpacked program in `outside`, under strace when it can
  // trace here; the log's name, or "" untraced.
  std::string command(const std::string& args, std::string& log) {
    std::string prefix;
    log.clear();
    if (!strace.empty()) {
      log = work.file("trace" + std::to_string(++traces));
      prefix = strace + shellWord(log) + " ";
    }
    return prefix + shellWord(program) + (args.empty() ? "" : " " + args);
  }

  Shell runInstalled(const std::string& args, std::string& log) {
    return sh("cd " + shellWord(outside) + " && " + command(args, log) + " </dev/null");
  }

  // Nothing in the log lies in the build folder or the source tree.
  void expectNothingFromTheTree(const std::string& log, const std::string& what) {
    if (log.empty()) return;
    const std::set<std::string> found = pathsWithin(slurp(log), forbidden);
    std::string list;
    for (const auto& p : found) list += "\n  " + p;
    EXPECT_TRUE(found.empty()) << what << " named files of the build folder or the source tree:" << list;
  }

  void fieldsAndFiles();   // the control fields, the files, lintian
  void runsOnItsOwn();     // the unpacked program's commands and screens
};

// One test, so that the package is built once.
TEST_F(Package, BuiltUnpackedAndRunOutsideTheTree) {
  {
    SCOPED_TRACE("the package");
    fieldsAndFiles();
  }
  SCOPED_TRACE("the unpacked program");
  runsOnItsOwn();
}

void Package::fieldsAndFiles() {
  auto field = [&](const std::string& name) {
    Shell r = sh("dpkg-deb -f " + shellWord(deb) + " " + name);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  };
  EXPECT_EQ(field("Package"), "kinledger\n");
  EXPECT_EQ(field("Version"), KL_VERSION "\n");
  EXPECT_EQ(field("Section"), "utils\n");
  // "Name <user@host.domain>".
  const std::string maintainer = field("Maintainer");
  const std::size_t lt = maintainer.find(" <"), at = maintainer.find('@');
  EXPECT_TRUE(lt > 0 && lt != std::string::npos && at > lt + 2 && maintainer.find('.', at) != std::string::npos &&
              maintainer.ends_with(">\n"))
      << maintainer;
  // The libraries the program links, found by dpkg-shlibdeps, and the font.
  const std::string depends = field("Depends");
  for (const char* dependency : {"fonts-dejavu-core", "libc6 (", "libncursesw6 (", "libcairo2 (",
                                 "libpangocairo-1.0-0 (", "libutf8proc2 ("})
    EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << " in " << depends;
  // A summary line and a long description of at least two lines.
  const std::string description = field("Description");
  std::vector<std::string> described;
  std::istringstream text(description);
  for (std::string line; std::getline(text, line);) described.push_back(line);
  ASSERT_GE(described.size(), 3u) << description;
  EXPECT_TRUE(!described[0].empty() && described[0][0] != ' ') << description;
  for (std::size_t i = 1; i < described.size(); ++i) EXPECT_TRUE(described[i].starts_with(" ")) << described[i];

  const Shell listing = sh("dpkg-deb -c " + shellWord(deb));
  ASSERT_EQ(listing.status, 0) << listing.out;
  std::set<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
    if (line.starts_with("-")) files.insert(line.substr(line.rfind(' ') + 1));
  }
  const std::set<std::string> expected = {
      "./usr/bin/kinledger",
      "./usr/share/kinledger/kinldg.hlp",
      "./usr/share/kinledger/manual.txt",
      "./usr/share/man/man1/kinledger.1.gz",
      "./usr/share/bash-completion/completions/kinledger",
      "./usr/share/doc/kinledger/README.md.gz",
      "./usr/share/doc/kinledger/changelog.gz",
      "./usr/share/doc/kinledger/copyright",
  };
  EXPECT_EQ(files, expected) << listing.out;
  EXPECT_EQ(slurp(root + "/usr/share/kinledger/kinldg.hlp"), slurp(KL_SOURCE_DIR "/docs/kinldg.hlp"));
  EXPECT_EQ(slurp(root + "/usr/share/kinledger/manual.txt"), slurp(KL_SOURCE_DIR "/docs/manual.txt"));

  // lintian finds no error (a sanitizer build is no package to ship).
  if (!kSanitized && have("lintian")) {
    const Shell verdict = sh("lintian --fail-on error " + shellWord(deb));
    EXPECT_EQ(verdict.status, 0) << verdict.out;
  }
}

void Package::runsOnItsOwn() {
  std::string log;
  const Shell version = runInstalled("--version", log);
  EXPECT_EQ(version.out, "kinledger " KL_VERSION "\n");
  EXPECT_EQ(version.status, 0);
  expectNothingFromTheTree(log, "--version");

  // --demo copies the manual from the unpacked share/kinledger.
  const Shell demo = runInstalled("--demo demo", log);
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_EQ(demo.out.find("not found"), std::string::npos) << demo.out;
  EXPECT_EQ(slurp(outside + "/demo/manual.txt"), slurp(root + "/usr/share/kinledger/manual.txt"));
  if (!log.empty()) {
    EXPECT_NE(slurp(log).find("\"" + root + "/usr/share/kinledger/manual.txt\""), std::string::npos);
  }
  expectNothingFromTheTree(log, "--demo");
  // Started through a link elsewhere, it still looks beside its real path.
  fs::create_directory(work.file("links"));
  fs::create_symlink(program, work.file("links/kl"));
  const Shell linked = sh("cd " + shellWord(outside) + " && " + shellWord(work.file("links/kl")) +
                          " --init linked </dev/null");
  EXPECT_EQ(linked.status, 0) << linked.out;
  EXPECT_EQ(slurp(outside + "/linked/manual.txt"), slurp(root + "/usr/share/kinledger/manual.txt"));

  const Shell gedcom = runInstalled("--export-gedcom demo family.ged", log);
  EXPECT_EQ(gedcom.status, 0) << gedcom.out;
  const std::string ged = slurp(outside + "/family.ged");
  EXPECT_TRUE(ged.starts_with("0 HEAD")) << ged.substr(0, 200);
  EXPECT_NE(ged.find("\n0 TRLR"), std::string::npos);
  expectNothingFromTheTree(log, "--export-gedcom");

  const Shell chart = runInstalled("--chart pedigree demo 1 pedigree.pdf", log);
  EXPECT_EQ(chart.status, 0) << chart.out;
  EXPECT_TRUE(slurp(outside + "/pedigree.pdf").starts_with("%PDF-"));
  expectNothingFromTheTree(log, "--chart");

  // On the terminal: the F1 help, then the manual printed to a file.
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed: the screens are not tried";
  const std::string db = outside + "/demo";
  {
    Database d;
    ASSERT_TRUE(d.store.attach(db));
    d.CONFIG.setName(db + "/config.kld");
    ASSERT_TRUE(d.CONFIG.get(1));
    d.DR.PORT = "manual.prn";
    ASSERT_TRUE(d.CONFIG.put());
    ASSERT_TRUE(d.store.commit());
    d.store.detach();
  }
  {
    TmuxSession s(command("", log), db);
    ASSERT_TRUE(s.waitFor("Press any key", 20)) << s.capture();
    s.send("Space");
    ASSERT_TRUE(s.waitFor("Individ:", 10)) << s.capture();
    s.send("F1");
    ASSERT_TRUE(s.waitFor("The family screen shows one individual", 10)) << s.capture();
    s.send("Escape");
    ASSERT_TRUE(s.waitGone("The family screen shows one individual", 10)) << s.capture();
    s.send("F9");
    ASSERT_TRUE(s.waitFor("Print Manual", 10)) << s.capture();
    s.send("Down Down Down Down Down Enter");
    ASSERT_TRUE(s.waitFor("PRINT THE KINLEDGER MANUAL", 10)) << s.capture();
    s.send("F3");
    ASSERT_TRUE(s.waitFor("Printing complete.", 20)) << s.capture();
    s.send("Escape Escape");
    ASSERT_TRUE(s.waitGone("Print Manual", 10)) << s.capture();
    s.send("Escape");
    ASSERT_TRUE(s.waitFor("Exit to DOS (Y/N)?:", 10)) << s.capture();
    s.sendLiteral("y");
    s.send("Enter");
    ASSERT_TRUE(s.waitForExit(20)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
  }
  const std::string printed = slurp(db + "/manual.prn");
  EXPECT_NE(printed.find("KINLEDGER MANUAL"), std::string::npos) << printed.substr(0, 400);
  EXPECT_NE(printed.find("1. WHAT KINLEDGER DOES"), std::string::npos) << printed.substr(0, 400);
  if (!log.empty()) {
    EXPECT_NE(slurp(log).find("\"" + root + "/usr/share/kinledger/kinldg.hlp\""), std::string::npos);
  }
  expectNothingFromTheTree(log, "the program on the terminal");

  if (strace.empty()) std::printf("note: strace cannot trace here; the files opened were not checked\n");
}

}  // namespace
}  // namespace kl
