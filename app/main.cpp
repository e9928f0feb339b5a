// The program's entry: a command of the command line, or the interactive
// program.

#include "cli/command_line.h"
#include "shell/run.h"

extern char** environ;

int main(int argc, char** argv) {
  if (auto status = vigilon::cli::RunCommandLine(argc, argv)) return *status;
  return vigilon::RunMain(argc, argv, environ, vigilon::cli::CommandsHelp());
}
