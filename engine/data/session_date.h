#pragma once
// Dates as the data files store them (06-15-87) in ISO 8601 (1987-06-15),
// for the export's tables and the command line's date filter alike.

#include <string>
#include <string_view>

namespace vigilon {

constexpr int kDefaultCenturyPivot = 70;

// Month, day and two-digit year joined by "-" as a calendar date: years from
// `pivot` to 99 are 19xx, years below it 20xx. Empty when the text is not a
// valid date.
std::string IsoDate(std::string_view stored, int pivot = kDefaultCenturyPivot);

// Whether the day exists in that month of that year.
bool IsCalendarDate(int year, int month, int day);

}  // namespace vigilon
