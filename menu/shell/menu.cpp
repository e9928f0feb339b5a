// The main menu and its choice.

#include "engine/params/startup_values.h"
#include "menu/shell/program.h"

namespace vigilon {

namespace {
constexpr int kTitleColumn = 28;
constexpr int kChoiceRetryColumn = 43;  // right after "YOUR CHOICE (1, 2 OR 3)"
}  // namespace

int AskJobNumber(Console& console) {
  Screen& out = console.Out();
  for (int i = 0; i < 3; ++i) out.EndLine();
  out.TabTo(kTitleColumn);
  console.SetColour(Colour::BrightWhite);
  out.WriteText("VIGILON SUPPORT PROGRAM");
  console.SetColour(Colour::White);
  out.EndLine();
  out.EndLine();
  out.EndLine();
  for (const char* line :
       {"ENTER YOUR SELECTION:", "1= PRINT RECORDS FROM FILE", "2= MERGE FILES", "3= CREATE PRINTER FORMATTED FILE"}) {
    out.TabTo(DialogueColumn);
    out.WriteText(line);
    out.EndLine();
    out.EndLine();
  }
  out.TabTo(DialogueColumn);
  console.SetColour(Colour::BrightWhite);
  out.WriteText("YOUR CHOICE (1, 2 OR 3)");
  // A real answer, so that 1.5 is refused rather than rounded to a job.
  float choice = console.ReadRealLine();
  console.SetColour(Colour::White);
  while (choice != 1 && choice != 2 && choice != 3) {
    out.TabTo(kChoiceRetryColumn);
    console.SetColour(Colour::BrightWhite);
    choice = console.ReadRealLine();
    console.SetColour(Colour::White);
  }
  return static_cast<int>(choice);
}

}  // namespace vigilon
