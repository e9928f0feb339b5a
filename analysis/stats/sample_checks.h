#pragma once
// What every statistic asks of its values, and the reasons it gives when
// they fall short.

#include <algorithm>
#include <cmath>
#include <span>

namespace vigilon::stats {

inline constexpr const char* kNotFiniteReason = "a value is not a finite number";
inline constexpr const char* kTooLargeReason = "the values are too large for their sum";
inline constexpr const char* kAllEqualReason = "all values are equal";

inline bool AllFinite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace vigilon::stats
