#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/agreement/streaming.h"
#include "analysis/stats/agreement.h"
#include "analysis/stats/contingency.h"
#include "analysis/stats/descriptive.h"
#include "analysis/stats/distributions.h"
#include "analysis/stats/group_tests.h"
#include "analysis/stats/ranks.h"

namespace vigilon::stats {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

// |actual − expected| within `relative` of |expected|.
::testing::AssertionResult Near(double actual, double expected, double relative) {
  if (actual == expected || std::abs(actual - expected) <= relative * std::abs(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not " << expected << " (relative difference "
                                       << std::abs(actual - expected) / std::abs(expected) << ")";
}

template <class T>
void ExpectNotComputable(const Computed<T>& result, const char* what) {
  EXPECT_FALSE(result.IsComputable()) << what;
  EXPECT_FALSE(result.Reason().empty()) << what;
  EXPECT_THROW(result.Value(), NotComputable) << what;
}

// The distributions against closed forms and identities between them, out into the far tails.

TEST(StatsDistributions, LogGammaMeetsFactorialsAndItsRecurrence) {
  double factorial = 1;
  for (int n = 1; n <= 30; ++n) {
    EXPECT_NEAR(LogGamma(n), std::log(factorial), 1e-14 * std::max(1.0, std::log(factorial))) << n;
    factorial *= n;
  }
  EXPECT_TRUE(Near(LogGamma(0.5), 0.5 * std::log(kPi), 1e-14));
  // Across the shift to 10 and well beyond it: ln Γ(x + 1) = ln Γ(x) + ln x.
  for (double x : {1e-8, 0.3, 2.5, 9.25, 9.999, 10.0, 17.5, 1e3, 1e7})
    EXPECT_NEAR(LogGamma(x + 1), LogGamma(x) + std::log(x),
                4e-15 * std::max({1.0, std::abs(LogGamma(x)), std::abs(LogGamma(x + 1))}))
        << x;
  EXPECT_TRUE(std::isnan(LogGamma(0)));
  EXPECT_TRUE(std::isnan(LogGamma(-1.5)));
}

TEST(StatsDistributions, LogBetaKeepsItsDigitsForLargeArguments) {
  // B(a, b + 1) = B(a, b) b / (a + b), to the last digits of ln B, while the
  // three log-gammas of the definition, far larger, would cancel.
  for (double a : {0.5, 3.0, 15.0, 400.0, 1e6})
    for (double b : {0.5, 12.0, 250.0, 1e5}) {
      EXPECT_NEAR(LogBeta(a, b + 1) - LogBeta(a, b), std::log(b / (a + b)),
                  1e-15 * std::max(1.0, std::abs(LogBeta(a, b))))
          << a << " " << b;
      EXPECT_EQ(LogBeta(a, b), LogBeta(b, a));
    }
  EXPECT_TRUE(Near(LogBeta(2, 3), std::log(1.0 / 12), 1e-14));
}

TEST(StatsDistributions, ChiSquareTailsMatchClosedForms) {
  for (double x : {1e-10, 0.5, 3.0, 40.0, 300.0, 700.0, 1400.0}) {
    // Two degrees of freedom: e^(−x/2).
    EXPECT_TRUE(Near(ChiSquareUpper(x, 2), std::exp(-x / 2), 2e-14)) << x;
    // One: P(|Z| > √x), from the error function rather than the incomplete gamma.
    EXPECT_TRUE(Near(ChiSquareUpper(x, 1), std::erfc(std::sqrt(x / 2)), 1e-12)) << x;
    // An even number 2m: the Poisson sum e^(−x/2) Σ_{j<m} (x/2)^j / j!,
    // both sides of the incomplete gamma's peak for m = 15 and 40.
    for (int m : {15, 40}) {
      double term = std::exp(-x / 2);
      double sum = 0;
      for (int j = 0; j < m; ++j) {
        sum += term;
        term *= x / 2 / (j + 1);
      }
      if (sum > 1e-290) {
        EXPECT_TRUE(Near(ChiSquareUpper(x, 2 * m), sum, 1e-12)) << x << " " << 2 * m;
      }
    }
  }
  for (double df : {0.5, 1.0, 9.0, 31.0, 120.0})
    for (double x : {0.2, 1.0, df, 3 * df}) {
      EXPECT_NEAR(RegularizedGammaP(df / 2, x / 2) + RegularizedGammaQ(df / 2, x / 2), 1, 1e-15);
    }
  EXPECT_EQ(ChiSquareUpper(0, 3), 1);
  EXPECT_EQ(ChiSquareUpper(-2, 3), 1);
  EXPECT_EQ(ChiSquareUpper(kInf, 3), 0);
  EXPECT_TRUE(std::isnan(ChiSquareUpper(1, 0)));
  EXPECT_TRUE(std::isnan(ChiSquareUpper(kNaN, 2)));
}

TEST(StatsDistributions, NormalAgreesWithTheChiSquareOfOneDegree) {
  for (double z : {0.0, 0.01, 1.0, 1.96, 5.0, 12.0, 30.0, 37.0}) {
    EXPECT_TRUE(Near(NormalUpper(z), 0.5 * ChiSquareUpper(z * z, 1), 1e-12)) << z;
    EXPECT_EQ(NormalCdf(-z), NormalUpper(z));
    EXPECT_NEAR(NormalCdf(z) + NormalUpper(z), 1, 1e-16);
  }
  EXPECT_EQ(NormalUpper(0), 0.5);
}

TEST(StatsDistributions, StudentTMatchesItsClosedFormsAndSymmetry) {
  for (double t : {1e-6, 0.1, 1.0, 10.0, 1e3, 1e8, 1e200}) {
    // One degree of freedom is the Cauchy distribution: P(T > t) = atan(1/t)/π.
    EXPECT_TRUE(Near(StudentTUpper(t, 1), std::atan(1 / t) / kPi, 1e-13)) << t;
    // Two: P(T > t) = ½(1 − t/√(2 + t²)) = 1/(√(2 + t²)(√(2 + t²) + t)).
    const double root = std::sqrt(2 + t * t);
    if (std::isfinite(root * root)) {
      EXPECT_TRUE(Near(StudentTUpper(t, 2), 1 / (root * (root + t)), 1e-13)) << t;
    }
    for (double df : {1.0, 3.5, 30.0, 1e4, 1e7}) {
      EXPECT_EQ(StudentTCdf(-t, df), StudentTUpper(t, df));
      EXPECT_NEAR(StudentTCdf(t, df) + StudentTUpper(t, df), 1, 1e-15);
    }
  }
  EXPECT_EQ(StudentTUpper(0, 5), 0.5);
  // Many degrees of freedom approach the normal.
  EXPECT_TRUE(Near(StudentTUpper(2, 1e12), NormalUpper(2), 1e-9));
  EXPECT_EQ(StudentTUpper(2, kInf), NormalUpper(2));
  EXPECT_TRUE(std::isnan(StudentTUpper(1, -1)));
}

TEST(StatsDistributions, FMatchesTheBetaAndTheT) {
  for (double f : {1e-6, 0.05, 0.7, 1.0, 4.0, 60.0, 1e4}) {
    // F(1, ν) is T(ν)²; F(2, ν) has the tail (1 + 2f/ν)^(−ν/2).
    for (double v : {1.0, 4.0, 40.0, 3000.0}) {
      EXPECT_TRUE(Near(FUpper(f, 1, v), 2 * StudentTUpper(std::sqrt(f), v), 1e-12)) << f << " " << v;
      EXPECT_TRUE(Near(FUpper(f, 2, v), std::exp(-v / 2 * std::log1p(2 * f / v)), 1e-12)) << f << " " << v;
    }
    // 1/F is F with the degrees of freedom exchanged.
    for (double d1 : {2.5, 24.0, 300.0})
      for (double d2 : {1.0, 30.0, 700.0}) {
        EXPECT_TRUE(Near(FCdf(f, d1, d2), FUpper(1 / f, d2, d1), 1e-13)) << f << " " << d1 << " " << d2;
        EXPECT_TRUE(Near(FUpper(f, d1, d2), RegularizedBeta(d2 / (d1 * f + d2), d2 / 2, d1 / 2), 1e-13));
      }
  }
  EXPECT_EQ(FUpper(0, 3, 4), 1);
  EXPECT_EQ(FUpper(kInf, 3, 4), 0);
}

TEST(StatsDistributions, IncompleteBetaOfWholeArgumentsIsABinomialTail) {
  // I_x(a, b) = P(X ≥ a) for X binomial(a + b − 1, x): here a, b ≥ 10,
  // where the factor in front is written around the peak.
  const int a = 30;
  const int b = 20;
  const int n = a + b - 1;
  for (double x : {0.05, 0.3, 0.55, 0.6, 0.62, 0.8, 0.97}) {
    double tail = 0;
    for (int j = a; j <= n; ++j)
      tail += std::exp(LogGamma(n + 1) - LogGamma(j + 1) - LogGamma(n - j + 1) + j * std::log(x) +
                       (n - j) * std::log1p(-x));
    EXPECT_TRUE(Near(RegularizedBeta(x, a, b), tail, 1e-12)) << x;
    EXPECT_NEAR(RegularizedBeta(x, a, b) + RegularizedBetaComplement(x, a, b), 1, 1e-15);
    EXPECT_TRUE(Near(RegularizedBeta(x, a, b), RegularizedBetaComplement(1 - x, b, a), 1e-12));
  }
  // I_½(a, a) = ½ whatever the size, where the factor's logarithms are
  // largest and would cancel but for the form around the peak.
  for (double size : {12.0, 500.0, 1e4, 1e6}) {
    EXPECT_TRUE(Near(RegularizedBeta(0.5, size, size), 0.5, 1e-13)) << size;
    EXPECT_TRUE(Near(FCdf(1, 2 * size, 2 * size), 0.5, 1e-13)) << size;
  }
  EXPECT_EQ(RegularizedBeta(0, 2, 3), 0);
  EXPECT_EQ(RegularizedBeta(1, 2, 3), 1);
  EXPECT_TRUE(std::isnan(RegularizedBeta(1.5, 2, 3)));
}

TEST(StatsDistributions, QuantilesInvertTheirDistributions) {
  for (double p : {1e-12, 1e-3, 0.025, 0.3, 0.5, 0.7, 0.975, 1 - 1e-9}) {
    // The Cauchy quantile: tan(π(p − ½)) = −1/tan(πp) = 1/tan(π(1 − p)).
    const double cauchy = p == 0.5 ? 0 : p < 0.5 ? -1 / std::tan(kPi * p) : 1 / std::tan(kPi * (1 - p));
    EXPECT_TRUE(Near(StudentTQuantile(p, 1), cauchy, 1e-12)) << p;
    // F(2, 2): P(F ≤ f) = f/(1 + f).
    EXPECT_TRUE(Near(FQuantile(p, 2, 2), p / (1 - p), 1e-12)) << p;
    for (double df : {1.0, 3.5, 30.0, 1e4}) {
      const double t = StudentTQuantile(p, df);
      const double tail = p < 0.5 ? StudentTCdf(t, df) : StudentTUpper(t, df);
      EXPECT_TRUE(Near(tail, p < 0.5 ? p : 1 - p, 1e-12)) << p << " " << df;
      if (p >= 1e-3) {
        EXPECT_TRUE(Near(StudentTQuantile(1 - p, df), -t, 1e-12));
      }
    }
    for (double d1 : {1.0, 5.0, 48.5})
      for (double d2 : {2.0, 17.0, 600.0}) {
        const double f = FQuantile(p, d1, d2);
        const double tail = p < 0.5 ? FCdf(f, d1, d2) : FUpper(f, d1, d2);
        EXPECT_TRUE(Near(tail, p < 0.5 ? p : 1 - p, 1e-12)) << p << " " << d1 << " " << d2;
      }
  }
  EXPECT_EQ(StudentTQuantile(0, 3), -kInf);
  EXPECT_EQ(StudentTQuantile(1, 3), kInf);
  EXPECT_EQ(FQuantile(0, 3, 4), 0);
  EXPECT_EQ(FQuantile(1, 3, 4), kInf);
  EXPECT_TRUE(std::isnan(FQuantile(1.2, 3, 4)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(kNaN, 3)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(0.5, 0)));
}

// Descriptive statistics.

TEST(StatsDescribe, SmallSamplesByTheDefinitions) {
  const auto none = Describe(std::vector<double>{});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->n, 0u);
  EXPECT_FALSE(none->mean || none->median || none->min || none->sd);

  const auto one = Describe(std::vector<double>{5});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->mean, 5);
  EXPECT_EQ(one->q1, 5);
  EXPECT_EQ(one->q3, 5);
  EXPECT_FALSE(one->sd);
  EXPECT_FALSE(one->sem);

  const auto two = Describe(std::vector<double>{2, 1});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->median, 1.5);
  EXPECT_EQ(two->q1, 1.25);  // h = ¼: a quarter of the way from 1 to 2
  EXPECT_EQ(two->q3, 1.75);
  EXPECT_DOUBLE_EQ(*two->sd, std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(*two->sem, 0.5);

  // Sorted 1 1 3 4 5: h = 1, 2, 3 fall on order statistics; squares of
  // the deviations from 2.8 sum to 12.8.
  const auto five = Describe(std::vector<double>{3, 1, 4, 1, 5});
  ASSERT_TRUE(five);
  EXPECT_DOUBLE_EQ(*five->mean, 2.8);
  EXPECT_DOUBLE_EQ(*five->sd, std::sqrt(3.2));
  EXPECT_EQ(five->q1, 1);
  EXPECT_EQ(five->median, 3);
  EXPECT_EQ(five->q3, 4);
  EXPECT_EQ(five->min, 1);
  EXPECT_EQ(five->max, 5);
  // Between order statistics: h = 0.4 × 4 = 1.6, from 1 towards 3.
  EXPECT_DOUBLE_EQ(Quantile(std::vector<double>{3, 1, 4, 1, 5}, 0.4).Value(), 2.2);
}

TEST(StatsDescribe, KeepsItsDigitsFarFromZero) {
  // A one-pass Σx² − n x̄² loses everything here; so does a plain sum of 1e16 + 1 − 1e16.
  const std::vector<double> offset = {1e12 + 4, 1e12 + 7, 1e12 + 13, 1e12 + 16};
  const auto d = Describe(offset);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d->mean, 1e12 + 10);
  EXPECT_TRUE(Near(*d->sd * *d->sd, 30, 1e-12));
  EXPECT_TRUE(Near(*Describe(std::vector<double>{1e16, 1, -1e16})->mean, 1.0 / 3, 1e-15));
}

TEST(StatsDescribe, RefusesValuesThatAreNotNumbers) {
  ExpectNotComputable(Describe(std::vector<double>{1, kNaN}), "NaN");
  ExpectNotComputable(Describe(std::vector<double>{1, kInf}), "infinity");
  ExpectNotComputable(Describe(std::vector<double>{1e308, 1e308}), "overflowing sum");
  ExpectNotComputable(Quantile(std::vector<double>{}, 0.5), "no values");
  ExpectNotComputable(Quantile(std::vector<double>{1, 2}, 1.5), "p above 1");
  ExpectNotComputable(Quantile(std::vector<double>{1, 2}, kNaN), "p NaN");
}

TEST(StatsRanks, TiesShareTheirMeanRank) {
  const Ranking r = RankWithTies(std::vector<double>{10, 20, 20, 30, 20, 5});
  EXPECT_EQ(r.ranks, (std::vector<double>{2, 4, 4, 6, 4, 1}));
  EXPECT_EQ(r.tieTerm, 24);  // one run of three: 27 − 3
}

// Group tests.

const std::vector<double> kTiedX = {1, 2, 2, 3, 3, 3, 7, 8.5};
const std::vector<double> kTiedY = {2, 3, 4, 4, 5, 8.5, 9, 9, 10, 11};

TEST(StatsKruskalWallis, SmallCasesByTheDefinition) {
  // Ranks 1 2 | 3 4: mean ranks 1.5 and 3.5 around 2.5, H = 12/20 × 4.
  const std::vector<std::vector<double>> two = {{1, 2}, {3, 4}};
  const auto k = KruskalWallisTest(two);
  ASSERT_TRUE(k);
  EXPECT_DOUBLE_EQ(k->statistic, 2.4);
  EXPECT_EQ(k->df, 1);
  EXPECT_TRUE(Near(k->p, std::erfc(std::sqrt(1.2)), 1e-14));
  EXPECT_EQ(k->method, "Kruskal-Wallis rank sum test");
  // Groups of one value each: H = 2 on 2 degrees of freedom, p = e^(−1).
  const std::vector<std::vector<double>> ones = {{7}, {3}, {5}};
  const auto single = KruskalWallisTest(ones);
  ASSERT_TRUE(single);
  EXPECT_DOUBLE_EQ(single->statistic, 2);
  EXPECT_TRUE(Near(single->p, std::exp(-1.0), 1e-14));
}

TEST(StatsKruskalWallis, OfTwoGroupsIsTheSquaredRankSumZ) {
  // With ties: H equals z² of the rank sum test without its continuity
  // correction, each with its own tie correction.
  const std::vector<std::vector<double>> groups = {kTiedX, kTiedY};
  const auto k = KruskalWallisTest(groups);
  const auto w = RankSumTest(kTiedX, kTiedY);
  ASSERT_TRUE(k && w);
  const double off = w->statistic - 8.0 * 10 / 2;
  const double uncorrected = w->z * off / (off - (off > 0 ? 0.5 : -0.5));
  EXPECT_TRUE(Near(k->statistic, uncorrected * uncorrected, 1e-13));
}

TEST(StatsKruskalWallis, DependsOnlyOnTheOrderOfTheValues) {
  std::vector<std::vector<double>> groups = {kTiedX, kTiedY, {0.5, 6, 6, 12}};
  const auto k = KruskalWallisTest(groups);
  ASSERT_TRUE(k);
  for (auto& g : groups)
    for (double& v : g) v = std::exp(v / 3) - 40;  // increasing
  std::swap(groups[0], groups[2]);
  const auto moved = KruskalWallisTest(groups);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(Near(moved->statistic, k->statistic, 1e-14));
  EXPECT_EQ(moved->df, 2);
}

TEST(StatsKruskalWallis, DegenerateInputIsNotComputable) {
  const std::vector<std::vector<double>> oneGroup = {{1, 2, 3}};
  const std::vector<std::vector<double>> emptyGroup = {{1, 2}, {}, {3}};
  const std::vector<std::vector<double>> equal = {{4, 4}, {4, 4, 4}};
  const std::vector<std::vector<double>> notNumber = {{1, kNaN}, {2, 3}};
  ExpectNotComputable(KruskalWallisTest(oneGroup), "one group");
  ExpectNotComputable(KruskalWallisTest(emptyGroup), "an empty group");
  EXPECT_EQ(KruskalWallisTest(emptyGroup).Reason(), "group 2 has no values");
  ExpectNotComputable(KruskalWallisTest(equal), "all equal");
  ExpectNotComputable(KruskalWallisTest(notNumber), "NaN");
}

TEST(StatsRankSum, CountsPairsAndIsSymmetric) {
  const auto w = RankSumTest(kTiedX, kTiedY);
  ASSERT_TRUE(w);
  // W is the number of pairs with x above y, a tie counting half.
  double pairs = 0;
  for (double x : kTiedX)
    for (double y : kTiedY) pairs += x > y ? 1 : x == y ? 0.5 : 0;
  EXPECT_EQ(w->statistic, pairs);
  EXPECT_EQ(w->method, "Wilcoxon rank sum test with continuity correction");
  const auto back = RankSumTest(kTiedY, kTiedX);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->statistic, 80 - pairs);
  EXPECT_TRUE(Near(back->p, w->p, 1e-15));
  EXPECT_TRUE(Near(w->p, 2 * NormalUpper(std::abs(w->z)), 1e-15));
  // Half a rank from the middle is no evidence at all: the correction brings z to 0.
  const auto middle = RankSumTest(std::vector<double>{2.5}, std::vector<double>{1, 2, 3});
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->statistic, 2);  // ½ above n_x n_y / 2
  EXPECT_EQ(middle->z, 0);
  EXPECT_EQ(middle->p, 1);
}

