// check: what each data file holds, and whether it fits its study.

#include "cli/command.h"

namespace vigilon::cli {

void AddCheckCommand(CLI::App&, CommandAction&) {}

}  // namespace vigilon::cli
