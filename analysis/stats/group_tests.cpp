/*
 * Tests whether groups of values differ, by ranks (Kruskal-Wallis, rank sum) or by means (Welch).
 * Samples that are too small and values that are not finite are turned away with a reason before
 * any arithmetic. The two rank tests pool the values in group order, have RankWithTies rank the
 * pool once and read the ranks back by position, so pooling and reading must keep the same order.
 * Welch's test builds on SampleMoments. The p values come from upper tails, so that small ones
 * keep their digits.
 */
#include "analysis/stats/group_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/stats/descriptive.h"
#include "analysis/stats/distributions.h"
#include "analysis/stats/ranks.h"
#include "analysis/stats/sample_checks.h"

namespace vigilon::stats {

Computed<KruskalWallis> KruskalWallisTest(std::span<const std::vector<double>> groups) {
  const std::vector<std::span<const double>> views(groups.begin(), groups.end());
  // The views live only for this call, which is enough: the result holds no span of the values.
  return KruskalWallisTest(std::span<const std::span<const double>>(views));
}

Computed<KruskalWallis> KruskalWallisTest(std::span<const std::span<const double>> groups) {
  using Result = Computed<KruskalWallis>;
  if (groups.size() < 2) return Result::NotComputableBecause("there are fewer than 2 groups");
  std::vector<double> pooled;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].empty()) return Result::NotComputableBecause("group " + std::to_string(g + 1) + " has no values");
    if (!AllFinite(groups[g])) return Result::NotComputableBecause(kNotFiniteReason);
    pooled.insert(pooled.end(), groups[g].begin(), groups[g].end());
  }
  const Ranking ranking = RankWithTies(pooled);
  const auto n = static_cast<double>(pooled.size());
  // Two non-empty groups give n ≥ 2, so the divisor is not 0. With all values equal tieTerm is n³
  // − n and the correction 0; ranks 1, 2.5, 2.5, 4 give 1 − 6/60 = 0.9.
  const double correction = 1 - ranking.tieTerm / (n * n * n - n);
  if (!(correction > 0)) return Result::NotComputableBecause(kAllEqualReason);
  // Σ nᵢ (R̄ᵢ − (N+1)/2)²: the same as Σ Rᵢ²/nᵢ − N(N+1)²/4, without its cancellation.
  const double middle = (n + 1) / 2;
  double spread = 0;
  // Where the current group's ranks begin in the pool.
  std::size_t at = 0;
  for (const auto& group : groups) {
    double rankSum = 0;
    for (std::size_t i = 0; i < group.size(); ++i) rankSum += ranking.ranks[at + i];
    at += group.size();
    const auto size = static_cast<double>(group.size());
    const double off = rankSum / size - middle;
    spread += size * off * off;
  }
  KruskalWallis result;
  // Groups {1, 2} and {3, 4} have mean ranks 1.5 and 3.5 about a middle of 2.5: spread 4, H =
  // 12/20 · 4 = 2.4.
  result.statistic = 12 / (n * (n + 1)) * spread / correction;
  result.df = static_cast<double>(groups.size() - 1);
  result.p = ChiSquareUpper(result.statistic, result.df);
  result.groups = groups.size();
  result.n = pooled.size();
  return Result::Of(result);
}

Computed<RankSum> RankSumTest(std::span<const double> x, std::span<const double> y) {
  using Result = Computed<RankSum>;
  if (x.empty() || y.empty()) return Result::NotComputableBecause("a sample has no values");
  if (!AllFinite(x) || !AllFinite(y)) return Result::NotComputableBecause(kNotFiniteReason);
  std::vector<double> pooled(x.begin(), x.end());
  pooled.insert(pooled.end(), y.begin(), y.end());
  const Ranking ranking = RankWithTies(pooled);
  const auto nx = static_cast<double>(x.size());
  const auto ny = static_cast<double>(y.size());
  const double n = nx + ny;
  double rankSum = 0;
  // x was pooled first, so its ranks come first.
  for (std::size_t i = 0; i < x.size(); ++i) rankSum += ranking.ranks[i];
  const double variance = nx * ny / 12 * ((n + 1) - ranking.tieTerm / (n * (n - 1)));
  if (!(variance > 0)) return Result::NotComputableBecause(kAllEqualReason);
  RankSum result;
  result.statistic = rankSum - nx * (nx + 1) / 2;
  const double off = result.statistic - nx * ny / 2;
  // The half step goes towards 0 and cannot pass it, as `off` is a multiple of ½: x = {1, 2}, y =
  // {3, 4} give W = 0, off = −2, then −1.5.
  const double continuity = off > 0 ? 0.5 : off < 0 ? -0.5 : 0;
  result.z = (off - continuity) / std::sqrt(variance);
  result.p = std::min(1.0, 2 * NormalUpper(std::abs(result.z)));
  return Result::Of(result);
}

Computed<WelchT> WelchTTest(std::span<const double> x, std::span<const double> y) {
  using Result = Computed<WelchT>;
  if (x.size() < 2 || y.size() < 2) return Result::NotComputableBecause("a sample has fewer than 2 values");
  if (!AllFinite(x) || !AllFinite(y)) return Result::NotComputableBecause(kNotFiniteReason);
  const Moments mx = SampleMoments(x);
  const Moments my = SampleMoments(y);
  const double vx = mx.variance / static_cast<double>(x.size());
  const double vy = my.variance / static_cast<double>(y.size());
  const double se = std::sqrt(vx + vy);
  if (!std::isfinite(se) || !std::isfinite(mx.mean) || !std::isfinite(my.mean))
    return Result::NotComputableBecause(kTooLargeReason);
  // With both means 0 the relative bound is 0 and `<` cannot hold, hence the separate test for se
  // == 0.
  if (se < 10 * std::numeric_limits<double>::epsilon() * std::max(std::abs(mx.mean), std::abs(my.mean)) || se == 0)
    return Result::NotComputableBecause("the data are essentially constant");
  WelchT result;
  result.meanX = mx.mean;
  result.meanY = my.mean;
  result.statistic = (mx.mean - my.mean) / se;
  // One constant sample is allowed: with vy = 0 this comes to x.size() − 1.
  result.df = (vx + vy) * (vx + vy) /
              (vx * vx / static_cast<double>(x.size() - 1) + vy * vy / static_cast<double>(y.size() - 1));
  result.p = std::min(1.0, 2 * StudentTUpper(std::abs(result.statistic), result.df));
  const double reach = StudentTQuantile(0.975, result.df);
  result.lower = (result.statistic - reach) * se;
  result.upper = (result.statistic + reach) * se;
  return Result::Of(result);
}

}  // namespace vigilon::stats