TEST(StatsRankSum, OneValueEachIsEnoughButNotAllEqual) {
  EXPECT_TRUE(RankSumTest(std::vector<double>{1}, std::vector<double>{2}));
  ExpectNotComputable(RankSumTest(std::vector<double>{}, std::vector<double>{2}), "empty sample");
  ExpectNotComputable(RankSumTest(std::vector<double>{3, 3}, std::vector<double>{3}), "all equal");
  ExpectNotComputable(RankSumTest(std::vector<double>{kInf}, std::vector<double>{3}), "infinity");
}

TEST(StatsWelchT, DegreesOfFreedomAndTheInterval) {
  // Equal sizes and variances: df = 2(n − 1).
  const auto equal = WelchTTest(std::vector<double>{1, 2, 3}, std::vector<double>{11, 12, 13});
  ASSERT_TRUE(equal);
  EXPECT_DOUBLE_EQ(equal->df, 4);
  EXPECT_DOUBLE_EQ(equal->statistic, -10 / std::sqrt(2.0 / 3));
  EXPECT_EQ(equal->method, "Welch Two Sample t-test");
  // Unequal: s² = 1 and 10 over 3 and 5 values, df = (1/3 + 2)² / ((1/3)²/2 + 2²/4) = 98/19.
  const auto unequal = WelchTTest(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6, 8, 10});
  ASSERT_TRUE(unequal);
  EXPECT_DOUBLE_EQ(unequal->df, 98.0 / 19);
  const std::vector<std::vector<double>> pairs[] = {{kTiedX, kTiedY},
                                                    {{1, 2, 3, 4}, {2, 3.5, 9}},
                                                    {{0.1, 0.2}, {5, 100, 250, 7, 3}},
                                                    {{3, 3, 3, 4}, {3, 4, 5, 6, 7}}};
  for (const auto& pair : pairs) {
    const auto t = WelchTTest(pair[0], pair[1]);
    ASSERT_TRUE(t);
    // Between the smaller sample's n − 1 and n_x + n_y − 2.
    const double n1 = static_cast<double>(pair[0].size());
    const double n2 = static_cast<double>(pair[1].size());
    EXPECT_GE(t->df, std::min(n1, n2) - 1 - 1e-12);
    EXPECT_LE(t->df, n1 + n2 - 2 + 1e-12);
    EXPECT_TRUE(Near(t->p, 2 * StudentTUpper(std::abs(t->statistic), t->df), 1e-15));
    // The interval is centred on the difference and leaves out 0 exactly when p < 0.05.
    const double difference = t->meanX - t->meanY;
    EXPECT_NEAR((t->lower + t->upper) / 2, difference, 1e-12 * std::max(1.0, std::abs(difference)));
    EXPECT_EQ(t->lower > 0 || t->upper < 0, t->p < 0.05) << t->p;
    const auto swapped = WelchTTest(pair[1], pair[0]);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->statistic, -t->statistic);
    EXPECT_EQ(swapped->p, t->p);
  }
}

