/*
 * Gathers agreement statistics pair by pair, so that no pair has to be kept. PairedMoments holds
 * running moments of both observers' values, of their sums and of their differences, and Icc,
 * Pearson and Limits are worked out from these alone. LabelPairs holds a count per pair of labels,
 * from which Kappa builds its margins. The results are computed on request without changing the
 * state, and come back as a value or as the reason there is none.
 */
#include "agreement/streaming.h"

#include <algorithm>
#include <cmath>

#include "stats/sample_checks.h"

namespace vigilon::agreement {

using stats::Computed;

void PairedMoments::Add(double a, double b) {
  // The flag is never set back here: one infinite or NaN value makes all three statistics not
  // computable.
  if (!std::isfinite(a) || !std::isfinite(b)) finite_ = false;
  // The co-moment takes a's deviation from its mean before the update and
  // b's after it (Welford's form for the covariance).
  const double deltaA = a - a_.mean;
  // The order of these steps matters. For the pairs (1, 2) and (3, 6) the second step has deltaA =
  // 3 - 1 = 2 and b's new mean 4, so it adds 2 * (6 - 4) = 4, the exact co-moment.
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
  // With two raters the mean squares come from the pairs' sums and
  // differences: MS_s = var(a + b)/2, MS_e = var(a − b)/2, MS_r = n d̄²/2.
  const auto n = static_cast<double>(sum_.n);
  const double k = 2;
  const double msSubjects = sum_.Variance() / 2;
  const double msError = difference_.Variance() / 2;
  const double msRaters = n * difference_.mean * difference_.mean / 2;
  if (!std::isfinite(msSubjects) || !std::isfinite(msError) || !std::isfinite(msRaters))
    return Computed<stats::Icc>::NotComputableBecause(stats::kTooLargeReason);
  // With n = 10, msSubjects = 4, msError = 1 and msRaters = 6 this is 4 + 1 + 2 * 5 / 10 = 6, and
  // the coefficient is (4 - 1) / 6 = 0.5.
  const double denominator = msSubjects + (k - 1) * msError + k * (msRaters - msError) / n;
  // Written as a negation so that NaN is turned away too.
  if (!(denominator > 0)) return Computed<stats::Icc>::NotComputableBecause(stats::kAllEqualReason);
  stats::Icc icc{(msSubjects - msError) / denominator, msSubjects, msRaters, msError, sum_.n,
                 Computed<stats::IccInference>::NotComputableBecause("the observers' differences do not vary")};
  // The F ratio divides by the error mean square, so with none the coefficient is given without a
  // test.
  if (msError > 0) icc.inference = stats::IccTest(icc);
  return Computed<stats::Icc>::Of(icc);
}

Computed<double> PairedMoments::Pearson() const {
  if (std::string problem = Problem(); !problem.empty()) return Computed<double>::NotComputableBecause(problem);
  if (!std::isfinite(cross_) || !std::isfinite(a_.squares) || !std::isfinite(b_.squares))
    return Computed<double>::NotComputableBecause(stats::kTooLargeReason);
  // A zero here would be a division by zero below.
  if (a_.squares == 0) return Computed<double>::NotComputableBecause("the first observer's values are all equal");
  if (b_.squares == 0) return Computed<double>::NotComputableBecause("the second observer's values are all equal");
  // Dividing by one root after the other avoids the product of the squares, which could overflow:
  // 1e200 times 1e200 is infinite. The clamp takes off rounding beyond 1.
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
  // A mean of 0.5 and a deviation of 2 give limits of -3.42 and 4.42.
  out.lower = out.meanDifference - 1.96 * out.sdDifference;
  out.upper = out.meanDifference + 1.96 * out.sdDifference;
  out.n = difference_.n;
  return Computed<stats::BlandAltman>::Of(out);
}

Computed<stats::Kappa> LabelPairs::Kappa() const {
  if (n_ == 0) return Computed<stats::Kappa>::NotComputableBecause("there are no pairs");
  // N² below must fit in 64 bits.
  if (n_ > 3'000'000'000) return Computed<stats::Kappa>::NotComputableBecause("there are too many pairs");
  // Per label: how often the first observer gave it, and the second.
  std::map<int, std::pair<std::int64_t, std::int64_t>> margins;
  std::int64_t same = 0;
  for (const auto& [labels, count] : counts_) {
    // A label that one observer never gave keeps a 0 on that side: it adds nothing to chance but
    // counts as a category.
    margins[labels.first].first += count;
    margins[labels.second].second += count;
    if (labels.first == labels.second) same += count;
  }
  // In whole numbers: N Σ nᵢᵢ, Σ rowᵢ colᵢ and N², so that pₑ = 1 is exact.
  std::int64_t chance = 0;
  for (const auto& [label, counts] : margins) chance += counts.first * counts.second;
  const std::int64_t square = n_ * n_;
  // The two are equal just when both margins lie wholly on one label; the division below would
  // then be by zero.
  if (chance == square)
    return Computed<stats::Kappa>::NotComputableBecause("both observers gave every item one and the same label");
  stats::Kappa kappa;
  kappa.n = static_cast<std::size_t>(n_);
  kappa.categories = margins.size();
  kappa.agreement = static_cast<double>(same) / static_cast<double>(n_);
  kappa.expected = static_cast<double>(chance) / static_cast<double>(square);
  // With 10 pairs, 7 of them alike, and margins of 6 and 4 against 5 and 5, chance is 6 * 5 + 4 *
  // 5 = 50, and kappa is (70 - 50) / (100 - 50) = 0.4.
  kappa.kappa = static_cast<double>(n_ * same - chance) / static_cast<double>(square - chance);
  return Computed<stats::Kappa>::Of(kappa);
}

}  // namespace vigilon::agreement
