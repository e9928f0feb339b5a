// Session plots: colours follow the seconds (the same on every page unless
// asked otherwise), bars follow the totals, pages are of a paper, and a
// study of 35 behaviours over 120 intervals keeps every label clear. Group
// plots: bars of the groups' colours at their means, every session a dot.

#include <gtest/gtest.h>

#include <cmath>

#include "render/group_plot.h"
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
  // Calls `value` for behaviours and intervals from 1 up; slot 0 of each vector is unused and
  // stays zero. The frequency of behaviour b is 3b, so each one can be told apart in the plot.
  Session(int behaviours, int intervals, const std::function<float(int, int)>& value, float minutes = 30) {
    study.behaviourCount = static_cast<Whole>(behaviours);
    study.specFormat = behaviours > 9 ? 2 : 1;
    for (int b = 1; b <= behaviours; ++b)
      study.behaviourDescriptions[static_cast<size_t>(b)] = "DESC" + std::to_string(b);
    record.subjectName = "RAT07";
    record.testDate = "06-15-87";
    record.testTime = "09:30:00";
    record.conditionText = "SALINE";
    record.observerId = "ABC";
    record.testLengthMinutes = minutes;
    // The length of an interval follows from the test's length, so the two always agree: 10
    // minutes over 10 intervals are 60 seconds each.
    record.accumulationIntervalSeconds = minutes * 60 / static_cast<float>(intervals);
    file.intervals = static_cast<Whole>(intervals);
    record.frequencies.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    // The totals stay at zero here; the bars and the times beside them have to come from the
    // intervals.
    record.totalSeconds.assign(static_cast<size_t>(behaviours) + 1, 0.0f);
    record.intervalSeconds.assign(static_cast<size_t>(behaviours) + 1,
                                  std::vector<float>(static_cast<size_t>(intervals) + 1, 0.0f));
    for (int b = 1; b <= behaviours; ++b) {
      record.frequencies[static_cast<size_t>(b)] = static_cast<float>(b * 3);
      for (int i = 1; i <= intervals; ++i)
        record.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] = value(b, i);
    }
  }
  // What a plot is made from. By default the condition is shown, the colours run up to the
  // session's own largest cell and the paper is Letter.
  render::SessionPlotInput Input(bool hide = false, render::ColourScale colours = render::ColourScale::Session,
                                 render::Paper paper = render::Paper::Letter) const {
    return {study, record, file, hide, paper, colours};
  }
};

// The weights are the usual ones for red, green and blue. They are applied to the stored values as
// they are, which is enough to say which of two cells is brighter.
double Luminance(const Pixel& p) { return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b; }

// Compares one channel at a time with a colour written as 0xRRGGBB. The tolerance allows for
// rounding in the drawing; callers raise it where a pixel can't lie exactly at the end of a colour
// run.
void ExpectColour(const Pixel& p, unsigned hex, const std::string& what, int tolerance = 2) {
  EXPECT_NEAR(p.r, static_cast<int>(hex >> 16 & 0xFF), tolerance) << what;
  EXPECT_NEAR(p.g, static_cast<int>(hex >> 8 & 0xFF), tolerance) << what;
  EXPECT_NEAR(p.b, static_cast<int>(hex & 0xFF), tolerance) << what;
}

// The layout is in points and the image in pixels, so a place in the layout is multiplied by this
// before its pixel is read, and the image must be made at this same scale.
constexpr double kScale = 2;  // pixels to the point of the PNG

