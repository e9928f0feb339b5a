/*
 * Turns tables held in memory into delimited text or a workbook. A KeptCell owns its text and
 * lends it out as a Cell through View, so the rows must stay unchanged while they are written. The
 * optional between callback is run at intervals during long work.
 */
#include "tables/kept_table.h"

#include "tables/xlsx_workbook.h"

namespace vigilon::tables {

namespace {

// The cells view the texts of row and must not outlive it.
std::vector<Cell> CellsOf(const KeptRow& row) {
  std::vector<Cell> cells;
  cells.reserve(row.size());
  for (const KeptCell& cell : row) cells.push_back(cell.View());
  return cells;
}

}  // namespace

KeptCell::KeptCell(std::string text) : text_(std::move(text)) {
  // An empty text leaves cell_ at its default. No view is stored, because a copied or moved
  // KeptCell could be left pointing into another object's string.
  if (!text_.empty()) cell_ = Cell::Of(std::string_view());  // viewed by View()
}

Cell KeptCell::View() const {
  Cell cell = cell_;
  if (cell.kind == Cell::Kind::Text) cell.text = text_;
  return cell;
}

std::optional<double> KeptCell::Number() const {
  if (!cell_.IsNumber()) return std::nullopt;
  return SpreadsheetValue(cell_);
}

std::string KeptCell::Text() const {
  if (!cell_.IsNumber()) return text_;
  char text[kNumberTextMax];
  return std::string(text, FormatNumber(cell_, text));
}

void WriteTableText(const KeptTable& table, TextFormat format, const std::function<void(std::string_view)>& write,
                    const std::function<void()>& between) {
  constexpr size_t kPiece = 1 << 20;
  const std::vector<std::string_view> names(table.columns.begin(), table.columns.end());
  std::string text = TextTables::Header(names, format);
  for (const KeptRow& row : table.rows) {
    text += TextTables::Line(CellsOf(row), format);
    // A piece goes out once it reaches 1 MiB, so it may run over by part of a line.
    if (text.size() < kPiece) continue;
    if (between) between();
    write(text);
    text.clear();
  }
  // Sends what is left: the header alone for a table without rows, or an empty piece if the last
  // row completed one.
  write(text);
}

std::string TableText(const KeptTable& table, TextFormat format) {
  std::string text;
  WriteTableText(table, format, [&](std::string_view piece) { text += piece; }, nullptr);
  return text;
}

void WriteWorkbook(const std::string& path, std::span<const KeptTable* const> tables,
                   std::vector<std::pair<std::string, std::string>> about, const std::function<void()>& between) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
  for (const KeptTable* table : tables) sheets.emplace_back(table->name, table->columns);
  XlsxWorkbook workbook(path, sheets);
  for (size_t t = 0; t < tables.size(); ++t)
    for (size_t r = 0; r < tables[t]->rows.size(); ++r) {
      // Runs at rows 0, 4096, 8192 and so on of each table.
      if (between && r % 4096 == 0) between();
      workbook.WriteSheetRow(t, CellsOf(tables[t]->rows[r]));
    }
  workbook.SetAbout(std::move(about));
  workbook.Close();
  if (between) between();
}

}  // namespace vigilon::tables
