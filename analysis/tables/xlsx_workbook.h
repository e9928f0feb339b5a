#pragma once
// The tables as one workbook: a sheet per table with its numbers stored as
// numbers, the header row bold and frozen, columns as wide as their
// contents, and a sheet "about".

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tables/schema.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vigilon::tables {

// Runs the slow end of a workbook (the library packing its file) in a
// child process, so that a signal can stop it: the step's result, or
// nothing when it ran no child (the step is then run here).
using CloseRunner = std::function<std::optional<int>(const std::function<int()>& step)>;

// Rows a sheet can hold besides its header row.
constexpr std::int64_t kSheetRowLimit = 1048575;
// Why a table cannot be a sheet.
std::string SheetOverflow(TableId table);

class XlsxWorkbook : public RowSink {
 public:
  // Starts the workbook that Close writes to `path`. TableError when it
  // cannot be started.
  explicit XlsxWorkbook(const std::string& path, bool pooled = false);
  // A workbook of sheets of its own (none of the export's): each sheet's
  // name and column names, written to by WriteSheetRow.
  XlsxWorkbook(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& sheets);
  // A row of the own sheet of position `sheet`. TableError when it is full.
  void WriteSheetRow(size_t sheet, Row cells);
  ~XlsxWorkbook() override;
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // The sheets of the wide and the columns table, the wide one with these
  // column names; before any of their rows.
  void SetWideColumns(std::span<const std::string_view> wideColumns);
  bool HasWideColumns() const { return sheets_[static_cast<size_t>(TableIndex(TableId::Wide))].worksheet != nullptr; }
  // TableError when a table outgrows its sheet.
  void WriteRow(TableId table, Row cells) override;
  // The sheet "about": one item and its value a row, after the tables.
  void SetAbout(std::vector<std::pair<std::string, std::string>> items) { about_ = std::move(items); }
  // Sizes the columns, writes the sheet "about" and the file (through
  // `runner` when given). TableError with the library's reason when the
  // file cannot be written.
  void Close(const CloseRunner& runner = nullptr);

 private:
  struct Sheet {
    lxw_worksheet* worksheet = nullptr;
    std::int64_t rows = 0;
    std::vector<double> widths;
  };
  Sheet AddSheet(const char* name, std::span<const std::string_view> columns);
  void Start(const std::string& path);
  void Write(Sheet& sheet, Row cells);
  static void SizeColumns(const Sheet& sheet);

  lxw_workbook* workbook_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* date_ = nullptr;
  std::array<Sheet, kTableCount> sheets_;
  std::vector<Sheet> ownSheets_;
  std::vector<std::pair<std::string, std::string>> about_;
  std::string tmpdir_;  // where the library keeps its temporary files
};

}  // namespace vigilon::tables
