/*
 * Computes how far two raters agree on the same items: the intraclass correlation with its F test
 * and interval, Pearson's correlation and Bland-Altman limits for measured values, and Cohen's
 * kappa for labels. Item i of one span is paired with item i of the other. The functions that take
 * samples check them first and return a reason in place of a value they cannot compute. An inner
 * result, such as the interval within the F test, can fail alone while the rest stands.
 */
#include "stats/agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "stats/descriptive.h"
#include "stats/distributions.h"
#include "stats/sample_checks.h"

namespace vigilon::stats {
namespace {

constexpr const char* kUnequalReason = "the raters rated different numbers of items";
constexpr const char* kTooFewReason = "there are fewer than 2 items";

// The reason two samples of paired values cannot be used, or nullptr.
const char* PairedProblem(std::span<const double> a, std::span<const double> b) {
  // Sizes are compared first because the callers index b by a's length.
  if (a.size() != b.size()) return kUnequalReason;
  if (a.size() < 2) return kTooFewReason;
  if (!AllFinite(a) || !AllFinite(b)) return kNotFiniteReason;
  return nullptr;
}

// The sign is 1 for sums and -1 for differences. b must be as long as a, which the callers ensure
// through PairedProblem.
std::vector<double> Combined(std::span<const double> a, std::span<const double> b, double sign) {
  std::vector<double> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] + sign * b[i];
  return out;
}

}  // namespace

Computed<Icc> IntraclassCorrelation(std::span<const double> a, std::span<const double> b) {
  if (const char* problem = PairedProblem(a, b)) return Computed<Icc>::NotComputableBecause(problem);
  // With two raters the mean squares come from the items' sums and
  // differences: MS_s = var(a + b)/2, MS_e = var(a − b)/2, MS_r = n d̄²/2.
  const std::vector<double> sums = Combined(a, b, 1);
  const std::vector<double> differences = Combined(a, b, -1);
  const Moments s = SampleMoments(sums);
  const Moments d = SampleMoments(differences);
  const auto n = static_cast<double>(a.size());
  const double k = 2;
  const double msSubjects = s.variance / 2;
  const double msError = d.variance / 2;
  const double msRaters = n * d.mean * d.mean / 2;
  if (!std::isfinite(msSubjects) || !std::isfinite(msError) || !std::isfinite(msRaters))
    return Computed<Icc>::NotComputableBecause(kTooLargeReason);
  // This is the two-way form for absolute agreement of single ratings, so a steady offset between
  // raters lowers the result. For a = 1, 2, 3 and b = 2, 3, 4, msSubjects is 2, msError 0 and
  // msRaters 1.5; the denominator is 2 + 0 + 2 * 1.5 / 3 = 3 and the ICC 2/3, though Pearson's
  // correlation is 1.
  const double denominator = msSubjects + (k - 1) * msError + k * (msRaters - msError) / n;
  if (!(denominator > 0)) return Computed<Icc>::NotComputableBecause(kAllEqualReason);
  Icc icc{(msSubjects - msError) / denominator, msSubjects, msRaters, msError, a.size(),
          Computed<IccInference>::NotComputableBecause("the raters' differences do not vary")};
  // IccTest divides by msError, so it runs only when that is above zero; otherwise the reason set
  // above stays.
  if (msError > 0) icc.inference = IccTest(icc);
  return Computed<Icc>::Of(icc);
}

Computed<IccInference> IccTest(const Icc& icc) {
  const auto n = static_cast<double>(icc.n);
  const double k = 2;
  const double rho = icc.icc;
  IccInference out;
  out.f = icc.msSubjects / icc.msError;
  if (!std::isfinite(out.f))
    return Computed<IccInference>::NotComputableBecause("the F ratio is too large for a number");
  out.df1 = n - 1;
  // With k = 2 both are n - 1, so 10 items give 9 and 9.
  out.df2 = (n - 1) * (k - 1);
  out.p = FUpper(out.f, out.df1, out.df2);
  // The degrees of freedom of the approximate F for the interval.
  const double raters = icc.msRaters / icc.msError;
  // This is Satterthwaite's approximation with n(1 - rho) multiplied out, which spares a division
  // that would fail at rho = 1. For rho = 0 and n = 10, base and top are both 10 and v is 9 * 100
  // / 100 = 9.
  const double base = n * (1 + (k - 1) * rho) - k * rho;
  const double top = k * rho * raters + base;
  const double v = (k - 1) * (n - 1) * top * top / ((n - 1) * k * k * rho * rho * raters * raters + base * base);
  // Only the interval is lost here; f, p and their degrees of freedom are still returned.
  if (!(v > 0) || !std::isfinite(v)) {
    out.interval = Computed<IccInterval>::NotComputableBecause("its approximate degrees of freedom are not positive");
    return Computed<IccInference>::Of(out);
  }
  // 0.975 leaves 2.5% in each tail, for a 95% interval. The degrees of freedom swap places for the
  // upper bound, which rests on the inverted F ratio.
  const double upperF = FQuantile(0.975, n - 1, v);
  const double lowerF = FQuantile(0.975, v, n - 1);
  const double spread = k * icc.msRaters + (k * n - k - n) * icc.msError;
  IccInterval interval;
  interval.lower = n * (icc.msSubjects - upperF * icc.msError) / (upperF * spread + n * icc.msSubjects);
  interval.upper = n * (lowerF * icc.msSubjects - icc.msError) / (spread + n * lowerF * icc.msSubjects);
  // Few degrees of freedom put the F quantile beyond every double (∞ / ∞
  // in a bound).
  out.interval = std::isfinite(interval.lower) && std::isfinite(interval.upper)
                     ? Computed<IccInterval>::Of(interval)
                     : Computed<IccInterval>::NotComputableBecause(
                           "its approximate degrees of freedom are too few for a finite bound");
  return Computed<IccInference>::Of(out);
}

