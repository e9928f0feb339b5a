#pragma once
// Where an export's tables go: for CSV and TSV one file per table in a
// folder (DIR/sessions.csv and so on), for XLSX one workbook. Every file is
// written beside its final name and put into place by Commit; until then,
// and when the command fails or is interrupted, nothing is left: not the
// files, nor the folder when this made it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/outputs/output_file.h"
#include "commands/outputs/command_tables.h"
#include "commands/outputs/table_file_set.h"
#include "engine/trap/failure_policy.h"
#include "analysis/tables/table_output.h"

namespace vigilon::cli {

// The names of the export's tables, of every table it can write.
std::vector<std::string> ExportTableNames();

class ExportTables {
 public:
  // `path`: the folder of CSV or TSV tables (empty: the current folder) or
  // the workbook. Throws a Failure when an output exists (unless `replace`:
  // --force) or cannot be made, or the folder holds what is in the way
  // (commands/outputs/output_folder.h). With `pooled`, the pooled transitions are a
  // table of their own too.
  ExportTables(tables::ExportFormat format, const std::string& path, bool replace, bool pooled = false);
  ~ExportTables();
  ExportTables(const ExportTables&) = delete;
  ExportTables& operator=(const ExportTables&) = delete;

  // The wide table's behaviour columns, once, before the first Add.
  void SetWideColumns(const tables::WideColumns& columns);
  // The rows of a data file read whole. Throws a Failure.
  void Add(tables::FileRows& rows);
  // Completes the output and puts it into place. Throws a Failure.
  void Commit(const tables::AboutItems& about);
  // Once committed: the folder's earlier tables that this run did not write
  // again removed (CommandFolder::RemoveEarlier).
  void RemoveEarlier(CommandRun& run);

  // Where the long tables of the data file of position `index` wait until
  // it has been read whole (CSV and TSV): the outputs themselves while it is
  // the next to be added (its bytes cut off again unless it is), else
  // unnamed files in the output's folder.
  tables::SpillMaker Spills(size_t index);
  // The data file of position `index` has been added or has failed: the
  // next one is the one to be added.
  void Passed(size_t index);

  std::uint64_t BytesWritten() const;
  // For the summary: "DIR (5 files, new)" or "FILE.xlsx (new)".
  std::string Where() const;

 private:
  // A workbook is made by its library in a file of its own name, then
  // copied into the output beside its final name.
  struct Workbook {
    WorkbookScratch scratch;
    std::unique_ptr<tables::TableOutput> output;
    ~Workbook() { output.reset(); }  // the library's file closed before the scratch goes
  };

  class DirectSpill;
  // Whether the data file of position `index` is the next to be added.
  bool NextToAdd(size_t index);
  // Throws the failure of a cut that did not leave an output as it was.
  void ThrowIfBroken();

  tables::ExportFormat format_;
  std::mutex mutex_;  // for the two below: data files are read in parallel
  size_t next_ = 0;
  std::optional<Failure> broken_;
  std::string path_;
  // The workbook or the folder's files (abandoned unless published), which
  // the writers below use and so outlive them.
  TableFileSet files_;
  std::unique_ptr<tables::TableOutput> text_;
  std::unique_ptr<Workbook> workbook_;
};

}  // namespace vigilon::cli
