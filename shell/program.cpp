/*
 * Runs one job from the menu to the closing of the files. RunProgram stores the job number before
 * anything else, because the choice of questions here and of the report's destination depends on
 * it. A merge is handled in place, and the other jobs go through RunRecordJob.
 */
#include "shell/program.h"

#include "data/processing.h"
#include "merge/merge_dialogue.h"
#include "params/parameters_dialogue.h"

namespace vigilon {

namespace {

// Jobs 1 and 3: the parameters, the report options, the data file, and in
// job 3 the report file, then the processing routine.
void RunRecordJob(Program& program) {
  Console& console = program.console;
  char fromFile = AskSpecificationFileQuestion(console);
  // Any answer but Y or y leads to entry by hand.
  if (fromFile == 'Y' || fromFile == 'y') {
    std::string path = AskSpecificationFilePath(console);
    LoadSpecificationFile(path, program.study, program.files, program.trap);
  } else {
    EnterParametersByHand(console, program.study);
  }
  AskReportOptions(console, program.study);
  program.dataFilePath = AskDataFilePath(console);
  if (program.jobNumber == FileConversion) program.newFileName = AskNewFileName(console);
  RunProcessingRoutine(program);
}

}  // namespace

void RunProgram(Program& program) {
  program.console.ClearScreen();
  program.jobNumber = AskJobNumber(program.console);
  ShowBanner(program.console, program.jobNumber);
  if (program.jobNumber == FileMerge) {
    AskMergeFileNames(program);
    program.newFileName = AskNewFileName(program.console);
    CopyMergeFiles(program);
    ShowMergeCompleted(program.console);
  } else {
    RunRecordJob(program);
  }
  // Both branches end here; closing runs under the trap, so a failure while closing is handled
  // like one in any other guarded step.
  program.trap.Run([&] { program.files.CloseAllFiles(); });
}

}  // namespace vigilon
