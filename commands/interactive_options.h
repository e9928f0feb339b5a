#pragma once
// The interactive program's options on the top level of the command line,
// and what its --help says after them.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "host/options.h"

namespace vigilon::cli {

// Adds --printer, --drive, --keys, --screen-log and --no-color to `app`;
// parsing fills `options` (the environment is added later). Gives the
// options added, so that a command can refuse them.
std::vector<CLI::Option*> AddInteractiveOptions(CLI::App& app, Options& options);

// The environment, headless runs and exit statuses of the interactive
// program, for the top level's --help.
std::string InteractiveHelpFooter();

}  // namespace vigilon::cli
