/*
 * Computes the moments, quantiles and summary of a sample. SampleMoments does no checks of its
 * own, so Describe looks for NaN and infinity before calling it and for overflow afterwards.
 * Quantile and Describe sort a copy, because QuantileOfSorted needs ordered values and the
 * caller's must stay as they are.
 */
#include "analysis/stats/descriptive.h"
#include "analysis/stats/sample_checks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vigilon::stats {
namespace {

// Neumaier's compensated sum.
double CompensatedSum(std::span<const double> values) {
  double sum = 0;
  double compensation = 0;
  for (const double v : values) {
    const double next = sum + v;
    // Collects what rounding dropped from the smaller operand. For 1, 1e100, 1, -1e100 the plain
    // sum ends at 0 and the compensation at 2, the true total.
    compensation += std::abs(sum) >= std::abs(v) ? (sum - next) + v : (v - next) + sum;
    sum = next;
  }
  return sum + compensation;
}

// Quantile of sorted, finite values; 0 ≤ p ≤ 1, at least one value.
double QuantileOfSorted(std::span<const double> sorted, double p) {
  // For 1, 2, 3, 4 and p = 0.25, h is 0.75, so the result lies 0.75 of the way from the first
  // value to the second: 1.75.
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const double floor = std::floor(h);
  const auto j = static_cast<std::size_t>(floor);
  // With p = 1 or a single value there is no next element to interpolate towards.
  if (j + 1 >= sorted.size()) return sorted.back();
  const double fraction = h - floor;
  return sorted[j] + fraction * (sorted[j + 1] - sorted[j]);
}

}  // namespace

Moments SampleMoments(std::span<const double> values) {
  const auto n = static_cast<double>(values.size());
  // No values would make this 0 / 0, so Describe returns before the call for an empty sample.
  double mean = CompensatedSum(values) / n;
  // The second pass: the mean of the deviations from the first mean, which
  // is 0 but for that mean's rounding, and the sums of squares around it.
  double deviations = 0;
  double squares = 0;
  for (const double v : values) {
    const double d = v - mean;
    deviations += d;
    squares += d * d;
  }
  mean += deviations / n;
  // The subtracted term corrects the squares for the rounding of the first mean. A single value
  // gets 0, where the formula would divide by 0.
  const double variance = values.size() < 2 ? 0 : (squares - deviations * deviations / n) / (n - 1);
  // Rounding can leave a variance slightly below 0. With the arguments in this order std::max
  // passes a NaN on, so callers can still detect an overflow.
  return {mean, std::max(variance, 0.0)};
}

Computed<double> Quantile(std::span<const double> values, double p) {
  if (values.empty()) return Computed<double>::NotComputableBecause("there are no values");
  // The negated form also rejects a NaN probability.
  if (!(p >= 0 && p <= 1)) return Computed<double>::NotComputableBecause("the probability is not between 0 and 1");
  if (!AllFinite(values)) return Computed<double>::NotComputableBecause(kNotFiniteReason);
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  return Computed<double>::Of(QuantileOfSorted(sorted, p));
}

Computed<Description> Describe(std::span<const double> values) {
  if (!AllFinite(values)) return Computed<Description>::NotComputableBecause(kNotFiniteReason);
  Description d;
  d.n = values.size();
  if (values.empty()) return Computed<Description>::Of(d);
  const Moments moments = SampleMoments(values);
  if (!std::isfinite(moments.mean) || !std::isfinite(moments.variance))
    return Computed<Description>::NotComputableBecause(kTooLargeReason);
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  d.mean = moments.mean;
  d.min = sorted.front();
  d.max = sorted.back();
  d.q1 = QuantileOfSorted(sorted, 0.25);
  d.median = QuantileOfSorted(sorted, 0.5);
  d.q3 = QuantileOfSorted(sorted, 0.75);
  // A single value leaves sd and sem unset, so that its variance of 0 is not taken for a measured
  // spread.
  if (d.n >= 2) {
    d.sd = std::sqrt(moments.variance);
    d.sem = *d.sd / std::sqrt(static_cast<double>(d.n));
  }
  return Computed<Description>::Of(d);
}

}  // namespace vigilon::stats
