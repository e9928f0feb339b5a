#pragma once
// The session report and the behaviour sequence section.

#include "engine/data/data_file_reader.h"
#include "engine/data/engine_state.h"

namespace vigilon {

struct ReportSink;

// The current record's report (interval tables, then the summary) to the
// sink's destination: the printer, the report file, a command's buffer.
void ReportSession(EngineState& program, const ReportSink& sink);

// The behaviour sequence section of a GROVA file, on the printer, read on
// from where `reader` stands.
void WriteSequenceSection(EngineState& program, DataFileReader& reader);

}  // namespace vigilon
