#pragma once
// The folder a command writes its outputs into (report --output-dir, plot's
// images, the tables of export, summary and agree): made, with the folders
// above it, when missing, and removed again when the run kept nothing in it
// (host/folders.h).
//
// With --force the folder is the run's own: a run that succeeds leaves in
// it only this run's outputs. What an earlier run left there is removed
// once this run's outputs are in place, and only a regular file whose name
// the command's own naming gives; a folder that holds anything else (another
// name, a subfolder) is refused before anything is written, so that --force
// never takes away a file the command did not make.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/command.h"
#include "host/folders.h"

namespace vigilon::cli {

// Whether a name in the folder is one the command gives an output, for any
// input of any run (beside where the command makes its names).
using OutputNaming = std::function<bool(const std::string& name)>;

class CommandFolder {
 public:
  // `replace`: --force. Throws a Failure naming the folder when it can be
  // neither found nor made, or the first entry in it that is in the way.
  CommandFolder(const std::string& path, OutputFolder::Existing existing, bool replace, const OutputNaming& ours);
  CommandFolder(const CommandFolder&) = delete;
  CommandFolder& operator=(const CommandFolder&) = delete;

  // It stays (the run keeps outputs in it).
  void Keep() { folder_.Keep(); }
  // The run's outputs, `written` (their paths), are in place: unless a
  // failure was told, the earlier outputs it did not write again are
  // removed, and the summary's place says how many. One that cannot be
  // removed is told.
  void RemoveEarlier(CommandRun& run, const std::vector<std::string>& written);

 private:
  std::string path_;
  OutputFolder folder_;
  // With --force: the outputs found in it before anything was written.
  std::vector<std::pair<std::string, FileIdentity>> earlier_;
};

// The folder, or nullptr when it can be neither found nor made or holds
// what is in the way (told).
std::unique_ptr<CommandFolder> MakeOutputFolder(CommandRun& run, const std::string& path, bool replace,
                                                const OutputNaming& ours);

}  // namespace vigilon::cli
