// What the store finds on disk is not trusted: crafted and foreign
// journals, links and FIFOs at the store's names, key files that disagree
// with the records, damaged record bodies, and files that may not be
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/store/env.h"
#include "tests/support/store_env_doubles.h"
#include "foundation/store/store_internal.h"
#include "tests/support/store_support.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using detail::JournalEntry;

struct FatalError : std::runtime_error {
  FatalError(const std::string& f, int c) : std::runtime_error(f), file(f), code(c) {}
  std::string file;
  int code;
};

// A database in `dir` whose fatal handler throws; not attached.
struct Db {
  explicit Db(const std::string& dir, Env* env = nullptr) : db(env) {
    db.store.setFatalHandler([](const std::string& f, int c, std::string_view) { throw FatalError(f, c); });
    db.nameFilesIn(dir);
  }
  Database db;
};

// Five files in `dir`, two individuals and a marriage.
void makeDatabase(const std::string& dir, const char* first = "A^1") {
  Db d(dir);
  if (!d.db.store.attach(dir)) throw std::runtime_error("attach");
  for (StoreFile* f : d.db.dataFiles()) f->create();
  clearRecord(d.db.IND);
  d.db.IND.NAME = first;
  d.db.INDIVID.add();
  d.db.IND.NAME = "B^2";
  d.db.INDIVID.add();
  clearRecord(d.db.MAR);
  d.db.MAR.HUSBAND = 1;
  d.db.MARRIAGE.add();
  if (!d.db.store.commit()) throw std::runtime_error("commit");
}

// Every file of the directory and its bytes, to show that nothing changed.
std::map<std::string, std::vector<uint8_t>> contents(const std::string& dir) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = test::readBytes(e.path().string());
  return out;
}

// ---- journals ------------------------------------------------------------------------------

TEST(StoreJournal, ACraftedJournalIsRefusedAndKept) {
  test::TempDir top;
  const std::string dir = top.file("db");
  fs::create_directories(dir);
  fs::create_directories(top.file("victims"));
  test::writeBytes(top.file("victims/keepme.txt"), {'k', 'e', 'e', 'p'});
  makeDatabase(dir);

  auto removes = [](std::string name) {
    JournalEntry e;
    e.name = std::move(name);
    return e;
  };
  auto writes = [](std::string name, uint64_t size, uint64_t offset) {
    JournalEntry e;
    e.name = std::move(name);
    e.existed = true;
    e.size = size;
    e.regions.push_back({offset, std::vector<uint8_t>(8, 'X')});
    return e;
  };
  const uint64_t most = detail::maxFileSize(147);  // individ.dat at 32,767 records
  struct Case {
    const char* what;
    std::vector<JournalEntry> entries;
    const char* why;
  };
  const Case cases[] = {
      {"a name leading out", {removes("../victims/keepme.txt")}, "not one of the database's"},
      {"an absolute name", {writes(top.file("victims/keepme.txt"), 8, 0)}, "not one of the database's"},
      {"a name not of the store", {removes("notes.txt")}, "not one of the database's"},
      {"a name in a subdirectory", {removes("sub/individ.dat")}, "not one of the database's"},
      {"a size of 2^40", {writes("individ.dat", uint64_t{1} << 40, 0)}, "more than such a file can hold"},
      {"a size just past the most", {writes("individ.dat", most + 1, 0)}, "more than such a file can hold"},
      {"a region past the most", {writes("individ.dat", 32, most - 4)}, "past the end"},
      {"a region at 2^63", {writes("individ.dat", 32, uint64_t{1} << 63)}, "past the end"},
      {"one file twice", {removes("userid.dat"), removes("userid.dat")}, "twice"},
      {"a new file with contents", {[&] {
         JournalEntry e = writes("userid.dat", 40, 0);
         e.existed = false;
         return e;
       }()},
       "which it says was new"},
      {"a file it was not written for", {writes("individ.dat", 32, 0)}, "belongs to another database"},
  };
  const auto before = contents(top.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> journal = detail::encodeJournal(c.entries);
    test::writeBytes(dir + "/journal.kjl", journal);
    Db d(dir);
    EXPECT_FALSE(d.db.store.attach(dir));
    EXPECT_EQ(d.db.errorCode(), kJournalInvalid);
    EXPECT_EQ(d.db.error(), "INVALID JOURNAL");
    EXPECT_EQ(d.db.store.errorFile(), dir + "/journal.kjl");
    EXPECT_NE(d.db.store.errorDetail().find(c.why), std::string::npos) << d.db.store.errorDetail();
    auto after = contents(top.path());
    EXPECT_EQ(after[dir + "/journal.kjl"], journal) << "the journal is kept";
    after.erase(dir + "/journal.kjl");
    EXPECT_TRUE(after == before) << "a file was touched";
  }
  // A journal of an older version is not guessed at either.
  std::vector<uint8_t> old = detail::encodeJournal({});
  old[8] = 1;
  old[9] = 0;
  detail::put32(old.data() + old.size() - 4, detail::crc32(old.data(), old.size() - 4));
  test::writeBytes(dir + "/journal.kjl", old);
  Db d(dir);
  EXPECT_FALSE(d.db.store.attach(dir));
  EXPECT_EQ(d.db.errorCode(), kJournalInvalid);
  EXPECT_NE(d.db.store.errorDetail().find("version"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir + "/journal.kjl"));
}

