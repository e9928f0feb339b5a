/*
 * Runs one job from the menu choice to the closing of the files. The choice is stored in the run,
 * which each later step reads and fills in. A merge collects names, asks for the new file and
 * copies; the other two jobs share one path that fills the study before any record is read.
 */
#include "menu/shell/program.h"

#include "menu/dialogues/merge_dialogue.h"
#include "menu/dialogues/parameters_dialogue.h"
#include "menu/dialogues/processing.h"
#include "engine/params/spec_file.h"

namespace vigilon {

namespace {

// Jobs 1 and 3: the parameters, the report options, the data file, and in
// job 3 the report file, then the processing routine.
void RunRecordJob(MenuRun& run) {
  Console& console = run.console;
  EngineState& program = run.program;
  char fromFile = AskSpecificationFileQuestion(console);
  if (fromFile == 'Y' || fromFile == 'y') {
    run.specFilePath = AskSpecificationFilePath(console);
    LoadSpecificationFile(run.specFilePath, program.study, program.files, program.trap);
  } else {
    EnterParametersByHand(console, program.study);
  }
  // Written into the same study, after its parameters have been loaded or typed, and before the
  // record review reads both options.
  AskReportOptions(console, program.study);
  run.dataFilePath = AskDataFilePath(console);
  // Needed before the processing routine, which in job 3 opens this name for appending before it
  // reads the first record.
  if (run.jobNumber == FileConversion) run.newFileName = AskNewFileName(console);
  RunProcessingRoutine(run);
}

}  // namespace

void RunProgram(MenuRun& run) {
  run.console.ClearScreen();
  run.jobNumber = AskJobNumber(run.console);
  ShowBanner(run.console, run.jobNumber);
  if (run.jobNumber == FileMerge) {
    AskMergeFileNames(run);
    run.newFileName = AskNewFileName(run.console);
    CopyMergeFiles(run);
    ShowMergeCompleted(run.console);
  } else {
    RunRecordJob(run);
  }
  EngineState& program = run.program;
  // Both paths end here, and the closing runs inside the trap so that a failure in it is met by a
  // screen form.
  program.trap.Run([&] { program.files.CloseAllFiles(); });
}

}  // namespace vigilon
