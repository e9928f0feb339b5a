/*
 * Derives each behaviour's measures from the interval seconds and frequencies a session stored,
 * and finds measures by name or as doubles. MeasureSession works in exact decimal types and leaves
 * a quotient empty where its divisor is 0. Conversion to double is left to MeasureValue, which
 * goes through NearestOf or NearestDouble.
 */
#include "analysis/measures/session_measures.h"

#include <cstdlib>
#include <string>

namespace vigilon::measures {

namespace {

// Indexed by the enum's value, so the order must stay that of Measure. MeasureNamed searches
// through the same table.
constexpr std::array<std::string_view, kMeasureCount> kNames = {
    "total_s",     "frequency",         "share_of_test",      "rate_per_min",
    "mean_bout_s", "intervals_present", "share_of_intervals", "latency_s"};

// Whole hundredths below 2^53 in size take the short way: 1234 gives 1234 / 100.0, the double
// nearest to 12.34. Other values go through their decimal text.
double NearestOf(const ExactValue& value) {
  // n is exact in a double and the division rounds correctly.
  if (const std::optional<std::int64_t> n = value.Hundredths();
      n && *n > -(std::int64_t{1} << 53) && *n < (std::int64_t{1} << 53))
    return static_cast<double>(*n) / 100.0;
  return NearestDouble(value.Decimal());
}

}  // namespace

std::string_view MeasureName(Measure measure) { return kNames[static_cast<size_t>(measure)]; }

std::optional<Measure> MeasureNamed(std::string_view name) {
  for (Measure measure : kAllMeasures)
    if (MeasureName(measure) == name) return measure;
  return std::nullopt;
}

double NearestDouble(const ExactDecimal& value) {
  // strtod rounds the decimal's text correctly.
  const std::string text = value.Text();
  return std::strtod(text.c_str(), nullptr);
}

std::vector<BehaviourMeasures> MeasureSession(const SessionRecord& r, const DataFileState& state, int behaviours) {
  // A negative count becomes 0 here, as the cast alone would turn it into a huge bound.
  const auto intervals = static_cast<size_t>(state.intervals > 0 ? state.intervals : 0);
  const ExactValue minutes = ExactValue::Of(r.testLengthMinutes);
  const ExactValue testSeconds = minutes.Times(60);
  const ExactValue interval = ExactValue::Of(r.accumulationIntervalSeconds);
  std::vector<BehaviourMeasures> all(static_cast<size_t>(behaviours > 0 ? behaviours : 0));
  for (size_t b = 1; b <= all.size(); ++b) {
    BehaviourMeasures& m = all[b - 1];
    // The record counts behaviours and intervals from 1, the result counts behaviours from 0. The
    // record must have entries up to `behaviours`.
    const std::vector<float>& seconds = r.intervalSeconds[b];
    m.total = ExactSumOf(seconds, 1, intervals);
    m.frequency = r.frequencies[b];
    // Interval i (from 1) begins at (i - 1) intervals, as the intervals table says.
    for (size_t i = 1; i <= intervals && i < seconds.size(); ++i) {
      // Written as a negation so that a NaN is skipped along with 0 and negative values.
      if (!(seconds[i] > 0)) continue;
      // The count is 0 only at the first interval with time, so the latency is set once. If that
      // is interval 3 of 10 s each, the latency is 2 * 10 = 20 s.
      if (m.intervalsPresent++ == 0) m.latency = interval.Times(static_cast<std::int64_t>(i - 1));
    }
    // testSeconds is 60 times minutes, so this one check guards both divisors.
    if (!testSeconds.IsZero()) {
      m.shareOfTest = ExactDecimal::Quotient(m.total.Decimal(), testSeconds.Decimal());
      m.ratePerMin = ExactDecimal::Quotient(ExactValue::Of(m.frequency).Decimal(), minutes.Decimal());
    }
    if (const ExactValue frequency = ExactValue::Of(m.frequency); !frequency.IsZero())
      m.meanBout = ExactDecimal::Quotient(m.total.Decimal(), frequency.Decimal());
    // The divisor is the file's interval count, not the number of stored seconds, so an interval
    // beyond the end of `seconds` counts as one without the behaviour.
    if (intervals > 0)
      m.shareOfIntervals = ExactDecimal::Quotient(ExactDecimal::OfWhole(m.intervalsPresent),
                                                  ExactDecimal::OfWhole(static_cast<std::int64_t>(intervals)));
  }
  return all;
}

std::optional<double> MeasureValue(const BehaviourMeasures& m, Measure measure) {
  auto of = [](const std::optional<ExactDecimal>& value) -> std::optional<double> {
    if (!value) return std::nullopt;
    return NearestDouble(*value);
  };
  switch (measure) {
    case Measure::Total:
      return NearestOf(m.total);
    case Measure::Frequency:
      return NearestOf(ExactValue::Of(m.frequency));
    case Measure::ShareOfTest:
      return of(m.shareOfTest);
    case Measure::RatePerMin:
      return of(m.ratePerMin);
    case Measure::MeanBout:
      return of(m.meanBout);
    case Measure::IntervalsPresent:
      return static_cast<double>(m.intervalsPresent);
    case Measure::ShareOfIntervals:
      return of(m.shareOfIntervals);
    case Measure::Latency:
      if (!m.latency) return std::nullopt;
      return NearestOf(*m.latency);
  }
  // Reached only by a value that is none of the enumerators.
  return std::nullopt;
}

}  // namespace vigilon::measures
