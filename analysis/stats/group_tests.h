#pragma once
// Tests of a difference between groups of values: Kruskal-Wallis over k
// groups; for two groups the Wilcoxon rank sum (Mann-Whitney) test and
// Welch's t test. Each result names its method as R prints it.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/stats/computed.h"

namespace vigilon::stats {

inline constexpr std::string_view kKruskalWallisMethod = "Kruskal-Wallis rank sum test";
inline constexpr std::string_view kRankSumMethod = "Wilcoxon rank sum test with continuity correction";
inline constexpr std::string_view kWelchMethod = "Welch Two Sample t-test";

struct KruskalWallis {
  std::string_view method = kKruskalWallisMethod;
  double statistic = 0;  // H, divided by the tie correction
  double df = 0;         // groups − 1
  double p = 0;          // P(χ²(df) > H)
  std::size_t groups = 0;
  std::size_t n = 0;
};

// H = 12/(N(N+1)) Σ nᵢ (R̄ᵢ − (N+1)/2)² / (1 − Σ(t³ − t)/(N³ − N)) over the
// mid-ranks of the pooled values, as R's kruskal.test. Not computable with
// fewer than 2 groups, an empty group, all values equal, or a value that is
// NaN or infinite.
Computed<KruskalWallis> KruskalWallisTest(std::span<const std::span<const double>> groups);
Computed<KruskalWallis> KruskalWallisTest(std::span<const std::vector<double>> groups);

struct RankSum {
  std::string_view method = kRankSumMethod;
  double statistic = 0;  // W = Σ ranks of x − nₓ(nₓ + 1)/2 (R's W, scipy's U of x)
  double z = 0;          // (W − nₓn_y/2 ∓ ½) / σ, σ with the tie correction
  double p = 0;          // two-sided, 2 P(Z > |z|)
};

// The rank sum test by the normal approximation with continuity and tie
// corrections, as R's wilcox.test(x, y, correct = TRUE, exact = FALSE):
// σ² = nₓn_y/12 ((N + 1) − Σ(t³ − t)/(N(N − 1))). Not computable when a
// sample is empty, all values are equal, or a value is NaN or infinite.
Computed<RankSum> RankSumTest(std::span<const double> x, std::span<const double> y);

struct WelchT {
  std::string_view method = kWelchMethod;
  double statistic = 0;  // t = (x̄ − ȳ) / se, se² = sₓ²/nₓ + s_y²/n_y
  double df = 0;         // Welch-Satterthwaite: se⁴ / ((sₓ²/nₓ)²/(nₓ − 1) + (s_y²/n_y)²/(n_y − 1))
  double p = 0;          // two-sided, 2 P(T > |t|)
  double meanX = 0;
  double meanY = 0;
  double lower = 0;  // 95% interval of x̄ − ȳ: x̄ − ȳ ∓ t₀.₉₇₅(df) se
  double upper = 0;
};

// Welch's two-sample t test, as R's t.test(x, y). Not computable when a
// sample has fewer than 2 values, when se is below 10 ε max(|x̄|, |ȳ|) (the
// data are essentially constant, as R says), or a value is NaN or infinite.
Computed<WelchT> WelchTTest(std::span<const double> x, std::span<const double> y);

}  // namespace vigilon::stats
