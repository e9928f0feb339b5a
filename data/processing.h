#pragma once
// Jobs 1 and 3: the data file's name, the processing routine with its record
// loop and end screen, and the review of each record.

#include <string>

#include "data/program_state.h"

namespace vigilon {

// "NAME OF DATA FILE" and its drive: gives the path to open.
std::string AskDataFilePath(Console& console);

// Opens the data file (and in job 3 the report file), walks the records,
// offers the sequence report in job 1, closes the files and shows the end.
void RunProcessingRoutine(Program& program);

// Shows the record and, when chosen, reports it.
void ReviewRecord(Program& program);

}  // namespace vigilon