TEST(StatsWelchT, DegenerateInputIsNotComputable) {
  ExpectNotComputable(WelchTTest(std::vector<double>{1}, std::vector<double>{2, 3}), "n = 1");
  ExpectNotComputable(WelchTTest(std::vector<double>{5, 5, 5}, std::vector<double>{7, 7}), "both constant");
  ExpectNotComputable(WelchTTest(std::vector<double>{1, kNaN}, std::vector<double>{2, 3}), "NaN");
  // One constant sample is fine: the other carries the variance.
  EXPECT_TRUE(WelchTTest(std::vector<double>{5, 5, 5}, std::vector<double>{7, 8}));
}

// Agreement of two raters.

const std::vector<double> kRaterA = {9, 6, 8, 7, 10, 6, 5, 8.5};
const std::vector<double> kRaterB = {8, 5, 9, 6, 9.5, 4, 5, 7};

TEST(StatsIcc, AbsoluteAgreementPunishesABias) {
  const auto same = IntraclassCorrelation(kRaterA, kRaterA);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->icc, 1);
  ExpectNotComputable(same->inference, "no residual variance");
  double previous = 1;
  for (double bias : {0.5, 1.0, 3.0}) {
    std::vector<double> shifted = kRaterA;
    for (double& v : shifted) v += bias;
    const auto icc = IntraclassCorrelation(kRaterA, shifted);
    ASSERT_TRUE(icc);
    EXPECT_LT(icc->icc, previous) << bias;
    previous = icc->icc;
  }
}

