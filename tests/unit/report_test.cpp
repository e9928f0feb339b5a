// The session report, byte for byte, on the printer and in the file, made
// in the test's own process: the page header, the interval and summary
// sections and their forms.

#include <gtest/gtest.h>

#include "menu/dialogues/processing.h"
#include "engine/report/report.h"
#include "engine/report/report_sink.h"
#include "tests/report_lines.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// A program ready to report one session of a study with the given number of
// behaviours and intervals; interval values come from `value`.
struct ReportRig : ProgramRig {
  // Sets every field the report prints, so a test changes only what it is about. Behaviours and
  // intervals count from 1 and slot 0 is unused, which is why each vector is one longer than its
  // count; the vectors must agree with behaviourCount and dataFile.intervals.
  explicit ReportRig(int behaviours, int intervals = 30, int job = RecordPrinting) {
    menu.jobNumber = job;
    StudyParameters& study = program.study;
    study.behaviourCount = static_cast<Whole>(behaviours);
    study.specFormat = behaviours > 9 ? 2 : 1;
    for (int b = 1; b <= behaviours; ++b)
      study.behaviourDescriptions[static_cast<size_t>(b)] = "DESC" + std::to_string(b);
    study.weightDesignation = "GRAMS";
    study.menuHeading = "DOSE";
    SessionRecord& r = program.record;
    r.subjectName = "RAT01";
    r.testDate = "06-15-87";
    r.testTime = "09:30:00";
    r.subjectWeight = " 25.5";
    r.menuSelectionText = "10 MG";
    r.conditionText = "XXXXX";
    r.observerId = "ABC";
    r.testLengthMinutes = 30;
    r.accumulationIntervalSeconds = 60;
    program.dataFile.intervals = static_cast<Whole>(intervals);
    r.frequencies.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    r.totalSeconds.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    r.intervalSeconds.assign(static_cast<size_t>(behaviours) + 1,
                             std::vector<float>(static_cast<size_t>(intervals) + 1, 0.0f));
    // The file form writes to a channel that must be open before the report starts; the printer
    // form needs no such step.
    if (job == FileConversion) files.OpenForAppending("REPORT.TXT", Channel::Output);
  }
  // Makes the report and gives back its lines. A rig is good for one report in the file form,
  // because reading the result closes the channel that the constructor opened.
  std::vector<std::string> Report() {
    ReportReviewedSession(menu);
    return Printed();
  }
  std::vector<std::string> Printed() {
    if (menu.jobNumber == FileConversion) {
      // The channel is closed first so that all that was written is in the file when it is read.
      files.CloseFile(Channel::Output);
      return Lines(fs.files["REPORT.TXT"]);
    }
    return Lines(printerPort.printed);
  }
};

TEST(PageHeader, FirstLinesAndSixBehaviourKey) {
  ReportRig rig(6);
  rig.program.study.behaviourDescriptions[1] = "GROOMING";
  rig.program.study.behaviourDescriptions[2] = "EATING";
  rig.program.study.behaviourDescriptions[3] = "RESTING";
  rig.program.study.behaviourDescriptions[4] = "WALKING";
  auto lines = rig.Report();
  // The key starts at column 52 on each line. The fourth entry has no left part beside it, so 51
  // blanks bring it to the same column. The key has nine places whatever the count: 7 to 9 are
  // printed with nothing after the sign.
  const std::vector<std::string> header = {
      Pad("   SUBJECT NAME: RAT01", 50) + "KEY:",
      Pad("   SUBJECT WEIGHT:  25.5 GRAMS", 52) + "1= GROOMING",
      Pad("   SUBJECT DOSE: 10 MG", 52) + "2= EATING",
      Pad("   EXPR CONDITION: XXXXX", 52) + "3= RESTING",
      std::string(51, ' ') + "4= WALKING",
      Pad("   MONITORING DATE: 06-15-87", 52) + "5= DESC5",
      Pad("   MONITORING BEGUN: 09:30:00", 52) + "6= DESC6",
      Pad("   LENGTH OF TEST:  30  MIN", 52) + "7= ",
      Pad("   ACCUMULATION INTERVAL:  60  SEC", 52) + "8= ",
      Pad("   OBSERVER I.D.: ABC", 52) + "9= ",
  };
  for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(lines[i], header[i]) << i;
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], std::string(34, ' ') + "INTERVAL DATA");
  EXPECT_EQ(lines[12], "  INT BEHAV 1 BEHAV 2 BEHAV 3 BEHAV 4 BEHAV 5 BEHAV 6");
  // The progress notice blinks on the screen below what it showed.
  EXPECT_EQ(RowText(rig.console.View(), 2), std::string(19, ' ') + "PRINTING DATA...");
  EXPECT_EQ(RowColours(rig.console.View(), 2), std::string(19, '.') + std::string(16, 'F'));
}

