/*
 * Measures how far two raters agree, from samples in memory or from moments and counts already
 * gathered. IntraclassCorrelation and CohenKappa reduce their samples and pass them to
 * IccOfMoments and KappaOfCounts, which hold the formulas and also serve callers that accumulate
 * as they go. IccOfMoments fills in the estimate and mean squares before it calls IccTest, which
 * reads them. The functions that take paired measurements ask PairedProblem first, and data that
 * allow no result come back as a reason.
 */
#include "analysis/stats/agreement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/stats/descriptive.h"
#include "analysis/stats/distributions.h"
#include "analysis/stats/sample_checks.h"

namespace vigilon::stats {
namespace {

constexpr const char* kUnequalReason = "the raters rated different numbers of items";
constexpr const char* kTooFewReason = "there are fewer than 2 items";

// The reason two samples of paired values cannot be used, or nullptr.
const char* PairedProblem(std::span<const double> a, std::span<const double> b) {
  // The lengths are compared first, so that a.size() speaks for both samples from here on and the
  // callers can index b by a's positions.
  if (a.size() != b.size()) return kUnequalReason;
  if (a.size() < 2) return kTooFewReason;
  if (!AllFinite(a) || !AllFinite(b)) return kNotFiniteReason;
  return nullptr;
}

// A sign of 1 gives the items' sums, -1 their differences. b must be at least as long as a.
std::vector<double> Combined(std::span<const double> a, std::span<const double> b, double sign) {
  std::vector<double> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] + sign * b[i];
  return out;
}

}  // namespace

Computed<Icc> IccOfMoments(const TwoRaterMoments& m, std::string_view raters) {
  // With two raters the mean squares come from the items' sums and
  // differences: MS_s = var(a + b)/2, MS_e = var(a − b)/2, MS_r = n d̄²/2.
  const auto n = static_cast<double>(m.n);
  const double k = 2;
  const double msSubjects = m.sumVariance / 2;
  const double msError = m.differenceVariance / 2;
  const double msRaters = n * m.differenceMean * m.differenceMean / 2;
  if (!std::isfinite(msSubjects) || !std::isfinite(msError) || !std::isfinite(msRaters))
    return Computed<Icc>::NotComputableBecause(kTooLargeReason);
  // Items 1, 3, 5 against 2, 3, 7 have sums 3, 6, 12 and differences -1, 0, -2, so MS_s = 10.5,
  // MS_e = 0.5 and MS_r = 1.5. The denominator is 10.5 + 0.5 + 2 * (1.5 - 0.5) / 3 = 11.67 and the
  // ICC 10 / 11.67 = 0.857. For 1, 3 against 3, 1 it is 0 + 4 + 2 * (0 - 4) / 2 = 0.
  const double denominator = msSubjects + (k - 1) * msError + k * (msRaters - msError) / n;
  // 0 when every value is the same, and also with two items whose totals
  // are equal and whose differences cancel (1, 3 against 3, 1).
  if (!(denominator > 0))
    return Computed<Icc>::NotComputableBecause(msError == 0 ? std::string(kAllEqualReason)
                                                            : "it is 0 over 0: the items' totals are equal and the " +
                                                                  std::string(raters) + "' differences cancel");
  // The inference starts out as a reason and is replaced below only when there is a residual to
  // divide by. Raters who differ by a constant, as 1, 2, 3 against 2, 3, 4, keep the reason but
  // still get an ICC.
  Icc icc{(msSubjects - msError) / denominator,
          msSubjects,
          msRaters,
          msError,
          m.n,
          Computed<IccInference>::NotComputableBecause("the " + std::string(raters) + "' differences do not vary")};
  if (msError > 0) icc.inference = IccTest(icc);
  return Computed<Icc>::Of(icc);
}

Computed<Icc> IntraclassCorrelation(std::span<const double> a, std::span<const double> b) {
  if (const char* problem = PairedProblem(a, b)) return Computed<Icc>::NotComputableBecause(problem);
  const Moments s = SampleMoments(Combined(a, b, 1));
  const Moments d = SampleMoments(Combined(a, b, -1));
  return IccOfMoments({a.size(), s.variance, d.mean, d.variance}, "raters");
}

