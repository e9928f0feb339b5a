#pragma once
// The merge job: the names of the files, the new file, the copy.

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vigilon {

struct Program;

// "NAME FOR NEW FILE" and its drive: gives the name with its drive prefix.
std::string AskNewFileName(Console& console);

// "FILE 1 =?" and so on, up to 20 names; the first empty answer ends the list.
void AskMergeFileNames(Program& program);

// Copies every named file, field by field, to the end of the new file.
void CopyMergeFiles(Program& program);
void ShowMergeCompleted(Console& console);

// A field as one line of the merged file: bare, or inside double quotes when
// written bare it would not read back as the same single field.
bool NeedsQuotes(std::string_view field);
std::string MergedLine(std::string_view field);

// Every field of a source's bytes as its line of the merged file, handed to
// `write` in batches of whole lines.
void ForEachMergedBatch(std::string_view source, const std::function<void(std::string_view)>& write);

}  // namespace vigilon
