// The names of the files to merge.

#include "menu/dialogues/merge_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"

namespace vigilon {

// Collects the bare names only; CopyMergeFiles asks for each file's drive when its turn comes.
void AskMergeFileNames(MenuRun& run) {
  Console& console = run.console;
  console.ClearScreen();
  // One slot more than the limit keeps index MaxMergeFiles valid with slot 0 unused, and drops
  // names from an earlier call.
  run.mergeFileNames.assign(MaxMergeFiles + 1, "");
  run.mergeFileCount = 0;
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  WriteAt(console, DialogueColumn, "PROVIDE THE NAMES OF THE FILES TO BE MERGED.");
  console.Out().EndLine();
  WritePressEnterTwice(console, DialogueColumn);
  for (int n = 1; n <= MaxMergeFiles; ++n) {
    EmptyLine(console);
    WriteAt(console, DialogueColumn, "FILE" + NumberToText(static_cast<Whole>(n)) + " =");
    std::string name = console.ReadTextLine();
    run.mergeFileNames[static_cast<size_t>(n)] = name;
    if (name.empty()) break;
    // Counted after the empty test, so slots 1 to mergeFileCount all hold a name, which the copy
    // loop relies on.
    ++run.mergeFileCount;
  }
}

}  // namespace vigilon
