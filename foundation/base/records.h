// The record layouts of the six files, byte for byte as they are stored,
// the deleted markers and the name helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/base/fixed_text.h"

namespace kl {

// INDIVID: one individual, 147 bytes.
struct IndRecord {
  FixedString<32> NAME;        // surname ^ given names
  FixedString<1> SEX;          // "M", "F" or blank
  FixedString<11> BIRTHDATE;
  Short BIRTHPLACE;
  FixedString<11> CHRDATE;
  Short CHRPLACE;
  FixedString<11> DEATHDATE;
  Short DEATHPLACE;
  FixedString<11> BURDATE;
  Short BURPLACE;
  FixedString<11> BAPDATE;
  FixedString<3> BAPTEMP;
  FixedString<11> ENDDATE;
  FixedString<3> ENDTEMP;
  FixedString<11> SEALDATE;
  FixedString<3> SEALTEMP;
  Short PAR_MRIN;              // marriage the individual was born into
  Array1<Short, 8> MRIN;       // own marriages, entries 1..8
  Short HISTORY;               // first note line
};

// MARRIAGE: one marriage, 71 bytes.
struct MarRecord {
  Short HUSBAND;
  Short WIFE;
  FixedString<11> MARDATE;
  Short MARPLACE;
  FixedString<11> SEALDATE;
  FixedString<3> SEALPLACE;    // a temple code, despite the name
  Array1<Short, 20> CHILD;     // children in order, entries 1..20
};

// PLACE: one place name, 32 bytes.
struct PlaRecord {
  FixedString<32> NAME;
};

// HISTORY: one line of notes, 74 bytes.
struct HisRecord {
  Short INDIV;
  FixedString<70> NOTE;
  Short NEXTPTR;
};

// USERID: the submitter, 204 bytes.
struct UsrRecord {
  FixedString<50> RTITLE;
  FixedString<32> UNAME;
  FixedString<32> UADD1;
  FixedString<32> UADD2;
  FixedString<14> PHONE;
  FixedString<32> USTAKE;
  FixedString<12> STAKENO;
};

// Configuration: data directory and printer settings, 282 bytes.
struct DrRecord {
  FixedString<30> DATAPATH;
  FixedString<12> PORT;
  FixedString<80> SETUP1;
  FixedString<80> SETUP2;
  FixedString<80> SETUP3;
};

// One field of a layout: where it lies in the record.
struct FieldPos {
  const char* name;
  std::size_t offset;
  std::size_t length;
};

#define KL_FIELD(R, f) FieldPos{#f, offsetof(R, f), sizeof(R::f)}

inline constexpr FieldPos kIndLayout[] = {
    KL_FIELD(IndRecord, NAME),       KL_FIELD(IndRecord, SEX),       KL_FIELD(IndRecord, BIRTHDATE),
    KL_FIELD(IndRecord, BIRTHPLACE), KL_FIELD(IndRecord, CHRDATE),   KL_FIELD(IndRecord, CHRPLACE),
    KL_FIELD(IndRecord, DEATHDATE),  KL_FIELD(IndRecord, DEATHPLACE), KL_FIELD(IndRecord, BURDATE),
    KL_FIELD(IndRecord, BURPLACE),   KL_FIELD(IndRecord, BAPDATE),   KL_FIELD(IndRecord, BAPTEMP),
    KL_FIELD(IndRecord, ENDDATE),    KL_FIELD(IndRecord, ENDTEMP),   KL_FIELD(IndRecord, SEALDATE),
    KL_FIELD(IndRecord, SEALTEMP),   KL_FIELD(IndRecord, PAR_MRIN),  KL_FIELD(IndRecord, MRIN),
    KL_FIELD(IndRecord, HISTORY)};
inline constexpr FieldPos kMarLayout[] = {
    KL_FIELD(MarRecord, HUSBAND),  KL_FIELD(MarRecord, WIFE),      KL_FIELD(MarRecord, MARDATE),
    KL_FIELD(MarRecord, MARPLACE), KL_FIELD(MarRecord, SEALDATE),  KL_FIELD(MarRecord, SEALPLACE),
    KL_FIELD(MarRecord, CHILD)};
inline constexpr FieldPos kPlaLayout[] = {KL_FIELD(PlaRecord, NAME)};
inline constexpr FieldPos kHisLayout[] = {KL_FIELD(HisRecord, INDIV), KL_FIELD(HisRecord, NOTE),
                                          KL_FIELD(HisRecord, NEXTPTR)};
inline constexpr FieldPos kUsrLayout[] = {
    KL_FIELD(UsrRecord, RTITLE), KL_FIELD(UsrRecord, UNAME),  KL_FIELD(UsrRecord, UADD1),
    KL_FIELD(UsrRecord, UADD2),  KL_FIELD(UsrRecord, PHONE),  KL_FIELD(UsrRecord, USTAKE),
    KL_FIELD(UsrRecord, STAKENO)};
inline constexpr FieldPos kDrLayout[] = {KL_FIELD(DrRecord, DATAPATH), KL_FIELD(DrRecord, PORT),
                                         KL_FIELD(DrRecord, SETUP1), KL_FIELD(DrRecord, SETUP2),
                                         KL_FIELD(DrRecord, SETUP3)};
#undef KL_FIELD

// The fields of a layout follow each other without gaps and fill the record.
template <std::size_t K>
constexpr bool contiguous(const FieldPos (&t)[K], std::size_t length) {
  std::size_t at = 0;
  for (const auto& f : t) {
    if (f.offset != at) return false;
    at += f.length;
  }
  return at == length;
}

static_assert(sizeof(IndRecord) == 147 && contiguous(kIndLayout, 147));
static_assert(offsetof(IndRecord, BIRTHPLACE) == 44 && offsetof(IndRecord, CHRPLACE) == 57);
static_assert(offsetof(IndRecord, DEATHPLACE) == 70 && offsetof(IndRecord, BURPLACE) == 83);
static_assert(offsetof(IndRecord, BAPTEMP) == 96 && offsetof(IndRecord, SEALTEMP) == 124);
static_assert(offsetof(IndRecord, PAR_MRIN) == 127 && offsetof(IndRecord, MRIN) == 129);
static_assert(offsetof(IndRecord, HISTORY) == 145);
static_assert(sizeof(MarRecord) == 71 && contiguous(kMarLayout, 71));
static_assert(offsetof(MarRecord, MARPLACE) == 15 && offsetof(MarRecord, SEALPLACE) == 28);
static_assert(offsetof(MarRecord, CHILD) == 31);
static_assert(sizeof(PlaRecord) == 32 && contiguous(kPlaLayout, 32));
static_assert(sizeof(HisRecord) == 74 && contiguous(kHisLayout, 74));
static_assert(offsetof(HisRecord, NEXTPTR) == 72);
static_assert(sizeof(UsrRecord) == 204 && contiguous(kUsrLayout, 204));
static_assert(offsetof(UsrRecord, PHONE) == 146 && offsetof(UsrRecord, STAKENO) == 192);
static_assert(sizeof(DrRecord) == 282 && contiguous(kDrLayout, 282));
static_assert(offsetof(DrRecord, SETUP3) == 202);

// The name of a deleted individual, free for the next new one.
inline constexpr std::string_view DELETED_NAME = "@^@";
// The name of a deleted place: two characters of code 1, then blanks.
inline const FixedString<32> DELETED_PLACE{std::string_view("\x01\x01", 2)};

// IND.NAME split at its first "^". A name without "^" is all given names.
struct NameParts {
  std::string surname;
  std::string given;
};
NameParts splitName(std::string_view stored);
// Surname and given names joined for storage: both clipped, "^" between.
std::string joinName(std::string_view surname, std::string_view given);
// The longest name shown.
inline constexpr std::size_t kShownNameLength = 32;
// Given names, a blank, the surname; leading blanks removed; cut to 32.
// (A name with no surname keeps the blank after its given names.)
std::string displayName(std::string_view stored);
// The same written over `out`, for the list passes that show a name on every
// line; returns its length.
std::size_t displayName(std::string_view stored, char (&out)[kShownNameLength]);

// A record blanked: texts blank, numbers 0.
template <typename R>
void clearRecord(R& r) {
  r = R{};
}

}  // namespace kl
