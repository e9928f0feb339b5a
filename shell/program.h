#pragma once
// The whole life of one run: the program-wide state and the three jobs.

#include "console/console.h"
#include "console/text_files.h"
#include "errors/error_trap.h"

namespace vigilon {

enum Job { RecordPrinting = 1, FileMerge = 2, FileConversion = 3 };

// Everything the run holds, for the whole run.
struct Program {
  Program(Console& console, TextFiles& files) : console(console), files(files), trap(console, files) {}

  Console& console;
  TextFiles& files;
  ErrorTrap trap;
  int jobNumber = 0;  // the accepted menu choice
};

// Clears the screen, shows the menu, runs the chosen job. Returns when the
// job has ended normally; the error trap may end it earlier (ProgramEnd).
void RunProgram(Program& program);

int AskJobNumber(Console& console);
void ShowBanner(Console& console, int job);

}  // namespace vigilon