Computed<Kappa> CohenKappa(std::span<const int> a, std::span<const int> b) {
  if (a.size() != b.size()) return Computed<Kappa>::NotComputableBecause(kUnequalReason);
  if (a.empty()) return Computed<Kappa>::NotComputableBecause("there are no items");
  // N² below must fit in 64 bits.
  if (a.size() > 3'000'000'000u) return Computed<Kappa>::NotComputableBecause("there are too many items");
  // Per label: items the first rater gave it, items the second gave it.
  std::map<int, std::pair<std::int64_t, std::int64_t>> margins;
  std::int64_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A label that only one rater used still gets an entry, with 0 on the other side: it adds
    // nothing to chance but counts as a category.
    ++margins[a[i]].first;
    ++margins[b[i]].second;
    if (a[i] == b[i]) ++same;
  }
  // In whole numbers: N Σ nᵢᵢ, Σ rowᵢ colᵢ and N², so that pₑ = 1 is exact.
  const auto n = static_cast<std::int64_t>(a.size());
  std::int64_t chance = 0;
  for (const auto& [label, counts] : margins) chance += counts.first * counts.second;
  // At the largest size let through, 3 * 10^9, the square is 9 * 10^18, just under the signed
  // 64-bit limit of about 9.22 * 10^18. If chance equals it, the divisor of kappa would be zero.
  const std::int64_t square = n * n;
  if (chance == square)
    return Computed<Kappa>::NotComputableBecause("both raters gave every item one and the same label");
  Kappa kappa;
  kappa.n = a.size();
  kappa.categories = margins.size();
  kappa.agreement = static_cast<double>(same) / static_cast<double>(n);
  kappa.expected = static_cast<double>(chance) / static_cast<double>(square);
  // Labels 1, 1, 2, 2 against 1, 2, 2, 2 give same = 3, chance = 2 * 1 + 2 * 3 = 8 and square =
  // 16, so kappa is (12 - 8) / (16 - 8) = 0.5.
  kappa.kappa = static_cast<double>(n * same - chance) / static_cast<double>(square - chance);
  return Computed<Kappa>::Of(kappa);
}

Computed<double> PearsonCorrelation(std::span<const double> a, std::span<const double> b) {
  if (const char* problem = PairedProblem(a, b)) return Computed<double>::NotComputableBecause(problem);
  const double meanA = SampleMoments(a).mean;
  const double meanB = SampleMoments(b).mean;
  double cross = 0;
  double squaresA = 0;
  double squaresB = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double da = a[i] - meanA;
    const double db = b[i] - meanB;
    cross += da * db;
    squaresA += da * da;
    squaresB += db * db;
  }
  if (!std::isfinite(cross) || !std::isfinite(squaresA) || !std::isfinite(squaresB))
    return Computed<double>::NotComputableBecause(kTooLargeReason);
  if (squaresA == 0 || squaresB == 0)
    return Computed<double>::NotComputableBecause("a rater's values are all equal");
  // Dividing by one root at a time avoids the product of the two sums, which could overflow
  // although each is finite. The clamp removes rounding that lands just outside -1 to 1.
  return Computed<double>::Of(std::clamp(cross / std::sqrt(squaresA) / std::sqrt(squaresB), -1.0, 1.0));
}

Computed<BlandAltman> BlandAltmanLimits(std::span<const double> a, std::span<const double> b) {
  if (const char* problem = PairedProblem(a, b)) return Computed<BlandAltman>::NotComputableBecause(problem);
  // Differences are a minus b, so a positive mean says the first rater scored higher.
  const Moments d = SampleMoments(Combined(a, b, -1));
  if (!std::isfinite(d.mean) || !std::isfinite(d.variance))
    return Computed<BlandAltman>::NotComputableBecause(kTooLargeReason);
  BlandAltman out;
  out.meanDifference = d.mean;
  out.sdDifference = std::sqrt(d.variance);
  // 1.96 standard deviations each way hold about 95% of a normal distribution: mean 1 and
  // deviation 2 give -2.92 to 4.92.
  out.lower = d.mean - 1.96 * out.sdDifference;
  out.upper = d.mean + 1.96 * out.sdDifference;
  out.n = a.size();
  return Computed<BlandAltman>::Of(out);
}

}  // namespace vigilon::stats
