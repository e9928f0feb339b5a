// The summary: each behaviour's total time and frequency, then the fill that
// brings the next report to the top of a form.

#include "engine/report/report_sink.h"

namespace vigilon {

namespace {

void WriteSummaryTitle(ReportWriter& writer) {
  writer.EmptyLines(1);
  writer.Line([](TextDestination& out) {
    out.TabTo(DialogueColumn);
    out.WriteText("SUMMARY DATA");
  });
}

}  // namespace

void WriteSummarySection(ReportWriter& writer) {
  EngineState& p = writer.program();
  SessionRecord& record = p.record;
  const StudyParameters& study = p.study;
  const int behaviours = study.behaviourCount;
  const int rowCount = p.dataFile.intervals;
  const int rowsPerPage = RowsPerPage(p);

  const int freeRows = FreeRowsOnLastPage(p, rowCount);
  const int roomNeeded = 3 * behaviours + 3;
  // Whether the summary shares the form of the last interval rows.
  bool onIntervalPage = freeRows >= roomNeeded;
  int headerLines = HeaderLines(p);
  if (behaviours == 0) {
    // A study without behaviours has no interval table: the summary opens
    // the report's only form.
    onIntervalPage = false;
    headerLines = WritePageHeader(writer);
  } else if (!onIntervalPage) {
    writer.EmptyLines(freeRows + BottomMargin);
    headerLines = WritePageHeader(writer);
  }
  WriteSummaryTitle(writer);

  const int entriesPerPage = SummaryEntriesPerPage(p);
  int entries = 0;
  for (int b = 1; b <= behaviours; ++b) {
    const std::string& description = study.behaviourDescriptions[static_cast<size_t>(b)];
    const float total = SumOfSeconds(record, b, 1, rowCount);
    record.totalSeconds[static_cast<size_t>(b)] = total;
    writer.EmptyLines(1);
    writer.Line([&](TextDestination& out) {
      out.WriteText("   TOTAL TIME SPENT ");
      out.WriteText(description);
      out.WriteText(" =");
      out.WriteNumber(total);
      out.WriteText(" SECONDS");
    });
    writer.Line([&](TextDestination& out) {
      out.WriteText("   FREQUENCY OF ");
      out.WriteText(description);
      out.WriteText(" =");
      out.WriteNumber(record.frequencies[static_cast<size_t>(b)]);
    });
    ++entries;
    if (entries >= entriesPerPage) {
      writer.EmptyLines(SummaryPageFill(p, entries));
      headerLines = WritePageHeader(writer);
      entries = 0;
      onIntervalPage = false;
      WriteSummaryTitle(writer);
    }
  }
  // The closing fill: the rest of the form as the page arithmetic counts it.
  int used = headerLines + 2 + 3 * entries;
  if (onIntervalPage) used += HeadingLines + (rowsPerPage - freeRows);
  writer.EmptyLines(FormLines - used);
}

}  // namespace vigilon