TEST(SessionPlot, CellColoursFollowTheSeconds) {
  // Behaviour 1 rises over the intervals, 2 never occurs, 3 holds the
  // largest cell of the session.
  Session s(3, 10, [](int b, int i) {
    // Behaviour 1 goes from 4.5 to 45 seconds, so its brightest cell is still darker than the 59.9
    // of behaviour 3 in interval 7.
    return b == 1 ? 4.5f * static_cast<float>(i) : b == 2 ? 0 : i == 7 ? 59.9f : 1;
  });
  // The layout and the image are made separately from the same input; the test finds a cell in the
  // picture by trusting that both place it alike.
  auto layout = render::LayOutSessionPlot(s.Input());
  Image png = PngImage(render::SessionPlotImage(s.Input(), ImageFormat::Png, kScale));
  ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
  // The middle of a cell is read because a pixel at its edge may be a blend with its neighbour.
  auto centre = [&](int b, int i) {
    render::Box cell = layout.Cell(b, i);
    return At(png.get(), static_cast<int>((cell.x + cell.width / 2) * kScale),
              static_cast<int>((cell.y + cell.height / 2) * kScale));
  };
  ExpectColour(centre(3, 7), 0xfde725, "the largest cell is viridis at its brightest");
  // An all-zero row is the scale's lowest colour from end to end, with no
  // seam between its cells.
  render::Box row = layout.Cell(2, 1);
  int rowY = static_cast<int>((row.y + row.height / 2) * kScale);
  // Rounding up on the left and down on the right keeps to pixels that lie wholly inside the map.
  for (int x = static_cast<int>(std::ceil(layout.heatMap.x * kScale));
       x < static_cast<int>(layout.heatMap.Right() * kScale); ++x)
    ExpectColour(At(png.get(), x, rowY), 0x440154, "all-zero row at x " + std::to_string(x));
  // The margin of 1 means that a difference from rounding alone doesn't pass as a step.
  for (int i = 2; i <= 10; ++i)
    EXPECT_GT(Luminance(centre(1, i)), Luminance(centre(1, i - 1)) + 1) << "more seconds, a brighter cell: " << i;
  // The colour bar runs the same way: dark at its foot, bright at its head.
  const render::Box& bar = layout.colourBar;
  int x = static_cast<int>((bar.x + bar.width / 2) * kScale);
  // Both ends are read half a point inside the bar, where the colour has already moved a little
  // from the end of the scale, hence the wider tolerance of 6.
  ExpectColour(At(png.get(), x, static_cast<int>((bar.Bottom() - 0.5) * kScale)), 0x440154, "foot of the bar", 6);
  ExpectColour(At(png.get(), x, static_cast<int>((bar.y + 0.5) * kScale)), 0xfde725, "head of the bar", 6);
  // The top is the largest cell itself, neither rounded up to 60 nor set to the interval's 180
  // seconds.
  EXPECT_FLOAT_EQ(static_cast<float>(layout.scaleTop), 59.9f);
}

// The colour bar's labels, from its foot to its head.
std::vector<std::string> ScaleLabels(const render::PlotLayout& layout) {
  std::vector<std::string> texts;
  for (const auto& label : layout.labels)
    if (label.kind == LabelKind::ScaleTick) texts.push_back(label.text);
  return texts;
}

TEST(SessionPlot, TheIntervalScaleGivesTheSameSecondsTheSameColourOnEveryPage) {
  // Two sessions of 60-second intervals: one whose largest cell is 30 s,
  // one that holds a behaviour for whole intervals.
  Session low(
      2, 10, [](int b, int i) { return b == 1 && i == 4 ? 30.0f : 3.0f; }, 10);
  Session high(
      2, 10, [](int b, int i) { return b == 2   ? 60.0f
                                       : i == 4 ? 30.0f
                                                : 0.0f; }, 10);
  // Draws the session with the given scale and reads the middle of one cell, so the same seconds
  // can be compared between two pages.
  auto cellColour = [](const Session& s, render::ColourScale colours, int b, int i) {
    auto layout = render::LayOutSessionPlot(s.Input(false, colours));
    Image png = PngImage(render::SessionPlotImage(s.Input(false, colours), ImageFormat::Png, kScale));
    render::Box cell = layout.Cell(b, i);
    return At(png.get(), static_cast<int>((cell.x + cell.width / 2) * kScale),
              static_cast<int>((cell.y + cell.height / 2) * kScale));
  };
  // 30 of 60 seconds is half the scale. The colour's parts, from 0 to 1, are packed into the
  // 0xRRGGBB form that ExpectColour takes.
  const render::Rgb half = render::Viridis(0.5);
  const unsigned halfHex = static_cast<unsigned>(std::lround(half.r * 255)) << 16 |
                           static_cast<unsigned>(std::lround(half.g * 255)) << 8 |
                           static_cast<unsigned>(std::lround(half.b * 255));
  ExpectColour(cellColour(low, render::ColourScale::Interval, 1, 4), halfHex, "30 of 60 s, first page");
  ExpectColour(cellColour(high, render::ColourScale::Interval, 1, 4), halfHex, "30 of 60 s, second page");
  ExpectColour(cellColour(high, render::ColourScale::Interval, 2, 1), 0xfde725, "a whole interval");
  // Page by page, the first session's 30 s is its brightest colour.
  ExpectColour(cellColour(low, render::ColourScale::Session, 1, 4), 0xfde725, "30 s, the session's largest");

  // The head of the bar is labelled with the top: the interval's length as
  // the file gave it, or the largest cell of the session.
  struct Case {
    float interval;
    render::ColourScale colours;
    const char* top;
  };
  for (const Case& c : {Case{60, render::ColourScale::Interval, "60"}, Case{7.5f, render::ColourScale::Interval, "7.5"},
                        Case{60, render::ColourScale::Session, "30"}}) {
    // Each case starts from a fresh copy of the first session, whose largest cell is 30 s, and
    // changes only the interval. The last case keeps 60 s intervals and still has 30 at the top,
    // because there the session sets the scale.
    Session s = low;
    s.record.accumulationIntervalSeconds = c.interval;
    auto layout = render::LayOutSessionPlot(s.Input(false, c.colours));
    auto labels = ScaleLabels(layout);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "0") << c.top;
    EXPECT_EQ(labels.back(), c.top);
    // The label must be the true top of the scale, not a rounded form of it: 7.5 is written as 7.5
    // and is also the number the colours are worked out from.
    EXPECT_FLOAT_EQ(static_cast<float>(layout.scaleTop), std::stof(c.top));
  }
}

