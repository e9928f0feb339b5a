#pragma once
// The interactive program: the menu and the three jobs run on the menu's
// run of the program.

#include "engine/console/console.h"
#include "menu/dialogues/menu_run.h"

namespace vigilon {

// Clears the screen, shows the menu, runs the chosen job. Returns when the
// job has ended normally; the error trap may end it earlier (ProgramEnd).
void RunProgram(MenuRun& run);

int AskJobNumber(Console& console);
void ShowBanner(Console& console, int job);

}  // namespace vigilon
