#pragma once
// Tables made whole before they are written (the summary's, the
// agreement's): each cell keeps its own text, and the tables go out as CSV,
// TSV or the sheets of one workbook through the export's writers.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/tables/cell.h"
#include "analysis/tables/text_tables.h"
#include "analysis/tables/xlsx_workbook.h"

namespace vigilon::tables {

// A cell that keeps its text, so that a row outlives what it was made of;
// made from what it holds without a word, so that a row is written as a list.
class KeptCell {
 public:
  KeptCell() = default;
  KeptCell(std::int64_t value) : cell_(Cell::Of(value)) {}
  KeptCell(double value) : cell_(Cell::Of(value)) {}
  KeptCell(std::optional<double> value) : cell_(value ? Cell::Of(*value) : Cell::None()) {}
  KeptCell(std::string text);
  KeptCell(const char* text) : KeptCell(std::string(text)) {}

  // The cell, its text a view of the one kept here.
  Cell View() const;
  // A number's value; nothing for a text or no value.
  std::optional<double> Number() const;
  // As a table writes it, unquoted: a number's shortest text, a text as it is.
  std::string Text() const;

 private:
  Cell cell_;
  std::string text_;
};

using KeptRow = std::vector<KeptCell>;

struct KeptTable {
  std::string name;  // the file name without extension, the sheet name
  std::vector<std::string> columns;
  std::vector<KeptRow> rows;
};

// Where the rows of tables go as they are made, so that no table need be
// kept whole: each table's rows in their order, the tables in any.
class TableRows {
 public:
  virtual ~TableRows() = default;
  virtual void Add(size_t table, const KeptRow& row) = 0;
};

// A table before its rows: its name and its column names.
struct TableHead {
  std::string name;
  std::vector<std::string> columns;
};

// Tables as CSV or TSV: each one's header line at once, then its rows,
// handed to its own `write` a megabyte or so at a time, `between` (a
// caller's check for an interrupt) called before each piece.
class TextTableRows final : public TableRows {
 public:
  TextTableRows(std::span<const TableHead> heads, TextFormat format,
                std::vector<std::function<void(std::string_view)>> writes, std::function<void()> between);
  void Add(size_t table, const KeptRow& row) override;
  // What waits of every table, to its writer.
  void Finish();

 private:
  TextFormat format_;
  std::vector<std::function<void(std::string_view)>> writes_;
  std::function<void()> between_;
  std::vector<std::string> waiting_;
};

// The header line and the rows.
std::string TableText(const KeptTable& table, TextFormat format);

// The tables as a workbook written to `path`: a sheet each, then the sheet
// "about". TableError when it cannot be written. `between`, when given, is
// called every few thousand rows and once the workbook is closed.
void WriteWorkbook(const std::string& path, std::span<const KeptTable* const> tables,
                   std::vector<std::pair<std::string, std::string>> about,
                   const std::function<void()>& between = nullptr, const CloseRunner& close = nullptr);
// The same, the rows handed by `make` as they are made (each sheet's rows
// go to the disk as they come).
// `close` packs the file (XlsxWorkbook::Close).
void WriteWorkbook(const std::string& path, std::span<const TableHead> heads,
                   std::vector<std::pair<std::string, std::string>> about, const std::function<void()>& between,
                   const std::function<void(TableRows&)>& make, const CloseRunner& close = nullptr);

}  // namespace vigilon::tables
