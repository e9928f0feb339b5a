#include "shell/program.h"

namespace vigilon {

void RunProgram(Program& program) {
  program.console.ClearScreen();
  program.jobNumber = AskJobNumber(program.console);
  ShowBanner(program.console, program.jobNumber);
  // The jobs' later steps follow the banner.
  program.trap.Run([&] { program.files.CloseAllFiles(); });
}

}  // namespace vigilon