TEST(PageHeader, ExtendedKeys) {
  // The tenth behaviour is the first that the nine places of the key can't hold. It opens an
  // extended key of one row, whose right half stays empty.
  ReportRig ten(10);
  auto lines = ten.Report();
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "   EXTENDED KEY:");
  EXPECT_EQ(lines[12], Pad("   A= DESC10", 52) + "B= ");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], std::string(34, ' ') + "INTERVAL DATA");
  EXPECT_EQ(ten.program.report.extendedKeyRows, 1);

  // Behaviours 10 to 35 are 26 entries in two columns, read downwards: A to M on the left and N to
  // Z on the right, so 13 rows. The first row therefore pairs 10 with 23, and the last 22 with 35.
  ReportRig all(35);
  lines = all.Report();
  EXPECT_EQ(all.program.report.extendedKeyRows, 13);
  EXPECT_EQ(lines[12], Pad("   A= DESC10", 52) + "N= DESC23");
  EXPECT_EQ(lines[24], Pad("   M= DESC22", 52) + "Z= DESC35");
  EXPECT_EQ(lines[27], "  INT BEHAV 1 BEHAV 2 BEHAV 3 BEHAV 4 BEHAV 5 BEHAV 6 BEHAV 7 BEHAV 8 BEHAV 9");
}

// The printer has 80 columns and the file has no width, so the same long fields give different
// lines. The first description fills the printer's line exactly: 51 + 3 + 26 = 80. A left part
// that runs past column 52 sends its key entry to a line of its own in both forms.
TEST(PageHeader, LongLeftPartAndLongDescriptions) {
  ReportRig rig(3);
  rig.program.record.conditionText = std::string(40, 'C');  // left part of 59 characters
  rig.program.study.behaviourDescriptions[1] = std::string(26, 'X');
  rig.program.study.behaviourDescriptions[2] = std::string(30, 'Y');
  auto lines = rig.Report();
  EXPECT_EQ(lines[1], Pad("   SUBJECT WEIGHT:  25.5 GRAMS", 52) + "1= " + std::string(26, 'X'));
  EXPECT_EQ(lines[2], "");  // the printer wrapped at column 80, then the line end
  // 51 + 3 + 30 = 84 is too wide, and the description goes to the next line whole; it is not cut
  // at column 80.
  EXPECT_EQ(lines[3], Pad("   SUBJECT DOSE: 10 MG", 52) + "2= ");
  EXPECT_EQ(lines[4], std::string(30, 'Y'));
  EXPECT_EQ(lines[5], "   EXPR CONDITION: " + std::string(40, 'C'));
  EXPECT_EQ(lines[6], std::string(51, ' ') + "3= DESC3");

  ReportRig file(3, 30, FileConversion);
  file.program.record.conditionText = std::string(40, 'C');
  file.program.study.behaviourDescriptions[1] = std::string(26, 'X');
  file.program.study.behaviourDescriptions[2] = std::string(30, 'Y');
  lines = file.Report();
  EXPECT_EQ(lines[1], Pad("   SUBJECT WEIGHT:  25.5 GRAMS", 52) + "1= " + std::string(26, 'X'));
  EXPECT_EQ(lines[2], Pad("   SUBJECT DOSE: 10 MG", 52) + "2= " + std::string(30, 'Y'));
  EXPECT_EQ(lines[3], "   EXPR CONDITION: " + std::string(40, 'C'));
  EXPECT_EQ(lines[4], std::string(51, ' ') + "3= DESC3");
  EXPECT_EQ(RowText(file.console.View(), 2), std::string(19, ' ') + "WRITING DATA...");
}

