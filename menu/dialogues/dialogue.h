#pragma once
// Small pieces every dialogue is made of.

#include <string>
#include <string_view>

#include "engine/console/console.h"

namespace vigilon {

// Moves to a column (the tab rule) and writes the text.
void WriteAt(Console& console, int column, std::string_view text);
// Writes the text in the given colours, then goes back to white on black.
void WriteIn(Console& console, Colours colours, std::string_view text);
// An empty line.
void EmptyLine(Console& console);

// "PRESS ENTER A SECOND TIME AFTER LAST ENTRY." at a column, with ENTER in
// black on white, and the line ended.
void WritePressEnterTwice(Console& console, int column);

// The first character of an answer, or 0 for an empty answer.
char FirstCharacter(const std::string& answer);

// A drive answer of one character gets ":" appended; a non-empty answer is
// put directly in front of the name.
std::string WithDrive(std::string drive, const std::string& name);

// The end of every drive question: "ENTER" in black on white, " FOR
// DEFAULT)", the answer; gives the name with the drive put before it.
std::string FinishDriveQuestion(Console& console, const std::string& name);

// A file's name and drive, on a cleared screen: the question on row 4 at
// column 20, asked again with the prompt alone at column 27 while the answer
// is empty (question, prompt and answer in `colours`); then on row 7 at
// column 12 `drivePrefix`, the name in bright white, `driveMiddle` and the
// end of the drive question. Gives the name with its drive prefix.
std::string AskNameAndDrive(Console& console, std::string_view question, Colours colours, std::string_view drivePrefix,
                            std::string_view driveMiddle);

}  // namespace vigilon
