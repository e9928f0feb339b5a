#pragma once
// The outputs of an export: for CSV and TSV one file per table, each opened
// by its header row; for XLSX one workbook. The rows of each data file are
// added once it has been read whole, in the order the files were named.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/tables/file_rows.h"
#include "analysis/tables/xlsx_workbook.h"

namespace vigilon::tables {

// The items of the sheet "about", in order.
using AboutItems = std::vector<std::pair<std::string, std::string>>;

class TableOutput {
 public:
  virtual ~TableOutput() = default;
  // The wide table's behaviour columns, given once before the first Add:
  // the wide table's header and the rows of the columns table.
  virtual void SetWideColumns(const WideColumns& columns) = 0;
  // The rows of a data file read whole. TableError when a sheet overflows.
  virtual void Add(FileRows& rows) = 0;
  // Completes the output. TableError when it cannot be written.
  virtual void Finish(const AboutItems& about) = 0;
};

// CSV or TSV: writes each table's header row at once (the wide and the
// columns table's with the wide columns).
std::unique_ptr<TableOutput> TextOutput(TextFormat format, std::array<ByteWriter, kTableCount> writers);
// A workbook that Finish writes to `path`.
// With `pooled`, the workbook has the sheet of the pooled transitions.
// `close` packs the file (XlsxWorkbook::Close).
std::unique_ptr<TableOutput> XlsxOutput(const std::string& path, bool pooled = false, CloseRunner close = nullptr);

}  // namespace vigilon::tables
