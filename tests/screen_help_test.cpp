// Help: the file format, the help window and F1 / Shift-F1 inside accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/screen/help.h"
#include "foundation/screen/screen.h"
#include "foundation/screen/terminal_headless.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct RecordingTerminal : HeadlessTerminal {
  // One entry per key read, taken before the key is returned.
  std::vector<std::vector<std::string>> shots;   // text and attributes of every row
  int readKey() override {
    std::vector<std::string> s;
    // Text comes first, so column offsets into the row stay valid, and comparing two shots
    // compares the colours as well.
    for (int r = 1; r <= kScreenRows; ++r) s.push_back(rowBytes(r) + rowAttrs(r));
    // The cursor goes in as an extra entry after the screen rows, at index 25.
    s.push_back(std::to_string(cursorRow) + "," + std::to_string(cursorCol));
    shots.push_back(std::move(s));
    return HeadlessTerminal::readKey();
  }
};

// Owns a temporary directory holding one help file; the destructor removes both. Tests declare it
// before the Screen, so the file outlives the object that reads it.
struct HelpFile {
  fs::path dir;
  explicit HelpFile(const std::string& text) {
    std::string tmpl = (fs::temp_directory_path() / "kl-help-XXXXXX").string();
    // mkdtemp() replaces the XXXXXX in place and creates the directory, so it needs a writable
    // buffer.
    dir = mkdtemp(tmpl.data());
    // Binary mode keeps the mixed line ends of kFile as written. The temporary stream is closed at
    // the end of the statement, so the text is on disk before the path is used.
    std::ofstream(dir / "kinldg.hlp", std::ios::binary) << text;
  }
  ~HelpFile() { fs::remove_all(dir); }
  std::string path() const { return (dir / "kinldg.hlp").string(); }
};

// Twenty lines are more than the 14 text rows of the help window, which is what makes the topic
// scroll.
std::string longTopic() {
  std::string s = "== LONG == Many lines\n";
  for (int i = 1; i <= 20; ++i) s += "Line " + std::to_string(i) + "\n";
  return s;
}

const std::string kFile =
    "# A comment before the first topic.\n"
    "== FIELDT == Field topic\r\n"
    "Text of the field.\r\n"
    "\n"
    "== WIN == Window topic\n"
    "Text of the window: caf\xC3\xA9.\n" +
    longTopic();

// The three cases of topic lookup: a topic of the field's own, none at all, and one that the file
// does not contain.
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 2, .col = 2, .width = 5, .help = "FIELDT", .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 3, .col = 2, .width = 5, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 4, .col = 2, .width = 5, .help = "NOPE", .highlight = 0x03},
};
constexpr WindowLayout kWindow{.rows = 6, .cols = 20, .row = 2, .col = 2, .colour = 0x30,
                               .help = "WIN", .fields = kFields};

// Screen row of the help window's title and first text row; its text column.
constexpr int kTitleRow = 4, kTextRow = 6, kTextCol = 12;

bool contains(const std::string& row, std::string_view what) { return row.find(what) != std::string::npos; }

TEST(ScreenHelp, F1ShowsTheFieldTopicElseTheWindowsAndRestoresTheScreen) {
  HelpFile file(kFile);
  RecordingTerminal term;
  Screen scr(term);
  scr.setHelpFile(file.path());
  scr.alert(kF1, kF9);   // F1 alerted, as the family screen does: help still comes first
  scr.alert(kEsc, kEsc);
  Window w(scr, kWindow);
  std::string typed;
  w.bind(1, typed);

  // Five reads: shot 2 is taken inside the help window, before its Esc. That Esc closes the help
  // and does not end accept, although Esc is alerted; the b then continues the edit after the a.
  term.press({'a', kF1, kEsc, 'b', kEnter});
  Accepted a = w.accept();
  EXPECT_EQ(a.key, kEnter);
  EXPECT_EQ(a.field, 1);
  EXPECT_EQ(typed, "ab");   // editing carried on where it was
  ASSERT_EQ(term.shots.size(), 5u);
  const auto& help = term.shots[2];
  EXPECT_TRUE(contains(help[kTitleRow - 1], "HELP: Field topic")) << help[kTitleRow - 1];
  // The 19th character is the blank after the full stop: the carriage return of the file's line
  // end does not reach the screen.
  EXPECT_EQ(help[kTextRow - 1].substr(kTextCol - 1, 19), "Text of the field. ");
  EXPECT_EQ(help[25], "0,0");   // no cursor in the help window
  EXPECT_EQ(term.shots[3], term.shots[1]);   // closed: screen and cursor as before

  // Shift-F1 in a field without a topic of its own: the window's topic.
  term.press({kShiftF1, kEnter, kEsc});
  a = w.accept();
  EXPECT_EQ(a.key, kEsc);
  EXPECT_EQ(a.field, 2);
  // The first accept left shots 0 to 4. Shot 5 precedes Shift-F1 and shot 6 shows the help window,
  // which Enter closes too.
  const auto& win = term.shots[6];
  EXPECT_TRUE(contains(win[kTitleRow - 1], "HELP: Window topic"));
  EXPECT_EQ(win[kTextRow - 1].substr(kTextCol - 1, 24), "Text of the window: caf\x82");

  // A topic the file lacks.
  w.select(3);
  term.press({kF1, kEsc, kEsc});
  w.accept();
  ASSERT_EQ(term.shots.size(), 11u);
  // A topic that is named but not found does not fall back to the window's topic: the message
  // appears, with the topic's name in the title. Shot 9 is the second of the three reads of this
  // accept.
  EXPECT_TRUE(contains(term.shots[9][kTextRow - 1], "No help is available for this topic."));
  EXPECT_TRUE(contains(term.shots[9][kTitleRow - 1], "HELP: NOPE"));
}