// Leaves in `dir` the journal of a unit stopped at its commit point.
void leaveJournal(const std::string& dir) {
  ForgetfulEnv disk;
  FaultEnv env(&disk);
  int removes = 0;
  env.beforeOp = [&](FaultEnv::Op op) {
    if (op == FaultEnv::Op::kRemove && ++removes == 2) disk.kill();
  };
  {
    Db d(dir, &env);
    d.db.store.attach(dir);
    ASSERT_TRUE(d.db.INDIVID.get(1));
    d.db.IND.NAME = "CHANGED^1";
    d.db.INDIVID.put();
    clearRecord(d.db.IND);
    d.db.INDIVID.add();
    d.db.store.commit();
  }
  disk.crash();
  ASSERT_TRUE(fs::exists(dir + "/journal.kjl"));
}

TEST(StoreJournal, AJournalFromAnotherDatabaseIsRefused) {
  test::TempDir a, b;
  makeDatabase(a.path(), "A^1");
  makeDatabase(b.path(), "OTHER^1");
  leaveJournal(a.path());
  fs::copy_file(a.file("journal.kjl"), b.file("journal.kjl"));
  const auto before = contents(b.path());
  {
    Db d(b.path());
    EXPECT_FALSE(d.db.store.attach(b.path()));
    EXPECT_EQ(d.db.errorCode(), kJournalInvalid);
    EXPECT_NE(d.db.store.errorDetail().find("another database"), std::string::npos);
  }
  EXPECT_TRUE(contents(b.path()) == before);
  // In its own database the same journal rolls the unit back.
  Db d(a.path());
  ASSERT_TRUE(d.db.store.attach(a.path()));
  EXPECT_FALSE(fs::exists(a.file("journal.kjl")));
  EXPECT_EQ(d.db.INDIVID.records(), 2);
  ASSERT_TRUE(d.db.INDIVID.get(1));
  EXPECT_EQ(d.db.IND.NAME.clip(), "A^1");
}

// ---- names that are not what they should be --------------------------------------------

TEST(StoreNames, TemporaryFilesNeverFollowALink) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  makeDatabase(dir);
  test::writeBytes(tmp.file("target"), {'t'});
  for (const char* name : {"individ.tmp", "place.tmp", "config.tmp", "journal.kjl"}) {
    SCOPED_TRACE(name);
    // (A link at the journal's name when the directory is taken into use is
    // refused as no regular file; here it is planted after.)
    const bool journal = std::string(name) == "journal.kjl";
    if (!journal) fs::create_symlink(tmp.file("target"), tmp.file(name));
    {
      Db d(dir);
      ASSERT_TRUE(d.db.store.attach(dir));
      if (journal) fs::create_symlink(tmp.file("target"), tmp.file(name));
      d.db.CONFIG.setName(tmp.file("config.kld"));
      if (!fs::exists(tmp.file("config.kld"))) {
        ASSERT_TRUE(d.db.CONFIG.create());
        clearRecord(d.db.DR);
        ASSERT_TRUE(d.db.CONFIG.add());
      } else {
        ASSERT_TRUE(d.db.CONFIG.get(1));
        ASSERT_TRUE(d.db.CONFIG.put());
      }
      d.db.PLA.NAME = "Town";
      ASSERT_TRUE(d.db.PLACE.add());
      ASSERT_TRUE(d.db.INDIVID.get(1));
      d.db.IND.NAME = std::string("P^") + name;
      ASSERT_TRUE(d.db.INDIVID.put());
      ASSERT_TRUE(d.db.store.commit());
    }  // the key files are saved here
    EXPECT_EQ(test::readBytes(tmp.file("target")), std::vector<uint8_t>{'t'});
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.file(name))));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp.file("individ.key"))));
  }
}

