#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/program_state.h"

namespace vigilon {

// How a run ended: its exit status and, when there is one, a line for
// standard error.
struct RunOutcome {
  int status = 0;
  std::string farewell;
};

// Runs `job` on the program's state to its end, whatever ends it; on every
// road but the normal one the files are closed, each on a whole line. A
// numbered failure that no guarded step took gets its standard text.
RunOutcome RunToEnd(Program& program, const std::function<void()>& job);

// The program's entry: options, host layer, one run, orderly exit.
// `moreHelp` follows the options in --help (the commands of the command line).
int RunMain(int argc, char** argv, char** environment, std::string_view moreHelp = {});

}  // namespace vigilon
