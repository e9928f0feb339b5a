#pragma once
// Where a session report goes, and the page model every report section
// follows.

#include "engine/data/engine_state.h"
#include "engine/trap/error_trap.h"
#include "engine/text/text_destination.h"

namespace vigilon {

constexpr int FormLines = 66;
constexpr int BottomMargin = FormLines - PageLinesUsed;  // 3
constexpr int HeadingLines = 3;

// Sees the progress notice of every page a report begins ("PRINTING
// DATA..."): the menu shows it on its screen; a command shows none.
class PageNotices {
 public:
  virtual ~PageNotices() = default;
  virtual void PageBegun(const char* notice) = 0;
};

// The printer (job 1) or the report file on channel 7 (job 3).
struct ReportSink {
  TextDestination& destination;
  const char* notice;              // the progress notice of every page
  TrapForm form;                   // the error trap form every page arms
  Printer* printer;                // the printer, whose print jobs the report bounds; null for the file
  PageNotices* shownOn = nullptr;  // where the notice is shown; nowhere when null
};

ReportSink PrinterSink(EngineState& program);
ReportSink FileSink(EngineState& program);
// The file sink's notice and form, writing to any text destination.
ReportSink FileSinkTo(TextDestination& destination);

// Writes report lines through a sink, each line one guarded step: a failed
// line is written again whole, once, after the trap has dealt with the
// failure.
class ReportWriter {
 public:
  ReportWriter(EngineState& program, const ReportSink& sink) : program_(program), sink_(sink) {}

  // One line: the body writes its items, then the line is ended. The body
  // is called directly, with nothing built for it on every line.
  template <typename Body>
  void Line(Body&& body) {
    program_.trap.Run([&] {
      body(sink_.destination);
      sink_.destination.EndLine();
    });
  }
  void EmptyLines(int count);
  // Arms the sink's form (a page header does this before it writes).
  void ArmSinkForm() { program_.trap.Arm(sink_.form); }
  // The bounds of one print job (a session's report, the sequence section);
  // nothing for the file. The end is a guarded step under the printer stop:
  // a job that fails to print is sent again whole.
  void BeginPrintJob();
  void EndPrintJob();

  EngineState& program() { return program_; }
  const ReportSink& sink() const { return sink_; }

 private:
  EngineState& program_;
  ReportSink sink_;
};

// The page header: progress notice (to the sink's PageNotices), the sink's
// trap form, the ten header lines and, for more than nine behaviours, the
// extended key. Gives the number of lines written as the page arithmetic
// counts them.
int WritePageHeader(ReportWriter& writer);

// The page arithmetic, all of it here. Lines a page header takes as the
// pages count them: ten, and with the extended key (more than nine
// behaviours) twelve and the key's rows.
int HeaderLines(const EngineState& program);
// Rows of interval data on a full page.
int RowsPerPage(const EngineState& program);
// Free rows on the last page of an interval table of `rowCount` rows.
int FreeRowsOnLastPage(const EngineState& program, int rowCount);
// Summary entries (three lines each) a page takes before the summary moves
// on to the next page, and the empty lines that fill the page it leaves.
int SummaryEntriesPerPage(const EngineState& program);
int SummaryPageFill(const EngineState& program, int entries);

void WriteIntervalSection(ReportWriter& writer);
void WriteSummarySection(ReportWriter& writer);

// A number of any size in the free number format, single precision where it
// fits (used for values read from a sequence section).
void WriteAnyNumber(TextDestination& out, double value);

}  // namespace vigilon
