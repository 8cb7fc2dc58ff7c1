// The manual page and the bash completion, held against "kinledger --help":
// every option --help names is in both, and they name no other; the page
// formats without a warning; the completion offers each option's arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Names = std::set<std::string>;

// The option names ("-h", "--paper") in `text`: one or two dashes and a
// lower-case letter at the start of a word, up to the first character that
// is neither a letter nor a dash.
Names optionNames(const std::string& text) {
  Names names;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-' || (i > 0 && std::string_view(" \t\n,|([").find(text[i - 1]) == std::string_view::npos))
      continue;
    std::size_t end = i + 1;
    if (end < text.size() && text[end] == '-') ++end;
    if (end >= text.size() || !std::islower(static_cast<unsigned char>(text[end]))) continue;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
    names.insert(text.substr(i, end - i));
    i = end;
  }
  return names;
}

Names helpOptions() {
  TempDir scratch;
  const test::RunResult r = test::kinledger(scratch, {"--help"});
  EXPECT_EQ(r.status, 0);
  return optionNames(r.out);
}

std::string join(const Names& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s.empty() ? "(none)" : s;
}

// Both ways round, naming what each side lacks.
void expectSameOptions(const Names& help, const Names& other, const std::string& otherName) {
  Names onlyHelp, onlyOther;
  for (const auto& n : help)
    if (!other.count(n)) onlyHelp.insert(n);
  for (const auto& n : other)
    if (!help.count(n)) onlyOther.insert(n);
  EXPECT_TRUE(onlyHelp.empty() && onlyOther.empty())
      << "missing from " << otherName << ": " << join(onlyHelp) << "\n"
      << "missing from --help: " << join(onlyOther);
}

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  return out;
}

std::string buildDir() { return fs::path(KL_BINARY).parent_path().string(); }
std::string manPage() { return buildDir() + "/package/kinledger.1"; }
std::string completion() { return std::string(KL_SOURCE_DIR) + "/packaging/kinledger.bash"; }

// The heads of the .TP entries of the OPTIONS section, as groff source.
std::string manOptionHeads() {
  std::ifstream in(manPage());
  std::string heads, line;
  bool options = false, head = false;
  while (std::getline(in, line)) {
    if (line.starts_with(".SH")) options = line == ".SH OPTIONS";
    if (!options) continue;
    if (head) heads += line + "\n";
    head = line == ".TP";
  }
  // groff writes a minus as "\-" and sets fonts with "\fB" and the like;
  // a line may start with a font macro (".BI \-\-init").
  std::string plain;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i] == '\\' && i + 1 < heads.size() && heads[i + 1] == '-') {
      plain += '-';
      ++i;
    } else if (heads[i] == '\\' && i + 2 < heads.size() && heads[i + 1] == 'f') {
      plain += ' ';
      i += 2;
    } else if (heads[i] == '.' && (i == 0 || heads[i - 1] == '\n')) {
      while (i + 1 < heads.size() && heads[i + 1] != ' ') ++i;
    } else {
      plain += heads[i];
    }
  }
  return plain;
}

TEST(ManPage, NamesTheOptionsOfHelp) {
  ASSERT_TRUE(fs::exists(manPage())) << manPage();
  const Names man = optionNames(manOptionHeads());
  EXPECT_TRUE(man.count("--chart") && man.count("--paper")) << join(man);
  expectSameOptions(helpOptions(), man, "the manual page");
}

TEST(ManPage, FormatsWithoutWarnings) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man (man-db) is not installed";
  ASSERT_TRUE(fs::exists(manPage())) << manPage();
  const std::string out = run("MANWIDTH=80 man --warnings -E UTF-8 -l '" + manPage() + "' 2>&1 >/dev/null");
  EXPECT_EQ(out, "");
  // And it reads as a page: the sections are there, in order.
  const std::string page = run("MANWIDTH=80 man -E UTF-8 -l '" + manPage() + "' 2>/dev/null");
  std::size_t at = 0;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
                              "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
    const std::size_t found = page.find("\n" + std::string(section) + "\n", at);
    ASSERT_NE(found, std::string::npos) << section << "\n" << page;
    at = found;
  }
  EXPECT_NE(page.find("KINLEDGER_PRINTER"), std::string::npos);
  EXPECT_NE(page.find("KINLEDGER_TODAY"), std::string::npos);
  EXPECT_NE(page.find("kinledger " KL_VERSION), std::string::npos);
}

