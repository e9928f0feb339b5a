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

// Where the rows of an export go.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void WriteRow(TableId table, Row cells) = 0;
  // A row whose first `lead` cells (fewer than all) are, when `sameLead`,
  // those of the table's last row written here with a lead: a sink may make
  // their text once.
  virtual void WriteLedRow(TableId table, Row cells, size_t lead, bool sameLead) {
    (void)lead, (void)sameLead;
    WriteRow(table, cells);
  }
};

}  // namespace vigilon::tables
