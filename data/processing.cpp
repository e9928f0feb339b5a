// The data-file dialogue and the processing routine.

#include "data/processing.h"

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

void RecordLoop(Program& p) {
  ErrorTrap& trap = p.trap;
  // The end-of-file test arms the retry-or-quit form, which the header read
  // after it keeps, so that a disk failure there always offers a way out
  // (after a printed record the printer stop would otherwise be in force).
  auto atEnd = [&] {
    trap.Arm(TrapForm::RetryOrQuit);
    return trap.Run([&] { return p.files.AtEndOfFile(Channel::DataFile); });
  };
  // A file with nothing (or only blanks) in it has no records.
  p.endOfFileSeen = atEnd();
  while (!p.endOfFileSeen && !IsQuit(p.recordAnswer)) {
    p.record.headerLine = trap.Run([&] { return p.files.ReadTextField(Channel::DataFile); });
    if (!IsHeader(p.record.headerLine)) return;
    trap.Arm(TrapForm::IncompatibleData);
    trap.Run([&] { DecodeHeader(p.record, p.dataFile, p.study); });
    ReadRecordValues(p);
    ReviewRecord(p);
    p.endOfFileSeen = atEnd();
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

void ReadRecordValues(Program& p) {
  const int behaviours = p.study.behaviourCount;
  auto readValue = [&] {
    p.trap.Arm(TrapForm::IncompatibleData);
    return p.trap.Run([&] { return p.files.ReadSingleField(Channel::DataFile); });
  };
  for (int b = 1; b <= behaviours; ++b) p.record.frequencies[static_cast<size_t>(b)] = readValue();
  for (int b = 1; b <= behaviours; ++b)
    for (int i = 1; i <= p.dataFile.intervals; ++i)
      p.record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] = readValue() / 100.0f;
}

void RunProcessingRoutine(Program& p) {
  ErrorTrap& trap = p.trap;
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] { p.files.OpenForReading(p.dataFilePath, Channel::DataFile); });
  p.dataFile = DataFileState{};
  trap.Arm(TrapForm::RetryOrQuit);
  if (p.jobNumber == FileConversion) trap.Run([&] { p.files.OpenForAppending(p.newFileName, Channel::Output); });

  RecordLoop(p);
  if (p.jobNumber == RecordPrinting) AskSequenceQuestion(p);
  if (p.printSequenceRecords == 'Y') WriteSequenceSection(p);

  // A failure at closing (a report file's last buffer meeting a full disk)
  // is named by the retry-or-quit form, whichever form the report left.
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] { p.files.CloseFile(Channel::DataFile); });
  if (p.jobNumber == FileConversion) trap.Run([&] { p.files.CloseFile(Channel::Output); });
  ShowEndScreen(p);
}

}  // namespace vigilon
