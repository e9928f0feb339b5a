#pragma once
// The program's command line: a subcommand (report, print, merge, check, ...)
// runs on the command-line front end; anything else is the interactive
// program's.

#include <optional>

namespace vigilon::cli {

// The exit status of the command named by argv[1], or nothing when argv[1]
// names no command.
std::optional<int> RunCommandLine(int argc, char** argv);

// The commands, one a line, for the interactive program's --help.
const char* CommandsHelp();

}  // namespace vigilon::cli
