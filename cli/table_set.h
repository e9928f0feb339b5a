#pragma once
// The outputs of a command that writes tables of its own: for CSV and TSV a
// folder (made when missing, removed again when the run does not commit)
// with a file for each table, for XLSX one workbook. Each is written beside
// its final name, an existing one is refused unless it may be replaced, and
// all are put into place together once all are on the disk.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_file.h"
#include "host/folders.h"
#include "host/scratch_file.h"
#include "tables/kept_table.h"

namespace vigilon::cli {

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

class TableSet {
 public:
  // `workbook`: one XLSX file at `path`; else the folder `path` with a file
  // of each of `fileNames` (names with their extension).
  TableSet(std::string path, bool workbook, const std::vector<std::string>& fileNames, bool replace);
  ~TableSet();
  TableSet(const TableSet&) = delete;
  TableSet& operator=(const TableSet&) = delete;

  // The file of the table of place `index` in `fileNames`.
  OutputFile& File(size_t index) { return *files_.at(index); }
  // The workbook: `write` makes it in the file whose name it is given, and
  // its bytes then go into the output.
  void WriteWorkbook(const std::function<void(const std::string& name)>& write);
  // The tables, one for each of `fileNames` in its order (in `format`), or
  // the sheets of the workbook and its sheet "about"; then Commit. Throws
  // a Failure.
  void WriteTables(std::span<const tables::KeptTable* const> kept, tables::TextFormat format,
                   const std::vector<std::pair<std::string, std::string>>& about);
  // Every file on the disk, then every one into place.
  void Commit();

  std::uint64_t BytesWritten() const;
  // For the summary: "DIR (2 files, new)" or "FILE.xlsx (new)".
  std::string Where() const;

 private:
  std::string path_;
  bool workbook_;
  // Removed again, when this made it, unless committed: after the files,
  // which go first (abandoned unless committed).
  std::optional<OutputFolder> folder_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace vigilon::cli
