// Whole files and directories for the commands: what stands in the way of
// the temporary name, targets that are not regular files, another run at
// work on the same target, and inputs that could hang a read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/host/atomic_file.h"
#include "support/fixture.h"
#include "support/run_program.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::TempDir;

// The stream is a temporary, so it is flushed and closed when the statement ends and the next line
// can already read the file. An empty text still creates the file, which is how an empty mark is
// planted below.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(AtomicFile, ReplacesTheTargetOnlyAtCommitAndKeepsItsPermissions) {
  TempDir t;
  const std::string target = t.file("out.txt");
  put(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    AtomicFile f(target);
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_TRUE(f.write("new "));
    EXPECT_TRUE(f.write("text"));
    // Read through the target's own name while both writes are pending: writing in place would
    // already show here.
    EXPECT_EQ(slurp(target), "old");
    EXPECT_TRUE(f.commit()) << f.error();
  }
  EXPECT_EQ(slurp(target), "new text");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // st_mode also carries the file type; the mask keeps the permission, set-id and sticky bits, so
  // 0100640 of a regular file compares as 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(t.file("out.txt.part")));

  {
    AtomicFile abandoned(target);   // never committed: the old file stays
    abandoned.write("half");
  }
  EXPECT_EQ(slurp(target), "new text");
  // The block has ended, so the destructor has run; without a commit it has to take the temporary
  // file away as well.
  EXPECT_FALSE(fs::exists(t.file("out.txt.part")));
  // The result is the reason for a failure, or an empty string on success.
  EXPECT_EQ(writeWholeFile(t.file("missing/x.txt"), "x"), "No such file or directory");
}

// Whatever a killed run or an attacker left at the temporary name is taken
// away, never written through.
TEST(AtomicFile, WhatStandsAtTheTemporaryNameIsRemovedNotFollowed) {
  const struct {
    const char* name;
    // Runs after victim.txt exists and before the write. It gets the directory too, because the
    // link cases need a path beside the temporary name to point at.
    std::function<void(const TempDir&, const std::string& part)> plant;
  } cases[] = {
      {"a half file of a killed run", [](const TempDir&, const std::string& part) { put(part, "half"); }},
      {"a link to another file",
       [](const TempDir& t, const std::string& part) { fs::create_symlink(t.file("victim.txt"), part); }},
      {"a dangling link", [](const TempDir& t, const std::string& part) { fs::create_symlink(t.file("none"), part); }},
      {"a FIFO", [](const TempDir&, const std::string& part) { ASSERT_EQ(::mkfifo(part.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    put(t.file("victim.txt"), "victim");
    const std::string target = t.file("out.ged");
    c.plant(t, AtomicFile::temporaryPath(target));
    EXPECT_EQ(writeWholeFile(target, "0 HEAD\n"), "");
    EXPECT_EQ(slurp(target), "0 HEAD\n");
    // Had the link been opened for writing, this file would now hold "0 HEAD\n".
    EXPECT_EQ(slurp(t.file("victim.txt")), "victim");
    // symlink_status looks at the name itself. A plain exists follows links and would answer false
    // for a dangling link that is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.file("out.ged.part"))));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(t.file("none")));
  }
}

TEST(AtomicFile, AnotherRunWritingTheSameTargetIsNotDisturbed) {
  TempDir t;
  const std::string target = t.file("out.ged");
  put(target, "old");
  AtomicFile first(target);
  ASSERT_TRUE(first.ok()) << first.error();
  first.write("first");
  // Both writers live in one process, so the guard has to tell two objects apart, not just two
  // processes.
  EXPECT_EQ(writeWholeFile(target, "second"), "another run is writing " + target + " at the same time");
  // The refused writer must not have removed or replaced the temporary file, or this commit would
  // fail or publish the wrong bytes.
  EXPECT_TRUE(first.commit()) << first.error();
  EXPECT_EQ(slurp(target), "first");
}

// A device, a FIFO, a directory or a link at the target is never replaced.
TEST(AtomicFile, ATargetThatIsNotARegularFileIsRefusedAndLeftAlone) {
  TempDir t;
  put(t.file("real.txt"), "real");
  ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0644), 0);
  fs::create_directory(t.file("dir"));
  fs::create_symlink(t.file("real.txt"), t.file("link"));
  // Creating a device node usually needs privileges, so the outcome is kept and decides whether
  // that case runs at all.
  const bool device = ::mknod(t.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    const char* kind;
    fs::file_type type;
  } cases[] = {
      {"fifo", "a FIFO", fs::file_type::fifo},
      {"dir", "a directory", fs::file_type::directory},
      {"link", "a symbolic link", fs::file_type::symlink},
      {"null", "a character device", fs::file_type::character},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "null" && !device) continue;   // mknod is not allowed everywhere
    EXPECT_EQ(writeWholeFile(t.file(c.name), "bytes"),
              std::string("it is ") + c.kind + ", not a regular file; it was left as it is");
    EXPECT_EQ(fs::symlink_status(t.file(c.name)).type(), c.type);
    // The refusal must not leave a temporary file beside the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.file(c.name) + ".part")));
  }
  // The "link" case points here; a write that followed it would have left "bytes".
  EXPECT_EQ(slurp(t.file("real.txt")), "real");
}

TEST(AtomicDirectory, BuiltBesideTheTargetAndRenamedIntoPlaceWhole) {
  TempDir t;
  // Both starts must end alike: the target may be absent, or an empty directory that the finished
  // one takes the place of.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an empty directory there" : "nothing there");
    const std::string target = t.file(existing ? "empty" : "new");
    if (existing) fs::create_directory(target);
    {
      AtomicDirectory d(target);
      ASSERT_TRUE(d.ok()) << d.error();
      EXPECT_EQ(d.path(), target + ".part");
      put(d.path() + "/a.dat", "a");
      EXPECT_FALSE(fs::exists(target + "/a.dat"));
      EXPECT_TRUE(d.commit()) << d.error();
    }
    EXPECT_EQ(slurp(target + "/a.dat"), "a");
    // The mark belongs to the directory under construction and must not reach the finished one.
    EXPECT_FALSE(fs::exists(target + "/" + AtomicDirectory::kMarkName));
    EXPECT_FALSE(fs::exists(target + ".part"));
  }
  {
    AtomicDirectory abandoned(t.file("gone"));
    put(abandoned.path() + "/a.dat", "a");
  }
  EXPECT_FALSE(fs::exists(t.file("gone")));
  EXPECT_FALSE(fs::exists(t.file("gone.part")));
}

