#pragma once
// The agreement of two observers accumulated value by value, so that no
// value is held: the moments of pairs (Welford's updates, which keep their
// accuracy over millions of values), and the counts of label pairs. From
// them the statistics of stats/agreement.h: ICC(2,1) with its F test and
// interval, Cohen's kappa, Pearson's r and Bland and Altman's limits, the
// same formulas applied to the same sums.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "analysis/stats/agreement.h"
#include "analysis/stats/computed.h"

namespace vigilon::agreement {

// Mean and sum of squared deviations of one series.
struct RunningMoments {
  std::size_t n = 0;
  double mean = 0;
  double squares = 0;  // Σ(x − mean)²
  void Add(double x) {
    ++n;
    const double delta = x - mean;
    mean += delta / static_cast<double>(n);
    squares += delta * (x - mean);
  }
  // With the n − 1 denominator.
  double Variance() const { return n > 1 ? squares / static_cast<double>(n - 1) : 0; }
};

// Pairs (a, b): the moments of a, of b, of their sum and of their
// difference, and the co-moment of a and b.
class PairedMoments {
 public:
  void Add(double a, double b);
  std::size_t Count() const { return sum_.n; }

  // ICC(2,1) of Shrout and Fleiss (two-way random effects, absolute
  // agreement, single rater), as stats::IntraclassCorrelation gives it for
  // the same pairs.
  stats::Computed<stats::Icc> Icc() const;
  // Pearson's r of a and b.
  stats::Computed<double> Pearson() const;
  // The mean of a − b and the 95% limits of agreement.
  stats::Computed<stats::BlandAltman> Limits() const;

 private:
  // The reason the pairs cannot be used, or empty.
  std::string Problem() const;

  RunningMoments a_, b_, sum_, difference_;
  double cross_ = 0;  // Σ(a − ā)(b − b̄)
  bool finite_ = true;
};

// Pairs of labels: how often each pair was given.
class LabelPairs {
 public:
  void Add(int a, int b) {
    ++counts_[{a, b}];
    ++n_;
  }
  std::int64_t Count() const { return n_; }
  // Cohen's unweighted kappa, as stats::CohenKappa gives it for the same
  // labels.
  stats::Computed<stats::Kappa> Kappa() const;

 private:
  stats::LabelCounts counts_;
  std::int64_t n_ = 0;
};

}  // namespace vigilon::agreement