TEST(StatsIcc, IntervalAndTestHoldTogether) {
  const auto icc = IntraclassCorrelation(kRaterA, kRaterB);
  ASSERT_TRUE(icc && icc->inference);
  const IccInference& test = *icc->inference;
  ASSERT_TRUE(test.interval);
  EXPECT_LT(test.interval->lower, icc->icc);
  EXPECT_GT(test.interval->upper, icc->icc);
  EXPECT_DOUBLE_EQ(test.f, icc->msSubjects / icc->msError);
  EXPECT_EQ(test.df1, 7);
  EXPECT_EQ(test.df2, 7);
  EXPECT_EQ(test.p, FUpper(test.f, 7, 7));
  // Neither the order of the raters nor the unit of the scores matters.
  std::vector<double> a = kRaterA;
  std::vector<double> b = kRaterB;
  for (double& v : a) v = 60 * v - 7;
  for (double& v : b) v = 60 * v - 7;
  const auto moved = IntraclassCorrelation(b, a);
  ASSERT_TRUE(moved && moved->inference && moved->inference->interval);
  EXPECT_TRUE(Near(moved->icc, icc->icc, 1e-13));
  EXPECT_TRUE(Near(moved->inference->interval->lower, test.interval->lower, 1e-12));
  EXPECT_TRUE(Near(moved->inference->interval->upper, test.interval->upper, 1e-12));
  EXPECT_TRUE(Near(moved->inference->p, test.p, 1e-12));
}

