/*
 * Writes one session's report as a single print job, interval tables first, because the summary
 * continues from the form they leave.
 */
#include "engine/report/report.h"

#include "engine/report/report_sink.h"

namespace vigilon {

void ReportSession(EngineState& program, const ReportSink& sink) {
  ++program.tally.sessionsReported;
  ReportWriter writer(program, sink);
  writer.BeginPrintJob();
  WriteIntervalSection(writer);
  WriteSummarySection(writer);
  writer.EndPrintJob();
  sink.destination.MarkWholePart();
}

}  // namespace vigilon
