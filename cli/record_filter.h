#pragma once
// Which session records a command reports: --subject PATTERN (a shell glob
// on the subject name), --condition N (repeatable), --date FROM[..TO] and
// --records N[-M] (positions in the file, from 1). A record that is left
// out is read and skipped, as if it had been answered N.
//
// Dates are given as the files write them (MM-DD-YY, or the six digits
// MMDDYY) or in ISO 8601 (YYYY-MM-DD); two-digit years 70-99 are 1970-1999
// and 00-69 are 2000-2069, as the export's date_iso has them. A record whose
// date is not a calendar date is left out when a date is asked for.

#include <optional>
#include <set>
#include <string>

#include "data/session_record.h"

namespace vigilon::cli {

struct RecordFilter {
  std::optional<std::string> subject;
  std::set<int> conditions;
  std::optional<long> dateFrom, dateTo;  // as YYYYMMDD
  long firstRecord = 1, lastRecord = -1;  // -1: to the end

  bool Accepts(const SessionRecord& record, long position) const;

  // The option texts; each gives "" when it is good, else what is wrong.
  std::string SetDate(const std::string& text);
  std::string SetRecords(const std::string& text);
};

// A date as YYYYMMDD, or nothing when it is not one.
std::optional<long> ParseDate(const std::string& text);

}  // namespace vigilon::cli