// Two items, one scored alike and one 0 against 0.05: the interval's
// approximate F has about 0.003 degrees of freedom, whose 0.975 quantile
// is beyond every double, so a bound would be ∞ / ∞. F and p stand.
TEST(StatsIcc, AnIntervalOfTooFewDegreesOfFreedomIsNotComputable) {
  const auto icc = IntraclassCorrelation(std::vector<double>{0, 0.03}, std::vector<double>{0.05, 0.03});
  ASSERT_TRUE(icc && icc->inference);
  EXPECT_TRUE(std::isfinite(icc->icc));
  EXPECT_DOUBLE_EQ(icc->inference->f, icc->msSubjects / icc->msError);
  EXPECT_EQ(icc->inference->p, FUpper(icc->inference->f, 1, 1));
  ExpectNotComputable(icc->inference->interval, "a bound of F quantiles beyond every double");
}

// A zero denominator says why: every value alike, or two items whose totals
// are equal and whose differences cancel, where the values are not alike.
// The array form and the form of pairs counted as they come give one reason.
TEST(StatsIcc, AZeroDenominatorIsToldForWhatItIs) {
  EXPECT_EQ(IntraclassCorrelation(std::vector<double>{4, 4, 4}, std::vector<double>{4, 4, 4}).Reason(),
            "all values are equal");
  EXPECT_EQ(IntraclassCorrelation(std::vector<double>{1, 3}, std::vector<double>{3, 1}).Reason(),
            "it is 0 over 0: the items' totals are equal and the raters' differences cancel");
  agreement::PairedMoments pairs;
  pairs.Add(1, 3);
  pairs.Add(3, 1);
  EXPECT_EQ(pairs.Icc().Reason(), "it is 0 over 0: the items' totals are equal and the observers' differences cancel");
}

