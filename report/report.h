#pragma once
// The session report and the behaviour sequence section.

#include "data/program_state.h"

namespace vigilon {

// The current record's report (interval tables, then the summary) to the
// job's destination: the printer in job 1, the report file in job 3.
void ReportSession(Program& program);

// The behaviour sequence section of a GROVA file, on the printer.
void WriteSequenceSection(Program& program);

}  // namespace vigilon
