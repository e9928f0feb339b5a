#pragma once
// Which session records a command reports: --subject PATTERN (a shell glob
// on the subject name), --condition N (repeatable), --date FROM[..TO] and
// --records N[-M] (positions in the file, from 1). A record that is left
// out is read and skipped, as if it had been answered N.
//
// Dates are given as the files write them (MM-DD-YY, or the six digits
// MMDDYY) or in ISO 8601 (YYYY-MM-DD). Two-digit years, given and stored,
// follow the century pivot by the rule of the export's date_iso (IsoDate):
// from the pivot to 99 they are 19xx, below it 20xx (default 70). A record
// whose date is not a calendar date is left out when a date is asked for.

#include <optional>
#include <set>
#include <string>

#include "engine/data/session_date.h"
#include "engine/data/session_record.h"

namespace vigilon::cli {

struct RecordFilter {
  std::optional<std::string> subject;
  std::set<int> conditions;
  std::optional<long> dateFrom, dateTo;   // as YYYYMMDD
  long firstRecord = 1, lastRecord = -1;  // -1: to the end

  bool Accepts(const SessionRecord& record, long position) const;

  // The option texts; each gives "" when it is good, else what is wrong.
  std::string SetDate(const std::string& text);
  std::string SetRecords(const std::string& text);
  // The century pivot of two-digit years (0 to 99); a date range already
  // given is read again with it.
  std::string SetCenturyPivot(int pivot);
  int centuryPivot() const { return centuryPivot_; }

 private:
  // Reads dateText_ with the pivot into dateFrom and dateTo.
  std::string ReadDates();

  std::optional<std::string> dateText_;
  int centuryPivot_ = kDefaultCenturyPivot;
};

// A date as YYYYMMDD, or nothing when it is not one; a two-digit year by
// the pivot.
std::optional<long> ParseDate(const std::string& text, int pivot = kDefaultCenturyPivot);

}  // namespace vigilon::cli