// The bar's length in pixels: the run of the bar's colour from its start.
int BarPixels(cairo_surface_t* png, const render::Box& bar) {
  int y = static_cast<int>((bar.y + bar.height / 2) * kScale);
  // Rounding up skips a first pixel that the bar covers only in part.
  int x0 = static_cast<int>(std::ceil(bar.x * kScale)), length = 0;
  // The loop has no other end than a pixel off the bar's colour, so something else must lie to the
  // right of the bar. A bar of no length ends it at once with 0.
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
  // Behaviour b has the same seconds in each of the ten intervals, so its total is ten times its
  // entry; entry 0 is there only because behaviours count from 1.
  Session s(
      4, 10, [&](int b, int) { return perInterval[b]; }, 10);
  auto layout = render::LayOutSessionPlot(s.Input());
  Image png = PngImage(render::SessionPlotImage(s.Input(), ImageFormat::Png, kScale));
  // The bars count from 0, so this is behaviour 4, which fills all 600 seconds. Its measured
  // length is the yardstick for the others: 60 seconds must give a tenth of it and 150 a quarter,
  // within two pixels.
  const double full = BarPixels(png.get(), layout.bars[3]);  // the whole test
  EXPECT_NEAR(full, layout.budget.width * kScale, 2);
  EXPECT_NEAR(BarPixels(png.get(), layout.bars[0]), full * 60 / 600, 2);
  EXPECT_NEAR(BarPixels(png.get(), layout.bars[1]), full * 150 / 600, 2);
  EXPECT_EQ(BarPixels(png.get(), layout.bars[2]), 0);
  std::vector<std::string> values;
  for (const auto& label : layout.labels)
    if (label.kind == LabelKind::BudgetValue) values.push_back(label.text);
  // Behaviour 3 keeps its entry although its bar has no length, so the texts stay in step with the
  // behaviours.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], "60.00 s   10.0%   FREQ 3");
  EXPECT_EQ(values[1], "150.00 s   25.0%   FREQ 6");
  EXPECT_EQ(values[3], "600.00 s   100.0%   FREQ 12");
}

