/*
 * Cuts header lines into fields by fixed character positions, splits sequence entries and totals
 * interval seconds. The first header decoded with a fresh state fixes the interval count and sizes
 * the record's arrays; later headers only replace the header fields. The same record and state
 * therefore have to serve the whole file.
 */
#include "engine/data/session_record.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vigilon {

namespace {

// Characters from position `first` to `last` (counted from 1); fewer or none
// when the line is shorter.
std::string Positions(const std::string& line, size_t first, size_t last) {
  // A start well past the end would wrap the unsigned length and make substr throw.
  if (first > line.size()) return "";
  return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

// The first two characters, a separator, characters 3 and 4, a separator and
// the last two.
std::string Grouped(const std::string& raw, char separator) {
  // 061587 with a dash becomes 06-15-87.
  std::string last = raw.size() >= 2 ? raw.substr(raw.size() - 2) : raw;
  return Positions(raw, 1, 2) + separator + Positions(raw, 3, 4) + separator + last;
}

}  // namespace

void SessionRecord::Clear() {
  headerLine.clear();
  subjectName.clear();
  testDate.clear();
  testTime.clear();
  subjectWeight.clear();
  menuSelectionNumber = -1;
  menuSelectionText.clear();
  testLengthMinutes = 0;
  conditionNumber = 0;
  conditionText.clear();
  observerId.clear();
  // Only the values are reset: the sizes must survive, since DecodeHeader sets them once per file.
  std::fill(frequencies.begin(), frequencies.end(), 0.0f);
  std::fill(totalSeconds.begin(), totalSeconds.end(), 0.0f);
  for (auto& row : intervalSeconds) std::fill(row.begin(), row.end(), 0.0f);
}

void DecodeHeader(SessionRecord& record, DataFileState& state, const StudyParameters& study) {
  const std::string& line = record.headerLine;
  record.subjectName = Positions(line, 1, 5);
  const std::string rawDate = Positions(line, 7, 12);
  const std::string rawTime = Positions(line, 14, 19);
  const std::string rawWeight = Positions(line, 21, 24);
  record.menuSelectionNumber = RoundToWhole(TextToNumber(Positions(line, 25, 26)));
  record.testLengthMinutes = ToSingle(TextToNumber(Positions(line, 28, 30)));
  record.accumulationIntervalSeconds = ToSingle(TextToNumber(Positions(line, 32, 34)));
  record.conditionNumber = RoundToWhole(TextToNumber(Positions(line, 36, 36)));
  // Taken from the line's end, wherever that falls, not from a fixed position.
  record.observerId = line.size() >= 3 ? line.substr(line.size() - 3) : line;

  if (state.recordsRead == 0) {
    state.testSeconds = record.testLengthMinutes * 60.0f;
    // Float division by 0 would give infinity or NaN instead of failing, so this comes first.
    if (record.accumulationIntervalSeconds == 0) throw BasicError{ErrorCode::DivisionByZero};
    state.intervalCount = state.testSeconds / record.accumulationIntervalSeconds;
    // A 10-minute test with 15-second intervals gives 600 / 15 = 40.
    state.intervals = RoundToWhole(state.intervalCount);
    // A negative count would turn into a huge size in the cast below.
    if (state.intervals < 0) throw BasicError{ErrorCode::IllegalFunctionCall};
    const size_t behaviours = static_cast<size_t>(study.behaviourCount) + 1;
    record.frequencies.assign(behaviours, 0.0f);
    record.totalSeconds.assign(behaviours, 0.0f);
    record.intervalSeconds.assign(behaviours, std::vector<float>(static_cast<size_t>(state.intervals) + 1, 0.0f));
  }
  // Counted before the lookups below, so a failure there cannot make the next header size the
  // arrays again.
  ++state.recordsRead;

  record.testDate = Grouped(rawDate, '-');
  record.testTime = Grouped(rawTime, ':');
  // The weight is stored in tenths: 1505 stands for 150.5.
  record.subjectWeight = NumberToText(TextToNumber(rawWeight) / 10.0, Precision::Double);
  record.menuSelectionText = study.MenuSelection(record.menuSelectionNumber);
  record.conditionText = study.ConditionText(record.conditionNumber);
}

SequenceEntry SplitSequenceEntry(const std::string& field) {
  // For a one-character field substr(2) would throw, hence the length test.
  return SequenceEntry{Positions(field, 1, 2), TextToNumber(field.size() > 2 ? field.substr(2) : "")};
}

int SequenceBehaviourSlot(double behaviour) {
  const double rounded = std::nearbyint(behaviour);
  // The range is tested before the cast, which is undefined for a double that does not fit an int;
  // NaN fails both tests and gives -1.
  return rounded >= 0 && rounded <= MaxBehaviours ? static_cast<int>(rounded) : -1;
}

float SumOfSeconds(const SessionRecord& record, int behaviour, int first, int last) {
  const std::vector<float>& seconds = record.intervalSeconds[static_cast<size_t>(behaviour)];
  float total = 0;
  for (int i = first; i <= last; ++i) total += seconds[static_cast<size_t>(i)];
  // An infinite total stays infinite as finite seconds are added, so one check after the loop is
  // enough.
  if (std::isinf(total)) total = std::copysign(FLT_MAX, total);
  return total;
}

}  // namespace vigilon
