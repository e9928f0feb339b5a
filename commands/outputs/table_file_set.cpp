/*
 * Holds the files of one set, with their folder if there is one, and publishes them in two passes;
 * OpenFolder comes before the first Add, and RemoveEarlier after Publish.
 */
#include "commands/outputs/table_file_set.h"

#include "commands/command.h"

namespace vigilon::cli {

void TableFileSet::OpenFolder(bool replace, const OutputNaming& ours) {
  folder_.emplace(path_, OutputFolder::Existing::AsItIs, replace, ours);
}

OutputFile& TableFileSet::Add(const std::string& path, OutputFile::Mode mode) {
  files_.push_back(std::make_unique<OutputFile>(path, mode, "give --force to replace it"));
  return *files_.back();
}

void TableFileSet::Publish() {
  // Sealing them all first means that a failure to sync one is met before any file has been
  // committed.
  for (auto& file : files_) file->Seal();
  for (auto& file : files_) file->Commit();
  if (folder_) folder_->Keep();
}

void TableFileSet::RemoveEarlier(CommandRun& run) {
  if (!folder_) return;
  std::vector<std::string> written;
  for (const auto& file : files_) written.push_back(file->Path());
  folder_->RemoveEarlier(run, written);
}

std::uint64_t TableFileSet::BytesWritten() const {
  std::uint64_t bytes = 0;
  for (const auto& file : files_) bytes += file->BytesWritten();
  return bytes;
}

std::string TableFileSet::Where() const { return WhereOfSet(path_, workbook_, files_); }

}  // namespace vigilon::cli
