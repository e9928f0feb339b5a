#pragma once
// Agreement of two raters who scored, or labelled, the same items: the
// intraclass correlation ICC(2,1), Cohen's kappa, Pearson's correlation and
// Bland and Altman's limits of agreement. Item i is a[i] by the first
// rater and b[i] by the second.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "analysis/stats/computed.h"

namespace vigilon::stats {

struct IccInterval {
  double lower = 0;
  double upper = 0;
};

struct IccInference {
  double f = 0;    // MS_subjects / MS_error
  double df1 = 0;  // n − 1
  double df2 = 0;  // (n − 1)(k − 1)
  double p = 0;    // P(F(df1, df2) > f)
  // Shrout and Fleiss' 95% interval, with F quantiles at 0.975 of an
  // approximate F. Not computable when that F's degrees of freedom are not
  // positive, or so few that a bound is not a finite number.
  Computed<IccInterval> interval = Computed<IccInterval>::NotComputableBecause("");
};

struct Icc {
  // (MS_s − MS_e) / (MS_s + (k − 1) MS_e + k (MS_r − MS_e) / n), k = 2 raters, n items.
  double icc = 0;
  double msSubjects = 0;  // between items, n − 1 degrees of freedom
  double msRaters = 0;    // between raters, k − 1
  double msError = 0;     // residual, (n − 1)(k − 1)
  std::size_t n = 0;
  // Not computable when the residual is 0 (the raters' differences do not vary).
  Computed<IccInference> inference;
};

// ICC(2,1) of Shrout and Fleiss: two-way random effects, absolute agreement,
// a single rater (psych::ICC's "ICC2" row). Not computable with fewer than 2
// items, unequal lengths, all values equal, or a value NaN or infinite.
Computed<Icc> IntraclassCorrelation(std::span<const double> a, std::span<const double> b);

// What ICC(2,1) of two raters needs of their items: how many, and the
// moments of each item's sum (a + b) and difference (a − b).
struct TwoRaterMoments {
  std::size_t n = 0;
  double sumVariance = 0;  // n − 1 denominator
  double differenceMean = 0;
  double differenceVariance = 0;  // n − 1 denominator
};

// ICC(2,1) from them (n at least 2, every value finite): the one place of
// its formula, for the items in memory and for pairs counted as they come.
// `raters` names the raters in a reason ("raters", "observers").
Computed<Icc> IccOfMoments(const TwoRaterMoments& moments, std::string_view raters);

// The F test and interval of an ICC(2,1) of two raters, from its estimate,
// mean squares and n, with MS_error > 0. Not computable when F is not a
// finite number.
Computed<IccInference> IccTest(const Icc& icc);

struct Kappa {
  double kappa = 0;      // (p₀ − pₑ) / (1 − pₑ)
  double agreement = 0;  // p₀: the share of items given the same label (percent agreement / 100)
  double expected = 0;   // pₑ = Σ_c (a's share of c)(b's share of c)
  std::size_t n = 0;
  std::size_t categories = 0;  // labels that either rater used
};

// How many items each pair of labels (first rater's, second's) was given to.
using LabelCounts = std::map<std::pair<int, int>, std::int64_t>;

// Cohen's kappa from those counts: the one place of its formula. `items`
// and `raters` name them in a reason ("items" and "raters", "pairs" and
// "observers").
Computed<Kappa> KappaOfCounts(const LabelCounts& counts, std::string_view items, std::string_view raters);

// Cohen's unweighted kappa of two label sequences (psych::cohen.kappa,
// sklearn's cohen_kappa_score). Not computable with no items, unequal
// lengths, or pₑ = 1 (both raters gave every item one and the same label).
Computed<Kappa> CohenKappa(std::span<const int> a, std::span<const int> b);

// r = Σ(a − ā)(b − b̄) / √(Σ(a − ā)² Σ(b − b̄)²). Not computable with fewer
// than 2 items, unequal lengths, a rater whose values are all equal, or a
// value NaN or infinite.
Computed<double> PearsonCorrelation(std::span<const double> a, std::span<const double> b);

struct BlandAltman {
  double meanDifference = 0;  // mean of a[i] − b[i]
  double sdDifference = 0;    // their sd, n − 1 denominator
  double lower = 0;           // mean − 1.96 sd
  double upper = 0;           // mean + 1.96 sd
  std::size_t n = 0;
};

// Bland and Altman's 95% limits of agreement. Not computable with fewer
// than 2 items, unequal lengths, or a value NaN or infinite.
Computed<BlandAltman> BlandAltmanLimits(std::span<const double> a, std::span<const double> b);

}  // namespace vigilon::stats
