/*
 * Ranks values by sorting their positions, not the values, so that ranks can be written back in
 * the caller's order; one pass over the runs of equal values gives both the mean ranks and the tie
 * term.
 */
#include "analysis/stats/ranks.h"

#include <algorithm>
#include <numeric>

namespace vigilon::stats {

Ranking RankWithTies(std::span<const double> values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return values[i] < values[j]; });
  Ranking ranking;
  ranking.ranks.resize(n);
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first + 1;
    while (last < n && values[order[last]] == values[order[first]]) ++last;
    // Positions first..last-1 hold ranks first+1..last; their mean:
    const double rank = (static_cast<double>(first + 1) + static_cast<double>(last)) / 2;
    for (std::size_t k = first; k < last; ++k) ranking.ranks[order[k]] = rank;
    // An untied value adds 1 − 1 = 0; {5, 3, 5} adds 8 − 2 = 6.
    const double tied = static_cast<double>(last - first);
    ranking.tieTerm += tied * tied * tied - tied;
    first = last;
  }
  return ranking;
}

}  // namespace vigilon::stats
