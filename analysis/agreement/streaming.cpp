/*
 * Folds the observers' pairs of values into running moments and their label pairs into counts, and
 * turns these into agreement statistics on request. Icc, Pearson and Limits ask Problem first and
 * only read the moments, so they can be called at any point and again after more pairs. The ICC
 * and kappa formulas are left to the stats functions.
 */
#include "analysis/agreement/streaming.h"

#include <algorithm>
#include <cmath>

#include "analysis/stats/sample_checks.h"

namespace vigilon::agreement {

using stats::Computed;

void PairedMoments::Add(double a, double b) {
  // The flag is never set back: once a NaN or infinity has entered the moments, no later pair can
  // take it out again.
  if (!std::isfinite(a) || !std::isfinite(b)) finite_ = false;
  // The co-moment takes a's deviation from its mean before the update and
  // b's after it (Welford's form for the covariance).
  const double deltaA = a - a_.mean;
  // For the pairs (1, 2) and (3, 6) the second call adds (3 - 1) * (6 - 4) = 4, which is the full
  // sum (-1)(-2) + (1)(2).
  a_.Add(a);
  b_.Add(b);
  cross_ += deltaA * (b - b_.mean);
  sum_.Add(a + b);
  difference_.Add(a - b);
}

std::string PairedMoments::Problem() const {
  if (sum_.n < 2) return "there are fewer than 2 pairs";
  if (!finite_) return stats::kNotFiniteReason;
  return {};
}

Computed<stats::Icc> PairedMoments::Icc() const {
  if (std::string problem = Problem(); !problem.empty()) return Computed<stats::Icc>::NotComputableBecause(problem);
  return stats::IccOfMoments({sum_.n, sum_.Variance(), difference_.mean, difference_.Variance()}, "observers");
}

Computed<double> PairedMoments::Pearson() const {
  if (std::string problem = Problem(); !problem.empty()) return Computed<double>::NotComputableBecause(problem);
  // Finite values can still overflow once their deviations are multiplied.
  if (!std::isfinite(cross_) || !std::isfinite(a_.squares) || !std::isfinite(b_.squares))
    return Computed<double>::NotComputableBecause(stats::kTooLargeReason);
  if (a_.squares == 0) return Computed<double>::NotComputableBecause("the first observer's values are all equal");
  if (b_.squares == 0) return Computed<double>::NotComputableBecause("the second observer's values are all equal");
  return Computed<double>::Of(std::clamp(cross_ / std::sqrt(a_.squares) / std::sqrt(b_.squares), -1.0, 1.0));
}

Computed<stats::BlandAltman> PairedMoments::Limits() const {
  if (std::string problem = Problem(); !problem.empty())
    return Computed<stats::BlandAltman>::NotComputableBecause(problem);
  const double variance = difference_.Variance();
  if (!std::isfinite(difference_.mean) || !std::isfinite(variance))
    return Computed<stats::BlandAltman>::NotComputableBecause(stats::kTooLargeReason);
  stats::BlandAltman out;
  out.meanDifference = difference_.mean;
  out.sdDifference = std::sqrt(variance);
  out.lower = out.meanDifference - 1.96 * out.sdDifference;
  out.upper = out.meanDifference + 1.96 * out.sdDifference;
  out.n = difference_.n;
  return Computed<stats::BlandAltman>::Of(out);
}

Computed<stats::Kappa> LabelPairs::Kappa() const { return stats::KappaOfCounts(counts_, "pairs", "observers"); }

}  // namespace vigilon::agreement
