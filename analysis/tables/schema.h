#pragma once
// The tables of an export and their columns.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/measures/session_measures.h"
#include "analysis/tables/cell.h"

namespace vigilon::tables {

// Wide: a row per session, its session columns and then each behaviour's
// measures; Columns: what each of the wide table's behaviour columns holds.
// PooledTransitions: the transitions of every file, section and subject
// summed, written only when asked for (export --pooled).
enum class TableId { Sessions, Intervals, Totals, Sequence, Transitions, Wide, Columns, PooledTransitions };
constexpr int kTableCount = 8;
constexpr std::array<TableId, kTableCount> kAllTables = {TableId::Sessions, TableId::Intervals,        TableId::Totals,
                                                         TableId::Sequence, TableId::Transitions,      TableId::Wide,
                                                         TableId::Columns,  TableId::PooledTransitions};

// The table's name: the file name (without extension) and the sheet name.
std::string_view TableName(TableId table);
// The column names, in order; for the wide table those that begin each of
// its rows (the session columns), its behaviour columns following them.
std::span<const std::string_view> TableColumns(TableId table);

// One of the wide table's behaviour columns: its name, a valid name in R
// and pandas made from the behaviour's text and the measure's name
// ("grooming_total_s").
struct WideColumn {
  std::string name;
  int behaviour = 0;
  std::string behaviourText;  // UTF-8
  measures::Measure measure = measures::Measure::Total;
  bool operator==(const WideColumn&) const = default;
};
using WideColumns = std::vector<WideColumn>;
// The behaviour columns of a study whose behaviours 1, 2, ... have these
// texts (UTF-8): for each behaviour each measure, in kAllMeasures order.
// A name is the text in lower case, every character other than an ASCII
// letter or digit folded to "_" (runs of them to one, none at either end),
// "b" before a leading digit, "behaviour_N" for a text with nothing left;
// a name that two behaviours would share is numbered ("_2", "_3").
WideColumns WideColumnsOf(std::span<const std::string> behaviourTexts);
// Every column name of the wide table: the session columns, then these.
std::vector<std::string_view> WideHeader(const WideColumns& columns);

inline int TableIndex(TableId table) { return static_cast<int>(table); }

// Rows that make a grid: each lead in turn (the cells that begin a row)
// with each fixed row in turn (the cells that follow), every such row ended
// by its own values. Widths are at least 1; the values of lead i with fixed
// row k begin at (i x FixedRows() + k) x valueWidth.
struct Grid {
  Row leads;
  size_t leadWidth = 1;
  Row fixed;
  size_t fixedWidth = 1;
  Row values;
  size_t valueWidth = 1;

  size_t LeadRows() const { return leads.size() / leadWidth; }
  size_t FixedRows() const { return fixed.size() / fixedWidth; }
  size_t Rows() const { return LeadRows() * FixedRows(); }
  Row Lead(size_t i) const { return leads.subspan(i * leadWidth, leadWidth); }
  Row Fixed(size_t k) const { return fixed.subspan(k * fixedWidth, fixedWidth); }
  Row Values(size_t i, size_t k) const { return values.subspan((i * FixedRows() + k) * valueWidth, valueWidth); }
};

// Where the rows of an export go.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void WriteRow(TableId table, Row cells) = 0;
  // The rows of a grid, lead after lead; a sink may make the text of each
  // lead and each fixed row once.
  virtual void WriteGrid(TableId table, const Grid& grid);
};

}  // namespace vigilon::tables
