// The two report options: hide the condition, stop at each record.

#include "menu/dialogues/parameters_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"

namespace vigilon {

// Each question shows its default in black on white, and any answer that does not start with the
// other letter gives that default.
void AskReportOptions(Console& console, StudyParameters& study) {
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "WILL YOU WANT THE EXPERIMENTAL CONDITION");
  console.Out().EndLine();
  WriteAt(console, DialogueColumn, "TO REMAIN HIDDEN (");
  WriteIn(console, Colour::BlackOnWhite, "N");
  console.Out().WriteText("/Y)");
  char hidden = FirstCharacter(console.ReadTextLine());
  // An empty answer gives character 0, which is neither letter, so the condition stays visible.
  study.conditionHidden = hidden == 'Y' || hidden == 'y';

  EmptyLine(console);
  WriteAt(console, DialogueColumn, "STOP FOR PROMPTING (");
  WriteIn(console, Colour::BlackOnWhite, "Y");
  console.Out().WriteText("/N)");
  char stop = FirstCharacter(console.ReadTextLine());
  // Tested the other way round, since the default here is yes: only N or n turns the stop off, and
  // an empty answer keeps it.
  study.stopForPrompting = !(stop == 'N' || stop == 'n');
}

}  // namespace vigilon
