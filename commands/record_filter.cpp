/*
 * Turns the texts of the date and record options into bounds, then tests records against them.
 * Dates given and dates stored both become YYYYMMDD numbers, so comparing integers compares days.
 * The date text itself is kept because the pivot may be set after it: both setters lead to
 * ReadDates, which parses the range afresh. Each setter hands back its complaint as text, and
 * Accepts relies on bounds that were set without one.
 */
#include "commands/record_filter.h"

#include <cctype>
#include <cstdlib>

#include "engine/data/session_date.h"
#include "host/name_pattern.h"

namespace vigilon::cli {

namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A calendar date in ISO 8601 as YYYYMMDD.
std::optional<long> FromIso(const std::string& iso) {
  // Checks only the shape: "2024-13-45" passes and gives 20241345. ParseDate adds the calendar
  // check for ten-character texts.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  std::string digits = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
  if (!AllDigits(digits)) return std::nullopt;
  return std::atol(digits.c_str());
}

}  // namespace

std::optional<long> ParseDate(const std::string& text, int pivot) {
  if (text.size() == 10) {
    // ISO 8601, checked as a calendar date by the same rule as a stored one.
    std::optional<long> date = FromIso(text);
    // Takes the number apart again: 20240229 gives 2024, then 2, then 29.
    if (!date || !IsCalendarDate(static_cast<int>(*date / 10000), static_cast<int>(*date / 100 % 100),
                                 static_cast<int>(*date % 100)))
      return std::nullopt;
    return date;
  }
  std::string stored = text;
  // Six bare digits get their dashes first, "030499" becoming "03-04-99", so that IsoDate sees one
  // form. Whatever it gives back must still have the ISO shape to count as a date.
  if (text.size() == 6 && AllDigits(text))
    stored = text.substr(0, 2) + "-" + text.substr(2, 2) + "-" + text.substr(4, 2);
  return FromIso(IsoDate(stored, pivot));
}

std::string RecordFilter::SetDate(const std::string& text) {
  dateText_ = text;
  return ReadDates();
}

std::string RecordFilter::SetCenturyPivot(int pivot) {
  centuryPivot_ = pivot;
  return dateText_ ? ReadDates() : "";
}

std::string RecordFilter::ReadDates() {
  // Needs dateText_ to be set; SetDate sets it first and SetCenturyPivot tests it.
  const std::string& text = *dateText_;
  size_t dots = text.find("..");
  std::string from = text.substr(0, dots);
  // Without dots both ends are the same text, a range of one day.
  std::string to = dots == std::string::npos ? from : text.substr(dots + 2);
  // An open end gets a bound that no eight-digit date can pass: "03-01-24.." runs up to 99999999,
  // and "..03-01-24" starts at 0.
  dateFrom = from.empty() ? std::optional<long>(0) : ParseDate(from, centuryPivot_);
  dateTo = to.empty() ? std::optional<long>(99999999) : ParseDate(to, centuryPivot_);
  // Where two-digit years decide, the pivot is named.
  const std::string pivot = centuryPivot_ == kDefaultCenturyPivot
                                ? ""
                                : " (two-digit years from " + std::to_string(centuryPivot_) + " to 99 are 19xx)";
  if (!dateFrom || !dateTo)
    return "--date: '" + text + "' is not FROM[..TO] with MM-DD-YY, MMDDYY or YYYY-MM-DD" + pivot;
  // A range that ends before it starts would match nothing, silently.
  if (*dateTo < *dateFrom) return "--date: '" + text + "' ends before it starts" + pivot;
  return "";
}

std::string RecordFilter::SetRecords(const std::string& text) {
  // "5" gives 5 to 5, "5-9" gives 5 to 9, and "5-" leaves last empty, stored as -1. "-5" has an
  // empty first part and is refused.
  size_t dash = text.find('-');
  std::string first = text.substr(0, dash);
  std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
  if (!AllDigits(first) || (!last.empty() && !AllDigits(last)))
    return "--records: '" + text + "' is not N or N-M (positions from 1)";
  firstRecord = std::atol(first.c_str());
  lastRecord = last.empty() ? -1 : std::atol(last.c_str());
  if (firstRecord < 1 || (lastRecord != -1 && lastRecord < firstRecord))
    return "--records: '" + text + "' is not N or N-M (positions from 1)";
  return "";
}

bool RecordFilter::Accepts(const SessionRecord& record, long position) const {
  // Every test that is set must pass; an unset subject, an empty condition set or an unset
  // dateFrom restricts nothing. Both ends of a range are included.
  if (position < firstRecord || (lastRecord != -1 && position > lastRecord)) return false;
  if (subject && !MatchesShellPattern(*subject, record.subjectName)) return false;
  if (!conditions.empty() && !conditions.count(record.conditionNumber)) return false;
  if (dateFrom) {
    // The stored date read as the export's date_iso reads it.
    std::optional<long> date = FromIso(IsoDate(record.testDate, centuryPivot_));
    if (!date || *date < *dateFrom || *date > *dateTo) return false;
  }
  return true;
}

}  // namespace vigilon::cli