// The largest study, 35 behaviours, with long descriptions and many intervals, on both papers. The
// values wrap at 60 and so stay below the 60 seconds of an interval, as those of a real session
// would.
TEST(SessionPlot, ThirtyFiveBehavioursOverOneHundredTwentyIntervalsKeepEveryLabelClear) {
  Session s(
      35, 120, [](int b, int i) { return static_cast<float>((b * 7 + i * 3) % 60); }, 120);
  for (int b = 1; b <= 35; ++b)
    s.study.behaviourDescriptions[static_cast<size_t>(b)] = "A RATHER LONG BEHAVIOUR DESCRIPTION " + std::to_string(b);
  for (render::Paper paper : {render::Paper::Letter, render::Paper::A4}) {
    SCOPED_TRACE(paper == render::Paper::A4 ? "A4" : "Letter");
    auto layout = render::LayOutSessionPlot(s.Input(false, render::ColourScale::Interval, paper));
    const render::PaperSize page = render::SizeOf(paper);
    EXPECT_EQ(layout.width, page.height);  // lying down
    EXPECT_EQ(layout.height, page.width);
    EXPECT_LT(layout.scale, 1);  // made smaller to fit
    EXPECT_LE(layout.budget.Bottom(), layout.height);
    int rowLabels = 0, ticks = 0;
    double lastTick = -1;
    // One pass checks each label against the page and the map, and against the labels after it, so
    // each pair is compared once.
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
        // The interval ticks must come in order from left to right. The start value of -1 lies
        // left of the page, so the first tick passes.
        EXPECT_GT(label.box.x, lastTick);
        lastTick = label.box.x;
      }
    }
    EXPECT_EQ(rowLabels, 70);  // every behaviour in the map and in the budget
    EXPECT_GE(ticks, 6);
    // The heading comes first among the labels.
    EXPECT_EQ(layout.labels[0].text.rfind("SUBJECT NAME: RAT07", 0), 0u);
    EXPECT_GT(layout.cellWidth, 3);  // a cell is still a visible patch
  }
}

TEST(SessionPlot, HeadingTellsWeightAndSelectionAndMasksTheConditionWhenAsked) {
  Session s(2, 4, [](int, int) { return 1.0f; });
  // The weight is stored with a leading blank, as in a data file; the heading must show it with a
  // single space after the colon.
  s.record.subjectWeight = " 25.3";
  s.study.weightDesignation = "GRAMS";
  s.study.menuHeading = "SEX";
  s.record.menuSelectionText = "MALE";
  auto heading = [](const render::PlotLayout& layout) {
    // Each label ends with a line end, so a field is found only if it stands whole in one label
    // and not by two of them running together.
    std::string text;
    for (const auto& label : layout.labels)
      if (label.kind == LabelKind::Heading) text += label.text + "\n";
    return text;
  };
  std::string shown = heading(render::LayOutSessionPlot(s.Input(false)));
  std::string hidden = heading(render::LayOutSessionPlot(s.Input(true)));
  for (const char* field :
       {"RAT07", "06-15-87", "09:30:00", "ABC", "SUBJECT WEIGHT: 25.3 GRAMS", "SUBJECT SEX: MALE"}) {
    EXPECT_NE(shown.find(field), std::string::npos) << field;
    EXPECT_NE(hidden.find(field), std::string::npos) << field;
  }
  EXPECT_NE(shown.find("EXPR CONDITION: SALINE"), std::string::npos) << shown;
  EXPECT_NE(hidden.find("EXPR CONDITION: XXXXX"), std::string::npos) << hidden;
  // The mask must replace the text, not merely add to it, so the true condition may not be left
  // anywhere in the heading.
  EXPECT_EQ(hidden.find("SALINE"), std::string::npos) << hidden;
}

