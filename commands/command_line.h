#pragma once
// The program's command line, parsed as one: a command (report, print,
// merge, check, ...) runs on the command-line front end; without one, the
// interactive program runs with the top level's options.

#include <functional>

#include "host/options.h"

namespace vigilon::cli {

// The interactive program, run with its options; gives the exit status.
using InteractiveProgram = std::function<int(const Options&)>;

// Parses argv and runs what it asks for; gives the exit status. --help and
// --version (on the top level or after a command) print to standard output
// and give 0; a bad command line gives one line on standard error and 2.
int RunCommandLine(int argc, char** argv, char** environment, const InteractiveProgram& interactive);

}  // namespace vigilon::cli
