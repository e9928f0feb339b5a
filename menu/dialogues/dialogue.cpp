// The pieces every dialogue is made of.

#include "menu/dialogues/dialogue.h"

#include "engine/params/startup_values.h"

namespace vigilon {

void WriteAt(Console& console, int column, std::string_view text) {
  console.Out().TabTo(column);
  console.Out().WriteText(text);
}

// The colour afterwards is White, not whatever was set before the call.
void WriteIn(Console& console, Colours colours, std::string_view text) {
  console.SetColour(colours);
  console.Out().WriteText(text);
  console.SetColour(Colour::White);
}

void EmptyLine(Console& console) { console.Out().EndLine(); }

void WritePressEnterTwice(Console& console, int column) {
  WriteAt(console, column, "PRESS ");
  WriteIn(console, Colour::BlackOnWhite, "ENTER");
  console.Out().WriteText(" A SECOND TIME AFTER LAST ENTRY.");
  console.Out().EndLine();
}

// An empty answer gives '\0', so callers can compare the result without checking the length first.
char FirstCharacter(const std::string& answer) { return answer.empty() ? '\0' : answer[0]; }

// A single character is taken as a drive letter: "A" and "DATA" give "A:DATA". Anything longer is
// put in front unchanged, so "A:" gives the same result, and an empty drive leaves the name alone.
std::string WithDrive(std::string drive, const std::string& name) {
  if (drive.size() == 1) drive += ":";
  return drive + name;
}

// Completes a prompt the caller has already begun, including its opening parenthesis, then reads
// the drive. Pressing just ENTER returns the name without a prefix.
std::string FinishDriveQuestion(Console& console, const std::string& name) {
  WriteIn(console, Colour::BlackOnWhite, "ENTER");
  console.Out().WriteText(" FOR DEFAULT)");
  return WithDrive(console.ReadTextLine(), name);
}

std::string AskNameAndDrive(Console& console, std::string_view question, Colours colours, std::string_view drivePrefix,
                            std::string_view driveMiddle) {
  constexpr int kNameRetryColumn = 27;
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  console.SetColour(colours);
  console.Out().WriteText(question);
  std::string name = console.ReadTextLine();
  console.SetColour(Colour::White);
  // An empty name is not accepted. Each retry reads again at the retry column without repeating
  // the question, so the name is not empty when the drive is asked for.
  while (name.empty()) {
    console.Out().TabTo(kNameRetryColumn);
    console.SetColour(colours);
    name = console.ReadTextLine();
    console.SetColour(Colour::White);
  }
  EmptyLine(console);
  EmptyLine(console);
  WriteAt(console, LongQuestionColumn, drivePrefix);
  WriteIn(console, Colour::BrightWhite, name);
  console.Out().WriteText(driveMiddle);
  return FinishDriveQuestion(console, name);
}

}  // namespace vigilon