TEST(StoreNames, WhatIsNotARegularFileIsRefusedByName) {
  enum Kind { kFifo, kDirectory, kLink };
  struct Case {
    const char* name;
    Kind kind;
  };
  // A link (here into another database, whose lock it would bypass) is
  // refused like the rest, never followed.
  const Case cases[] = {{"individ.dat", kFifo},    {"individ.key", kFifo},      {"place.key", kFifo},
                        {"journal.kjl", kFifo},    {"journal.kjl", kDirectory}, {"individ.key", kDirectory},
                        {"place.dat", kLink},      {"individ.key", kLink},      {"journal.kjl", kLink}};
  const char* kinds[] = {" as a FIFO", " as a directory", " as a link"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + kinds[c.kind]);
    test::TempDir tmp;
    const std::string dir = tmp.path();
    makeDatabase(dir);
    fs::create_directory(tmp.file("other"));
    makeDatabase(tmp.file("other"));
    const std::string at = tmp.file(c.name);
    fs::remove(at);
    if (c.kind == kFifo)
      ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
    else if (c.kind == kDirectory)
      fs::create_directory(at);
    else
      fs::create_symlink(tmp.file("other/") + c.name, at);
    Db d(dir);
    const bool journal = std::string(c.name) == "journal.kjl";
    if (journal) {
      EXPECT_FALSE(d.db.store.attach(dir));
    } else {
      ASSERT_TRUE(d.db.store.attach(dir));
      StoreFile& f = std::string(c.name).rfind("place", 0) == 0 ? d.db.PLACE : d.db.INDIVID;
      EXPECT_FALSE(f.open());
    }
    EXPECT_EQ(d.db.errorCode(), kNotRegularFile);
    EXPECT_EQ(d.db.error(), "NOT A REGULAR FILE");
    const bool place = std::string(c.name).rfind("place", 0) == 0;
    EXPECT_EQ(d.db.store.errorFile().empty() ? (place ? d.db.PLACE : d.db.INDIVID).name() : d.db.store.errorFile(), at);
    if (!journal) {
      try {
        (std::string(c.name).rfind("place", 0) == 0 ? d.db.PLACE : d.db.INDIVID).records();
        ADD_FAILURE() << "no fatal error";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.file, at);
        EXPECT_EQ(e.code, kNotRegularFile);
      }
    }
    EXPECT_EQ(fs::symlink_status(at).type(), c.kind == kFifo ? fs::file_type::fifo
                                             : c.kind == kDirectory ? fs::file_type::directory
                                                                    : fs::file_type::symlink)
        << "left as it was";
  }
}

// Files whose reads fail with a chosen errno (ESPIPE is what a FIFO read
// at an offset gives), those from offset `from` on.
struct FailingReadEnv : EnvWrapper {
  struct File : EnvFile {
    File(std::unique_ptr<EnvFile> t, int e, uint64_t f) : target(std::move(t)), err(e), from(f) {}
    int read(uint64_t o, void* d, std::size_t n, std::size_t* got) override {
      return o < from ? target->read(o, d, n, got) : (*got = 0, err);
    }
    int write(uint64_t o, const void* d, std::size_t n) override { return target->write(o, d, n); }
    int size(uint64_t* out) override { return target->size(out); }
    int truncate(uint64_t n) override { return target->truncate(n); }
    int sync() override { return target->sync(); }
    std::unique_ptr<EnvFile> target;
    int err;
    uint64_t from;
  };
  explicit FailingReadEnv(int e, uint64_t f = 0) : EnvWrapper(Env::posix()), err(e), from(f) {}
  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    std::unique_ptr<EnvFile> inner;
    if (int e = EnvWrapper::open(path, mode, &inner)) return e;
    *file = std::make_unique<File>(std::move(inner), err, from);
    return 0;
  }
  int err;
  uint64_t from;
};