// The two sessions differ in size, and each must still take exactly one page.
TEST(SessionPlot, OnePdfPageASessionAndSvgFromTheSameDrawing) {
  Session a(3, 10, [](int behaviour, int interval) { return static_cast<float>(behaviour + interval); });
  Session b(12, 40, [](int behaviour, int interval) { return static_cast<float>(behaviour * interval % 17); });
  std::string pdfBytes;
  // The document comes to the sink in pieces, which are joined in the order they arrive.
  render::SessionPlotPdf pdf("D.DAT", [&](const char* data, size_t size) { pdfBytes.append(data, size); });
  pdf.Add(a.Input());
  pdf.Add(b.Input());
  // The bytes are complete only after this: a PDF ends with the table that a reader needs to find
  // its pages.
  pdf.Finish();
  TempDir dir;
  std::string path = dir.Write("plots.pdf", pdfBytes);
  auto info = PdfInfo(path);
  EXPECT_EQ(info["Pages"], "2");
  EXPECT_EQ(info["Title"], "D.DAT");
  // The text is taken out by a separate tool, which shows that the labels are real text in the
  // file and not only shapes.
  std::string text = Capture("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("SUBJECT NAME: RAT07"), std::string::npos);
  EXPECT_NE(text.find("TIME BUDGET"), std::string::npos);

  // 11 by 8.5 inches at 72 points to the inch, lying down.
  EXPECT_EQ(info["Page size"], "792 x 612 pts (letter)");

  // A PNG at 150 dots to the inch is the page of 11 by 8.5 inches.
  Image png = PngImage(render::SessionPlotImage(a.Input(), ImageFormat::Png, render::PixelsPerPoint(150)));
  // 11 * 150 = 1650 and 8.5 * 150 = 1275, with no pixel lost to rounding in the step from dots per
  // inch to pixels per point.
  EXPECT_EQ(cairo_image_surface_get_width(png.get()), 1650);
  EXPECT_EQ(cairo_image_surface_get_height(png.get()), 1275);

  std::string svg = render::SessionPlotImage(a.Input(), ImageFormat::Svg);
  // The declaration must be at the very start of the text, not just somewhere in it.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(SessionPlot, AFailingSinkFailsTheDocumentWithItsOwnError) {
  Session a(3, 10, [](int, int) { return 1.0f; });
  auto fail = [](const char*, size_t) { throw std::runtime_error("plots.pdf: No space left on device"); };
  try {
    // All three steps stand inside the try, because the sink may first be called in any of them.
    render::SessionPlotPdf pdf("x", fail);
    pdf.Add(a.Input());
    pdf.Finish();
    ADD_FAILURE() << "the failure was not told";
  } catch (const std::runtime_error& failure) {
    // The caller must get the sink's own message, which names the file and the cause, and not a
    // general one from the drawing library.
    EXPECT_STREQ(failure.what(), "plots.pdf: No space left on device");
  }
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// Group plots: sessions of two groups over three behaviours, each value
// known by construction.
struct Groups {
  StudyParameters study;
  std::vector<SessionRecord> records;
  DataFileState file;
  // A study of three behaviours and two intervals. Sessions are added by the tests, and the single
  // `file` serves them all, so each has the same number of intervals.
  Groups() {
    study.behaviourCount = 3;
    study.specFormat = 1;
    study.behaviourDescriptions[1] = "GROOMING";
    study.behaviourDescriptions[2] = "REARING";
    study.behaviourDescriptions[3] = "RESTING";
    file.intervals = 2;
  }
  // A session of condition `condition` whose behaviour b took `seconds[b-1]`,
  // split over the two intervals.
  void Add(Whole condition, const std::string& text, std::array<float, 3> seconds) {
    // The reference is used only within this call, since a later session may move the records in
    // memory.
    SessionRecord& r = records.emplace_back();
    // The new record is already counted, so the first subject is RAT1 and no two sessions share a
    // name.
    r.subjectName = "RAT" + std::to_string(records.size());
    r.testDate = "06-22-87";
    r.conditionNumber = condition;
    r.conditionText = text;
    r.testLengthMinutes = 2;
    r.accumulationIntervalSeconds = 60;
    r.frequencies.assign(4, 1.0f);
    r.intervalSeconds.assign(4, std::vector<float>(3, 0.0f));
    for (int b = 1; b <= 3; ++b) {
      // The halves add up to the given seconds again: 50 becomes 25 and 25. The array counts
      // behaviours from 0 and the record from 1. No total is set, so the plot has to add up the
      // intervals.
      r.intervalSeconds[static_cast<size_t>(b)][1] = seconds[static_cast<size_t>(b - 1)] / 2;
      r.intervalSeconds[static_cast<size_t>(b)][2] = seconds[static_cast<size_t>(b - 1)] / 2;
    }
  }
  // Builds the plot from the sessions in the order they were added. The plot and each session must
  // be given the same key and the same measures, or the values would not match what the plot is
  // made for.
  render::GroupPlot Plot() const {
    std::vector<const render::GroupMeasure*> measures = {render::GroupMeasureNamed("total_s")};
    render::GroupPlot plot(render::GroupKey::Condition, measures, render::BehaviourNames(study), "G.DAT");
    for (const SessionRecord& r : records)
      plot.Add(render::GroupSession(render::GroupKey::Condition, measures, study, r, file, false, "G.DAT", 0));
    return plot;
  }
};

TEST(GroupPlot, BarsOfTheGroupsColoursStandAtTheirMeansWithTheirSessionsAndErrors) {
  Groups g;
  // Condition 2 is added first: the groups still stand by number. Means:
  // SALINE 20, 40, 90; DRUG A 60, 10, 30.
  g.Add(2, "DRUG A", {50, 10, 30});
  g.Add(1, "SALINE", {10, 40, 80});
  g.Add(2, "DRUG A", {70, 10, 30});
  g.Add(1, "SALINE", {30, 40, 100});
  g.Add(1, "SALINE", {20, 40, 90});
  const render::GroupPlot plot = g.Plot();
  const auto layout = render::LayOutGroupPlot(plot, 0, render::Paper::Letter);
  EXPECT_EQ(layout.width, 792);
  EXPECT_EQ(layout.height, 612);
  Image png = PngImage(render::GroupPlotImage(plot, 0, render::Paper::Letter, ImageFormat::Png, kScale));
  ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);

  // Taken first by group, in the order of the condition numbers, then by behaviour less one.
  // SALINE's grooming is (10 + 30 + 20) / 3 = 20 and DRUG A's is (50 + 70) / 2 = 60.
  const double means[2][3] = {{20, 40, 90}, {60, 10, 30}};
  const unsigned colours[2] = {0xE69F00, 0x56B4E9};  // Okabe-Ito's first two
  ASSERT_EQ(layout.bars.size(), 6u);
  for (const auto& bar : layout.bars) {
    const std::string what = "group " + std::to_string(bar.group) + ", behaviour " + std::to_string(bar.behaviour);
    EXPECT_DOUBLE_EQ(bar.mean, means[bar.group][bar.behaviour - 1]) << what;
    // The bar's colour, read near its left edge (the dots stand in its
    // middle), from the axis up: as many pixels as its mean is of the axis.
    const int x = static_cast<int>((bar.box.x + bar.box.width * 0.1) * kScale);
    // The reading starts two pixels above the axis to keep clear of its line; the comparison below
    // adds those two back.
    const int foot = static_cast<int>(layout.ValueY(0) * kScale) - 2;
    ExpectColour(At(png.get(), x, foot), colours[bar.group], what);
    int run = 0;
    // Pixel rows count downwards, so going up the bar lowers y. The run ends at the first pixel
    // that is off the group's colour by more than 24 in some channel.
    for (int y = foot; y > 0; --y, ++run) {
      Pixel p = At(png.get(), x, y);
      const unsigned c = colours[bar.group];
      if (std::abs(p.r - static_cast<int>(c >> 16 & 0xFF)) > 24 ||
          std::abs(p.g - static_cast<int>(c >> 8 & 0xFF)) > 24 || std::abs(p.b - static_cast<int>(c & 0xFF)) > 24)
        break;
    }
    // The share of the axis that the mean covers, turned into pixels. A mean of 60 on an axis from
    // 0 to 120, for example, would be half the plot's height.
    const double expected = bar.mean / (layout.high - layout.low) * layout.plot.height * kScale;
    EXPECT_NEAR(run + 2, expected, 3) << what;
    // The standard error of the group's sessions.
    EXPECT_EQ(bar.n, bar.group == 0 ? 3u : 2u) << what;
    // Each group has at least two sessions, so an error can be worked out for every bar. This has
    // to hold before the values are read below.
    ASSERT_TRUE(bar.sem) << what;
  }
  // DRUG A's grooming: 50 and 70, sd √200, sem 10; SALINE's rearing: all 40.
  auto bar = [&](size_t group, int behaviour) {
    for (const auto& b : layout.bars)
      if (b.group == group && b.behaviour == behaviour) return b;
    // This marks the test as failed but doesn't end the lambda, which must still return a bar. The
    // first one will do: there are six, as asserted above.
    ADD_FAILURE() << "no bar";
    return layout.bars.front();
  };
  EXPECT_NEAR(*bar(1, 1).sem, 10, 1e-9);
  EXPECT_NEAR(*bar(0, 2).sem, 0, 1e-9);
  // Every session is a dot at its value, within its bar.
  size_t dots = 0;
  // Five sessions with three behaviours each give 15 dots, so a dot that is left out or drawn
  // twice shows in the count.
  render::ForEachDot(layout, [&](const render::GroupPlotDot& dot) {
    ++dots;
    // A dot must lie strictly between the sides of one of the bars of its own group.
    bool within = false;
    for (const auto& each : layout.bars)
      within |= each.group == dot.group && dot.x > each.box.x && dot.x < each.box.Right();
    EXPECT_TRUE(within) << dot.x;
  });
  EXPECT_EQ(dots, 15u);
  // The largest mean is only 90, so an axis fitted to the bars alone could leave out the session
  // of 100.
  EXPECT_GE(layout.high, 100);  // the largest dot is on the axis
}

TEST(GroupPlot, ThePdfTellsEveryGroupItsNAndEveryBehaviour) {
  // Groups of two and one: a group of a single session, for which there is no spread to work out,
  // must still get its place and its n in the legend.
  Groups g;
  g.Add(1, "SALINE", {10, 40, 80});
  g.Add(2, "DRUG A", {50, 10, 30});
  g.Add(1, "SALINE", {30, 40, 100});
  std::string bytes;
  render::PlotPdf pdf("G.DAT", [&](const char* data, size_t size) { bytes.append(data, size); });
  render::AddGroupPlotPages(pdf, g.Plot(), render::Paper::A4);
  pdf.Finish();
  TempDir dir;
  const std::string path = dir.Write("groups.pdf", bytes);
  // A4 is 297 by 210 mm; at 72 points to 25.4 mm that is 841.89 by 595.276, lying down.
  EXPECT_EQ(PdfInfo(path)["Page size"], "841.89 x 595.276 pts (A4)");
  // The raw mode keeps the text in the order it was drawn, so the order of two names tells which
  // was drawn first, wherever they stand on the page.
  const std::string text = Capture("pdftotext -raw '" + path + "' -");
  for (const char* shown : {"TOTAL SECONDS BY CONDITION", "SALINE (n = 2)", "DRUG A (n = 1)", "1= GROOMING",
                            "2= REARING", "3= RESTING", "SECONDS IN THE SESSION (s)", "3 SESSIONS OF G.DAT"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  // Legend before the behaviours: SALINE (1) stands before DRUG A (2).
  EXPECT_LT(text.find("SALINE"), text.find("DRUG A"));
}

TEST(GroupPlot, ManyBehavioursAndGroupsKeepEveryLabelOnThePageAndApart) {
  Session s(35, 4, [](int b, int i) { return static_cast<float>(b + i); });
  std::vector<const render::GroupMeasure*> measures = {render::GroupMeasureNamed("total_s")};
  render::GroupPlot plot(render::GroupKey::Subject, measures, render::BehaviourNames(s.study), "D.DAT");
  // Only the subject's name changes from one session to the next, so grouping by subject gives
  // twelve groups of one session each.
  for (int k = 0; k < 12; ++k) {
    s.record.subjectName = "SUBJECT WITH A LONG NAME " + std::to_string(k);
    plot.Add(render::GroupSession(render::GroupKey::Subject, measures, s.study, s.record, s.file, false, "D.DAT", 0));
  }
  const auto layout = render::LayOutGroupPlot(plot, 0, render::Paper::Letter);
  // Every behaviour has a bar for every group, 420 in all, however narrow they become.
  EXPECT_EQ(layout.bars.size(), 35u * 12);
  int legend = 0;
  for (size_t a = 0; a < layout.labels.size(); ++a) {
    const auto& label = layout.labels[a];
    legend += label.kind == LabelKind::LegendEntry;
    EXPECT_GE(label.box.x, 0) << label.text;
    EXPECT_LE(label.box.Right(), layout.width) << label.text;
    EXPECT_LE(label.box.Bottom(), layout.height) << label.text;
    // Labels belong around the plot, never over its bars.
    EXPECT_FALSE(label.box.Overlaps(layout.plot)) << label.text;
    for (size_t b = a + 1; b < layout.labels.size(); ++b)
      EXPECT_FALSE(label.box.Overlaps(layout.labels[b].box)) << label.text << " | " << layout.labels[b].text;
  }
  // No group may be dropped from the legend to make room, even with names as long as these.
  EXPECT_EQ(legend, 12);
}

}  // namespace
}  // namespace vigilon::testing
