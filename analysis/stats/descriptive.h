#pragma once
// Descriptive statistics of one sample.

#include <cstddef>
#include <optional>
#include <span>

#include "analysis/stats/computed.h"

namespace vigilon::stats {

struct Description {
  std::size_t n = 0;
  // Empty when there are no values.
  std::optional<double> mean, median, q1, q3, min, max;
  // Empty for fewer than 2 values.
  std::optional<double> sd, sem;
};

// n; mean; sd with the n − 1 denominator; sem = sd/√n; min; max; median, q1
// and q3 as Quantile at ½, ¼ and ¾. Not computable when a value is NaN or
// infinite, or the values are too large for their sum.
Computed<Description> Describe(std::span<const double> values);

// The p-quantile by linear interpolation between the order statistics
// x₍₀₎ ≤ … ≤ x₍ₙ₋₁₎ (R's type 7, pandas' default): with h = (n − 1)p and
// j = ⌊h⌋, x₍ⱼ₎ + (h − j)(x₍ⱼ₊₁₎ − x₍ⱼ₎). Not computable for no values, p
// outside [0, 1], or a value that is NaN or infinite.
Computed<double> Quantile(std::span<const double> values, double p);

struct Moments {
  double mean = 0;
  double variance = 0;  // Σ(x − mean)² / (n − 1); 0 for n = 1
};
// Mean (a compensated sum, corrected by a second pass) and variance (the
// corrected two-pass sum of squares) of finite values; n ≥ 1. The values'
// sum may overflow to ±∞: Describe checks that, callers of their own do too.
Moments SampleMoments(std::span<const double> values);

}  // namespace vigilon::stats
