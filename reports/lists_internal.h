// The printing of the list reports without their windows, for the windows
// themselves and for the benchmarks. Each call is one report run on `job`;
// the submitter and configuration records are read first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/base/records.h"
#include "foundation/program/program.h"
#include "reports/report_output.h"

namespace kl::lists {

enum class Order { kByName, kByRin };

// The individual list: every live individual, in NAME_KEY order or by RIN.
void printIndividualList(Program& p, PrintJob& job, Order order);

// The ancestor queue of the ordinance check list holds this many RINs; a
// walk that reaches its end appends no more parents.
inline constexpr int kQueueSize = 1000;
// The ordinance check list of `rin`'s ancestors; `progress` is told each
// queue position as it prints. Returns the last position printed, 0 (and
// nothing printed) when `rin` names nobody.
int printOrdinanceCheck(Program& p, PrintJob& job, int rin,
                        const std::function<void(int)>& progress = {});

// The year of a date (characters 8 to 11 read as a number; 0 when blank).
int yearOf(std::string_view date);
// Age at death on a marriage form: death (or burial) year less birth (or
// christening) year, written from the left of three positions; blank when
// not above 0 or when neither birth year is known, asterisks when too long.
std::string ageAtDeath(const IndRecord& ind);

}  // namespace kl::lists
