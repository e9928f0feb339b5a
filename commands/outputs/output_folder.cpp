/*
 * Decides what a forced run may clear from its folder, and clears it at the end. The constructor
 * lists the folder before any output is written and records each earlier output with its identity,
 * or throws when it finds anything else. RemoveEarlier, called once the new outputs are in place,
 * deletes the recorded files whose names were not written again. Errors in that last step are told
 * to the run, not thrown, because the new outputs already stand.
 */
#include "commands/outputs/output_folder.h"

#include <algorithm>
#include <set>

#include "commands/outputs/output_names.h"
#include "host/errno_codes.h"
#include "host/path_names.h"
#include "engine/text/counted.h"

namespace vigilon::cli {

namespace {

OutputFolder Made(const std::string& path, OutputFolder::Existing existing) {
  try {
    return OutputFolder(path, existing);
  } catch (const BasicError& error) {
    throw FailureOn(path, error);
  }
}

}  // namespace

CommandFolder::CommandFolder(const std::string& path, OutputFolder::Existing existing, bool replace,
                             const OutputNaming& ours)
    : path_(path), folder_(Made(path, existing)) {
  // A folder just made holds nothing earlier, and a run without --force removes nothing: earlier_
  // stays empty and RemoveEarlier returns at once.
  if (!replace || folder_.Made()) return;
  FolderContents contents = ContentsOfFolder(path);
  std::vector<std::pair<std::string, std::string>> inTheWay;  // name, what it is
  for (auto& [name, identity] : contents.files) {
    if (ours(name))
      earlier_.emplace_back(name, identity);
    else
      inTheWay.emplace_back(name, "no output of this command");
  }
  for (const std::string& name : contents.others)
    inTheWay.emplace_back(name, ours(name) ? "not a regular file" : "no output of this command");
  if (inTheWay.empty()) return;
  // Sorted so that the entry named does not depend on the order of the listing. With three in the
  // way, the message names the first and adds "(2 more in the way)".
  std::sort(inTheWay.begin(), inTheWay.end());
  Failure failure;
  failure.file = NamedInFolder(path, inTheWay.front().first, "");
  failure.reason = "in the way: with --force the folder is to hold this run's outputs and nothing else, and this is " +
                   inTheWay.front().second +
                   (inTheWay.size() > 1 ? " (" + std::to_string(inTheWay.size() - 1) + " more in the way)" : "") +
                   ": nothing written";
  throw failure;
}

void CommandFolder::RemoveEarlier(CommandRun& run, const std::vector<std::string>& written) {
  if (earlier_.empty() || run.Failed()) return;
  std::set<std::string> thisRun;
  for (const std::string& path : written) thisRun.insert(NameOf(path));
  long removed = 0;
  for (const auto& [name, identity] : earlier_) {
    if (thisRun.count(name)) continue;
    const std::string path = NamedInFolder(path_, name, "");
    try {
      // The recorded identity goes along with the path, since another file may have taken the name
      // after the folder was listed.
      removed += RemoveIfStill(path, identity);
    } catch (const BasicError& error) {
      run.Tell(FailureOn(path, error));
    }
  }
  // Emptied even when a removal failed, so a second call does nothing.
  earlier_.clear();
  if (removed == 0) return;
  if (const int error = SyncFolder(path_)) run.Tell(FailureOn(path_, BasicError{FileErrorCode(error), {}, error}));
  run.summary().where += ", " + Counted(removed, "earlier output", "earlier outputs") + " removed";
}

std::unique_ptr<CommandFolder> MakeOutputFolder(CommandRun& run, const std::string& path, bool replace,
                                                const OutputNaming& ours) {
  try {
    return std::make_unique<CommandFolder>(path, OutputFolder::Existing::MustBeFolder, replace, ours);
  } catch (const Failure& failure) {
    run.Tell(failure);
    return nullptr;
  }
}

}  // namespace vigilon::cli
