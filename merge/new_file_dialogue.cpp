// The new-file questions of the merge and the conversion.

#include "merge/merge_dialogue.h"
#include "shell/dialogue.h"
#include "shell/startup_values.h"

namespace vigilon {

namespace {
constexpr int kNameRetryColumn = 27;
}

std::string AskNewFileName(Console& console) {
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  console.SetColour(Colour::BrightWhite);
  console.Out().WriteText("NAME FOR NEW FILE");
  std::string name = console.ReadTextLine();
  console.SetColour(Colour::White);
  while (name.empty()) {
    console.Out().TabTo(kNameRetryColumn);
    console.SetColour(Colour::BrightWhite);
    name = console.ReadTextLine();
    console.SetColour(Colour::White);
  }
  EmptyLine(console);
  EmptyLine(console);
  WriteAt(console, LongQuestionColumn, "DRIVE TO SAVE ");
  WriteIn(console, Colour::BrightWhite, name);
  console.Out().WriteText(" TO (");
  return FinishDriveQuestion(console, name);
}

}  // namespace vigilon
