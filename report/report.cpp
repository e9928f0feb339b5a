/*
 * Writes one session report, the interval section before the summary, through a single
 * ReportWriter that both share.
 */
#include "report/report.h"

#include "report/report_sink.h"

namespace vigilon {

void ReportSession(Program& program) { ReportSession(program, JobSink(program)); }

void ReportSession(Program& program, const ReportSink& sink) {
  ReportWriter writer(program, sink);
  WriteIntervalSection(writer);
  WriteSummarySection(writer);
}

}  // namespace vigilon
