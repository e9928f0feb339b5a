// The specification-file question and the choice of file and drive.

#include "menu/dialogues/parameters_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"

namespace vigilon {

namespace {

// Tied to the length and column of the question's last line; a change to either needs a new value
// here.
constexpr int kSpecQuestionRetryColumn = 63;  // right after the question's second line
constexpr int kChoiceRetryColumn = 43;        // right after "YOUR CHOICE (1, 2 OR 3)"

}  // namespace

// Returns the letter as typed, so the caller has to test both cases.
char AskSpecificationFileQuestion(Console& console) {
  WriteAt(console, LongQuestionColumn, "ARE THE PARAMETERS FOR THE FILE YOU WANT TO PRINT FROM");
  console.Out().EndLine();
  WriteAt(console, LongQuestionColumn, "STILL IN A SPECIFICATIONS (SPEC.DOC/SPEC2.DOC) FILE");
  for (;;) {
    // An empty answer gives 0, which matches none of the four letters, so it is asked again like
    // any wrong one.
    char answer = FirstCharacter(console.ReadTextLine());
    if (answer == 'Y' || answer == 'y' || answer == 'N' || answer == 'n') return answer;
    console.Out().TabTo(kSpecQuestionRetryColumn);
  }
}

std::string AskSpecificationFilePath(Console& console) {
  EmptyLine(console);
  for (const char* line : {"ARE THE PARAMETERS IN:", "", "1 = SPEC.DOC (UP TO 9 BEHAVIORS WITH VIGILON2 OR",
                           "              OR GROVA DEFAULT)", "", "2 = SPEC2.DOC (UP TO 35 BEHAVIORS WITH VIGILON2)",
                           "", "3 = ANOTHER FILE", ""}) {
    // An empty string in the list makes a blank row: the tab is skipped and only the line is
    // ended.
    if (*line) WriteAt(console, DialogueColumn, line);
    console.Out().EndLine();
  }
  WriteAt(console, DialogueColumn, "YOUR CHOICE (1, 2 OR 3)");
  Whole choice = console.ReadWholeLine();
  // Repeats until the number is 1, 2 or 3, so the code below need not deal with other values.
  while (choice < 1 || choice > 3) {
    console.Out().TabTo(kChoiceRetryColumn);
    choice = console.ReadWholeLine();
  }
  // Choice 3 also gets "SPEC2.DOC" for the moment; the typed name replaces it just below.
  std::string name = choice == 1 ? "SPEC.DOC" : "SPEC2.DOC";
  if (choice == 3) {
    EmptyLine(console);
    WriteAt(console, DialogueColumn, "ENTER THE FILE NAME");
    // Taken as typed, with no second question when the answer is empty.
    name = console.ReadTextLine();
  }
  WriteAt(console, LongQuestionColumn, "WHICH DRIVE IS THE SPEC FILE ON (");
  return FinishDriveQuestion(console, name);
}

}  // namespace vigilon
