#pragma once
// One decoded session of a data file, and the file-wide reading state.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/numbers/numbers.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

class TextFiles;
class ErrorTrap;

struct SessionRecord {
  std::string headerLine;
  std::string subjectName;
  std::string testDate;
  std::string testTime;
  std::string subjectWeight;
  Whole menuSelectionNumber = -1;
  std::string menuSelectionText;
  float testLengthMinutes = 0;
  float accumulationIntervalSeconds = 0;  // kept when cleared: every header sets it again
  Whole conditionNumber = 0;
  std::string conditionText;
  std::string observerId;
  // Index 0 exists and is never used: behaviour b is [b], interval i is [i].
  std::vector<float> frequencies;                   // [1..B]
  std::vector<std::vector<float>> intervalSeconds;  // [1..B][1..I]
  std::vector<float> totalSeconds;                  // [1..B], filled by the summary

  // Texts empty, numbers to their cleared values, every array element 0.
  void Clear();
};

// Kept for the whole data file.
struct DataFileState {
  std::uint64_t recordsRead = 0;  // wide enough for any file: a merged archive may hold any number
  float testSeconds = 0;          // test length of the first record in seconds
  float intervalCount = 0;        // of the file, from the first record
  Whole intervals = 0;            // RoundToWhole(intervalCount): values per behaviour
};

// A text field is a session header when it has at least 10 characters.
constexpr size_t kShortestHeader = 10;
inline bool IsHeader(const std::string& field) { return field.size() >= kShortestHeader; }

// Fills the header fields from record.headerLine; on the file's first record
// also fixes the interval count and sizes the arrays. Fails with error 9 for
// a menu selection or condition number without a slot, 11 for an
// accumulation interval of 0 and 6 for an interval count that is not a
// usable whole number.
void DecodeHeader(SessionRecord& record, DataFileState& state, const StudyParameters& study);

// The condition as a report shows it: "XXXXX" when it is to stay hidden.
inline void MaskCondition(SessionRecord& record, const StudyParameters& study) {
  if (study.conditionHidden) record.conditionText = "XXXXX";
}

// The first entry of a sequence section: the subject text (positions 1-2)
// and the behaviour number (from position 3 on, by the text-to-number rule;
// the report rounds it and names the description).
struct SequenceEntry {
  std::string subject;
  double behaviour = 0;
};
SequenceEntry SplitSequenceEntry(const std::string& field);

// The description slot a sequence behaviour number names: the number
// rounded to the nearest whole (halves to the even one), or -1 when that is
// not a slot 0 to 35.
int SequenceBehaviourSlot(double behaviour);

// The seconds of one behaviour over intervals first to last, summed in
// interval order in single precision, as the summary totals them. A sum
// beyond single precision stays at the largest value, as an overflowing
// single-precision sum did, rather than becoming infinite.
float SumOfSeconds(const SessionRecord& record, int behaviour, int first, int last);

}  // namespace vigilon
