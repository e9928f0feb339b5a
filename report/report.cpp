#include "report/report.h"

namespace vigilon {

// The report's sections arrive with the report subsystem.
void ReportSession(Program&) {}
void WriteSequenceSection(Program&) {}

}  // namespace vigilon
