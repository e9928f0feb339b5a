#pragma once
// One run of the interactive program: the console the menu shows and asks
// on, beside the engine's program state, whose trap meets failures with the
// screen forms and is watched by the console; and the menu's own answers.

#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/data/engine_state.h"
#include "menu/dialogues/trap_screens.h"
#include "engine/files/text_files.h"

namespace vigilon {

enum Job { RecordPrinting = 1, FileMerge = 2, FileConversion = 3 };

struct MenuRun {
  MenuRun(Console& shownOn, TextFiles& files)
      : console(shownOn), screens(shownOn, files), program(files, screens, shownOn) {}
  MenuRun(const MenuRun&) = delete;
  MenuRun& operator=(const MenuRun&) = delete;

  Console& console;
  TrapScreens screens;
  EngineState program;
  int jobNumber = 0;  // the accepted menu choice

  // The processing loop's answers and flags.
  std::string dataFilePath;
  std::string specFilePath;  // the specification file answered; empty when typed by hand
  std::string recordAnswer;
  bool endOfFileSeen = false;
  char printSequenceRecords = 0;  // 'Y' or 'N' once asked

  std::string newFileName;                  // job 3's report file, job 2's merged file
  std::vector<std::string> mergeFileNames;  // slots 1 to 20; slot 0 unused
  int mergeFileCount = 0;
};

}  // namespace vigilon
