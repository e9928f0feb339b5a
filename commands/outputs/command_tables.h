#pragma once
// The outputs of a command that writes tables of its own: for CSV and TSV a
// folder (made when missing, removed again when the run does not commit;
// commands/outputs/output_folder.h) with a file for each table, for XLSX one workbook.
// Each is written beside its final name, an existing one is refused unless
// it may be replaced, and all are put into place together once all are on
// the disk.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/outputs/output_file.h"
#include "commands/outputs/output_folder.h"
#include "commands/outputs/table_file_set.h"
#include "host/scratch_file.h"
#include "analysis/tables/file_rows.h"
#include "analysis/tables/kept_table.h"
#include "analysis/tables/text_tables.h"

namespace vigilon::cli {

// A table's file in a folder of tables: its name, then .csv or .tsv.
std::string TableFileName(std::string_view table, tables::TextFormat format);
// Whether a name in a folder of tables is the file of one of `names` in
// either text format.
bool IsTableFileOf(const std::string& name, const std::vector<std::string>& names);

// A file of the temporary folder (TMPDIR, else /tmp) that the workbook
// library writes by its name (host/scratch_file.h). Throws a Failure
// naming the folder.
class WorkbookScratch {
 public:
  WorkbookScratch();
  WorkbookScratch(const WorkbookScratch&) = delete;
  WorkbookScratch& operator=(const WorkbookScratch&) = delete;

  const std::string& Name() const { return file_->Name(); }
  // Every byte the library wrote, from the start, to `write`. Throws a Failure.
  void CopyInto(const std::function<void(std::string_view)>& write) const;

 private:
  std::unique_ptr<NamedScratchFile> file_;
};

class CommandTables {
 public:
  // XLSX: one workbook at `path`; else the folder `path` with a file of
  // each of the tables `names`, the place of each its index for File.
  // `replace`: --force.
  CommandTables(std::string path, tables::ExportFormat format, const std::vector<std::string>& names, bool replace);
  ~CommandTables();
  CommandTables(const CommandTables&) = delete;
  CommandTables& operator=(const CommandTables&) = delete;

  // The file of the table of place `index` in `fileNames`.
  OutputFile& File(size_t index) { return files_.File(index); }
  // The workbook: `write` makes it in the file whose name it is given, and
  // its bytes then go into the output.
  void WriteWorkbook(const std::function<void(const std::string& name)>& write);
  // The tables, one for each of `fileNames` in its order (in `format`), or
  // the sheets of the workbook and its sheet "about"; then Commit. Throws
  // a Failure.
  void WriteTables(std::span<const tables::KeptTable* const> kept, tables::TextFormat format,
                   const std::vector<std::pair<std::string, std::string>>& about);
  // The same, the tables `heads` in their order, their rows handed by
  // `make` as they are made and written as they come.
  void WriteTables(std::span<const tables::TableHead> heads, tables::TextFormat format,
                   const std::vector<std::pair<std::string, std::string>>& about,
                   const std::function<void(tables::TableRows&)>& make);
  // Those of its files (TableFileSet): Commit is their Publish.
  void Commit();
  void RemoveEarlier(CommandRun& run);
  std::uint64_t BytesWritten() const;
  std::string Where() const;

 private:
  std::string path_;
  bool workbook_;
  TableFileSet files_;
};

}  // namespace vigilon::cli
