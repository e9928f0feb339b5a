// The review screen of one session record and its print question.

#include "data/processing.h"
#include "report/report.h"
#include "console/dialogue.h"
#include "console/startup_values.h"

namespace vigilon {

namespace {

void LabelledRow(Console& console, const std::string& label, std::initializer_list<std::string> values) {
  EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  WriteIn(console, Colour::BlackOnWhite, label);
  console.Out().WriteText(" ");
  for (const std::string& value : values) console.Out().WriteText(value);
  console.Out().EndLine();
}

}  // namespace

// Shows the record decoded last, then either reports it at once or asks first. The answer stays in
// recordAnswer, where RecordLoop looks for a quit before it reads another record.
void ReviewRecord(Program& p) {
  Console& console = p.console;
  SessionRecord& record = p.record;
  console.ClearScreen();
  EmptyLine(console);
  // Must come before the rows and the report: it overwrites conditionText in the record itself, so
  // whatever reads that text afterwards gets the mask.
  MaskCondition(record, p.study);
  LabelledRow(console, "SUBJECT NAME:", {record.subjectName});
  LabelledRow(console, "TEST DATE:", {record.testDate});
  LabelledRow(console, "TEST TIME:", {record.testTime});
  LabelledRow(console, "SUBJECT WEIGHT:", {record.subjectWeight, " ", p.study.weightDesignation});
  LabelledRow(console, "SUBJECT " + p.study.menuHeading + ":", {record.menuSelectionText});
  LabelledRow(console, "EXPR CONDITION:", {record.conditionText});
  LabelledRow(console, "OBSERVER I.D.:", {record.observerId});

  // Without prompting the record goes straight to the report and recordAnswer is left as it was.
  if (!p.study.stopForPrompting) {
    ReportSession(p);
    return;
  }
  EmptyLine(console);
  EmptyLine(console);
  console.SetColour(Colour::BrightWhite);
  console.Out().TabTo(DialogueColumn);
  console.Out().WriteText("PRINT THIS RECORD (");
  console.SetColour(Colour::BlackOnWhite);
  console.Out().WriteText("N");
  console.SetColour(Colour::BrightWhite);
  console.Out().WriteText("/Y OR Q TO QUIT)");
  // The whole line is kept because RecordLoop quits only on exactly "Q" or "q"; "QUIT" neither
  // prints nor quits.
  p.recordAnswer = console.ReadTextLine();
  console.SetColour(Colour::White);
  char first = FirstCharacter(p.recordAnswer);
  if (first == 'Y' || first == 'y') {
    p.recordAnswer = "Y";
    ReportSession(p);
  }
}

}  // namespace vigilon
