/*
 * Turns the texts of the date and position options into numeric bounds and tests records against
 * them. SetDate and SetRecords fill the fields and answer an error text for a malformed option;
 * Accepts then only reads them. Option dates and record dates both go through ParseDate, so they
 * compare as the same kind of number.
 */
#include "cli/record_filter.h"

#include <fnmatch.h>

#include <cctype>
#include <cstdlib>

namespace vigilon::cli {

namespace {

bool AllDigits(const std::string& text) {
  // Empty text is refused here, as atol would read it as 0.
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<long> FromParts(long year, long month, long day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // The year weighs most, so comparing two results compares the dates: 1992, 3 and 15 give
  // 19920315.
  return year * 10000 + month * 100 + day;
}

long Century(long twoDigits) { return twoDigits >= 50 ? 1900 + twoDigits : 2000 + twoDigits; }

}  // namespace

std::optional<long> ParseDate(const std::string& text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    std::string y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (AllDigits(y) && AllDigits(m) && AllDigits(d)) return FromParts(std::atol(y.c_str()), std::atol(m.c_str()), std::atol(d.c_str()));
    return std::nullopt;
  }
  std::string digits = text;
  if (text.size() == 8 && text[2] == '-' && text[5] == '-') digits = text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2);
  if (digits.size() != 6 || !AllDigits(digits)) return std::nullopt;
  return FromParts(Century(std::atol(digits.substr(4, 2).c_str())), std::atol(digits.substr(0, 2).c_str()),
                   std::atol(digits.substr(2, 2).c_str()));
}

std::string RecordFilter::SetDate(const std::string& text) {
  size_t dots = text.find("..");
  // Without ".." the whole text is both ends, a single day. An empty end is open: "03-15-92.."
  // gives 19920315 to 99999999.
  std::string from = text.substr(0, dots);
  std::string to = dots == std::string::npos ? from : text.substr(dots + 2);
  dateFrom = from.empty() ? std::optional<long>(0) : ParseDate(from);
  dateTo = to.empty() ? std::optional<long>(99999999) : ParseDate(to);
  if (!dateFrom || !dateTo) return "--date: '" + text + "' is not FROM[..TO] with MM-DD-YY, MMDDYY or YYYY-MM-DD";
  return "";
}

std::string RecordFilter::SetRecords(const std::string& text) {
  size_t dash = text.find('-');
  std::string first = text.substr(0, dash);
  // "5" gives 5 to 5, "5-" runs to the end, and "-5" is refused because its first part is empty.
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
  if (position < firstRecord || (lastRecord != -1 && position > lastRecord)) return false;
  if (subject && fnmatch(subject->c_str(), record.subjectName.c_str(), 0) != 0) return false;
  if (!conditions.empty() && !conditions.count(record.conditionNumber)) return false;
  // A successful SetDate has set both ends, so dateTo can be read here. Even a range open at both
  // ends leaves out a record whose date does not parse.
  if (dateFrom) {
    std::optional<long> date = ParseDate(record.testDate);
    if (!date || *date < *dateFrom || *date > *dateTo) return false;
  }
  return true;
}

}  // namespace vigilon::cli
