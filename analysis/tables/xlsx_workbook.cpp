#include "analysis/tables/xlsx_workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "analysis/tables/table_builder.h"
#include "engine/text/shown_text.h"

namespace vigilon::tables {

namespace {

constexpr double kMaxColumnWidth = 80;

// Characters a text shows: UTF-8 bytes that start a character.
double ShownLength(std::string_view text) {
  return static_cast<double>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

[[noreturn]] void Fail(const std::string& what, lxw_error error) {
  throw TableError(what + ": " + lxw_strerror(error));
}

int Part(std::string_view iso, size_t at, size_t length) {
  int value = 0;
  std::from_chars(iso.data() + at, iso.data() + at + length, value);
  return value;
}

}  // namespace

std::string SheetOverflow(TableId table) {
  return "the " + std::string(TableName(table)) + " table has more rows than a sheet holds (" +
         std::to_string(kSheetRowLimit) + "): choose --format csv, or --bin for fewer intervals";
}

XlsxWorkbook::XlsxWorkbook(const std::string& path, bool pooled) {
  Start(path);
  for (TableId table : kAllTables) {
    if (table == TableId::Wide || table == TableId::Columns) continue;  // their columns come with the study
    if (table == TableId::PooledTransitions && !pooled) continue;       // only when asked for
    sheets_[static_cast<size_t>(TableIndex(table))] =
        AddSheet(std::string(TableName(table)).c_str(), TableColumns(table));
  }
}

XlsxWorkbook::XlsxWorkbook(const std::string& path,
                           const std::vector<std::pair<std::string, std::vector<std::string>>>& sheets) {
  Start(path);
  for (const auto& [name, columns] : sheets) {
    const std::vector<std::string_view> views(columns.begin(), columns.end());
    ownSheets_.push_back(AddSheet(name.c_str(), views));
  }
}

void XlsxWorkbook::WriteSheetRow(size_t sheet, Row cells) {
  Sheet& own = ownSheets_.at(sheet);
  if (own.rows == kSheetRowLimit)
    throw TableError("a sheet has more rows than it holds (" + std::to_string(kSheetRowLimit) + ")");
  Write(own, cells);
}

void XlsxWorkbook::Start(const std::string& path) {
  // Rows go to the library's temporary files as they are written, in the
  // temporary folder ($TMPDIR) where the recorded rows wait too.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  std::error_code error;
  tmpdir_ = std::filesystem::temp_directory_path(error).string();
  if (!error) options.tmpdir = tmpdir_.data();
  workbook_ = workbook_new_opt(path.c_str(), &options);
  if (workbook_ == nullptr) throw TableError("cannot start the workbook " + path);
  bold_ = workbook_add_format(workbook_);
  format_set_bold(bold_);
  date_ = workbook_add_format(workbook_);
  format_set_num_format(date_, "yyyy-mm-dd");
}

XlsxWorkbook::~XlsxWorkbook() {
  if (workbook_ != nullptr) lxw_workbook_free(workbook_);
}

XlsxWorkbook::Sheet XlsxWorkbook::AddSheet(const char* name, std::span<const std::string_view> columns) {
  Sheet sheet;
  sheet.worksheet = workbook_add_worksheet(workbook_, name);
  if (sheet.worksheet == nullptr) throw TableError(std::string("cannot add the sheet ") + name);
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::string column(columns[c]);
    worksheet_write_string(sheet.worksheet, 0, static_cast<lxw_col_t>(c), column.c_str(), bold_);
    sheet.widths.push_back(ShownLength(column));
  }
  worksheet_freeze_panes(sheet.worksheet, 1, 0);
  return sheet;
}

void XlsxWorkbook::SetWideColumns(std::span<const std::string_view> wideColumns) {
  sheets_[static_cast<size_t>(TableIndex(TableId::Wide))] = AddSheet(TableName(TableId::Wide).data(), wideColumns);
  sheets_[static_cast<size_t>(TableIndex(TableId::Columns))] =
      AddSheet(TableName(TableId::Columns).data(), TableColumns(TableId::Columns));
}

void XlsxWorkbook::WriteRow(TableId table, Row cells) {
  Sheet& sheet = sheets_[static_cast<size_t>(TableIndex(table))];
  if (sheet.worksheet == nullptr)
    throw TableError("the " + std::string(TableName(table)) + " sheet has no columns yet");
  if (sheet.rows == kSheetRowLimit) throw TableError(SheetOverflow(table));
  Write(sheet, cells);
}

void XlsxWorkbook::Write(Sheet& sheet, Row cells) {
  const auto row = static_cast<lxw_row_t>(++sheet.rows);
  std::string text;
  for (size_t c = 0; c < cells.size(); ++c) {
    const Cell& cell = cells[c];
    const auto column = static_cast<lxw_col_t>(c);
    double shown = 0;
    lxw_error error = LXW_NO_ERROR;
    if (cell.IsNumber()) {
      char number[kNumberTextMax];
      shown = static_cast<double>(cell.kind == Cell::Kind::Decimal ? cell.text.size() : FormatNumber(cell, number));
      error = worksheet_write_number(sheet.worksheet, row, column, SpreadsheetValue(cell), nullptr);
    } else if (cell.kind == Cell::Kind::Date) {
      lxw_datetime date{Part(cell.text, 0, 4), Part(cell.text, 5, 2), Part(cell.text, 8, 2), 0, 0, 0};
      shown = ShownLength(cell.text);
      error = worksheet_write_datetime(sheet.worksheet, row, column, &date, date_);
    } else if (cell.kind == Cell::Kind::Text && !cell.text.empty()) {
      // A workbook holds UTF-8 alone: a text that is not (a file name in
      // Latin-1, say) is written as the messages show it, \xNN a byte.
      const std::string shownText = IsUtf8(cell.text) ? std::string() : ShownText(cell.text);
      const std::string_view source = shownText.empty() ? std::string_view(cell.text) : std::string_view(shownText);
      // A line break is LF alone: a CR would be stored as _x000D_, which
      // readers other than spreadsheets show as it stands.
      text.clear();
      for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '\r') {
          text += source[i];
        } else if (i + 1 >= source.size() || source[i + 1] != '\n') {
          text += '\n';
        }
      }
      shown = ShownLength(text);
      error = worksheet_write_string(sheet.worksheet, row, column, text.c_str(), nullptr);
    }
    if (error != LXW_NO_ERROR) Fail("cannot write a cell", error);
    if (c < sheet.widths.size()) sheet.widths[c] = std::max(sheet.widths[c], shown);
  }
}

