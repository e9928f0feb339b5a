/*
 * Chooses where a report goes and writes it there line by line. A sink joins a destination with a
 * message, a trap form and, for the printer alone, a pointer used to begin and end a print job.
 */
#include "report/report_sink.h"

#include <cfloat>
#include <cmath>

namespace vigilon {

ReportSink PrinterSink(Program& program) {
  return ReportSink{program.files.PrinterOutput(), "PRINTING DATA...", TrapForm::PrinterStop,
                    &program.files.PrinterOutput()};
}

ReportSink FileSink(Program& program) { return FileSinkTo(program.files.Output(Channel::Output)); }

ReportSink FileSinkTo(TextDestination& destination) {
  return ReportSink{destination, "WRITING DATA...", TrapForm::RetryOrQuit, nullptr};
}

ReportSink JobSink(Program& program) {
  return program.jobNumber == FileConversion ? FileSink(program) : PrinterSink(program);
}

void ReportWriter::Line(const std::function<void(TextDestination&)>& body) {
  // The body and its line end run as one step of the trap, so a body leaves the ending of its line
  // to this method.
  program_.trap.Run([&] {
    body(sink_.destination);
    sink_.destination.EndLine();
  });
}

void ReportWriter::BeginPrintJob() {
  if (sink_.printer) sink_.printer->BeginJob();
}

void ReportWriter::EndPrintJob() {
  if (!sink_.printer) return;
  ArmSinkForm();
  program_.trap.Run([&] { sink_.printer->EndJob(); });
}

void ReportWriter::EmptyLines(int count) {
  for (int i = 0; i < count; ++i) Line([](TextDestination&) {});
}

// With specFormat 2, extendedKeyRows + 12 lines are taken off instead of 10: 3 such rows leave 5
// fewer for data.
int RowsPerPage(const Program& program) {
  if (program.study.specFormat != 2) return PageLinesUsed - 10 - HeadingLines;
  return PageLinesUsed - (program.report.extendedKeyRows + 12) - HeadingLines;
}

void WriteAnyNumber(TextDestination& out, double value) {
  // Casting a finite value beyond float's range would be undefined, so such values, infinities and
  // NaN go out in double precision.
  if (std::isfinite(value) && std::fabs(value) <= FLT_MAX) {
    out.WriteNumber(static_cast<float>(value));
  } else {
    out.WriteNumber(value, Precision::Double);
  }
}

}  // namespace vigilon
