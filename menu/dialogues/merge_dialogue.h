#pragma once
// The merge job on the screen: the names of the files, the new file, the
// copy with its screens and the end.

#include <string>

#include "engine/console/console.h"
#include "menu/dialogues/menu_run.h"

namespace vigilon {

// "NAME FOR NEW FILE" and its drive: gives the name with its drive prefix.
std::string AskNewFileName(Console& console);

// "FILE 1 =?" and so on, up to 20 names; the first empty answer ends the list.
void AskMergeFileNames(MenuRun& run);

// Copies every named file, field by field, to the end of the new file.
void CopyMergeFiles(MenuRun& run);
void ShowMergeCompleted(Console& console);

}  // namespace vigilon
