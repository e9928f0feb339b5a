/*
 * Each row of one data file is counted and then passed to one of two stores: a CellRecorder for
 * XLSX, or TextTables for CSV and TSV. Only one of them exists, and CountRows tells its callers
 * which. Text that grows long moves on to a spill of its table, so WriteLines hands out the spill
 * before the text still in memory.
 */
#include "analysis/tables/file_rows.h"

#include "analysis/tables/table_builder.h"
#include "analysis/tables/xlsx_workbook.h"

namespace vigilon::tables {

FileRows::FileRows(ExportFormat format, SpillMaker spills) : format_(format), makeSpill_(std::move(spills)) {
  if (format == ExportFormat::Xlsx) {
    cells_ = std::make_unique<CellRecorder>();
  } else {
    text_ = std::make_unique<TextTables>(format == ExportFormat::Csv ? TextFormat::Csv : TextFormat::Tsv);
  }
}

bool FileRows::CountRows(TableId table, std::int64_t count) {
  std::int64_t& rows = rows_[static_cast<size_t>(TableIndex(table))];
  // No sheet would take more: the file fails now rather than after all of
  // it has been kept.
  if (cells_ && rows + count > kSheetRowLimit) throw TableError(SheetOverflow(table));
  // Reached only when the rows fit, so a refused batch leaves the count as it was.
  rows += count;
  return !cells_;
}

void FileRows::WriteRow(TableId table, Row cells) {
  if (!CountRows(table, 1)) return cells_->WriteRow(table, cells);
  text_->WriteRow(table, cells);
  SpillIfLong(table);
}

void FileRows::WriteGrid(TableId table, const Grid& grid) {
  if (!CountRows(table, static_cast<std::int64_t>(grid.Rows()))) return cells_->WriteGrid(table, grid);
  text_->WriteGrid(table, grid);
  SpillIfLong(table);
}

void FileRows::SpillIfLong(TableId table) {
  const std::string_view text = text_->Text(table);
  if (text.size() >= kSpillBytes && makeSpill_) {
    auto& spill = spills_[static_cast<size_t>(TableIndex(table))];
    if (!spill) spill = makeSpill_(table);
    spill->Append(text);
    text_->Drop(table);
  }
}

// Uses text_ unchecked, which is null for XLSX.
void FileRows::WriteLines(TableId table, const ByteWriter& writer) {
  if (auto& spill = spills_[static_cast<size_t>(TableIndex(table))]) spill->WriteTo(writer);
  if (!text_->Text(table).empty()) writer(text_->Text(table));
}

void FileRows::Clear() {
  rows_.fill(0);
  for (auto& spill : spills_) spill.reset();
  if (cells_) cells_->Clear();
  if (text_) text_->Clear();
}

}  // namespace vigilon::tables
