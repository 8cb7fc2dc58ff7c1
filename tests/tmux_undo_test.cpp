// The real program in a real terminal with the keys that forgive: a surname
// typed in small letters (F3) and misspelt (F4) in the name search, and an
// edit undone with U and redone with Ctrl-R on the family screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "support/fixture.h"
#include "support/tmux.h"

namespace kl {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string storedName(const std::string& dir, int16_t rin) {
  Database db;
  db.nameFilesIn(dir);
  if (!db.store.attach(dir) || !db.INDIVID.get(rin)) return "";
  const std::string name = db.IND.NAME.clip();
  db.store.detach();
  return name;
}

TEST(TmuxUndo, SearchInSmallLettersAndBySoundThenUndoAndRedoAnEdit) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string ged = dir.file("three.ged");
  {
    std::ofstream out(ged, std::ios::binary);
    out << "0 HEAD\n1 CHAR ASCII\n"
           "0 @I1@ INDI\n1 NAME John /WHITFIELD/\n1 SEX M\n"
           "0 @I2@ INDI\n1 NAME Mary /SMITH/\n1 SEX F\n"
           "0 @I3@ INDI\n1 NAME Ann /SMYTHE/\n1 SEX F\n"
           "0 TRLR\n";
  }
  const std::string db = dir.file("db");
  ASSERT_EQ(std::system((std::string(KL_BINARY) + " --import-gedcom " + ged + " " + db + " >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(storedName(db, 1), "WHITFIELD^John");

  TmuxSession s(std::string(KL_BINARY), db);
  ASSERT_TRUE(s.waitFor("Press any key", 10)) << s.capture();
  s.send("Space");
  ASSERT_TRUE(s.waitForRow(10, {"Individ:", "John WHITFIELD", "00001"})) << s.capture();

  // "whitfield" with F3 finds WHITFIELD; "Smyth" with F4 both who sound so.
  const struct {
    const char* typed;
    const char* key;
    std::vector<std::string> rows;   // rows 10 and on of the list
  } searches[] = {
      {"whitfield", "F3", {"00001", "John WHITFIELD"}},
      {"Smyth", "F4", {"00002", "Mary SMITH"}},
  };
  for (const auto& c : searches) {
    SCOPED_TRACE(c.key);
    s.send("n");
    ASSERT_TRUE(s.waitFor("NAME SEARCH")) << s.capture();
    s.sendLiteral(c.typed);
    s.send(c.key);
    EXPECT_TRUE(s.waitForRow(10, c.rows)) << s.capture();
    if (std::string(c.key) == "F4") {
      EXPECT_TRUE(s.waitForRow(11, {"00003", "Ann SMYTHE"})) << s.capture();
    }
    s.send("Escape");
    ASSERT_TRUE(s.waitGone("NAME SEARCH")) << s.capture();
  }

  // An edit of the given name, undone and redone.
  s.send("Enter");
  ASSERT_TRUE(s.waitFor("Edit Individual")) << s.capture();
  s.send("Enter Enter");
  s.sendLiteral("Zed");
  s.send("Escape");
  ASSERT_TRUE(s.waitForRow(10, {"Individ:", "Zed WHITFIELD", "00001"})) << s.capture();
  s.send("u");
  ASSERT_TRUE(s.waitFor("Undo: edit of RIN 1 WHITFIELD^Zed? (Y/N)")) << s.capture();
  s.sendLiteral("y");
  ASSERT_TRUE(s.waitForRow(10, {"Individ:", "John WHITFIELD", "00001"})) << s.capture();
  s.send("C-r");
  ASSERT_TRUE(s.waitFor("Redo: edit of RIN 1 WHITFIELD^Zed? (Y/N)")) << s.capture();
  s.sendLiteral("y");
  ASSERT_TRUE(s.waitForRow(10, {"Individ:", "Zed WHITFIELD", "00001"})) << s.capture();

  s.send("Escape");
  ASSERT_TRUE(s.waitFor("Exit to DOS (Y/N)?:", 10)) << s.capture();
  s.sendLiteral("Y");
  s.send("Enter");
  ASSERT_TRUE(s.waitForExit(10)) << s.capture();
  EXPECT_EQ(storedName(db, 1), "WHITFIELD^Zed");
}

}  // namespace
}  // namespace kl
