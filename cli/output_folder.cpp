/*
 * Makes the output folder, turning a BasicError into a message through the run and a null result.
 */
#include "cli/output_folder.h"

namespace vigilon::cli {

std::unique_ptr<OutputFolder> MakeOutputFolder(CommandRun& run, const std::string& path) {
  try {
    return std::make_unique<OutputFolder>(path, OutputFolder::Existing::MustBeFolder);
  } catch (const BasicError& error) {
    run.Tell(FailureOn(path, error));
    return nullptr;
  }
}

}  // namespace vigilon::cli
