// The screens of the merge's copy: each file read whole, then written to
// the end of the new file when the person is ready.

#include "menu/dialogues/merge_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"
#include "engine/files/held_bytes.h"
#include "engine/merge/merge_copy.h"

namespace vigilon {

namespace {

void ReadingStep(MenuRun& run, const std::string& name, HeldBytes& source) {
  Console& console = run.console;
  EngineState& p = run.program;
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "READING " + name + "...");
  console.Out().EndLine();
  // The whole file is held before the new file is opened (the files may sit
  // on different disks in one drive), however many fields it has, in the
  // one copy buffer of the merge.
  ReadWholeMergeSource(p, source);
}

void WaitUntilReadyToWrite(MenuRun& run) {
  Console& console = run.console;
  console.ClearScreen();
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "PRESS ");
  WriteIn(console, Colour::BlackOnWhite, "ENTER");
  console.Out().WriteText(" IF READY TO WRITE ");
  WriteIn(console, Colour::BlackOnWhite, run.newFileName);
  console.Out().EndLine();
  while (!console.WaitKey().Is(KeyChar::Enter)) {
  }
}

// Every field of the source as one line. The whole step is repeated after a
// failure; the lines the new file already holds are not written again.
void WritingStep(MenuRun& run, const std::string& name, std::string_view source) {
  Console& console = run.console;
  EngineState& p = run.program;
  EmptyLine(console);
  WriteAt(console, LongQuestionColumn, "WRITING " + name + " TO " + run.newFileName + "...");
  console.Out().EndLine();
  p.trap.Run(
      [&] { ForEachMergedBatch(source, [&](std::string_view lines) { p.files.WriteLines(Channel::Output, lines); }); });
}

}  // namespace

void CopyMergeFiles(MenuRun& run) {
  Console& console = run.console;
  EngineState& p = run.program;
  ErrorTrap& trap = p.trap;
  HeldBytes source;
  for (int j = 1; j <= run.mergeFileCount; ++j) {
    std::string& name = run.mergeFileNames[static_cast<size_t>(j)];
    console.ClearScreen();
    for (int i = 0; i < 3; ++i) EmptyLine(console);
    WriteAt(console, DialogueColumn, "READY TO READ ");
    WriteIn(console, Colour::BlackOnWhite, name);
    console.Out().EndLine();
    EmptyLine(console);
    WriteAt(console, LongQuestionColumn, "WHICH DRIVE IS IT ON (");
    name = FinishDriveQuestion(console, name);

    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { p.files.OpenForReading(name, Channel::MergeSource); });
    ReadingStep(run, name, source);
    ++p.tally.filesRead;
    trap.Run([&] { p.files.CloseFile(Channel::MergeSource); });

    WaitUntilReadyToWrite(run);
    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { p.files.OpenForAppending(run.newFileName, Channel::Output); });
    WritingStep(run, name, source);
    trap.Run([&] { p.files.CloseFile(Channel::Output); });
    source.Clear();  // its allocation serves the next file
    console.ClearScreen();
  }
}

void ShowMergeCompleted(Console& console) {
  console.ClearScreen();
  for (int i = 0; i < 3; ++i) EmptyLine(console);
  console.Out().TabTo(DialogueColumn);
  WriteIn(console, Colour::BlackOnWhite, "FILE MERGE COMPLETED.");
  console.Out().EndLine();
}

}  // namespace vigilon
