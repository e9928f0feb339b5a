#pragma once
// The measures of each behaviour in a session, one home for their
// definitions: the export's totals and wide tables, the summary's groups and
// the plots take them from here. They are exact where the stored values are:
// sums in whole hundredths (or the exact decimal of a value that is none),
// quotients as ExactDecimal (exact to kQuotientDigits significant digits,
// else rounded there, halves to even). A measure that has no value for a
// session (a mean bout of a behaviour that never occurred) is empty, never 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/data/session_record.h"
#include "engine/numbers/hundredths.h"

namespace vigilon::measures {

enum class Measure {
  Total,             // total_s: the seconds of every interval, summed exactly
  Frequency,         // frequency: the count the file stored
  ShareOfTest,       // share_of_test: total / (test length in seconds); empty for a test of 0
  RatePerMin,        // rate_per_min: frequency / test length in minutes; empty for a test of 0
  MeanBout,          // mean_bout_s: total / frequency; empty when the frequency is 0
  IntervalsPresent,  // intervals_present: intervals in which the behaviour took any time (> 0)
  ShareOfIntervals,  // share_of_intervals: intervals_present / intervals (partial-interval score)
  Latency,           // latency_s: start of the first interval with time; empty when there is none
};
constexpr int kMeasureCount = 8;
constexpr std::array<Measure, kMeasureCount> kAllMeasures = {
    Measure::Total,    Measure::Frequency,        Measure::ShareOfTest,      Measure::RatePerMin,
    Measure::MeanBout, Measure::IntervalsPresent, Measure::ShareOfIntervals, Measure::Latency};

// The measure's name, as a column of the tables and a value of --measure:
// "total_s", "frequency", ...
std::string_view MeasureName(Measure measure);
// The measure of that name; empty for a name that is none.
std::optional<Measure> MeasureNamed(std::string_view name);

// The latency is known only to the accumulation interval: a behaviour that
// began 3 s into an interval of 10 s that began at 20 s has a latency of 20.
struct BehaviourMeasures {
  ExactValue total;
  float frequency = 0;
  std::optional<ExactDecimal> shareOfTest;
  std::optional<ExactDecimal> ratePerMin;
  std::optional<ExactDecimal> meanBout;
  std::int64_t intervalsPresent = 0;
  std::optional<ExactDecimal> shareOfIntervals;
  std::optional<ExactValue> latency;
};

// The measures of behaviours 1 to `behaviours` of a record (index 0 is
// behaviour 1), over the file's `state.intervals` intervals.
std::vector<BehaviourMeasures> MeasureSession(const SessionRecord& record, const DataFileState& state, int behaviours);

// One measure as a double: the one nearest to its exact decimal (what a
// reader of the exported text gets); empty where the measure is.
std::optional<double> MeasureValue(const BehaviourMeasures& measures, Measure measure);

// The double nearest to an exact decimal.
double NearestDouble(const ExactDecimal& value);

}  // namespace vigilon::measures