TEST(StatsIcc, DegenerateInputIsNotComputable) {
  ExpectNotComputable(IntraclassCorrelation(std::vector<double>{1}, std::vector<double>{2}), "one item");
  ExpectNotComputable(IntraclassCorrelation(std::vector<double>{1, 2}, std::vector<double>{2}), "unequal");
  ExpectNotComputable(IntraclassCorrelation(std::vector<double>{3, 3}, std::vector<double>{3, 3}), "all equal");
  ExpectNotComputable(IntraclassCorrelation(std::vector<double>{3, kNaN}, std::vector<double>{3, 1}), "NaN");
}

TEST(StatsCohenKappa, ByTheDefinition) {
  struct Case {
    std::vector<int> a, b;
    double kappa, agreement;
  };
  const Case cases[] = {
      {{1, 2, 3, 1}, {1, 2, 3, 1}, 1, 1},
      {{1, 2, 1, 2}, {2, 1, 2, 1}, -1, 0},   // p₀ = 0, pₑ = ½
      {{1, 1, 2, 2}, {1, 2, 1, 2}, 0, 0.5},  // p₀ = pₑ = ½
      {{4, 4, 4, 4}, {4, 7, 4, 7}, 0, 0.5},  // one rater keeps one label: pₑ = ½
      {{1, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, (0.8 - 0.48) / 0.52, 0.8},
  };
  for (const Case& c : cases) {
    const auto k = CohenKappa(c.a, c.b);
    ASSERT_TRUE(k);
    EXPECT_DOUBLE_EQ(k->kappa, c.kappa);
    EXPECT_DOUBLE_EQ(k->agreement, c.agreement);
    // Neither the raters' order nor the names of the labels matter.
    std::vector<int> renamedA, renamedB;
    for (int v : c.a) renamedA.push_back(100 - 3 * v);
    for (int v : c.b) renamedB.push_back(100 - 3 * v);
    EXPECT_EQ(CohenKappa(renamedB, renamedA)->kappa, k->kappa);
  }
  ExpectNotComputable(CohenKappa(std::vector<int>{2, 2}, std::vector<int>{2, 2}), "one label");
  ExpectNotComputable(CohenKappa(std::vector<int>{}, std::vector<int>{}), "no items");
  ExpectNotComputable(CohenKappa(std::vector<int>{1, 2}, std::vector<int>{1}), "unequal");
}

TEST(StatsPearsonAndBlandAltman, ByTheirDefinitions) {
  std::vector<double> line;
  for (double v : kRaterA) line.push_back(-2 * v + 5);
  EXPECT_DOUBLE_EQ(PearsonCorrelation(kRaterA, line).Value(), -1);
  const double r = PearsonCorrelation(kRaterA, kRaterB).Value();
  EXPECT_GT(r, 0);
  EXPECT_LT(r, 1);
  std::vector<double> scaled;
  for (double v : kRaterB) scaled.push_back(1e6 * v + 3e9);
  EXPECT_TRUE(Near(PearsonCorrelation(kRaterA, scaled).Value(), r, 1e-9));
  ExpectNotComputable(PearsonCorrelation(kRaterA, std::vector<double>(8, 2.0)), "a constant rater");
  ExpectNotComputable(PearsonCorrelation(std::vector<double>{1}, std::vector<double>{1}), "one item");

  std::vector<double> plusTwo = kRaterA;
  for (double& v : plusTwo) v += 2;
  const auto same = BlandAltmanLimits(plusTwo, kRaterA);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->meanDifference, 2);
  EXPECT_EQ(same->sdDifference, 0);
  EXPECT_EQ(same->lower, 2);
  EXPECT_EQ(same->upper, 2);
  const auto ba = BlandAltmanLimits(std::vector<double>{3, 5, 4}, std::vector<double>{1, 2, 4});
  ASSERT_TRUE(ba);
  EXPECT_DOUBLE_EQ(ba->meanDifference, 5.0 / 3);  // differences 2, 3, 0
  EXPECT_DOUBLE_EQ(ba->sdDifference, std::sqrt(7.0 / 3));
  EXPECT_DOUBLE_EQ(ba->lower, 5.0 / 3 - 1.96 * std::sqrt(7.0 / 3));
  EXPECT_DOUBLE_EQ(ba->upper, 5.0 / 3 + 1.96 * std::sqrt(7.0 / 3));
  ExpectNotComputable(BlandAltmanLimits(std::vector<double>{1}, std::vector<double>{1}), "one item");
}