// What the completion offers for `words`, the last one (maybe empty) under
// the cursor, run in `dir`; sorted, one a line.
std::string complete(const std::string& dir, const std::vector<std::string>& words) {
  std::string array;
  for (const auto& w : words) array += " '" + w + "'";
  const std::string script = "source '" + completion() + "'; COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                             "; _kinledger; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
  std::ofstream(dir + "/complete.sh") << script;
  return run("cd '" + dir + "' && bash complete.sh 2>&1");
}

TEST(BashCompletion, OffersTheOptionsOfHelp) {
  // The words of the lists, as the script gives them to compgen: the
  // commands and what may follow each.
  const std::string lists = run("bash -c 'source \"" + completion() +
                                "\"; echo $_kinledger_options; for c in $_kinledger_options; do "
                                "_kinledger_following $c; done'");
  expectSameOptions(helpOptions(), optionNames(lists), "the bash completion");
}

TEST(BashCompletion, OffersEachArgument) {
  TempDir dir;
  fs::create_directory(dir.file("family"));
  fs::create_directory(dir.file("my tree"));
  for (const char* name : {"a.ged", "B.GED", "notes.txt", "chart.pdf", "chart.svg"})
    std::ofstream(dir.file(name)) << "";
  const std::string dirs = "family\nmy tree\n";
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"kinledger", "--ex"}, "--export-gedcom\n"},
      {{"kinledger", "--check", ""}, dirs},
      {{"kinledger", "--init", "f"}, "family\n"},
      {{"kinledger", "--backup", "family", ""}, dirs},
      {{"kinledger", "--export-gedcom", "family", ""}, "B.GED\na.ged\n" + dirs},
      {{"kinledger", "--import-gedcom", ""}, "B.GED\na.ged\n" + dirs},
      {{"kinledger", "--import-gedcom", "a.ged", ""}, dirs},
      {{"kinledger", "--chart", ""}, "descendants\nfan\npedigree\n"},
      {{"kinledger", "--chart", "p"}, "pedigree\n"},
      {{"kinledger", "--chart", "pedigree", ""}, dirs},
      {{"kinledger", "--chart", "pedigree", "family", ""}, ""},   // a RIN
      {{"kinledger", "--chart", "pedigree", "family", "3", ""}, "chart.pdf\nchart.svg\n" + dirs},
      {{"kinledger", "--chart", "pedigree", "family", "3", "t.pdf", ""},
       "--blank\n--dpi\n--fan\n--generations\n--landscape\n--paper\n"},
      {{"kinledger", "--chart", "fan", "family", "3", "t.png", "--fan", ""}, "180\n360\n"},
      {{"kinledger", "--chart", "pedigree", "family", "3", "t.pdf", "--paper", ""}, "a3\na4\nletter\n"},
      {{"kinledger", "--chart", "pedigree", "family", "3", "t.pdf", "--generations", ""}, ""},
      {{"kinledger", "--chart", "pedigree", "family", "3", "t.pdf", "--landscape", "--p"}, "--paper\n"},
      {{"kinledger", "--export-gedcom", "family", "a.ged", ""}, "--living\n"},
      {{"kinledger", "--export-gedcom", "family", "a.ged", "--living", ""}, "omit\nprivate\n"},
      {{"kinledger", "--verify", "family", "--max-a"}, "--max-age\n"},
      {{"kinledger", "--verify", "family", "--max-age", ""}, ""},
      {{"kinledger", "--relationship", ""}, dirs},
      {{"kinledger", "--web", "family", ""}, dirs},
      {{"kinledger", "--web", "family", "site", ""}, "--living\n"},
      {{"kinledger", "--relationship", "family", "3", ""}, ""},
      {{"kinledger", "--version", ""}, ""},
      {{"kinledger", "--demo", "family", ""}, ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& w : c.words) line += w + " ";
    const std::string offered = complete(dir.path(), c.words);
    // printf prints one empty line for an empty COMPREPLY.
    EXPECT_EQ(offered == "\n" ? "" : offered, c.offered) << line;
  }
}

}  // namespace
}  // namespace kl
