// Record layouts: every field's offset and length, and the bytes a record
// leaves in its data file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "foundation/store/store_internal.h"
#include "tests/support/store_support.h"

namespace kl {
namespace {

// Pins the on-disk format of the store's records from two sides. One test compares the compiled
// layout tables and struct sizes with hand-written offsets and lengths; the other writes an IND
// and a MAR record, compares the raw file bytes with strings built by hand, and reads the IND
// record back. Both sides spell out their numbers as literals, so a changed field shows up as a
// mismatch instead of moving the expectation along with it.
struct Field {
  const char* name;
  std::size_t offset;
  std::size_t length;
};

// K and N are deduced separately, so tables of different length still compile and fail at run
// time. That check must stop the function, since the loop indexes both arrays up to N. It leaves
// only this helper, so the caller goes on to the remaining records.
template <std::size_t K, std::size_t N>
void expectLayout(const FieldPos (&actual)[K], const Field (&expected)[N], const char* record) {
  ASSERT_EQ(K, N) << record;
  for (std::size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(std::string(record) + "." + expected[i].name);
    EXPECT_STREQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].offset, expected[i].offset);
    EXPECT_EQ(actual[i].length, expected[i].length);
  }
}

TEST(StoreLayout, FieldsLieWhereTheRecordTablesPutThem) {
  // Offsets and lengths from the record tables (STRING(n) n bytes, SHORT 2,
  // SHORT array of n 2n).
  const Field ind[] = {{"NAME", 0, 32},       {"SEX", 32, 1},        {"BIRTHDATE", 33, 11},
                       {"BIRTHPLACE", 44, 2}, {"CHRDATE", 46, 11},   {"CHRPLACE", 57, 2},
                       {"DEATHDATE", 59, 11}, {"DEATHPLACE", 70, 2}, {"BURDATE", 72, 11},
                       {"BURPLACE", 83, 2},   {"BAPDATE", 85, 11},   {"BAPTEMP", 96, 3},
                       {"ENDDATE", 99, 11},   {"ENDTEMP", 110, 3},   {"SEALDATE", 113, 11},
                       {"SEALTEMP", 124, 3},  {"PAR_MRIN", 127, 2},  {"MRIN", 129, 16},
                       {"HISTORY", 145, 2}};
  // Each offset is the previous offset plus length: CHILD starts at 28 + 3 = 31, and its 20
  // numbers of 2 bytes end at 71.
  const Field mar[] = {{"HUSBAND", 0, 2},  {"WIFE", 2, 2},       {"MARDATE", 4, 11},
                       {"MARPLACE", 15, 2}, {"SEALDATE", 17, 11}, {"SEALPLACE", 28, 3},
                       {"CHILD", 31, 40}};
  const Field pla[] = {{"NAME", 0, 32}};
  const Field his[] = {{"INDIV", 0, 2}, {"NOTE", 2, 70}, {"NEXTPTR", 72, 2}};
  const Field usr[] = {{"RTITLE", 0, 50}, {"UNAME", 50, 32},  {"UADD1", 82, 32},  {"UADD2", 114, 32},
                       {"PHONE", 146, 14}, {"USTAKE", 160, 32}, {"STAKENO", 192, 12}};
  const Field dr[] = {{"DATAPATH", 0, 30}, {"PORT", 30, 12}, {"SETUP1", 42, 80},
                      {"SETUP2", 122, 80}, {"SETUP3", 202, 80}};
  expectLayout(kIndLayout, ind, "IND");
  expectLayout(kMarLayout, mar, "MAR");
  expectLayout(kPlaLayout, pla, "PLA");
  expectLayout(kHisLayout, his, "HIS");
  expectLayout(kUsrLayout, usr, "USR");
  expectLayout(kDrLayout, dr, "DR");
  // Each size equals the end of the last field, here 145 + 2 = 147, which rules out padding after
  // it. A member appended to the struct but left out of the table would show here.
  EXPECT_EQ(sizeof(IndRecord), 147u);
  EXPECT_EQ(sizeof(MarRecord), 71u);
  EXPECT_EQ(sizeof(PlaRecord), 32u);
  EXPECT_EQ(sizeof(HisRecord), 74u);
  EXPECT_EQ(sizeof(UsrRecord), 204u);
  EXPECT_EQ(sizeof(DrRecord), 282u);
}

