#pragma once
// The engine's state of one run: the study, the record being read, the
// files with their error trap, the report's page state and the tally. Every
// job step and every command works on it; the front end gives the trap its
// failure policy and its watch.

#include <string>

#include "data/session_record.h"
#include "errors/error_trap.h"
#include "files/text_files.h"
#include "params/study_parameters.h"

namespace vigilon {

// Report state that lives for the whole run.
struct ReportState {
  int extendedKeyRows = 0;    // rows of the extended key, set by every page header that writes one
  int lastPageRemainder = 0;  // rows on the last page of a block, set by every inter-block fill
};

// What the run has done, for the summary it ends with.
struct RunTally {
  long filesRead = 0;  // data files opened by the processing routine, files merged
  long sessionsRead = 0;
  long sessionsReported = 0;
};

// Everything the engine holds, for the whole run.
struct Program {
  Program(TextFiles& textFiles, FailurePolicy& policy, StepWatch& watch)
      : files(textFiles), trap(textFiles, policy, watch) {}

  TextFiles& files;
  ErrorTrap trap;

  StudyParameters study;
  SessionRecord record;
  DataFileState dataFile;
  ReportState report;
  RunTally tally;
};

}  // namespace vigilon