TEST(AtomicDirectory, WhatStandsInTheWay) {
  TempDir t;
  fs::create_directories(t.file("victim"));
  put(t.file("victim/keep.dat"), "keep");
  const struct {
    const char* name;
    std::function<void(const std::string& target)> plant;
    // Only the part after the target's path, which the loop puts in front because each case has
    // its own target.
    std::string error;   // "" when the directory can be built
  } cases[] = {
      {"a half copy of a killed run",
       [](const std::string& target) {
         // A subdirectory, a file and a mark together: clearing has to be recursive, and a
         // leftover mark alone must not pass for another run at work.
         fs::create_directories(target + ".part/sub");
         put(target + ".part/individ.dat", "half");
         put(target + ".part/" + AtomicDirectory::kMarkName, "");
       },
       ""},
      {"a link to another directory",
       [&](const std::string& target) { fs::create_directory_symlink(t.file("victim"), target + ".part"); }, ""},
      {"a file", [](const std::string& target) { put(target + ".part", "x"); }, ""},
      {"a directory with things in it",
       [](const std::string& target) {
         fs::create_directory(target);
         put(target + "/other.txt", "x");
       },
       " is not empty; a backup goes to a new or empty directory"},
      {"a file at the target", [](const std::string& target) { put(target, "x"); }, " is a file, not a directory"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one TempDir, so numbered names (bk1, bk2 and so on) keep what one leaves
    // from standing in the way of the next.
    const std::string target = t.file("bk" + std::to_string(++n));
    c.plant(target);
    AtomicDirectory d(target);
    EXPECT_EQ(d.error(), c.error.empty() ? "" : target + c.error);
    if (d.ok()) {
      // A fresh build directory holds nothing yet, or has the mark in it.
      EXPECT_TRUE(fs::is_empty(d.path()) || fs::exists(d.path() + "/" + AtomicDirectory::kMarkName));
      EXPECT_FALSE(fs::exists(d.path() + "/individ.dat"));
    }
  }
  // Clearing the planted link must remove the link alone; deleting through it would have emptied
  // this directory.
  EXPECT_EQ(slurp(t.file("victim/keep.dat")), "keep");
}

TEST(AtomicDirectory, AnotherRunBuildingTheSameTargetIsNotDisturbed) {
  TempDir t;
  const std::string target = t.file("bk");
  AtomicDirectory first(target);
  ASSERT_TRUE(first.ok()) << first.error();
  put(first.path() + "/individ.dat", "first");
  {
    // The inner block destroys the refused object before the checks, so its destructor is tested
    // too: it must not clear away a directory it does not own.
    AtomicDirectory second(target);
    EXPECT_EQ(second.error(), "another run is making " + target + " at the same time");
  }
  EXPECT_EQ(slurp(first.path() + "/individ.dat"), "first");
  EXPECT_TRUE(first.commit()) << first.error();
  EXPECT_EQ(slurp(target + "/individ.dat"), "first");
}

// A FIFO without a writer, a directory or a missing file: refused at once.
TEST(ReadWholeFile, OnlyRegularFilesAreRead) {
  TempDir t;
  put(t.file("a.ged"), "0 HEAD\n");
  // An ordinary open for reading waits until a writer appears, so a reader that opened this FIFO
  // that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0644), 0);
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {t.file("a.ged"), ""},
      {t.file("fifo"), "it is a FIFO, not a regular file"},
      {t.path(), "it is a directory, not a regular file"},
      {t.file("none"), "No such file or directory"},
  };
  for (const auto& c : cases) {
    // Starts filled so that both outcomes show: a refusal has to empty it, and a successful read
    // has to replace it, not append and give "stale0 HEAD\n".
    std::string bytes = "stale";
    EXPECT_EQ(readWholeFile(c.path, bytes), c.error) << c.path;
    EXPECT_EQ(bytes, c.error.empty() ? "0 HEAD\n" : "") << c.path;
  }
}

}  // namespace
}  // namespace kl