// The interval number takes 5 characters and each value 8, with two decimals, so the values end
// under the ends of their headings.
TEST(IntervalSection, TopOfAThreeBehaviourTable) {
  ReportRig rig(3, 2);
  auto& v = rig.program.record.intervalSeconds;
  // The first index is the behaviour and the second the interval, while a printed row is one
  // interval across the behaviours.
  v[1][1] = 12.5f, v[2][1] = 0, v[3][1] = 47.5f;
  v[1][2] = 3.25f, v[2][2] = 56.75f, v[3][2] = 0;
  auto lines = rig.Report();
  EXPECT_EQ(lines[12], "  INT BEHAV 1 BEHAV 2 BEHAV 3");
  EXPECT_EQ(lines[13], "    1   12.50    0.00   47.50");
  EXPECT_EQ(lines[14], "    2    3.25   56.75    0.00");
}

// The shape of one report: which lines hold what, as counts.
struct Shape {
  int behaviours, intervals;
  int fillBeforeSummaryHeader;  // -1 when the summary stays on the interval page
  // Empty lines after the last summary entry, up to the end of the 66-line form.
  int closingFill;
};

TEST(SummarySection, PlacementAndFills) {
  for (const Shape& s : {Shape{9, 30, 23, 27}, Shape{3, 30, -1, 12}, Shape{3, 50, 3, 45}, Shape{9, 50, 3, 27}}) {
    for (int job : {RecordPrinting, FileConversion}) {
      ReportRig rig(s.behaviours, s.intervals, job);
      for (int b = 1; b <= s.behaviours; ++b) {
        rig.program.record.frequencies[static_cast<size_t>(b)] = static_cast<float>(b);
        for (int i = 1; i <= s.intervals; ++i)
          rig.program.record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] =
              0.25f * static_cast<float>(i);
      }
      auto lines = rig.Report();
      ASSERT_EQ(lines.size() % 66, 0u) << s.behaviours << "x" << s.intervals;
      const size_t lastRow = 13 + static_cast<size_t>(s.intervals) - 1 + (s.intervals > 50 ? 16 : 0);
      EXPECT_EQ(lines[lastRow].substr(0, 5), "   " + std::to_string(s.intervals).substr(0, 2));
      size_t title = lastRow + 2;
      if (s.fillBeforeSummaryHeader >= 0) {
        for (int k = 1; k <= s.fillBeforeSummaryHeader; ++k) EXPECT_EQ(lines[lastRow + static_cast<size_t>(k)], "");
        size_t header = lastRow + 1 + static_cast<size_t>(s.fillBeforeSummaryHeader);
        // A new page must start on a multiple of 66 lines. For 9 behaviours and 30 intervals: 42 +
        // 1 + 23 = 66.
        EXPECT_EQ(header % 66, 0u);
        EXPECT_EQ(lines[header], Pad("   SUBJECT NAME: RAT01", 50) + "KEY:");
        // Ten header lines and an empty one come before the title on a new page.
        title = header + 11;
      }
      EXPECT_EQ(lines[title - 1], "");
      EXPECT_EQ(lines[title], std::string(19, ' ') + "SUMMARY DATA");
      EXPECT_EQ(lines[title + 1], "");
      float total = 0;
      // The rig leaves the totals at zero, so the report has to add them up from the intervals: 30
      // of them give 0.25 * 465 = 116.25.
      for (int i = 1; i <= s.intervals; ++i) total += 0.25f * static_cast<float>(i);
      EXPECT_EQ(lines[title + 2], "   TOTAL TIME SPENT DESC1 =" + NumberToText(total) + "  SECONDS");
      EXPECT_EQ(lines[title + 3], "   FREQUENCY OF DESC1 = 1 ");
      // Each behaviour takes three lines, its total, its frequency and an empty one, so the last
      // frequency is three lines per behaviour below the title.
      const size_t lastEntry = title + 3 * static_cast<size_t>(s.behaviours);
      EXPECT_EQ(lines[lastEntry],
                "   FREQUENCY OF DESC" + std::to_string(s.behaviours) + " = " + std::to_string(s.behaviours) + " ");
      EXPECT_EQ(lines.size() - 1 - lastEntry, static_cast<size_t>(s.closingFill));
      for (size_t k = lastEntry + 1; k < lines.size(); ++k) EXPECT_EQ(lines[k], "");
      // The report also leaves the sum it printed in the record.
      EXPECT_FLOAT_EQ(rig.program.record.totalSeconds[1], total);
    }
  }
}

