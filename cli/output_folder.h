#pragma once
// The folder a command writes its outputs into (report --output-dir, plot's
// images, export's and summary's tables): made, with the folders above it,
// when missing, and removed again when the run kept nothing in it
// (host/folders.h).

#include <memory>
#include <string>

#include "cli/command.h"
#include "host/folders.h"

namespace vigilon::cli {

// The folder, or nullptr when it can be neither found nor made (told).
std::unique_ptr<OutputFolder> MakeOutputFolder(CommandRun& run, const std::string& path);

}  // namespace vigilon::cli
