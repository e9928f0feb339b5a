/*
 * Turns a table of counts into margins, expected counts, adjusted residuals and a chi-square test.
 * A first pass checks the cells and sums the margins, which must be complete before the second
 * pass can compute any expected count. Invalid input fails the whole result, while a table with
 * too few filled rows or columns loses only the test.
 */
#include "analysis/stats/contingency.h"

#include <cmath>

#include "analysis/stats/distributions.h"

namespace vigilon::stats {

Computed<Contingency> AnalyseContingency(std::span<const std::vector<double>> counts) {
  using Result = Computed<Contingency>;
  if (counts.empty() || counts.front().empty()) return Result::NotComputableBecause("the table has no cells");
  Contingency t;
  t.rows = counts.size();
  t.columns = counts.front().size();
  t.rowTotals.assign(t.rows, 0);
  t.columnTotals.assign(t.columns, 0);
  for (std::size_t i = 0; i < t.rows; ++i) {
    // The first row sets the width, so each row's length is checked before its cells are read.
    if (counts[i].size() != t.columns) return Result::NotComputableBecause("the rows have different lengths");
    for (std::size_t j = 0; j < t.columns; ++j) {
      const double o = counts[i][j];
      if (!std::isfinite(o) || o < 0) return Result::NotComputableBecause("a count is negative or not a finite number");
      t.rowTotals[i] += o;
      t.columnTotals[j] += o;
    }
  }
  for (const double r : t.rowTotals) t.total += r;
  if (!std::isfinite(t.total)) return Result::NotComputableBecause("the counts are too large for their sum");
  if (t.total == 0) return Result::NotComputableBecause("the table holds no counts");
  const double n = t.total;
  ChiSquareTest test;
  std::size_t rowsWithCounts = 0;
  std::size_t columnsWithCounts = 0;
  for (const double r : t.rowTotals) rowsWithCounts += r > 0;
  for (const double c : t.columnTotals) columnsWithCounts += c > 0;
  t.expected.reserve(t.rows * t.columns);
  t.adjustedResiduals.reserve(t.rows * t.columns);
  for (std::size_t i = 0; i < t.rows; ++i) {
    for (std::size_t j = 0; j < t.columns; ++j) {
      const double r = t.rowTotals[i];
      const double c = t.columnTotals[j];
      // For rows 10, 20 and 30, 40 the first cell expects 30 * 40 / 100 = 12. Its variance is 12 *
      // 0.7 * 0.6 = 5.04 and its residual -2 / √5.04 = -0.89.
      const double e = r * c / n;
      // Cells must be appended row after row, as Expected and AdjustedResidual look them up at row
      // * columns + column.
      t.expected.push_back(e);
      const double variance = e * (1 - r / n) * (1 - c / n);
      const double off = counts[i][j] - e;
      t.adjustedResiduals.push_back(variance > 0 ? std::optional<double>(off / std::sqrt(variance)) : std::nullopt);
      // An empty row or column has e = 0, and its 0 / 0 would turn the whole statistic into NaN.
      if (e > 0) test.statistic += off * off / e;
    }
  }
  if (rowsWithCounts < 2 || columnsWithCounts < 2) {
    t.independence = Computed<ChiSquareTest>::NotComputableBecause("fewer than 2 rows or 2 columns hold counts");
  } else {
    // A 3 by 3 table with one empty row has (2 - 1) * (3 - 1) = 2 degrees of freedom.
    test.df = static_cast<double>((rowsWithCounts - 1) * (columnsWithCounts - 1));
    test.p = ChiSquareUpper(test.statistic, test.df);
    t.independence = Computed<ChiSquareTest>::Of(test);
  }
  return Result::Of(t);
}

}  // namespace vigilon::stats