TEST(StoreLayout, RecordsReachTheDiskByteForByte) {
  test::TempDir tmp;
  const std::string dir = tmp.path();
  {
    // This Database lives only in this block, so it is gone before the files are read raw and
    // opened again below.
    Database db;
    db.store.setFatalHandler([](const std::string& f, int c, std::string_view) {
      throw std::runtime_error(f + " " + std::to_string(c));
    });
    ASSERT_TRUE(db.store.attach(dir));
    db.INDIVID.setName(dir + "/individ.dat");
    db.MARRIAGE.setName(dir + "/marriage.dat");
    ASSERT_TRUE(db.INDIVID.create());
    ASSERT_TRUE(db.MARRIAGE.create());

    db.IND.NAME = "SMITH^John";
    db.IND.SEX = "M";
    db.IND.BIRTHDATE = "05 MAR 1851";
    // The two bytes differ, so a swapped byte order would show: 0x1234 must be stored as 34 12.
    db.IND.BIRTHPLACE = 0x1234;
    db.IND.BURPLACE = -2;
    db.IND.SEALTEMP = "SLC";
    db.IND.PAR_MRIN = 7;
    // MRIN counts from 1. Element 1 lies at 129 and element 8 at 129 + 7 * 2 = 143, so setting
    // both pins the two ends of the array.
    db.IND.MRIN[1] = 0x0102;
    db.IND.MRIN[8] = 0x7FFF;
    db.IND.HISTORY = 300;
    ASSERT_TRUE(db.INDIVID.add());
    db.MAR.HUSBAND = 1;
    db.MAR.WIFE = 2;
    db.MAR.SEALPLACE = "LAN";
    db.MAR.CHILD[1] = 3;
    db.MAR.CHILD[20] = 0x0A0B;
    ASSERT_TRUE(db.MARRIAGE.add());
    ASSERT_TRUE(db.store.commit());
  }

  // The record area follows a 32-byte header; the record's bytes are its
  // fields at their offsets, numbers low byte first, then its checksum:
  // CRC-32C of its number (4 bytes, low first), continued over its bytes.
  std::vector<uint8_t> ind = test::readBytes(dir + "/individ.dat");
  ASSERT_EQ(ind.size(), 32u + 147u + 4u);
  std::string rec(ind.begin() + 32, ind.end() - 4);
  const uint8_t one[4] = {1, 0, 0, 0};
  // The checksum of the record number seeds the one over the data, so equal bytes under another
  // number give a different checksum.
  const uint32_t check = detail::crc32(ind.data() + 32, 147, detail::crc32(one, 4));
  EXPECT_EQ(detail::get32(ind.data() + 32 + 147), check);
  std::string expect = std::string("SMITH^John") + std::string(22, ' ') + "M" + "05 MAR 1851";
  // The explicit length matters for literals like these: without it, a zero byte such as the one
  // in PAR_MRIN would end the string early.
  expect += std::string("\x34\x12", 2);                         // BIRTHPLACE 44
  expect += std::string(11, ' ') + std::string(2, '\0');          // CHRDATE 46, CHRPLACE 57
  expect += std::string(11, ' ') + std::string(2, '\0');          // DEATHDATE 59, DEATHPLACE 70
  expect += std::string(11, ' ') + std::string("\xFE\xFF", 2);    // BURDATE 72, BURPLACE 83
  expect += std::string(11, ' ') + std::string(3, ' ');           // BAPDATE 85, BAPTEMP 96
  expect += std::string(11, ' ') + std::string(3, ' ');           // ENDDATE 99, ENDTEMP 110
  expect += std::string(11, ' ') + "SLC";                         // SEALDATE 113, SEALTEMP 124
  expect += std::string("\x07\x00", 2);                          // PAR_MRIN 127
  // Elements 2 to 7 were never set and give the 12 zero bytes in the middle.
  expect += std::string("\x02\x01", 2) + std::string(12, '\0') + std::string("\xFF\x7F", 2);  // MRIN 129
  expect += std::string("\x2C\x01", 2);                          // HISTORY 145
  ASSERT_EQ(expect.size(), 147u);
  EXPECT_EQ(rec, expect);

  std::vector<uint8_t> mar = test::readBytes(dir + "/marriage.dat");
  ASSERT_EQ(mar.size(), 32u + 71u + 4u);
  std::string m(mar.begin() + 32, mar.end() - 4);
  // Adds up to 4 + 11 + 2 + 11 + 3 + 2 + 36 + 2 = 71; the 36 zeros are CHILD 2 to 19.
  std::string mexpect = std::string("\x01\x00\x02\x00", 4) + std::string(11, ' ') + std::string(2, '\0') +
                        std::string(11, ' ') + "LAN" + std::string("\x03\x00", 2) + std::string(36, '\0') +
                        std::string("\x0B\x0A", 2);
  ASSERT_EQ(mexpect.size(), 71u);
  EXPECT_EQ(m, mexpect);

  // And it reads back as it was written.
  {
    // A new Database starts with its own record buffer, so the values checked below must come from
    // the file.
    Database db;
    ASSERT_TRUE(db.store.attach(dir));
    db.INDIVID.setName(dir + "/individ.dat");
    ASSERT_TRUE(db.INDIVID.get(1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&db.IND), 147), expect);
    EXPECT_EQ(db.IND.BURPLACE, -2);
    EXPECT_EQ(db.IND.MRIN[8], 32767);
  }
}

}  // namespace
}  // namespace kl