void XlsxWorkbook::SizeColumns(const Sheet& sheet) {
  for (size_t c = 0; c < sheet.widths.size(); ++c) {
    const double width = std::min(sheet.widths[c] + 2, kMaxColumnWidth);
    worksheet_set_column(sheet.worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
}

void XlsxWorkbook::Close(const CloseRunner& runner) {
  constexpr std::string_view kAboutColumns[] = {"item", "value"};
  Sheet about = AddSheet("about", kAboutColumns);
  for (const auto& [item, value] : about_) {
    const Cell row[] = {Cell::Of(item), Cell::Of(value)};
    Write(about, row);
  }
  for (const Sheet& sheet : sheets_) SizeColumns(sheet);
  for (const Sheet& sheet : ownSheets_) SizeColumns(sheet);
  SizeColumns(about);
  // In a child the library writes the file and frees its copy; this
  // process then frees its own without writing. An interrupt leaves the
  // workbook to the destructor.
  lxw_workbook* workbook = workbook_;
  const std::optional<int> inChild =
      runner ? runner([workbook] { return static_cast<int>(workbook_close(workbook)); }) : std::nullopt;
  workbook_ = nullptr;
  lxw_error error;
  if (inChild) {
    lxw_workbook_free(workbook);
    // A child that ended otherwise than with one of the library's errors
    // (killed, say) wrote no workbook that can be trusted.
    if (*inChild < 0 || *inChild >= LXW_MAX_ERRNO)
      throw TableError("cannot write the workbook: the process packing it ended with status " +
                       std::to_string(*inChild));
    error = static_cast<lxw_error>(*inChild);
  } else {
    error = workbook_close(workbook);
  }
  if (error != LXW_NO_ERROR) Fail("cannot write the workbook", error);
}

}  // namespace vigilon::tables