// Contingency tables.

TEST(StatsContingency, IndependentCountsLeaveNoResiduals) {
  const std::vector<std::vector<double>> counts = {{2, 4, 6}, {3, 6, 9}};
  const auto t = AnalyseContingency(counts);
  ASSERT_TRUE(t && t->independence);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_DOUBLE_EQ(t->Expected(i, j), counts[i][j]);
      EXPECT_NEAR(*t->AdjustedResidual(i, j), 0, 1e-15);
    }
  EXPECT_NEAR(t->independence->statistic, 0, 1e-15);
  EXPECT_EQ(t->independence->df, 2);
  EXPECT_EQ(t->independence->p, 1);
}

TEST(StatsContingency, TwoByTwoResidualsAreTheRootOfChiSquare) {
  const std::vector<std::vector<double>> counts = {{10, 3}, {4, 12}};
  const auto t = AnalyseContingency(counts);
  ASSERT_TRUE(t && t->independence);
  const double root = std::sqrt(t->independence->statistic);
  EXPECT_TRUE(Near(*t->AdjustedResidual(0, 0), root, 1e-14));
  EXPECT_TRUE(Near(*t->AdjustedResidual(1, 1), root, 1e-14));
  EXPECT_TRUE(Near(*t->AdjustedResidual(0, 1), -root, 1e-14));
  EXPECT_TRUE(Near(*t->AdjustedResidual(1, 0), -root, 1e-14));
  EXPECT_EQ(t->independence->df, 1);
  EXPECT_DOUBLE_EQ(t->Expected(0, 0), 13.0 * 14 / 29);
}

