/*
 * The fixed column lists stand here with the lookups from a TableId to its name and columns. Only
 * the wide table has columns that depend on the study: WideColumnsOf first folds each behaviour
 * text to a base name, then settles shared bases and appends the measures, and WideHeader puts the
 * result after the session columns. RowSink::WriteGrid expands a grid into ordinary rows for sinks
 * that do not override it.
 */
#include "analysis/tables/schema.h"

#include <set>
#include <vector>

namespace vigilon::tables {

namespace {

// Serves the sessions table and the start of the wide table, so a change here alters both.
constexpr std::string_view kSessions[] = {"file",
                                          "record",
                                          "subject",
                                          "date",
                                          "date_iso",
                                          "time",
                                          "weight",
                                          "weight_unit",
                                          "menu_heading",
                                          "menu_selection",
                                          "menu_selection_text",
                                          "condition",
                                          "condition_text",
                                          "observer",
                                          "test_length_min",
                                          "interval_s",
                                          "intervals"};
constexpr std::string_view kIntervals[] = {"file",     "record",  "subject", "behaviour", "behaviour_text",
                                           "interval", "start_s", "end_s",   "seconds"};
constexpr std::string_view kTotals[] = {
    "file",          "record",       "subject",     "behaviour",         "behaviour_text",     "frequency", "total_s",
    "share_of_test", "rate_per_min", "mean_bout_s", "intervals_present", "share_of_intervals", "latency_s"};
constexpr std::string_view kColumns[] = {"column", "behaviour", "behaviour_text", "measure"};
constexpr std::string_view kSequence[] = {"file", "section", "entry", "subject", "behaviour", "behaviour_text"};
constexpr std::string_view kPooledTransitions[] = {
    "from_behaviour", "from_text", "to_behaviour", "to_text", "count", "probability", "expected", "adjusted_residual"};
constexpr std::string_view kTransitions[] = {"file",        "section",      "subject",          "from_behaviour",
                                             "from_text",   "to_behaviour", "to_text",          "count",
                                             "probability", "expected",     "adjusted_residual"};

}  // namespace

std::string_view TableName(TableId table) {
  switch (table) {
    case TableId::Sessions:
      return "sessions";
    case TableId::Intervals:
      return "intervals";
    case TableId::Totals:
      return "totals";
    case TableId::Sequence:
      return "sequence";
    case TableId::Transitions:
      return "transitions";
    case TableId::Wide:
      return "wide";
    case TableId::Columns:
      return "columns";
    case TableId::PooledTransitions:
      return "transitions_pooled";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new table lacks its name.
  return "";
}

std::span<const std::string_view> TableColumns(TableId table) {
  switch (table) {
    case TableId::Sessions:
      return kSessions;
    case TableId::Intervals:
      return kIntervals;
    case TableId::Totals:
      return kTotals;
    case TableId::Sequence:
      return kSequence;
    case TableId::Transitions:
      return kTransitions;
    case TableId::Wide:
      return kSessions;
    case TableId::Columns:
      return kColumns;
    case TableId::PooledTransitions:
      return kPooledTransitions;
  }
  return {};
}

WideColumns WideColumnsOf(std::span<const std::string> behaviourTexts) {
  std::vector<std::string> bases;
  for (size_t b = 0; b < behaviourTexts.size(); ++b) {
    std::string base;
    bool fold = false;
    for (unsigned char c : behaviourTexts[b]) {
      // For example "é" is the bytes C3 A9: C3 sets `fold` below, and A9 is skipped here.
      if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character already folded
      const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!kept) {
        fold = true;
        continue;
      }
      // The underscore waits until a kept character follows, which joins runs and leaves none at
      // either end: "Self-groom (left)" becomes "self_groom_left", its last bracket setting `fold`
      // to no effect.
      if (fold && !base.empty()) base += '_';
      fold = false;
      base += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (base.empty()) base = "behaviour_" + std::to_string(b + 1);
    // "3 jumps" has become "3_jumps" by now and ends as "b3_jumps".
    if (base[0] >= '0' && base[0] <= '9') base.insert(0, "b");
    bases.push_back(std::move(base));
  }
  // A base two behaviours share is numbered from its second use; a number
  // that makes another behaviour's base is skipped.
  std::set<std::string> taken(bases.begin(), bases.end()), used;
  WideColumns columns;
  for (size_t b = 0; b < bases.size(); ++b) {
    std::string base = bases[b];
    // Texts "rear", "Rear" and "rear 2" have the bases rear, rear and rear_2. The second finds
    // rear used, passes over rear_2 because it is the third's base, and takes rear_3; the third
    // then keeps rear_2. Comparing with bases[b] lets a behaviour have its own base, which is
    // always in `taken`.
    for (int n = 2; used.count(base) != 0 || (base != bases[b] && taken.count(base) != 0); ++n)
      base = bases[b] + "_" + std::to_string(n);
    used.insert(base);
    for (measures::Measure measure : measures::kAllMeasures)
      columns.push_back(WideColumn{base + "_" + std::string(measures::MeasureName(measure)), static_cast<int>(b + 1),
                                   behaviourTexts[b], measure});
  }
  return columns;
}

// The behaviour names are views into `columns`, which must stay alive and unchanged while the
// header is in use.
std::vector<std::string_view> WideHeader(const WideColumns& columns) {
  std::vector<std::string_view> names(std::begin(kSessions), std::end(kSessions));
  for (const WideColumn& column : columns) names.push_back(column.name);
  return names;
}

// With 2 leads and 3 fixed rows, lead 0 is written with fixed rows 0, 1 and 2, then lead 1 with
// the same. At a value width of 4, lead 1 with fixed row 2 takes its values from (1 x 3 + 2) x 4 =
// 20 on. A grid without leads or fixed rows writes nothing.
void RowSink::WriteGrid(TableId table, const Grid& grid) {
  std::vector<Cell> row;
  for (size_t i = 0; i < grid.LeadRows(); ++i)
    for (size_t k = 0; k < grid.FixedRows(); ++k) {
      // Replaces the row before it, while the two inserts extend it. `row` is reused, so a sink
      // must not keep the span it is given.
      row.assign(grid.Lead(i).begin(), grid.Lead(i).end());
      row.insert(row.end(), grid.Fixed(k).begin(), grid.Fixed(k).end());
      row.insert(row.end(), grid.Values(i, k).begin(), grid.Values(i, k).end());
      WriteRow(table, row);
    }
}

}  // namespace vigilon::tables
