#pragma once
// Two programs that do the same work, timed in pairs: one run of each a
// pair, the one that goes first alternating from pair to pair, so that a
// machine that slows down or speeds up during the benchmark moves both
// alike. The median of the pairs' ratios is the figure; the best of each
// side is given beside it.

#include <algorithm>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace vigilon::bench {

class PairedTimes {
 public:
  // Whether the pair numbered `pair` (from 0) runs the second program first.
  static bool SecondFirst(int pair) { return pair % 2 == 1; }

  void Add(double first, double second) {
    first_.push_back(first);
    second_.push_back(second);
    ratios_.push_back(first / second);
  }

  int Pairs() const { return static_cast<int>(ratios_.size()); }
  double MedianRatio() const { return Median(ratios_); }
  double MedianFirst() const { return Median(first_); }
  double MedianSecond() const { return Median(second_); }
  double BestFirst() const { return *std::min_element(first_.begin(), first_.end()); }
  double BestSecond() const { return *std::min_element(second_.begin(), second_.end()); }

  // Keeps the figures for the summary under `name`/...
  void Keep(const std::string& name) const {
    if (ratios_.empty()) return;
    KeepFigure(name + "/pairs", Pairs());
    KeepFigure(name + "/median_ratio", MedianRatio());
    KeepFigure(name + "/median_first_s", MedianFirst());
    KeepFigure(name + "/median_second_s", MedianSecond());
    KeepFigure(name + "/best_first_s", BestFirst());
    KeepFigure(name + "/best_second_s", BestSecond());
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::vector<double> first_, second_, ratios_;
};

}  // namespace vigilon::bench
