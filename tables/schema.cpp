/*
 * Fixes the name and column order of each output table, and expands a grid into single rows. A new
 * TableId needs a column list and a case in both switches; without them it gets an empty name and
 * no columns.
 */
#include "tables/schema.h"

#include <vector>

namespace vigilon::tables {

namespace {

// Cells carry no column names, so the position in these lists is what ties a cell to its column.
// Moving or adding a name calls for the same change where the rows are made.
constexpr std::string_view kSessions[] = {"file",           "record",         "subject",
                                          "date",           "date_iso",       "time",
                                          "weight",         "weight_unit",    "menu_heading",
                                          "menu_selection", "menu_selection_text", "condition",
                                          "condition_text", "observer",       "test_length_min",
                                          "interval_s",     "intervals"};
constexpr std::string_view kIntervals[] = {"file",     "record", "subject", "behaviour", "behaviour_text",
                                           "interval", "start_s", "end_s",  "seconds"};
constexpr std::string_view kTotals[] = {"file",      "record",  "subject",      "behaviour",
                                        "behaviour_text", "frequency", "total_s", "share_of_test"};
constexpr std::string_view kSequence[] = {"file", "section", "entry", "subject", "behaviour", "behaviour_text"};
constexpr std::string_view kTransitions[] = {"file",         "section", "subject", "from_behaviour", "from_text",
                                             "to_behaviour", "to_text", "count",   "probability",    "expected",
                                             "adjusted_residual"};

}  // namespace

std::string_view TableName(TableId table) {
  switch (table) {
    case TableId::Sessions: return "sessions";
    case TableId::Intervals: return "intervals";
    case TableId::Totals: return "totals";
    case TableId::Sequence: return "sequence";
    case TableId::Transitions: return "transitions";
  }
  return "";
}

std::span<const std::string_view> TableColumns(TableId table) {
  switch (table) {
    case TableId::Sessions: return kSessions;
    case TableId::Intervals: return kIntervals;
    case TableId::Totals: return kTotals;
    case TableId::Sequence: return kSequence;
    case TableId::Transitions: return kTransitions;
  }
  return {};
}

// With 2 lead rows and 3 fixed rows this writes 6 rows, the fixed index running fastest: (0,0),
// (0,1), (0,2), (1,0) and so on.
void RowSink::WriteGrid(TableId table, const Grid& grid) {
  std::vector<Cell> row;
  for (size_t i = 0; i < grid.LeadRows(); ++i)
    for (size_t k = 0; k < grid.FixedRows(); ++k) {
      // Lead, Fixed and Values are each called twice, for a begin and an end, so both calls must
      // give views of the same storage.
      row.assign(grid.Lead(i).begin(), grid.Lead(i).end());
      row.insert(row.end(), grid.Fixed(k).begin(), grid.Fixed(k).end());
      row.insert(row.end(), grid.Values(i, k).begin(), grid.Values(i, k).end());
      // The row's storage is reused on the next turn, so a sink that keeps cells must copy them.
      WriteRow(table, row);
    }
}

}  // namespace vigilon::tables