TEST(StoreNames, AFailedReadIsAReadFault) {
  test::TempDir tmp;
  makeDatabase(tmp.path());
  for (int err : {ESPIPE, EINVAL, EIO}) {
    SCOPED_TRACE(err);
    FailingReadEnv env(err);
    Db d(tmp.path(), &env);
    EXPECT_FALSE(d.db.MARRIAGE.open());
    EXPECT_EQ(d.db.errorCode(), kReadFault);
    EXPECT_EQ(d.db.error(), "READ FAULT");
  }
}

// ---- damaged records -------------------------------------------------------------------------

TEST(StoreRecords, FlippedBytesAreFoundByRecord) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    for (StoreFile* f : d.db.dataFiles()) ASSERT_TRUE(f->create());
    for (int i = 1; i <= 4; ++i) {
      clearRecord(d.db.IND);
      d.db.IND.NAME = "P^" + std::to_string(i);
      ASSERT_TRUE(d.db.INDIVID.add());
      clearRecord(d.db.MAR);
      d.db.MAR.HUSBAND = static_cast<int16_t>(i);
      ASSERT_TRUE(d.db.MARRIAGE.add());
    }
    ASSERT_TRUE(d.db.store.commit());
  }
  const uint64_t ind = 147 + 4, mar = 71 + 4;
  test::flipByte(tmp.file("individ.dat"), 32 + 1 * ind + 100);        // a date of record 2
  test::flipByte(tmp.file("individ.dat"), 32 + 3 * ind + 146, 0x80);  // the last byte of record 4
  test::flipByte(tmp.file("marriage.dat"), 32 + 0 * mar + 72);        // the checksum of record 1
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  EXPECT_EQ(d.db.INDIVID.damagedRecords(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(d.db.MARRIAGE.damagedRecords(), (std::vector<int32_t>{1}));
  EXPECT_EQ(d.db.PLACE.damagedRecords(), std::vector<int32_t>{});
  // Damaged records are still read as they are, and mended by a rewrite.
  ASSERT_TRUE(d.db.INDIVID.get(2));
  EXPECT_EQ(d.db.IND.NAME.clip(), "P^2");
  ASSERT_TRUE(d.db.INDIVID.put());
  ASSERT_TRUE(d.db.store.commit());
  EXPECT_EQ(d.db.INDIVID.damagedRecords(), std::vector<int32_t>{4});

  // Two whole records swapped are in the wrong places: both read as damaged.
  d.db.store.detach();
  std::vector<uint8_t> b = test::readBytes(tmp.file("individ.dat"));
  std::swap_ranges(b.begin() + 32, b.begin() + 32 + ind, b.begin() + 32 + 2 * ind);
  test::writeBytes(tmp.file("individ.dat"), b);
  Db again(dir);
  ASSERT_TRUE(again.db.store.attach(dir));
  EXPECT_EQ(again.db.INDIVID.damagedRecords(), (std::vector<int32_t>{1, 3, 4}));
}

// Many records are checked a batch at a time, mostly four side by side:
// damage is found in every position of a batch and of a group of four, and a
// record rewritten in memory is judged by what it holds now.
TEST(StoreRecords, DamageIsFoundAcrossAWholeLargeFile) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  constexpr int kRecords = 1001;
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    for (StoreFile* f : d.db.dataFiles()) ASSERT_TRUE(f->create());
    for (int i = 1; i <= kRecords; ++i) {
      clearRecord(d.db.IND);
      d.db.IND.NAME = "P^" + std::to_string(i);
      ASSERT_TRUE(d.db.INDIVID.add());
    }
    ASSERT_TRUE(d.db.store.commit());
  }
  const std::vector<int32_t> damaged{1, 2, 433, 434, 435, 436, 437, 868, 869, 999, 1000, 1001};
  for (int32_t r : damaged) test::flipByte(tmp.file("individ.dat"), 32 + (r - 1) * 151 + static_cast<uint64_t>(r % 151));
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  EXPECT_EQ(d.db.INDIVID.damagedRecords(), damaged);
  ASSERT_TRUE(d.db.INDIVID.get(435));
  ASSERT_TRUE(d.db.INDIVID.put());  // not committed
  std::vector<int32_t> left = damaged;
  std::erase(left, 435);
  EXPECT_EQ(d.db.INDIVID.damagedRecords(), left);
  EXPECT_TRUE(d.db.MARRIAGE.damagedRecords().empty());
}