TEST(IntervalSection, RowCountsAndOverflowForms) {
  ReportRig rig(1, 86);  // 10 minutes at 7-second intervals
  auto lines = rig.Report();
  EXPECT_EQ(lines[13 + 49], "   50    0.00");
  EXPECT_EQ(lines[63], "");
  EXPECT_EQ(lines[65], "");
  EXPECT_EQ(lines[66], Pad("   SUBJECT NAME: RAT01", 50) + "KEY:");
  EXPECT_EQ(lines[66 + 13], "   51    0.00");
  EXPECT_EQ(lines[66 + 13 + 35], "   86    0.00");
  EXPECT_EQ(lines.size(), 132u);

  // A value has room for three digits before the point. A wider one is printed whole behind a
  // percent sign and pushes its line out; 999.999 is among them because it rounds to 1000.00. The
  // interval number has three places too, so row 1000 gets the same sign.
  ReportRig many(1, 1200);
  many.program.record.intervalSeconds[1][1] = 1000;
  many.program.record.intervalSeconds[1][2] = 999.999f;
  lines = many.Report();
  EXPECT_EQ(lines[13], "    1  %1000.00");
  EXPECT_EQ(lines[14], "    2  %1000.00");
  bool sawRow1000 = false;
  for (const auto& line : lines) sawRow1000 = sawRow1000 || line == "  %1000    0.00";
  EXPECT_TRUE(sawRow1000);
  EXPECT_EQ(lines.size() % 66, 0u);
}

TEST(SummarySection, HugeTotalsStayAtTheLargestValue) {
  ReportRig rig(1, 3);
  // Three times 3e38 is beyond the range of a float. The sum has to stop at the largest finite
  // value, 3.402823E+38, and not become infinity.
  for (int i = 1; i <= 3; ++i) rig.program.record.intervalSeconds[1][static_cast<size_t>(i)] = 3e38f;
  auto lines = rig.Report();
  EXPECT_EQ(lines[13].substr(0, 7), "    1  ");
  // The sign comes after the 5 characters of the interval number and two blanks.
  EXPECT_EQ(lines[13][7], '%');
  bool found = false;
  for (const auto& line : lines) found = found || line == "   TOTAL TIME SPENT DESC1 = 3.402823E+38  SECONDS";
  EXPECT_TRUE(found);
}

TEST(IntervalSection, ZeroRowsStillFillsTheForm) {
  ReportRig rig(12, 0);
  auto lines = rig.Report();
  // Header (14 lines with a two-row extended key), heading, no rows, a fill
  // of rowsPerPage + 3 lines, then the second block on a new form.
  EXPECT_EQ(lines[13], Pad("   B= DESC11", 52) + "D= ");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[16], "  INT BEHAV 1 BEHAV 2 BEHAV 3 BEHAV 4 BEHAV 5 BEHAV 6 BEHAV 7 BEHAV 8 BEHAV 9");
  for (size_t i = 17; i < 66; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[66], Pad("   SUBJECT NAME: RAT01", 50) + "KEY:");
  // Behaviours 10 to 12 have the letters of the extended key as column headings. That key is
  // printed on this page too, so the heading is again 16 lines below the top.
  EXPECT_EQ(lines[66 + 16], "  INT BEHAV A BEHAV B BEHAV C");
  EXPECT_EQ(lines.size() % 66, 0u);
}

// The two agree only while no line reaches the printer's 80 columns: five behaviours take 5 + 5 *
// 8 = 45, and the descriptions are short. Dividing by 7 gives values that must be rounded, alike
// in both.
TEST(Report, PrinterAndFileGetTheSameBytes) {
  ReportRig printer(5, 40);
  ReportRig file(5, 40, FileConversion);
  for (ReportRig* rig : {&printer, &file})
    for (int b = 1; b <= 5; ++b) {
      rig->program.record.frequencies[static_cast<size_t>(b)] = 3.0f * static_cast<float>(b);
      for (int i = 1; i <= 40; ++i)
        rig->program.record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] =
            static_cast<float>(b * i) / 7;
    }
  EXPECT_EQ(printer.Report(), file.Report());
  // A form is ended by empty lines, not by a form feed, which is what lets the other tests count
  // lines in 66s.
  EXPECT_EQ(printer.printerPort.printed.find('\f'), std::string::npos);
}

}  // namespace
}  // namespace vigilon::testing
