#pragma once
// The session report and the behaviour sequence section.

#include "data/data_file_reader.h"
#include "data/program_state.h"

namespace vigilon {

struct ReportSink;

// The current record's report (interval tables, then the summary) to the
// job's destination: the printer in job 1, the report file in job 3.
void ReportSession(Program& program);
// The same to a destination of the caller's (a command's buffer).
void ReportSession(Program& program, const ReportSink& sink);

// The behaviour sequence section of a GROVA file, on the printer, read on
// from where `reader` stands.
void WriteSequenceSection(Program& program, DataFileReader& reader);

}  // namespace vigilon
