#include "report/report.h"

#include "report/report_sink.h"

namespace vigilon {

void ReportSession(Program& program) {
  ReportWriter writer(program, JobSink(program));
  WriteIntervalSection(writer);
  WriteSummarySection(writer);
}

}  // namespace vigilon
