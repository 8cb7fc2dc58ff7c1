// Dates between GEDCOM and the records. A stored date is 11 characters with
// the year in characters 8 to 11, where the reports read it.
#pragma once

#include <string>
#include <string_view>

namespace kl::gedcom {

// Whether `text` is a GEDCOM 5.5.1 date value: an exact, approximate,
// ranged or interpreted date, a period, or a "(phrase)".
bool isGedcomDate(std::string_view text);

struct StoredDate {
  std::string text;   // at most 11 characters
  bool whole = true;  // false when part of the date did not fit
  std::string calendar;  // the calendar of an escape other than the Gregorian ("HEBREW"), not kept
};
// A GEDCOM date value (code page 437 text) in stored form: "5 MAR 1851" as
// "05 MAR 1851", "ABT 1850" as "   ABT 1850", a "(phrase)" as its text.
// A date too long keeps its qualifier, year and as much else as fits. A
// calendar escape is taken off; a date of another calendar keeps its words.
StoredDate dateFromGedcom(std::string_view value);

// A stored date as a GEDCOM date value: trimmed when it is a valid date,
// else a "(phrase)" of the stored text, so that it comes back unchanged.
// Empty for a blank date.
std::string dateToGedcom(std::string_view stored);

}  // namespace kl::gedcom