TEST(ScreenHelp, MissingFileAndScrolling) {
  {
    RecordingTerminal term;
    Screen scr(term);
    scr.setHelpFile("/nonexistent/kinldg.hlp");
    // Even without a file the help window opens and waits for a key, so one has to be queued.
    term.press(kEnter);
    scr.showHelp("MAIN");
    EXPECT_TRUE(contains(term.shots[0][kTextRow - 1], "No help is available for this topic."));
  }
  HelpFile file(kFile);
  RecordingTerminal term;
  Screen scr(term);
  scr.setHelpFile(file.path());
  // With 14 rows the last page of 20 lines starts at 20 - 14 + 1 = 7. The top line therefore goes
  // 1, 7, 7, 6, 1: PgDn stops at the last page and PgUp stops at the first line.
  term.press({kPgDn, kPgDn, kUp, kPgUp, kEnter});
  scr.showHelp("LONG");
  // Eight characters of text row r, counted from 0, as it stood when the given shot was taken.
  auto line = [&](int shot, int r) { return term.shots[static_cast<std::size_t>(shot)][kTextRow - 1 + r].substr(kTextCol - 1, 8); };
  EXPECT_EQ(line(0, 0), "Line 1  ");
  EXPECT_EQ(line(0, 13), "Line 14 ");
  EXPECT_EQ(line(1, 0), "Line 7  ");    // the last page: lines 7 to 20
  EXPECT_EQ(line(1, 13), "Line 20 ");
  EXPECT_EQ(line(2, 0), "Line 7  ");    // no further
  EXPECT_EQ(line(3, 0), "Line 6  ");
  EXPECT_EQ(line(4, 0), "Line 1  ");
}

TEST(ScreenHelp, FileFormat) {
  auto t = help::findTopic(kFile, "FIELDT");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->title, "Field topic");
  // The blank line before the next heading is not part of the topic.
  EXPECT_EQ(t->lines, std::vector<std::string>{"Text of the field."});
  EXPECT_FALSE(help::findTopic(kFile, "fieldt"));   // topics are case-sensitive
  EXPECT_FALSE(help::findTopic(kFile, "A"));        // a comment is no topic
  EXPECT_EQ(help::findTopic(kFile, "LONG")->lines.size(), 20u);

  const std::vector<std::string> wrapped =
      help::wrap({"  F3      Search from the typed name onwards"}, 20);
  // Continuation lines repeat the indent of two. "  F3      Search" is 16 wide, and " from" would
  // make it 21, over the limit of 20. The gap inside the line is kept.
  EXPECT_EQ(wrapped, (std::vector<std::string>{"  F3      Search", "  from the typed", "  name onwards"}));
  // A word longer than the width is cut into pieces: 25 characters become 10, 10 and 5.
  EXPECT_EQ(help::wrap({std::string(25, 'x')}, 10),
            (std::vector<std::string>{"xxxxxxxxxx", "xxxxxxxxxx", "xxxxx"}));
}

TEST(ScreenHelp, TheShippedFileHasEveryTopic) {
  // KL_SOURCE_DIR has to be defined as a string literal when the test is compiled.
  std::ifstream in(std::string(KL_SOURCE_DIR) + "/docs/kinldg.hlp", std::ios::binary);
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* topics[] = {
      "MAIN", "IEDIT", "newexist", "PLACE", "MEDIT", "CHMAR", "corder", "morder", "delind",
      "notes", "namesrch", "chtree", "CHCHILD", "chrin", "reports", "user", "PED", "FGS",
      "orep", "OREP", "print", "UTILITY", "SETUP", "EMPTY", "DELPL", "DRIVE",
      "SEX", "NAME", "DATE", "CHR", "TEMPLE", "MDATE", "MPLACE", "MTEMPLE"};
  for (const char* name : topics) {
    auto t = help::findTopic(text, name);
    ASSERT_TRUE(t) << name;
    EXPECT_FALSE(t->title.empty()) << name;
    EXPECT_GE(t->lines.size(), 2u) << name;
    // Every character has its code-page-437 form: none turned into "?".
    auto at = text.find("== " + std::string(name) + " ==");
    // The search starts one past the heading, so it finds the next topic's heading; for the last
    // topic it finds none, and the section runs to the end of the text.
    auto end = text.find("\n== ", at + 1);
    std::string section = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    auto typed = std::count(section.begin(), section.end(), '?');
    auto marks = std::count(t->title.begin(), t->title.end(), '?');
    for (const std::string& l : t->lines) marks += std::count(l.begin(), l.end(), '?');
    // A question mark written in the file counts on both sides. Only a character that conversion
    // replaced would make marks exceed typed.
    EXPECT_EQ(marks, typed) << name;
  }
}

}  // namespace
}  // namespace kl
