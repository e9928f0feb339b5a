/*
 * Cells that own their text are turned into borrowed Cell views just before writing, then sent out
 * as text lines or as sheet rows. Both ways implement TableRows: TextTableRows gathers lines per
 * table and passes them on in pieces, while SheetRows hands each row straight to an XlsxWorkbook.
 * TextTableRows needs Finish after the last Add, or the waiting lines never reach their writers.
 */
#include "analysis/tables/kept_table.h"

#include "analysis/tables/xlsx_workbook.h"

namespace vigilon::tables {

namespace {

// The cells view texts inside `row`, so the result is good only while the row lives unchanged.
std::vector<Cell> CellsOf(const KeptRow& row) {
  std::vector<Cell> cells;
  cells.reserve(row.size());
  for (const KeptCell& cell : row) cells.push_back(cell.View());
  return cells;
}

}  // namespace

KeptCell::KeptCell(std::string text) : text_(std::move(text)) {
  // No view of text_ is stored, since it could go stale when the KeptCell is copied or moved. An
  // empty text leaves the cell as a default KeptCell has it.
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

TextTableRows::TextTableRows(std::span<const TableHead> heads, TextFormat format,
                             std::vector<std::function<void(std::string_view)>> writes, std::function<void()> between)
    : format_(format), writes_(std::move(writes)), between_(std::move(between)) {
  for (const TableHead& head : heads) {
    const std::vector<std::string_view> names(head.columns.begin(), head.columns.end());
    waiting_.push_back(TextTables::Header(names, format));
  }
}

void TextTableRows::Add(size_t table, const KeptRow& row) {
  constexpr size_t kPiece = 256 << 10;
  std::string& text = waiting_.at(table);
  text += TextTables::Line(CellsOf(row), format_);
  // Pieces end at a whole line: 262,100 waiting bytes and a 60-byte line go out together as
  // 262,160.
  if (text.size() < kPiece) return;
  if (between_) between_();
  writes_.at(table)(text);
  text.clear();
}

void TextTableRows::Finish() {
  for (size_t t = 0; t < waiting_.size(); ++t) {
    // A table without rows still gets its header line, waiting since the constructor. The piece is
    // empty when the last Add has just emptied it.
    writes_.at(t)(waiting_[t]);
    waiting_[t].clear();
  }
}

namespace {

TableHead HeadOf(const KeptTable& table) { return TableHead{table.name, table.columns}; }

// A workbook's sheets fed row by row.
class SheetRows final : public TableRows {
 public:
  SheetRows(XlsxWorkbook& workbook, const std::function<void()>& between) : workbook_(workbook), between_(between) {}
  void Add(size_t table, const KeptRow& row) override {
    // Counts the rows of all sheets together, so the calls come at rows 4096, 8192 and so on.
    if (between_ && ++rows_ % 4096 == 0) between_();
    workbook_.WriteSheetRow(table, CellsOf(row));
  }

 private:
  XlsxWorkbook& workbook_;
  // Held by reference, so the caller's function must outlive this object.
  const std::function<void()>& between_;
  size_t rows_ = 0;
};

}  // namespace

std::string TableText(const KeptTable& table, TextFormat format) {
  std::string text;
  const TableHead heads[] = {HeadOf(table)};
  TextTableRows rows(heads, format, {[&](std::string_view piece) { text += piece; }}, nullptr);
  for (const KeptRow& row : table.rows) rows.Add(0, row);
  rows.Finish();
  return text;
}

void WriteWorkbook(const std::string& path, std::span<const TableHead> heads,
                   std::vector<std::pair<std::string, std::string>> about, const std::function<void()>& between,
                   const std::function<void(TableRows&)>& make, const CloseRunner& close) {
  std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
  for (const TableHead& head : heads) sheets.emplace_back(head.name, head.columns);
  XlsxWorkbook workbook(path, sheets);
  SheetRows rows(workbook, between);
  // `rows` is local, so `make` must add every row before it returns and must not keep the
  // reference.
  make(rows);
  workbook.SetAbout(std::move(about));
  workbook.Close(close);
  if (between) between();
}

void WriteWorkbook(const std::string& path, std::span<const KeptTable* const> tables,
                   std::vector<std::pair<std::string, std::string>> about, const std::function<void()>& between,
                   const CloseRunner& close) {
  std::vector<TableHead> heads;
  for (const KeptTable* table : tables) heads.push_back(HeadOf(*table));
  WriteWorkbook(
      path, heads, std::move(about), between,
      [&](TableRows& rows) {
        // The position in `tables` is also the sheet number, because `heads` was filled in the
        // same order.
        for (size_t t = 0; t < tables.size(); ++t)
          for (const KeptRow& row : tables[t]->rows) rows.Add(t, row);
      },
      close);
}

}  // namespace vigilon::tables
