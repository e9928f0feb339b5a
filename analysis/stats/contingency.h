#pragma once
// A table of counts, such as the transitions from one behaviour (row) to
// the next (column): the counts expected from its margins if rows and
// columns were independent, each cell's adjusted residual, and Pearson's
// chi-square test of independence.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/stats/computed.h"

namespace vigilon::stats {

struct ChiSquareTest {
  double statistic = 0;  // X² = Σ (o − e)² / e over the rows and columns that hold counts
  double df = 0;         // (rows with counts − 1)(columns with counts − 1)
  double p = 0;          // P(χ²(df) > X²)
};

struct Contingency {
  std::size_t rows = 0;
  std::size_t columns = 0;
  double total = 0;  // N
  std::vector<double> rowTotals;
  std::vector<double> columnTotals;
  // Row after row: eᵢⱼ = rᵢ cⱼ / N.
  std::vector<double> expected;
  // Row after row: (oᵢⱼ − eᵢⱼ) / √(eᵢⱼ (1 − rᵢ/N)(1 − cⱼ/N)), as statsmodels'
  // Table(counts, shift_zeros=False).standardized_resids and R's
  // chisq.test()$stdres; empty where that is 0/0: in a row or column
  // without counts, or one that holds all N.
  std::vector<std::optional<double>> adjustedResiduals;
  // Not computable when fewer than 2 rows or 2 columns hold counts.
  Computed<ChiSquareTest> independence = Computed<ChiSquareTest>::NotComputableBecause("not computed");

  double Expected(std::size_t row, std::size_t column) const { return expected[row * columns + column]; }
  std::optional<double> AdjustedResidual(std::size_t row, std::size_t column) const {
    return adjustedResiduals[row * columns + column];
  }
};

// counts[i][j] is the count in row i, column j; zero rows and columns are
// kept, their cells' residuals left empty. Not computable for a table with
// no cells, rows of unequal lengths, a count that is negative, NaN or
// infinite, or no counts at all.
Computed<Contingency> AnalyseContingency(std::span<const std::vector<double>> counts);

}  // namespace vigilon::stats
