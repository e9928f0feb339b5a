#pragma once
// Ranks of a pooled sample, ties given their mean rank: the common ground
// of the rank tests.

#include <cstddef>
#include <span>
#include <vector>

namespace vigilon::stats {

struct Ranking {
  // ranks[i] is the rank of values[i], from 1; tied values share the mean of their ranks.
  std::vector<double> ranks;
  // Σ (t³ − t) over the groups of t tied values: the tie correction's term.
  double tieTerm = 0;
};

// The mid-ranks of `values` (which must hold no NaN).
Ranking RankWithTies(std::span<const double> values);

}  // namespace vigilon::stats
