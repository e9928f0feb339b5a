#pragma once
// Jobs 1 and 3 on the screen: the data file's name, the processing routine
// with its record loop and end screen, and the review of each record.

#include <string>

#include "engine/console/console.h"
#include "menu/dialogues/menu_run.h"

namespace vigilon {

// "NAME OF DATA FILE" and its drive: gives the path to open.
std::string AskDataFilePath(Console& console);

// Opens the data file (and in job 3 the report file), walks the records,
// offers the sequence report in job 1, closes the files and shows the end.
void RunProcessingRoutine(MenuRun& run);

// Shows the record and, when chosen, reports it.
void ReviewRecord(MenuRun& run);

// The current record's report to the job's destination (the printer in
// job 1, the report file in job 3), each page's notice on the screen.
void ReportReviewedSession(MenuRun& run);

}  // namespace vigilon
