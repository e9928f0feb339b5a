/*
 * Checks stored date text in stages, fixed layout, then digits, then calendar, and rebuilds it
 * year first; a failure at any stage gives empty text.
 */
#include "engine/data/session_date.h"

namespace vigilon {

namespace {

// Reads two characters unchecked, so the caller must have settled the length; value changes only
// on success.
bool TwoDigits(std::string_view text, size_t at, int& value) {
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

// The month must be 1 to 12.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string IsoDate(std::string_view stored, int pivot) {
  int month, day, yy;
  if (stored.size() != 8 || stored[2] != '-' || stored[5] != '-') return "";
  if (!TwoDigits(stored, 0, month) || !TwoDigits(stored, 3, day) || !TwoDigits(stored, 6, yy)) return "";
  // With pivot 70, 87 becomes 1987 and 69 becomes 2069.
  const int year = (yy >= pivot ? 1900 : 2000) + yy;
  if (!IsCalendarDate(year, month, day)) return "";
  std::string iso = std::to_string(year) + "-";
  iso += stored.substr(0, 2);
  iso += '-';
  iso += stored.substr(3, 2);
  return iso;
}

bool IsCalendarDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

}  // namespace vigilon
