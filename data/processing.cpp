// The data-file dialogue and the processing routine.

#include "data/processing.h"

#include "data/data_file_reader.h"
#include "report/report.h"
#include "console/dialogue.h"
#include "console/startup_values.h"

namespace vigilon {

namespace {

bool IsQuit(const std::string& answer) { return answer == "Q" || answer == "q"; }

void StartEndScreenRows(Console& console) {
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
}

void RecordLoop(Program& p, DataFileReader& reader) {
  // The end-of-file test arms the retry-or-quit form, which the header read
  // after it keeps, so that a disk failure there always offers a way out
  // (after a printed record the printer stop would otherwise be in force).
  // A file with nothing (or only blanks) in it has no records.
  p.endOfFileSeen = reader.AtEnd();
  while (!p.endOfFileSeen && !IsQuit(p.recordAnswer)) {
    if (!reader.ReadHeader()) return;
    reader.ReadValues();
    ++p.tally.sessionsRead;
    ReviewRecord(p);
    p.endOfFileSeen = reader.AtEnd();
    p.record.Clear();
  }
}

void AskSequenceQuestion(Program& p) {
  Console& console = p.console;
  StartEndScreenRows(console);
  WriteAt(console, DialogueColumn, "PRINT SEQUENCE RECORDS -GRVOA ONLY (");
  WriteIn(console, Colour::BlackOnWhite, "N");
  console.Out().WriteText("/Y)");
  char answer = FirstCharacter(console.ReadTextLine());
  p.printSequenceRecords = answer == 'Y' || answer == 'y' ? 'Y' : 'N';
}

void ShowEndScreen(Program& p) {
  Console& console = p.console;
  StartEndScreenRows(console);
  WriteAt(console, DialogueColumn, IsQuit(p.recordAnswer) ? "PROCESSING ABORTED." : "END OF FILE.");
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

void RunProcessingRoutine(Program& p) {
  ErrorTrap& trap = p.trap;
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] { p.files.OpenForReading(p.dataFilePath, Channel::DataFile); });
  ++p.tally.filesRead;
  p.dataFile = DataFileState{};
  trap.Arm(TrapForm::RetryOrQuit);
  if (p.jobNumber == FileConversion) trap.Run([&] { p.files.OpenForAppending(p.newFileName, Channel::Output); });

  DataFileReader reader(p.files, trap, p.study, p.record, p.dataFile);
  RecordLoop(p, reader);
  if (p.jobNumber == RecordPrinting) AskSequenceQuestion(p);
  if (p.printSequenceRecords == 'Y') WriteSequenceSection(p, reader);

  // A failure at closing (a report file's last buffer meeting a full disk)
  // is named by the retry-or-quit form, whichever form the report left.
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] { p.files.CloseFile(Channel::DataFile); });
  if (p.jobNumber == FileConversion) trap.Run([&] { p.files.CloseFile(Channel::Output); });
  ShowEndScreen(p);
}

}  // namespace vigilon
