// The review screen of one session record and its print question, and the
// report of the record with its page notices on the screen.

#include "menu/dialogues/processing.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"
#include "engine/report/report.h"
#include "engine/report/report_sink.h"

namespace vigilon {

namespace {

// The values are written one after another with nothing between them, so a caller that wants a gap
// passes " " as a value of its own, as the weight row does.
void LabelledRow(Console& console, const std::string& label, std::initializer_list<std::string> values) {
  EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  WriteIn(console, Colour::BlackOnWhite, label);
  console.Out().WriteText(" ");
  for (const std::string& value : values) console.Out().WriteText(value);
  console.Out().EndLine();
}

// The notice of every report page, blinking below what the screen shows.
class ScreenNotices : public PageNotices {
 public:
  explicit ScreenNotices(Console& console) : console_(console) {}
  // Starts with a line end because the cursor may still stand on a written row, and sets white
  // again so that the blinking does not spread to later text.
  void PageBegun(const char* notice) override {
    Screen& screen = console_.Out();
    screen.EndLine();
    screen.TabTo(DialogueColumn);
    console_.SetColour(Colour::Blinking);
    screen.WriteText(notice);
    screen.EndLine();
    console_.SetColour(Colour::White);
  }

 private:
  Console& console_;
};

}  // namespace

// Both ways into a report, with and without the print question, come through here. Only job 3
// writes to the file; any other job number goes to the printer.
void ReportReviewedSession(MenuRun& run) {
  EngineState& p = run.program;
  ScreenNotices notices(run.console);
  ReportSink sink = run.jobNumber == FileConversion ? FileSink(p) : PrinterSink(p);
  // The sink keeps only a pointer, so notices must live until ReportSession returns; as a local of
  // this function it does.
  sink.shownOn = &notices;
  ReportSession(p, sink);
}

void ReviewRecord(MenuRun& run) {
  EngineState& p = run.program;
  Console& console = run.console;
  SessionRecord& record = p.record;
  console.ClearScreen();
  EmptyLine(console);
  // Must come before the rows, because the condition row reads record.conditionText after this
  // call.
  MaskCondition(record, p.study);
  LabelledRow(console, "SUBJECT NAME:", {record.subjectName});
  LabelledRow(console, "TEST DATE:", {record.testDate});
  LabelledRow(console, "TEST TIME:", {record.testTime});
  LabelledRow(console, "SUBJECT WEIGHT:", {record.subjectWeight, " ", p.study.weightDesignation});
  LabelledRow(console, "SUBJECT " + p.study.menuHeading + ":", {record.menuSelectionText});
  LabelledRow(console, "EXPR CONDITION:", {record.conditionText});
  LabelledRow(console, "OBSERVER I.D.:", {record.observerId});

  // Without the stop there is no question and recordAnswer is left alone, so nothing here can end
  // the record loop early.
  if (!p.study.stopForPrompting) {
    ReportReviewedSession(run);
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
  // Kept whole in the run because RecordLoop compares it with exactly "Q" or "q" to stop. Printing
  // looks at the first character only, so "yes" prints.
  run.recordAnswer = console.ReadTextLine();
  // Set back only after the reading, so the typed answer appears in the question's bright white.
  console.SetColour(Colour::White);
  char first = FirstCharacter(run.recordAnswer);
  if (first == 'Y' || first == 'y') {
    run.recordAnswer = "Y";
    ReportReviewedSession(run);
  }
}

}  // namespace vigilon
