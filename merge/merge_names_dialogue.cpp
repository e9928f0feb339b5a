// The names of the files to merge.

#include "merge/merge_dialogue.h"
#include "console/dialogue.h"
#include "data/program_state.h"
#include "console/startup_values.h"

namespace vigilon {

// Asks for the names of the files to merge, one at a time, until an empty answer or MaxMergeFiles
// names, leaving them in p.mergeFileNames from index 1 and their number in p.mergeFileCount.
void AskMergeFileNames(Program& p) {
  Console& console = p.console;
  console.ClearScreen();
  // One slot more than the limit, because names go in from index 1 and slot 0 stays empty.
  p.mergeFileNames.assign(MaxMergeFiles + 1, "");
  p.mergeFileCount = 0;
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  WriteAt(console, DialogueColumn, "PROVIDE THE NAMES OF THE FILES TO BE MERGED.");
  console.Out().EndLine();
  WritePressEnterTwice(console, DialogueColumn);
  for (int n = 1; n <= MaxMergeFiles; ++n) {
    EmptyLine(console);
    WriteAt(console, DialogueColumn, "FILE" + NumberToText(static_cast<Whole>(n)) + " =");
    std::string name = console.ReadTextLine();
    p.mergeFileNames[static_cast<size_t>(n)] = name;
    if (name.empty()) break;
    ++p.mergeFileCount;
  }
}

}  // namespace vigilon
