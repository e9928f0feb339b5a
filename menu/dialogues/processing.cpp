// The data-file dialogue and the processing routine.

#include "menu/dialogues/processing.h"

#include "engine/params/startup_values.h"
#include "engine/data/data_file_reader.h"
#include "menu/dialogues/dialogue.h"
#include "engine/report/report.h"

namespace vigilon {

namespace {

bool IsQuit(const std::string& answer) { return answer == "Q" || answer == "q"; }

void StartEndScreenRows(Console& console) {
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
}

void RecordLoop(MenuRun& run, DataFileReader& reader) {
  EngineState& p = run.program;
  // The end-of-file test arms the retry-or-quit form, which the header read
  // after it keeps, so that a disk failure there always offers a way out
  // (after a printed record the printer stop would otherwise be in force).
  // A file with nothing (or only blanks) in it has no records.
  run.endOfFileSeen = reader.AtEnd();
  while (!run.endOfFileSeen && !IsQuit(run.recordAnswer)) {
    if (!reader.ReadHeader()) return;
    reader.ReadValues();
    ++p.tally.sessionsRead;
    ReviewRecord(run);
    run.endOfFileSeen = reader.AtEnd();
    p.record.Clear();
  }
}

void AskSequenceQuestion(MenuRun& run) {
  Console& console = run.console;
  StartEndScreenRows(console);
  WriteAt(console, DialogueColumn, "PRINT SEQUENCE RECORDS -GRVOA ONLY (");
  WriteIn(console, Colour::BlackOnWhite, "N");
  console.Out().WriteText("/Y)");
  char answer = FirstCharacter(console.ReadTextLine());
  run.printSequenceRecords = answer == 'Y' || answer == 'y' ? 'Y' : 'N';
}

void ShowEndScreen(MenuRun& run) {
  Console& console = run.console;
  StartEndScreenRows(console);
  WriteAt(console, DialogueColumn, IsQuit(run.recordAnswer) ? "PROCESSING ABORTED." : "END OF FILE.");
  console.Out().EndLine();
  EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  WriteIn(console, Colour::BlackOnWhite, "PROGRAM TERMINATED.");
  console.Out().EndLine();
}

}  // namespace

std::string AskDataFilePath(Console& console) {
  return AskNameAndDrive(console, "NAME OF DATA FILE", Colour::White, "DRIVE ", " IS ON (");
}

void RunProcessingRoutine(MenuRun& run) {
  EngineState& p = run.program;
  ErrorTrap& trap = p.trap;
  DataFileReader reader = OpenDataFile(p, run.dataFilePath);
  ++p.tally.filesRead;
  trap.Arm(TrapForm::RetryOrQuit);
  if (run.jobNumber == FileConversion) trap.Run([&] { p.files.OpenForAppending(run.newFileName, Channel::Output); });

  RecordLoop(run, reader);
  if (run.jobNumber == RecordPrinting) AskSequenceQuestion(run);
  if (run.printSequenceRecords == 'Y') WriteSequenceSection(p, reader);

  // A failure at closing (a report file's last buffer meeting a full disk)
  // is named by the retry-or-quit form, whichever form the report left.
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] { p.files.CloseFile(Channel::DataFile); });
  if (run.jobNumber == FileConversion) trap.Run([&] { p.files.CloseFile(Channel::Output); });
  ShowEndScreen(run);
}

}  // namespace vigilon
