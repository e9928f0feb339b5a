/*
 * Builds the sinks a report can go to, bounds its print job and does the arithmetic that keeps
 * every section on 66-line forms. The arithmetic only counts lines and reads the key rows stored
 * by the last page header, so in the extended layout a header must come first.
 */
#include "engine/report/report_sink.h"

#include <cfloat>
#include <cmath>

namespace vigilon {

ReportSink PrinterSink(EngineState& program) {
  // The same printer serves as destination and as job owner; a sink with a null printer skips both
  // job calls.
  return ReportSink{program.files.PrinterOutput(), "PRINTING DATA...", TrapForm::PrinterStop,
                    &program.files.PrinterOutput()};
}

ReportSink FileSink(EngineState& program) { return FileSinkTo(program.files.Output(Channel::Output)); }

ReportSink FileSinkTo(TextDestination& destination) {
  return ReportSink{destination, "WRITING DATA...", TrapForm::RetryOrQuit, nullptr};
}

void ReportWriter::BeginPrintJob() {
  if (sink_.printer) sink_.printer->BeginJob();
}

void ReportWriter::EndPrintJob() {
  if (!sink_.printer) return;
  ArmSinkForm();
  program_.trap.Run([&] { sink_.printer->EndJob(); });
}

// Each empty line is its own guarded step; a count of zero or less writes nothing.
void ReportWriter::EmptyLines(int count) {
  for (int i = 0; i < count; ++i) Line([](TextDestination&) {});
}

namespace {
constexpr int kShortHeaderLines = 10;
constexpr int kExtendedHeaderLines = 12;  // and the extended key's rows
constexpr int kSummaryEntryLines = 3;
}  // namespace

int HeaderLines(const EngineState& program) {
  if (program.study.specFormat != 2) return kShortHeaderLines;
  return kExtendedHeaderLines + program.report.extendedKeyRows;
}

// 63 - 10 - 3 = 50 rows under the short header; with six extended key rows, 63 - 18 - 3 = 42.
int RowsPerPage(const EngineState& program) { return PageLinesUsed - HeaderLines(program) - HeadingLines; }

// At 50 rows a page, 120 rows leave 30 free, 100 leave none, and an empty table leaves all 50.
int FreeRowsOnLastPage(const EngineState& program, int rowCount) {
  const int rowsPerPage = RowsPerPage(program);
  const int remainder = rowCount % rowsPerPage;
  return remainder == 0 && rowCount != 0 ? 0 : rowsPerPage - remainder;
}

// The summary budgets its pages as the extended header counts them, whatever
// the layout: so the printed forms have always been filled.
int SummaryEntriesPerPage(const EngineState& program) {
  const int budget = PageLinesUsed - (kExtendedHeaderLines + program.report.extendedKeyRows + HeadingLines);
  return WholePart(budget / static_cast<double>(kSummaryEntryLines));
}

// The added 1 makes up for the summary title taking two lines where HeadingLines counts three.
// With 6 key rows and 14 entries the fill is 67 - 63 = 4, and 18 + 2 + 42 + 4 = 66.
int SummaryPageFill(const EngineState& program, int entries) {
  return FormLines + 1 -
         (kSummaryEntryLines * entries + kExtendedHeaderLines + HeadingLines + program.report.extendedKeyRows);
}

// The range is checked before narrowing, since converting a double beyond float's range is
// undefined; infinities and NaN also take the double path.
void WriteAnyNumber(TextDestination& out, double value) {
  if (std::isfinite(value) && std::fabs(value) <= FLT_MAX) {
    out.WriteNumber(static_cast<float>(value));
  } else {
    out.WriteNumber(value, Precision::Double);
  }
}

}  // namespace vigilon