Computed<IccInference> IccTest(const Icc& icc) {
  const auto n = static_cast<double>(icc.n);
  const double k = 2;
  const double rho = icc.icc;
  IccInference out;
  // In the example of IccOfMoments F is 10.5 / 0.5 = 21 on 2 and 2 degrees of freedom, with p = 1
  // / 22 = 0.045.
  out.f = icc.msSubjects / icc.msError;
  if (!std::isfinite(out.f))
    return Computed<IccInference>::NotComputableBecause("the F ratio is too large for a number");
  out.df1 = n - 1;
  out.df2 = (n - 1) * (k - 1);
  out.p = FUpper(out.f, out.df1, out.df2);
  // The degrees of freedom of the approximate F for the interval.
  const double raters = icc.msRaters / icc.msError;
  // The same example has rho = 6/7 and a raters ratio of 3, which gives base = 27/7, top = 9 and v
  // of about 2.39.
  const double base = n * (1 + (k - 1) * rho) - k * rho;
  const double top = k * rho * raters + base;
  const double v = (k - 1) * (n - 1) * top * top / ((n - 1) * k * k * rho * rho * raters * raters + base * base);
  // The negated comparison also catches a NaN from 0 / 0. F and p do not depend on v, so they are
  // still returned and only the interval carries a reason.
  if (!(v > 0) || !std::isfinite(v)) {
    out.interval = Computed<IccInterval>::NotComputableBecause("its approximate degrees of freedom are not positive");
    return Computed<IccInference>::Of(out);
  }
  // The degrees of freedom are swapped between the two calls: lowerF is the reciprocal of the
  // 0.025 quantile of F(n - 1, v), so both tails can be had from the 0.975 quantile.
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

Computed<Kappa> KappaOfCounts(const LabelCounts& counts, std::string_view items, std::string_view raters) {
  std::int64_t n = 0;
  for (const auto& entry : counts) n += entry.second;
  if (n == 0) return Computed<Kappa>::NotComputableBecause("there are no " + std::string(items));
  // N² below must fit in 64 bits.
  if (n > 3'000'000'000) return Computed<Kappa>::NotComputableBecause("there are too many " + std::string(items));
  // Per label: items the first rater gave it, items the second gave it.
  std::map<int, std::pair<std::int64_t, std::int64_t>> margins;
  std::int64_t same = 0;
  for (const auto& [labels, count] : counts) {
    // A label that only one rater used gets an entry with 0 on the other side. It adds nothing to
    // `chance` but counts among the categories.
    margins[labels.first].first += count;
    margins[labels.second].second += count;
    if (labels.first == labels.second) same += count;
  }
  // In whole numbers: N Σ nᵢᵢ, Σ rowᵢ colᵢ and N², so that pₑ = 1 is exact.
  std::int64_t chance = 0;
  for (const auto& [label, marginCounts] : margins) chance += marginCounts.first * marginCounts.second;
  const std::int64_t square = n * n;
  if (chance == square)
    return Computed<Kappa>::NotComputableBecause("both " + std::string(raters) +
                                                 " gave every item one and the same label");
  Kappa kappa;
  kappa.n = static_cast<std::size_t>(n);
  kappa.categories = margins.size();
  kappa.agreement = static_cast<double>(same) / static_cast<double>(n);
  kappa.expected = static_cast<double>(chance) / static_cast<double>(square);
  // Numerator and denominator are both scaled by N². With counts (1,1): 4, (1,2): 1 and (2,2): 5,
  // n is 10, same is 9 and chance is 5 * 4 + 5 * 6 = 50, so kappa = (90 - 50) / (100 - 50) = 0.8.
  kappa.kappa = static_cast<double>(n * same - chance) / static_cast<double>(square - chance);
  return Computed<Kappa>::Of(kappa);
}

Computed<Kappa> CohenKappa(std::span<const int> a, std::span<const int> b) {
  // Two empty sequences pass this check and get their reason from KappaOfCounts.
  if (a.size() != b.size()) return Computed<Kappa>::NotComputableBecause(kUnequalReason);
  LabelCounts counts;
  for (std::size_t i = 0; i < a.size(); ++i) ++counts[{a[i], b[i]}];
  return KappaOfCounts(counts, "items", "raters");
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
  if (squaresA == 0 || squaresB == 0) return Computed<double>::NotComputableBecause("a rater's values are all equal");
  // Dividing by one root at a time keeps the product of the two sums from overflowing, as 1e200 *
  // 1e200 would. The clamp takes off rounding that would put r slightly beyond 1 or -1.
  return Computed<double>::Of(std::clamp(cross / std::sqrt(squaresA) / std::sqrt(squaresB), -1.0, 1.0));
}

Computed<BlandAltman> BlandAltmanLimits(std::span<const double> a, std::span<const double> b) {
  if (const char* problem = PairedProblem(a, b)) return Computed<BlandAltman>::NotComputableBecause(problem);
  const Moments d = SampleMoments(Combined(a, b, -1));
  // Finite inputs can still overflow when they are subtracted or squared, so the moments are
  // checked again.
  if (!std::isfinite(d.mean) || !std::isfinite(d.variance))
    return Computed<BlandAltman>::NotComputableBecause(kTooLargeReason);
  BlandAltman out;
  out.meanDifference = d.mean;
  out.sdDifference = std::sqrt(d.variance);
  // Differences of -1, 0, -2 have mean -1 and sd 1, so the limits are -2.96 and 0.96.
  out.lower = d.mean - 1.96 * out.sdDifference;
  out.upper = d.mean + 1.96 * out.sdDifference;
  out.n = a.size();
  return Computed<BlandAltman>::Of(out);
}

}  // namespace vigilon::stats
