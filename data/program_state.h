#pragma once
// The program-wide state of one run: the job, the study, the record being
// read, the loop's answers and the files. Every job step works on it.

#include <string>
#include <vector>

#include "console/console.h"
#include "console/text_files.h"
#include "data/session_record.h"
#include "errors/error_trap.h"
#include "params/study_parameters.h"

namespace vigilon {

enum Job { RecordPrinting = 1, FileMerge = 2, FileConversion = 3 };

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

// Everything the run holds, for the whole run.
struct Program {
  Program(Console& console, TextFiles& files) : console(console), files(files), trap(console, files) {}

  Console& console;
  TextFiles& files;
  ErrorTrap trap;
  int jobNumber = 0;  // the accepted menu choice

  StudyParameters study;
  SessionRecord record;
  DataFileState dataFile;

  // The processing loop's answers and flags.
  std::string dataFilePath;
  std::string recordAnswer;
  bool endOfFileSeen = false;
  char printSequenceRecords = 0;  // 'Y' or 'N' once asked

  std::string newFileName;  // job 3's report file, job 2's merged file
  std::vector<std::string> mergeFileNames;  // slots 1 to 20; slot 0 unused
  int mergeFileCount = 0;
  ReportState report;
  RunTally tally;
};

}  // namespace vigilon
