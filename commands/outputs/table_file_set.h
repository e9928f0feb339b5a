#pragma once
// The files of a command's tables, one way for every command that writes
// tables: one workbook, or a folder (made when missing, removed again when
// the run does not keep it; commands/outputs/output_folder.h) with a file
// for each table. Each file is written beside its final name; Publish puts
// them all into place together once all are on the disk.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/outputs/output_file.h"
#include "commands/outputs/output_folder.h"

namespace vigilon::cli {

class CommandRun;

class TableFileSet {
 public:
  // `path`: the workbook, or the folder of the tables.
  TableFileSet(std::string path, bool workbook) : path_(std::move(path)), workbook_(workbook) {}

  // The folder, before its files: `replace` (--force) lets its earlier
  // tables, those `ours` names, be replaced and swept. Throws a Failure.
  void OpenFolder(bool replace, const OutputNaming& ours);
  // A file of the set, begun beside its name. Throws a Failure; those
  // begun are abandoned before the folder goes.
  OutputFile& Add(const std::string& path, OutputFile::Mode mode);
  OutputFile& File(size_t index) { return *files_.at(index); }

  // Every file on the disk, then every one into place, the folder kept.
  void Publish();
  // Once published: the folder's earlier tables that this run did not
  // write again removed (CommandFolder::RemoveEarlier).
  void RemoveEarlier(CommandRun& run);

  std::uint64_t BytesWritten() const;
  // For the summary: "DIR (2 files, new)" or "FILE.xlsx (new)".
  std::string Where() const;

 private:
  std::string path_;
  bool workbook_;
  // Removed again, when this made it, unless kept: after the files, which
  // go first (abandoned unless committed).
  std::optional<CommandFolder> folder_;
  std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace vigilon::cli
