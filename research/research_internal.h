// What the research commands share: a read-through copy of the people and
// marriages they look at, and stored dates read as ranges of days.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data/database.h"

namespace kl::research {

// One live individual as the commands need him.
struct Person {
  bool live = false;
  std::string name;                     // IND.NAME as stored
  char sex = ' ';                       // 'M', 'F' or ' '
  std::string birth, chr, death, burial;  // 11-character stored dates
  std::string baptism, endowment, sealing;  // the LDS ordinances' dates
  int parMrin = 0;
  std::array<int, 8> mrin{};
};

// One marriage; live when it could be read.
struct Union {
  bool live = false;
  int husband = 0, wife = 0;
  std::string date;                     // MAR.MARDATE as stored
  std::string sealing;                  // MAR.SEALDATE
  std::vector<int> children;            // in order, live children only, each once
};

// Reads people and marriages through the record rules on first use and keeps
// them; a deleted or missing record reads as not live. Store failures go to
// the database's fatal handler.
class Kin {
 public:
  explicit Kin(Database& db);
  int people() const { return peopleCount_; }
  int marriages() const { return marriageCount_; }
  const Person& person(int rin);
  const Union& marriage(int mrin);
  // The partners of the marriage `rin` was born into (0 when unknown).
  std::array<int, 2> parents(int rin);
  // The partners of `rin` in his live marriages, each once.
  std::vector<int> spouses(int rin);

 private:
  Database& db_;
  int peopleCount_, marriageCount_;
  std::vector<Person> persons_;
  std::vector<bool> personRead_;
  std::vector<Union> unions_;
  std::vector<bool> unionRead_;
};

// Given names, a blank, the surname, in UTF-8 for the terminal.
std::string nameOf(const Person& p);

// A day of the Gregorian calendar, comparable by its number.
struct Day {
  int year = 0, month = 1, day = 1;
};
int64_t dayNumber(const Day& d);
// Full years from `from` to `to`.
int yearsBetween(const Day& from, const Day& to);
// `d` moved on by `months`, the day kept within the month.
Day addMonths(Day d, int months);

// A stored date read as the days it may mean.
struct ReadDate {
  enum Kind { kBlank, kUnreadable, kMisplaced, kRead };
  Kind kind = kBlank;
  bool hasLow = false, hasHigh = false;  // BEF has no earliest, AFT no latest
  Day low, high;                         // the earliest and latest day it may be
  int year = 0;                          // the year written
  std::string retype;                    // kMisplaced: the 11 characters to type
  std::string why;                       // kUnreadable: what is wrong
};
// "05 MAR 1851", "   MAR 1851", "       1851", with ABT, CAL, EST (a year
// either side), BEF, AFT, INT or the open ends FROM, TO and BET (a range
// the import cut short) before; months in any case. A date whose year is
// not in characters 8 to 11 reads as kMisplaced, with the right typing; so
// does a dual year ("1741/42"), typed again as its first year.
ReadDate readDate(std::string_view stored);

}  // namespace kl::research