// The check beside other work (as at start-up, while the configuration is
// written) finds what the check in place finds: a record rewritten in
// memory judged by what it holds now, also in a batch read partly from
// memory and partly from the file; a file not open read when it is asked
// for; and another file of the store used meanwhile.
TEST(StoreRecords, TheCheckBesideOtherWorkFindsWhatTheCheckInPlaceFinds) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    for (StoreFile* f : d.db.dataFiles()) ASSERT_TRUE(f->create());
    for (int i = 1; i <= 4; ++i) {
      clearRecord(d.db.IND);
      d.db.IND.NAME = "P^" + std::to_string(i);
      ASSERT_TRUE(d.db.INDIVID.add());
    }
    for (int m = 1; m <= 1001; ++m) {
      clearRecord(d.db.MAR);
      d.db.MAR.HUSBAND = static_cast<int16_t>(m);
      ASSERT_TRUE(d.db.MARRIAGE.add());
    }
    ASSERT_TRUE(d.db.store.commit());
  }
  test::flipByte(tmp.file("individ.dat"), 32 + 2 * 151 + 20);
  // Marriages of 75 bytes: the first 64 KB of them end inside record 874,
  // whose byte 70 lies past them, and record 900 lies in the next 64 KB.
  for (int32_t m : {2, 874, 900, 1001}) test::flipByte(tmp.file("marriage.dat"), 32 + (m - 1) * 75 + 70);
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  ASSERT_TRUE(d.db.MARRIAGE.get(900));
  ASSERT_TRUE(d.db.MARRIAGE.put());   // mended in memory, not committed: the second 64 KB are there
  ASSERT_TRUE(d.db.INDIVID.open());
  ASSERT_FALSE(d.db.PLACE.isOpen());
  DamageCheck check({&d.db.INDIVID, &d.db.MARRIAGE, &d.db.PLACE});
  clearRecord(d.db.PLA);
  d.db.PLA.NAME = "York";
  ASSERT_TRUE(d.db.PLACE.add());
  EXPECT_EQ(check.damagedRecords(d.db.MARRIAGE), (std::vector<int32_t>{2, 874, 1001}));
  EXPECT_EQ(check.damagedRecords(d.db.INDIVID), std::vector<int32_t>{3});
  EXPECT_EQ(check.damagedRecords(d.db.PLACE), std::vector<int32_t>{});
  EXPECT_EQ(check.damagedRecords(d.db.INDIVID), std::vector<int32_t>{3}) << "asked again: found again";
  EXPECT_EQ(d.db.MARRIAGE.damagedRecords(), (std::vector<int32_t>{2, 874, 1001}));
}

// A read that fails in the check is a read fault of the file, in place at
// once, beside other work when the result is taken.
TEST(StoreRecords, AReadThatFailsInTheCheckIsAReadFault) {
  test::TempDir tmp;
  makeDatabase(tmp.path());
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside" : "in place");
    FailingReadEnv env(EIO, detail::kHeaderSize);
    Db d(tmp.path(), &env);
    ASSERT_TRUE(d.db.store.attach(tmp.path()));
    ASSERT_TRUE(d.db.MARRIAGE.open());   // the header alone is read
    DamageCheck check(beside ? std::vector<StoreFile*>{&d.db.MARRIAGE} : std::vector<StoreFile*>{});
    try {
      if (beside)
        check.damagedRecords(d.db.MARRIAGE);
      else
        d.db.MARRIAGE.damagedRecords();
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file, tmp.file("marriage.dat"));
      EXPECT_EQ(e.code, kReadFault);
    }
  }
}

