#pragma once
// What reading a data file found odd without breaking the rule of what a
// data file may hold: the file is read on as every reader reads it, and the
// damage is told with its place wherever the file is read. The judgements
// of a header line and of a record's values live here, so that every
// command, the menu and check name the same damage in the same words.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/session_record.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

struct ReadingWarning {
  long record = 0;  // position of the session record, from 1; 0 for none
  std::string field;
  std::uint64_t offset = 0;
  std::string reason;
};

// "record 3, header, byte 84: REASON", as a failure names its place.
std::string DescribeWarning(const ReadingWarning& warning);

// The warnings of one file: every one counted, the first few kept.
class ReadingWarnings {
 public:
  static constexpr size_t kKept = 10;
  void Add(ReadingWarning warning);
  // Whether the next warning is kept (else Add only counts it), so that a
  // caller can leave unmade what would not be kept.
  bool KeepsMore() const { return kept_.size() < kKept; }
  void CountOne() { ++count_; }
  long Count() const { return count_; }
  const std::vector<ReadingWarning>& Kept() const { return kept_; }

 private:
  std::vector<ReadingWarning> kept_;
  long count_ = 0;
};

// What is odd about a decoded header line (record.headerLine), each a
// reason: a numeric field that is not digits, a date that is no calendar
// date, a time that is no clock time, a menu selection or condition the
// study does not have.
std::vector<std::string> HeaderProblems(const SessionRecord& record, const StudyParameters& study);

// A later header whose test length or interval differs from the first
// record's: its values are read with the first record's interval count.
std::optional<std::string> LaterHeaderProblem(const SessionRecord& record, float firstLength, float firstInterval,
                                              int intervals);

// What is odd about a value field's text that the number rule does not
// read whole (empty, letters, NUL bytes, a line feed inside): the text and
// what it was read as.
std::string OddValueReason(const std::string& text, double readAs);

// A value field of a CR LF file that holds lines ending in a line feed
// alone, text among them (part of the file converted to LF lines, so that
// one field runs over values and the next header): why the record is out
// of step; nothing for a field without such lines.
std::optional<std::string> LinesInValue(const std::string& text);

// The odd things about a record's values, each handed to `problem` with
// its value (frequency b, or interval i of behaviour b) and a way to say
// why: a frequency that is no count, an interval value below 0 or above
// the record's interval, time in intervals with a frequency of 0, and
// fewer occurrences than separate runs of intervals with time.
using ReasonOf = std::function<std::string()>;
void JudgeValues(const SessionRecord& record, int behaviours, int intervals,
                 const std::function<void(int behaviour, int interval, const ReasonOf& reason)>& problem);

// The field name of a value: "frequency 2", "interval 3 of behaviour 1".
std::string ValueField(int behaviour, int interval);

}  // namespace vigilon
