#pragma once
// The rows of one data file in the form its export format writes them, kept
// until the file has been read whole: a file that fails adds no row to any
// table, and files read in parallel are written in the order they were named.

#include <functional>
#include <memory>
#include <string_view>

#include "analysis/tables/cell_recorder.h"
#include "analysis/tables/text_tables.h"

namespace vigilon::tables {

enum class ExportFormat { Csv, Tsv, Xlsx };

// Bytes to the file of one table, in order.
using ByteWriter = std::function<void(std::string_view)>;

// Where the lines of a large table wait outside memory (a temporary file
// that disappears with it, or the table's output itself when nothing can be
// written there before them).
class Spill {
 public:
  virtual ~Spill() = default;
  virtual void Append(std::string_view bytes) = 0;
  // Every byte appended, in order, to the writer.
  virtual void WriteTo(const ByteWriter& writer) = 0;
};
using SpillMaker = std::function<std::unique_ptr<Spill>(TableId table)>;

class FileRows : public RowSink {
 public:
  // Lines beyond this many bytes of a table go to a spill, when there is
  // a maker of spills.
  static constexpr size_t kSpillBytes = 256 << 10;

  explicit FileRows(ExportFormat format, SpillMaker spills = {});
  void WriteRow(TableId table, Row cells) override;
  void WriteGrid(TableId table, const Grid& grid) override;
  void Clear();
  std::int64_t Rows(TableId table) const { return rows_[static_cast<size_t>(TableIndex(table))]; }

  ExportFormat format() const { return format_; }
  // The lines of a table (CSV and TSV), spilled ones first.
  void WriteLines(TableId table, const ByteWriter& writer);
  // The kept cells (XLSX).
  const CellRecorder& Cells() const { return *cells_; }

 private:
  // Counts rows; false when they go to the kept cells (XLSX).
  bool CountRows(TableId table, std::int64_t count);
  // Spills the table's lines when they have grown long.
  void SpillIfLong(TableId table);

  ExportFormat format_;
  SpillMaker makeSpill_;
  std::unique_ptr<TextTables> text_;
  std::unique_ptr<CellRecorder> cells_;
  std::array<std::unique_ptr<Spill>, kTableCount> spills_;
  std::array<std::int64_t, kTableCount> rows_{};
};

}  // namespace vigilon::tables