// A file of the first format (records without checksums) as earlier
// versions wrote it: header version 1, the records packed.
std::vector<uint8_t> firstFormat(const std::vector<std::string>& names) {
  detail::DataHeader h;
  h.recordLength = 147;
  h.generation = 3;
  h.fileId = 0x1234;
  std::vector<uint8_t> b(detail::kHeaderSize);
  detail::encodeHeader(h, 0, b.data());
  detail::put16(b.data() + 8, 1);
  detail::put32(b.data() + 28, detail::crc32(b.data(), 28));
  for (const std::string& n : names) {
    IndRecord r{};
    clearRecord(r);
    r.NAME = n;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    b.insert(b.end(), p, p + sizeof r);
  }
  return b;
}

TEST(StoreRecords, AFileOfTheFirstFormatIsReadAndRewrittenAtItsFirstChange) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  makeDatabase(dir);
  const std::vector<uint8_t> old = firstFormat({"OLD^One", "OLD^Two"});
  test::writeBytes(tmp.file("individ.dat"), old);
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    ASSERT_TRUE(d.db.NAME_KEY.get(2));
    EXPECT_EQ(d.db.IND.NAME.clip(), "OLD^Two");
    EXPECT_TRUE(d.db.INDIVID.damagedRecords().empty());
    d.db.IND.NAME = "NEW^Two";
    ASSERT_TRUE(d.db.INDIVID.put());
    d.db.store.rollback();  // not committed: the file stays as it was
    EXPECT_EQ(test::readBytes(tmp.file("individ.dat")), old);
    ASSERT_TRUE(d.db.INDIVID.get(2));
    d.db.IND.NAME = "NEW^Two";
    ASSERT_TRUE(d.db.INDIVID.put());
    ASSERT_TRUE(d.db.store.commit());
  }
  EXPECT_EQ(fs::file_size(tmp.file("individ.dat")), 32u + 2 * 151u);
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  ASSERT_TRUE(d.db.INDIVID.get(1));
  EXPECT_EQ(d.db.IND.NAME.clip(), "OLD^One");
  ASSERT_TRUE(d.db.INDIVID.get(2));
  EXPECT_EQ(d.db.IND.NAME.clip(), "NEW^Two");
  EXPECT_TRUE(d.db.INDIVID.damagedRecords().empty());
}

// The version of a data file's header and the record count it holds.
std::pair<uint16_t, uint32_t> versionAndCount(const std::string& path) {
  const std::vector<uint8_t> b = test::readBytes(path);
  return {detail::get16(b.data() + 8), detail::get32(b.data() + 24)};
}

TEST(StoreRecords, AFileCutOrGrownByWholeRecordsIsRefusedByName) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  makeDatabase(dir);
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    for (const char* name : {"Leeds", "York", "Hull"}) {
      d.db.PLA.NAME = name;
      ASSERT_TRUE(d.db.PLACE.add());
    }
    ASSERT_TRUE(d.db.store.commit());
  }
  const std::string place = tmp.file("place.dat");
  EXPECT_EQ(versionAndCount(place), (std::pair<uint16_t, uint32_t>{3, 3}));
  const std::vector<uint8_t> good = test::readBytes(place);
  const std::size_t slot = 32 + 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> grown = good;
  grown.insert(grown.end(), good.end() - slot, good.end());  // a copy of the last record, checksum and all
  const Case cases[] = {{"the last record cut off", {good.begin(), good.end() - slot}},
                        {"two records cut off", {good.begin(), good.end() - 2 * slot}},
                        {"all records cut off", {good.begin(), good.begin() + 32}},
                        {"a whole record appended", grown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeBytes(place, c.bytes);
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    EXPECT_FALSE(d.db.PLACE.open());
    EXPECT_EQ(d.db.errorCode(), kFileDamaged);
    try {
      d.db.PLACE_KEY.get(1);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file, place);
      EXPECT_EQ(e.code, kFileDamaged);
    }
  }
}

