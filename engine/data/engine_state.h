#pragma once
// The engine's state of one run: the study, the record being read, the
// files with their error trap, the report's page state and the tally. Every
// job step and every command works on it; the front end gives the trap its
// failure policy and its watch.

#include <string>

#include "engine/data/data_file_reader.h"
#include "engine/data/session_record.h"
#include "engine/files/held_bytes.h"
#include "engine/trap/error_trap.h"
#include "engine/files/text_files.h"
#include "engine/params/study_parameters.h"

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
struct EngineState {
  EngineState(TextFiles& textFiles, FailurePolicy& policy, StepWatch& watch)
      : files(textFiles), trap(textFiles, policy, watch) {}

  TextFiles& files;
  ErrorTrap trap;

  StudyParameters study;
  SessionRecord record;
  DataFileState dataFile;
  ReportState report;
  RunTally tally;
};

// The data file at `path` opened for a run on the data channel, under the
// retry-or-quit form, its state new, and its reader: the one way every
// front end begins reading a data file.
DataFileReader OpenDataFile(EngineState& state, const std::string& path);

// What is left of the merge source open on its channel, read whole into
// `source` under the form armed: the one way a merge reads a source.
void ReadWholeMergeSource(EngineState& state, HeldBytes& source);

}  // namespace vigilon
