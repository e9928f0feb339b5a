// Session plots: colours follow the seconds, bars follow the totals, and a
// study of 35 behaviours over 120 intervals keeps every label clear.

#include <gtest/gtest.h>

#include <cmath>

#include "render/render_error.h"
#include "render/session_plot.h"
#include "tests/poppler.h"

namespace vigilon::testing {
namespace {

using render::ImageFormat;
using render::LabelKind;

// A study of `behaviours` and one session of `intervals` whose seconds come
// from `value(b, i)`.
struct Session {
  StudyParameters study;
  SessionRecord record;
  DataFileState file;
  // Behaviours and intervals are numbered from 1, so the arrays get one slot more than the counts
  // and slot 0 stays at zero. totalSeconds is left at zero throughout, while the budget test
  // expects 60, 150 and 600 seconds, so those figures have to come from the interval values.
  Session(int behaviours, int intervals, const std::function<float(int, int)>& value, float minutes = 30) {
    study.behaviourCount = static_cast<Whole>(behaviours);
    // Nine behaviours still give format 1 and ten give format 2, so the 12- and 35-behaviour
    // sessions below take the second.
    study.specFormat = behaviours > 9 ? 2 : 1;
    for (int b = 1; b <= behaviours; ++b) study.behaviourDescriptions[static_cast<size_t>(b)] = "DESC" + std::to_string(b);
    record.subjectName = "RAT07";
    record.testDate = "06-15-87";
    record.testTime = "09:30:00";
    record.conditionText = "SALINE";
    record.observerId = "ABC";
    record.testLengthMinutes = minutes;
    // The intervals fill the test exactly: 30 minutes over 10 intervals gives 180 seconds each,
    // 120 minutes over 120 gives 60.
    record.accumulationIntervalSeconds = minutes * 60 / static_cast<float>(intervals);
    file.intervals = static_cast<Whole>(intervals);
    record.frequencies.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    record.totalSeconds.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    record.intervalSeconds.assign(static_cast<size_t>(behaviours) + 1,
                                  std::vector<float>(static_cast<size_t>(intervals) + 1, 0.0f));
    for (int b = 1; b <= behaviours; ++b) {
      // Frequencies follow the behaviour number, so a label that shows another behaviour's count
      // is noticed: behaviour 4 must read FREQ 12.
      record.frequencies[static_cast<size_t>(b)] = static_cast<float>(b * 3);
      for (int i = 1; i <= intervals; ++i) record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] = value(b, i);
    }
  }
  render::SessionPlotInput Input(bool hide = false) const { return {study, record, file, hide}; }
};

// The weights add up to 1, so the result stays on the 0 to 255 scale of the channels and a
// difference of 1 is one grey level.
double Luminance(const Pixel& p) { return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b; }

// The shift binds tighter than the mask, so each channel is cut out as one byte: 0xfde725 is
// compared as 253, 231 and 37, each within the tolerance.
void ExpectColour(const Pixel& p, unsigned hex, const std::string& what, int tolerance = 2) {
  EXPECT_NEAR(p.r, static_cast<int>(hex >> 16 & 0xFF), tolerance) << what;
  EXPECT_NEAR(p.g, static_cast<int>(hex >> 8 & 0xFF), tolerance) << what;
  EXPECT_NEAR(p.b, static_cast<int>(hex & 0xFF), tolerance) << what;
}

constexpr double kScale = 2;  // pixels to the point of the PNG

TEST(SessionPlot, CellColoursFollowTheSeconds) {
  // Behaviour 1 rises over the intervals, 2 never occurs, 3 holds the
  // largest cell of the session.
  Session s(3, 10, [](int b, int i) { return b == 1 ? 4.5f * static_cast<float>(i) : b == 2 ? 0 : i == 7 ? 59.9f : 1; });
  auto layout = render::LayOutSessionPlot(s.Input());
  Image png = PngImage(render::SessionPlotImage(s.Input(), ImageFormat::Png, kScale));
  ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
  // Layout boxes are in points and the image in pixels, hence the factor. The middle of a cell is
  // sampled so that blended edge pixels do not count.
  auto centre = [&](int b, int i) {
    render::Box cell = layout.Cell(b, i);
    return At(png.get(), static_cast<int>((cell.x + cell.width / 2) * kScale), static_cast<int>((cell.y + cell.height / 2) * kScale));
  };
  ExpectColour(centre(3, 7), 0xfde725, "the largest cell is viridis at its brightest");
  // An all-zero row is the scale's lowest colour from end to end, with no
  // seam between its cells.
  render::Box row = layout.Cell(2, 1);
  int rowY = static_cast<int>((row.y + row.height / 2) * kScale);
  // Rounding the start up and the end down keeps the scan on pixels wholly inside the map. It
  // visits each of them, not just cell centres, because a seam would show only at the borders
  // between cells.
  for (int x = static_cast<int>(std::ceil(layout.heatMap.x * kScale)); x < static_cast<int>(layout.heatMap.Right() * kScale); ++x)
    ExpectColour(At(png.get(), x, rowY), 0x440154, "all-zero row at x " + std::to_string(x));
  // Behaviour 1 climbs by 4.5 seconds an interval, from 4.5 to 45. The margin of 1 rejects
  // neighbours that differ by no more than rounding.
  for (int i = 2; i <= 10; ++i)
    EXPECT_GT(Luminance(centre(1, i)), Luminance(centre(1, i - 1)) + 1) << "more seconds, a brighter cell: " << i;
  // The colour bar runs the same way: dark at its foot, bright at its head.
  const render::Box& bar = layout.colourBar;
  int x = static_cast<int>((bar.x + bar.width / 2) * kScale);
  // Half a point is one pixel here, so this reads the last pixel row inside the bar. The gradient
  // may already have left its end colour there, hence the wider tolerance of 6.
  ExpectColour(At(png.get(), x, static_cast<int>((bar.Bottom() - 0.5) * kScale)), 0x440154, "foot of the bar", 6);
  ExpectColour(At(png.get(), x, static_cast<int>((bar.y + 0.5) * kScale)), 0xfde725, "head of the bar", 6);
  EXPECT_FLOAT_EQ(layout.scaleTop, 59.9f);
}

// The bar's length in pixels: the run of the bar's colour from its start.
int BarPixels(cairo_surface_t* png, const render::Box& bar) {
  int y = static_cast<int>((bar.y + bar.height / 2) * kScale);
  int x0 = static_cast<int>(std::ceil(bar.x * kScale)), length = 0;
  // The loop has no bound of its own: it stops at the first pixel with a channel more than 24 away
  // from 0x21918c. Something of another colour must therefore follow the bar, and a bar of no
  // length gives 0 at once.
  for (int x = x0;; ++x) {
    Pixel p = At(png, x, y);
    if (std::abs(p.r - 0x21) > 24 || std::abs(p.g - 0x91) > 24 || std::abs(p.b - 0x8c) > 24) break;
    ++length;
  }
  return length;
}

TEST(SessionPlot, BudgetBarsAreAsLongAsTheTotalsAndTellTheirShare) {
  // Ten intervals of a 10-minute test: totals 60, 150, 0 and 600 seconds.
  const float perInterval[] = {0, 6, 15, 0, 60};
  // The value ignores the interval, so each total is ten times the entry: 6 gives 60 seconds. Slot
  // 0 of the table is unused, as behaviours start at 1, whereas layout.bars starts at 0.
  Session s(4, 10, [&](int b, int) { return perInterval[b]; }, 10);
  auto layout = render::LayOutSessionPlot(s.Input());
  Image png = PngImage(render::SessionPlotImage(s.Input(), ImageFormat::Png, kScale));
  // Behaviour 4 fills all 600 seconds, so its measured bar serves as the yardstick: 60 seconds
  // must measure a tenth of it and 150 a quarter. Two pixels are allowed for rounding at the ends.
  const double full = BarPixels(png.get(), layout.bars[3]);  // the whole test
  EXPECT_NEAR(full, layout.budget.width * kScale, 2);
  EXPECT_NEAR(BarPixels(png.get(), layout.bars[0]), full * 60 / 600, 2);
  EXPECT_NEAR(BarPixels(png.get(), layout.bars[1]), full * 150 / 600, 2);
  EXPECT_EQ(BarPixels(png.get(), layout.bars[2]), 0);
  std::vector<std::string> values;
  for (const auto& label : layout.labels)
    if (label.kind == LabelKind::BudgetValue) values.push_back(label.text);
  // This has to stop the test on failure, because the lines below index the values directly.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], "60.00 s   10.0%   FREQ 3");
  EXPECT_EQ(values[1], "150.00 s   25.0%   FREQ 6");
  EXPECT_EQ(values[3], "600.00 s   100.0%   FREQ 12");
}

TEST(SessionPlot, ThirtyFiveBehavioursOverOneHundredTwentyIntervalsKeepEveryLabelClear) {
  Session s(35, 120, [](int b, int i) { return static_cast<float>((b * 7 + i * 3) % 60); }, 120);
  // The short texts set by the constructor are replaced before the layout is made, so the label
  // boxes are measured with the long ones.
  for (int b = 1; b <= 35; ++b)
    s.study.behaviourDescriptions[static_cast<size_t>(b)] = "A RATHER LONG BEHAVIOUR DESCRIPTION " + std::to_string(b);
  auto layout = render::LayOutSessionPlot(s.Input());
  int rowLabels = 0, ticks = 0;
  double lastTick = -1;
  // Starting the inner loop at a + 1 compares each pair of labels once and never a label with
  // itself.
  for (size_t a = 0; a < layout.labels.size(); ++a) {
    const auto& label = layout.labels[a];
    EXPECT_GE(label.box.x, 0) << label.text;
    EXPECT_LE(label.box.Right(), layout.width) << label.text;
    EXPECT_GE(label.box.y, 0) << label.text;
    EXPECT_LE(label.box.Bottom(), layout.height) << label.text;
    for (size_t b = a + 1; b < layout.labels.size(); ++b)
      EXPECT_FALSE(label.box.Overlaps(layout.labels[b].box)) << label.text << " | " << layout.labels[b].text;
    EXPECT_FALSE(label.box.Overlaps(layout.heatMap)) << label.text;
    rowLabels += label.kind == LabelKind::RowLabel;
    if (label.kind == LabelKind::IntervalTick) {
      ++ticks;
      // Ticks must come in order from left to right. lastTick starts at -1 so that a first tick at
      // x 0 passes.
      EXPECT_GT(label.box.x, lastTick);
      lastTick = label.box.x;
    }
  }
  EXPECT_EQ(rowLabels, 70);  // every behaviour in the map and in the budget
  EXPECT_GE(ticks, 6);
  EXPECT_EQ(layout.labels[0].text.rfind("SUBJECT NAME: RAT07", 0), 0u);
  EXPECT_GT(layout.cellWidth, 3);  // a cell is still a visible patch
}

TEST(SessionPlot, HeadingMasksTheConditionWhenAsked) {
  Session s(2, 4, [](int, int) { return 1.0f; });
  // Only heading labels are joined, so the searches below say nothing about text elsewhere in the
  // plot.
  auto heading = [](const render::PlotLayout& layout) {
    std::string text;
    for (const auto& label : layout.labels)
      if (label.kind == LabelKind::Heading) text += label.text + "\n";
    return text;
  };
  std::string shown = heading(render::LayOutSessionPlot(s.Input(false)));
  std::string hidden = heading(render::LayOutSessionPlot(s.Input(true)));
  // Masking may touch the condition alone: the other fields are looked for in both versions of the
  // heading.
  for (const char* field : {"RAT07", "06-15-87", "09:30:00", "ABC"}) {
    EXPECT_NE(shown.find(field), std::string::npos) << field;
    EXPECT_NE(hidden.find(field), std::string::npos) << field;
  }
  EXPECT_NE(shown.find("EXPR CONDITION: SALINE"), std::string::npos) << shown;
  EXPECT_NE(hidden.find("EXPR CONDITION: XXXXX"), std::string::npos) << hidden;
  EXPECT_EQ(hidden.find("SALINE"), std::string::npos) << hidden;
}

TEST(SessionPlot, OnePdfPageASessionAndSvgFromTheSameDrawing) {
  Session a(3, 10, [](int b, int i) { return static_cast<float>(b + i); });
  Session b(12, 40, [](int b, int i) { return static_cast<float>(b * i % 17); });
  std::string pdfBytes;
  // The sink is handed the document in pieces of unknown size, so it appends. The bytes are used
  // only after Finish, when the document is complete.
  render::SessionPlotPdf pdf("D.DAT", [&](const char* data, size_t size) { pdfBytes.append(data, size); });
  pdf.Add(a.Input());
  pdf.Add(b.Input());
  pdf.Finish();
  // The folder is deleted when dir goes out of scope, so both PDF tools have to run before the
  // test ends.
  TempDir dir;
  std::string path = dir.Write("plots.pdf", pdfBytes);
  auto info = PdfInfo(path);
  EXPECT_EQ(info["Pages"], "2");
  EXPECT_EQ(info["Title"], "D.DAT");
  std::string text = Capture("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("SUBJECT NAME: RAT07"), std::string::npos);
  EXPECT_NE(text.find("TIME BUDGET"), std::string::npos);

  std::string svg = render::SessionPlotImage(a.Input(), ImageFormat::Svg);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(SessionPlot, AFailingSinkFailsTheDocumentWithItsOwnError) {
  Session a(3, 10, [](int, int) { return 1.0f; });
  auto fail = [](const char*, size_t) { throw std::runtime_error("plots.pdf: No space left on device"); };
  // The sink's exception may surface while the document is made, while a page is added or at
  // Finish, so all three stand inside the try. Comparing the whole text shows that the sink's own
  // message arrives and is not replaced by one from the renderer.
  try {
    render::SessionPlotPdf pdf("x", fail);
    pdf.Add(a.Input());
    pdf.Finish();
    ADD_FAILURE() << "the failure was not told";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "plots.pdf: No space left on device");
  }
}

}  // namespace
}  // namespace vigilon::testing