TEST(StoreRecords, AFileOfTheSecondFormatIsReadAndGivenItsCountAtItsFirstChange) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  makeDatabase(dir);
  // Version 2: the same, but for the count (bytes 24 to 27 were reserved, 0).
  std::vector<uint8_t> b = test::readBytes(tmp.file("individ.dat"));
  detail::put16(b.data() + 8, 2);
  detail::put32(b.data() + 24, 0);
  detail::put32(b.data() + 28, detail::crc32(b.data(), 28));
  test::writeBytes(tmp.file("individ.dat"), b);
  {
    Db d(dir);
    ASSERT_TRUE(d.db.store.attach(dir));
    ASSERT_EQ(d.db.INDIVID.records(), 2);
    ASSERT_TRUE(d.db.INDIVID.get(2));
    EXPECT_EQ(d.db.IND.NAME.clip(), "B^2");
    d.db.IND.NAME = "C^2";
    ASSERT_TRUE(d.db.INDIVID.put());
    d.db.store.rollback();
    EXPECT_EQ(test::readBytes(tmp.file("individ.dat")), b) << "unchanged until a change is committed";
    ASSERT_TRUE(d.db.INDIVID.get(2));
    d.db.IND.NAME = "C^2";
    ASSERT_TRUE(d.db.INDIVID.put());
    ASSERT_TRUE(d.db.store.commit());
  }
  EXPECT_EQ(versionAndCount(tmp.file("individ.dat")), (std::pair<uint16_t, uint32_t>{3, 2}));
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  ASSERT_TRUE(d.db.NAME_KEY.get(2));
  EXPECT_EQ(d.db.IND.NAME.clip(), "C^2");
  EXPECT_TRUE(d.db.INDIVID.damagedRecords().empty());
}

// ---- write access denied ----------------------------------------------------------------

// Lets every file and directory be read and none be written, as a
// read-only mount does.
struct ReadOnlyEnv : EnvWrapper {
  ReadOnlyEnv() : EnvWrapper(Env::posix()) {}
  int open(const std::string& path, OpenMode mode, std::unique_ptr<EnvFile>* file) override {
    if (mode != OpenMode::kRead) return EROFS;
    return EnvWrapper::open(path, mode, file);
  }
  int writable(const std::string&) override { return EROFS; }
  int rename(const std::string&, const std::string&) override { return EROFS; }
  int remove(const std::string&) override { return EROFS; }
};

TEST(StoreReadOnly, FilesThatMayNotBeWrittenAreReadAndNeverChanged) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  makeDatabase(dir);
  fs::remove(tmp.file("individ.key"));  // stale: rebuilt in memory, and not saved
  const auto before = contents(dir);
  ReadOnlyEnv env;
  {
    Db d(dir, &env);
    ASSERT_TRUE(d.db.store.attach(dir));
    EXPECT_TRUE(d.db.store.readOnly());
    ASSERT_TRUE(d.db.INDIVID.get(2));
    EXPECT_TRUE(d.db.INDIVID.readOnly());
    EXPECT_EQ(d.db.IND.NAME.clip(), "B^2");
    d.db.IND.NAME = "A^0";
    ASSERT_TRUE(d.db.NAME_KEY.get(1));
    EXPECT_EQ(d.db.IND.NAME.clip(), "A^1");
    EXPECT_FALSE(d.db.INDIVID.put());
    EXPECT_EQ(d.db.errorCode(), kAccessDenied);
    EXPECT_FALSE(d.db.INDIVID.add());
    EXPECT_EQ(d.db.errorCode(), kAccessDenied);
    EXPECT_FALSE(d.db.MARRIAGE.create());
    EXPECT_EQ(d.db.errorCode(), kAccessDenied);
    EXPECT_FALSE(d.db.store.dirty());
    EXPECT_EQ(d.db.MARRIAGE.records(), 1);
  }
  EXPECT_TRUE(contents(dir) == before);
  // With write access the same database is not read-only.
  Db d(dir);
  ASSERT_TRUE(d.db.store.attach(dir));
  EXPECT_FALSE(d.db.store.readOnly());
  EXPECT_FALSE(d.db.INDIVID.readOnly());
}

}  // namespace
}  // namespace kl