TEST(StatsContingency, ZeroRowsAndColumnsAreLeftOutExplicitly) {
  // Behaviour 2 never occurs: its row and column have no counts.
  const std::vector<std::vector<double>> counts = {{0, 0, 5, 2}, {0, 0, 0, 0}, {4, 0, 1, 3}, {1, 0, 6, 0}};
  const auto t = AnalyseContingency(counts);
  ASSERT_TRUE(t && t->independence);
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(t->AdjustedResidual(i, j).has_value(), i != 1 && j != 1) << i << j;
  EXPECT_EQ(t->Expected(1, 2), 0);
  EXPECT_EQ(t->independence->df, 4);  // 3 rows and 3 columns with counts
  EXPECT_EQ(t->rowTotals, (std::vector<double>{7, 0, 8, 7}));
  EXPECT_EQ(t->columnTotals, (std::vector<double>{5, 0, 12, 5}));
  // All counts in one row: every residual is 0/0, and there is nothing to test.
  const std::vector<std::vector<double>> oneRow = {{3, 4}, {0, 0}};
  const auto single = AnalyseContingency(oneRow);
  ASSERT_TRUE(single);
  EXPECT_FALSE(single->AdjustedResidual(0, 0));
  ExpectNotComputable(single->independence, "one row with counts");
}

TEST(StatsContingency, BadTablesAreNotComputable) {
  const std::vector<std::vector<double>> empty = {};
  const std::vector<std::vector<double>> ragged = {{1, 2}, {3}};
  const std::vector<std::vector<double>> negative = {{1, -2}, {3, 4}};
  const std::vector<std::vector<double>> notNumber = {{1, kNaN}, {3, 4}};
  const std::vector<std::vector<double>> zeros = {{0, 0}, {0, 0}};
  ExpectNotComputable(AnalyseContingency(empty), "no cells");
  ExpectNotComputable(AnalyseContingency(ragged), "ragged");
  ExpectNotComputable(AnalyseContingency(negative), "negative");
  ExpectNotComputable(AnalyseContingency(notNumber), "NaN");
  ExpectNotComputable(AnalyseContingency(zeros), "no counts");
}

}  // namespace
}  // namespace vigilon::stats
