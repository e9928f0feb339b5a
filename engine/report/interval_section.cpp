// The interval data tables: blocks of at most nine behaviours, 66-line forms.

#include "engine/report/report_sink.h"

namespace vigilon {

namespace {

constexpr int kBlockWidth = 9;
constexpr int kTitleColumn = 35;

// Writes three lines, the number HeadingLines stands for in the page arithmetic, so a line added
// here must be counted there too.
void WriteIntervalHeading(ReportWriter& writer, int offset, int width) {
  writer.EmptyLines(1);
  writer.Line([](TextDestination& out) {
    out.TabTo(kTitleColumn);
    out.WriteText("INTERVAL DATA");
  });
  writer.Line([&](TextDestination& out) {
    out.WriteText("  INT");
    for (int k = 1; k <= width; ++k) {
      out.WriteText(" BEHAV");
      const char label[] = {' ', BehaviourCode(offset + k)};
      out.WriteText(std::string_view(label, sizeof label));
    }
  });
}

// Needs the page header written first: in the extended layout RowsPerPage depends on the key rows
// that header stores. `width` must not exceed nine, the size of `seconds`.
void WriteBlockRows(ReportWriter& writer, int offset, int width) {
  EngineState& p = writer.program();
  const int rowCount = p.dataFile.intervals;
  int pageBreakRow = 0;
  int pageLimit = RowsPerPage(p);
  for (int row = 1; row <= rowCount; ++row) {
    float seconds[kBlockWidth];
    for (int j = 1; j <= width; ++j)
      seconds[j - 1] = p.record.intervalSeconds[static_cast<size_t>(offset + j)][static_cast<size_t>(row)];
    writer.Line([&](TextDestination& out) {
      out.WriteFixedAfter("  ", FixedFormat::Whole3, static_cast<float>(row));
      out.WriteFixedRowAfter("  ", FixedFormat::Decimal3_2, seconds, static_cast<size_t>(width));
    });
    // A page that fills exactly at the last row is not broken here; what follows it is left to the
    // next block or the summary.
    if (row == pageLimit && row != rowCount) {
      writer.EmptyLines(BottomMargin);
      WritePageHeader(writer);
      // Adds the length of the page just filled: at 50 rows a page the limit goes from 50 to 100
      // at row 50, then to 150 at row 100.
      pageLimit += row - pageBreakRow;
      pageBreakRow = row;
      WriteIntervalHeading(writer, offset, width);
    }
  }
}

// Fills the last page of a block so that the next block starts on a new form.
void WriteInterBlockFill(ReportWriter& writer) {
  EngineState& p = writer.program();
  const int rowCount = p.dataFile.intervals;
  // With 120 rows at 50 a page the remainder is 20, so 30 free rows and the margin of 3 complete
  // the form.
  p.report.lastPageRemainder = rowCount % RowsPerPage(p);
  // (an empty table's only page is not full: all its rows are free)
  writer.EmptyLines(FreeRowsOnLastPage(p, rowCount) + BottomMargin);
  WritePageHeader(writer);
}

}  // namespace

void WriteIntervalSection(ReportWriter& writer) {
  const int behaviours = writer.program().study.behaviourCount;
  int remaining = behaviours;
  int offset = 0;
  // Twenty behaviours give blocks of 9, 9 and 2 at offsets 0, 9 and 18. With none, not even a page
  // header is written.
  while (remaining > 0) {
    const int width = std::min(remaining, kBlockWidth);
    // Later blocks get their header from WriteInterBlockFill.
    if (remaining == behaviours) WritePageHeader(writer);
    WriteIntervalHeading(writer, offset, width);
    WriteBlockRows(writer, offset, width);
    remaining -= width;
    offset += kBlockWidth;
    // The last block is not filled up, because WriteSummarySection may use the rows it leaves
    // free.
    if (remaining != behaviours && remaining > 0) WriteInterBlockFill(writer);
  }
}

}  // namespace vigilon
