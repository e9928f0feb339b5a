#pragma once
// Dates as the data files store them (06-15-87) in ISO 8601 (1987-06-15).

#include <string>
#include <string_view>

namespace vigilon::tables {

constexpr int kDefaultCenturyPivot = 70;

// Month, day and two-digit year joined by "-" as a calendar date: years from
// `pivot` to 99 are 19xx, years below it 20xx. Empty when the text is not a
// valid date.
std::string IsoDate(std::string_view stored, int pivot = kDefaultCenturyPivot);

}  // namespace vigilon::tables
