#pragma once
// The five tables of an export and their columns.

#include <array>
#include <span>
#include <string_view>

#include "tables/cell.h"

namespace vigilon::tables {

enum class TableId { Sessions, Intervals, Totals, Sequence, Transitions };
constexpr int kTableCount = 5;
constexpr std::array<TableId, kTableCount> kAllTables = {TableId::Sessions, TableId::Intervals, TableId::Totals,
                                                         TableId::Sequence, TableId::Transitions};

// The table's name: the file name (without extension) and the sheet name.
std::string_view TableName(TableId table);
// The column names, in order.
std::span<const std::string_view> TableColumns(TableId table);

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
