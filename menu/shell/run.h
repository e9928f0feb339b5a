#pragma once

#include <functional>
#include <string>

#include "menu/dialogues/menu_run.h"
#include "host/options.h"

namespace vigilon {

// How a run ended: its exit status and, when there is one, a line for
// standard error.
struct RunOutcome {
  int status = 0;
  std::string farewell;
};

// Runs `job` on the menu's run to its end, whatever ends it; on every road
// but the normal one the files are closed, each on a whole line. A numbered
// failure that no guarded step took gets its standard text.
RunOutcome RunToEnd(MenuRun& run, const std::function<void()>& job);

// The interactive program: host layer, one run, orderly exit; gives the exit
// status.
int RunMain(const Options& options);

}  // namespace vigilon
