#include "render/session_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/numbers/hundredths.h"
#include "engine/numbers/numbers.h"
#include "render/pc_font.h"
#include "render/render_error.h"
#include "render/viridis.h"

namespace vigilon::render {

namespace {

constexpr double kMargin = 36;
constexpr double kHeadSize = 13;
constexpr double kSubSize = 9;
constexpr double kTitleSize = 10;
constexpr double kLabelSize = 8;
constexpr double kBudgetRow = 12;
constexpr double kLabelColumnMax = 28;  // characters of a row label
constexpr double kScaleRoom = 74;       // colour bar, its ticks and their labels
constexpr double kValueRoom = 190;      // the texts beside the budget's bars
constexpr Rgb kInk{0.1, 0.1, 0.1};
constexpr Rgb kBarColour{0x21 / 255.0, 0x91 / 255.0, 0x8c / 255.0};

using Builder = LabelPlacer;

// The start of an interval as minutes and seconds ("12:30"), with tenths
// when the accumulation interval is not a whole number of seconds.
std::string StartTime(double seconds, bool tenths) {
  if (!(std::fabs(seconds) < 1e12)) return "-";  // not a time a session has
  char text[32];
  long minutes = static_cast<long>(seconds / 60);
  double rest = seconds - static_cast<double>(minutes) * 60;
  if (tenths)
    std::snprintf(text, sizeof text, "%ld:%04.1f", minutes, rest);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, std::lround(rest));
  return text;
}

// The interval table as an image, a block of pixels a cell in the colour of
// its seconds: one pixel a cell, or for Magnified blocks of up to 8 by 8
// pixels (about two to the point of the map), within a bounded number of
// pixels.
Surface CellImage(const SessionRecord& r, const PlotLayout& layout, CellPixels cells) {
  const int behaviours = layout.behaviours, intervals = layout.intervals;
  int across = 1, down = 1;  // pixels a cell
  if (cells == CellPixels::Magnified) {
    constexpr double kMostPixels = 2e6;
    constexpr int kMostPerCell = 8;  // a viewer's smoothing then stays within an eighth of a cell
    across = std::clamp(static_cast<int>(layout.heatMap.width * 2 / intervals), 1, kMostPerCell);
    down = std::clamp(static_cast<int>(layout.heatMap.height * 2 / behaviours), 1, kMostPerCell);
    while (static_cast<double>(across) * intervals * down * behaviours > kMostPixels && (across > 1 || down > 1))
      (across >= down ? across : down) -= 1;
  }
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, intervals * across, behaviours * down));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
    throw RenderError(std::string("cairo failed: ") + cairo_status_to_string(cairo_surface_status(image.get())));
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  auto channel = [](double c) { return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  for (int b = 1; b <= behaviours; ++b) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<ptrdiff_t>(b - 1) * down * stride);
    const std::vector<float>& seconds = r.intervalSeconds[static_cast<size_t>(b)];
    for (int i = 1; i <= intervals; ++i) {
      Rgb c = Viridis(seconds[static_cast<size_t>(i)] / layout.scaleTop);
      std::fill_n(row + static_cast<ptrdiff_t>(i - 1) * across, across,
                  channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b));
    }
    for (int copy = 1; copy < down; ++copy)
      std::memcpy(reinterpret_cast<unsigned char*>(row) + static_cast<ptrdiff_t>(copy) * stride, row,
                  static_cast<size_t>(intervals) * across * 4);
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

}  // namespace

Box PlotLayout::Cell(int behaviour, int interval) const {
  return Box{heatMap.x + (interval - 1) * cellWidth, heatMap.y + (behaviour - 1) * rowHeight, cellWidth, rowHeight};
}

namespace {

// The seconds of the brightest colour, and their label.
void SetColourScale(const SessionPlotInput& in, PlotLayout& layout) {
  const SessionRecord& r = in.record;
  float top = 0;
  if (in.colours == ColourScale::Interval && std::isfinite(r.accumulationIntervalSeconds))
    top = r.accumulationIntervalSeconds;
  if (!(top > 0)) {  // per page, or an interval that gives no scale
    for (int b = 1; b <= layout.behaviours; ++b)
      for (int i = 1; i <= layout.intervals; ++i)
        if (float v = r.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)]; std::isfinite(v))
          top = std::max(top, v);
  }
  if (!(top > 0)) top = 1;
  layout.scaleTop = top;
  // The value as the file meant it: 7.5, not 7.5000000000.
  layout.scaleTopText = ExactValue::Of(top).Decimal().Text();
}

// The columns that the parts of a page line up on, in points of the page
// being laid out.
struct PageGeometry {
  double width = 0;        // the page
  double textWidth = 0;    // between the margins
  double mapLeft = 0;      // the heat map's and the budget bars' left edge; row labels end 6 before it
  double mapRight = 0;     // the heat map's right edge; the colour key stands beyond it
  double labelHeight = 0;  // a line of labels
};

// The behaviours' row labels, the same beside the heat map and the budget.
struct RowLabels {
  std::vector<std::string> texts;  // by behaviour, from 0
  double column = 0;               // the widest of them
};

// The heading from `y` down: the fields of the report's page header. Gives
// the top of what follows.
double LayOutHeading(const SessionPlotInput& in, Builder& build, double textWidth, double y) {
  const SessionRecord& r = in.record;
  std::string head = "SUBJECT NAME: " + Shown(r.subjectName) + "   MONITORING DATE: " + Shown(r.testDate) +
                     "   MONITORING BEGUN: " + Shown(r.testTime);
  build.Place(build.measure.Fit(head, kHeadSize, textWidth), kHeadSize, kMargin, y, LabelKind::Heading);
  y += build.measure.Height(kHeadSize) + 4;
  std::string subject = "SUBJECT WEIGHT: " + Trimmed(Shown(r.subjectWeight));
  if (!in.study.weightDesignation.empty()) subject += " " + Shown(in.study.weightDesignation);
  if (!in.study.menuHeading.empty() || !r.menuSelectionText.empty())
    subject += "   SUBJECT " + Shown(in.study.menuHeading) + ": " + Shown(r.menuSelectionText);
  build.Place(build.measure.Fit(subject, kSubSize, textWidth), kSubSize, kMargin, y, LabelKind::Heading);
  y += build.measure.Height(kSubSize) + 2;
  std::string condition = in.hideCondition ? "XXXXX" : Shown(r.conditionText);
  std::string sub = "EXPR CONDITION: " + condition + "   OBSERVER I.D.: " + Shown(r.observerId) +
                    "   LENGTH OF TEST: " + Trimmed(NumberToText(r.testLengthMinutes)) +
                    " MIN   ACCUMULATION INTERVAL: " + Trimmed(NumberToText(r.accumulationIntervalSeconds)) + " SEC";
  build.Place(build.measure.Fit(sub, kSubSize, textWidth), kSubSize, kMargin, y, LabelKind::Heading);
  return y + (build.measure.Height(kSubSize) + 18);
}

// Row labels: the behaviour's code and description, as in the report's key,
// cut to at most a column of kLabelColumnMax wide letters.
RowLabels MakeRowLabels(const SessionPlotInput& in, TextMeasure& measure, int behaviours) {
  RowLabels rows;
  const double labelLimit = measure.Width(std::string(static_cast<size_t>(kLabelColumnMax), 'M'), kLabelSize);
  for (int b = 1; b <= behaviours; ++b) {
    std::string text =
        std::string(1, BehaviourCode(b)) + "= " + Shown(in.study.behaviourDescriptions[static_cast<size_t>(b)]);
    text = measure.Fit(text, kLabelSize, labelLimit);
    rows.column = std::max(rows.column, measure.Width(text, kLabelSize));
    rows.texts.push_back(std::move(text));
  }
  return rows;
}

// The heat map from `y` down: its title, the room of its cells and a row
// label beside each row.
void LayOutHeatMap(PlotLayout& layout, Builder& build, const PageGeometry& page, const RowLabels& rows, double y) {
  const int behaviours = layout.behaviours, intervals = layout.intervals;
  build.Place("SECONDS IN EACH INTERVAL", kTitleSize, kMargin, y, LabelKind::Title);
  y += build.measure.Height(kTitleSize) + 6;
  layout.rowHeight = behaviours > 0 ? std::clamp(120.0 / behaviours, 12.0, 24.0) : 12.0;
  layout.heatMap = Box{page.mapLeft, y, page.mapRight - page.mapLeft, behaviours * layout.rowHeight};
  layout.cellWidth = intervals > 0 ? layout.heatMap.width / intervals : 0;
  for (int b = 1; b <= behaviours; ++b) {
    double top = y + (b - 1) * layout.rowHeight + (layout.rowHeight - page.labelHeight) / 2;
    build.Place(rows.texts[static_cast<size_t>(b - 1)], kLabelSize, page.mapLeft - 6, top, LabelKind::RowLabel,
                Builder::Right);
  }
}

// Interval start times under the map, as many as fit side by side, and the
// axis's title. Gives the top of what follows.
double LayOutIntervalStarts(const SessionRecord& r, const PlotLayout& layout, Builder& build,
                            const PageGeometry& page) {
  const int intervals = layout.intervals;
  const double interval = r.accumulationIntervalSeconds;
  const bool tenths = std::fabs(interval - std::round(interval)) > 1e-6;
  double y = layout.heatMap.Bottom() + 4;
  if (intervals > 0) {
    double widest = build.measure.Width(StartTime(interval * (intervals - 1), tenths), kLabelSize) + 6;
    int step = 1;
    for (int candidate : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60, 100, 120, 200, 300, 600, 1000, 10000, 100000}) {
      step = candidate;
      if (candidate * layout.cellWidth >= widest) break;
    }
    for (int i = 1; i <= intervals; i += step)
      build.Place(StartTime(interval * (i - 1), tenths), kLabelSize, page.mapLeft + (i - 1) * layout.cellWidth, y,
                  LabelKind::IntervalTick, Builder::Centre);
    y += page.labelHeight + 3;
    build.Place("INTERVAL START (MIN:SEC)", kLabelSize, page.mapLeft + layout.heatMap.width / 2, y, LabelKind::Title,
                Builder::Centre);
    y += page.labelHeight;
  }
  return y;
}

// The colour bar beside the map: its top value, and as many round values
// below it as fit.
void LayOutColourKey(PlotLayout& layout, Builder& build, const PageGeometry& page) {
  layout.colourBar = Box{page.mapRight + 14, layout.heatMap.y, 12, layout.heatMap.height};
  if (layout.behaviours == 0) return;
  const double labelHeight = page.labelHeight;
  build.Place("SECONDS", kLabelSize, layout.colourBar.x, layout.heatMap.y - labelHeight - 8, LabelKind::Title);
  const double room = labelHeight + 2;  // between the centres of two ticks
  int ticks = static_cast<int>(layout.colourBar.height / room);
  double step = NiceStep(layout.scaleTop / std::max(1, std::min(ticks, 6) - 1));
  auto tickY = [&](double v) { return layout.colourBar.Bottom() - v / layout.scaleTop * layout.colourBar.height; };
  for (int k = 0; k <= 12; ++k) {
    const double v = k * step;
    if (tickY(v) < layout.colourBar.y + room) break;  // the top's label stands there
    build.Place(TickText(v, step), kLabelSize, layout.colourBar.Right() + 4, tickY(v) - labelHeight / 2,
                LabelKind::ScaleTick);
  }
  build.Place(layout.scaleTopText, kLabelSize, layout.colourBar.Right() + 4, layout.colourBar.y - labelHeight / 2,
              LabelKind::ScaleTick);
}

// The texts beside behaviour `b`'s bar: its total seconds, its share of the
// test and its frequency.
std::string BudgetValues(const SessionRecord& r, int b, int intervals, float total, double testSeconds) {
  char share[32] = "-";
  if (testSeconds > 0) std::snprintf(share, sizeof share, "%.1f%%", total / testSeconds * 100);
  // The seconds are the exact sum of the intervals as the file stored them.
  const std::string seconds =
      ExactSumOf(r.intervalSeconds[static_cast<size_t>(b)], 1, static_cast<size_t>(intervals)).Decimal().Fixed(2);
  return seconds + " s   " + share + "   FREQ " + Trimmed(NumberToText(r.frequencies[static_cast<size_t>(b)]));
}

// The time budget from `y` down, after a gap: its title, a bar and a row of
// values for each behaviour. Gives the bottom of the budget.
double LayOutTimeBudget(const SessionRecord& r, PlotLayout& layout, Builder& build, const PageGeometry& page,
                        const RowLabels& rows, double y) {
  const int behaviours = layout.behaviours, intervals = layout.intervals;
  const double mapLeft = page.mapLeft, labelHeight = page.labelHeight;
  y += 22;
  const double testSeconds = static_cast<double>(r.testLengthMinutes) * 60;
  build.Place("TIME BUDGET: TOTAL SECONDS, SHARE OF THE TEST, FREQUENCY", kTitleSize, kMargin, y, LabelKind::Title);
  y += build.measure.Height(kTitleSize) + 6;
  const double barRoom = page.width - kMargin - kValueRoom - mapLeft;
  layout.budget = Box{mapLeft, y, barRoom, behaviours * kBudgetRow};
  float longest = 0;
  for (int b = 1; b <= behaviours; ++b) {
    layout.totals.push_back(SumOfSeconds(r, b, 1, intervals));
    longest = std::max(longest, layout.totals.back());
  }
  // A bar as long as its room is the whole test (or the longest total,
  // should one be longer than the test).
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  layout.budgetFull = std::max(finite(testSeconds), finite(longest));
  if (!(layout.budgetFull > 0)) layout.budgetFull = 1;
  for (int b = 1; b <= behaviours; ++b) {
    const float total = layout.totals[static_cast<size_t>(b - 1)];
    double top = y + (b - 1) * kBudgetRow;
    const double part = total / layout.budgetFull;
    const double length = part > 0 ? std::min(part, 1.0) * barRoom : 0;
    layout.bars.push_back(Box{mapLeft, top + 2, length, kBudgetRow - 4});
    double textTop = top + (kBudgetRow - labelHeight) / 2;
    build.Place(rows.texts[static_cast<size_t>(b - 1)], kLabelSize, mapLeft - 6, textTop, LabelKind::RowLabel,
                Builder::Right);
    const std::string value = BudgetValues(r, b, intervals, total, testSeconds);
    build.Place(build.measure.Fit(value, kLabelSize, kValueRoom - 8), kLabelSize, mapLeft + barRoom + 8, textTop,
                LabelKind::BudgetValue);
  }
  return y + behaviours * kBudgetRow;
}

// The session laid out on a page `pageWidth` wide, as tall as it takes: the
// parts from the top down, their labels in the order they are drawn.
PlotLayout LayOutAt(const SessionPlotInput& in, double pageWidth) {
  PlotLayout layout;
  Builder build{TextMeasure{}, layout.labels};
  layout.behaviours = std::max<int>(0, in.study.behaviourCount);
  layout.intervals = std::max<int>(0, in.file.intervals);
  layout.width = pageWidth;

  PageGeometry page;
  page.width = pageWidth;
  page.textWidth = pageWidth - 2 * kMargin;
  page.labelHeight = build.measure.Height(kLabelSize);
  const double mapTop = LayOutHeading(in, build, page.textWidth, kMargin);
  const RowLabels rows = MakeRowLabels(in, build.measure, layout.behaviours);
  page.mapLeft = kMargin + rows.column + 6;
  page.mapRight = pageWidth - kMargin - kScaleRoom;

  LayOutHeatMap(layout, build, page, rows, mapTop);
  SetColourScale(in, layout);
  const double startsBottom = LayOutIntervalStarts(in.record, layout, build, page);
  LayOutColourKey(layout, build, page);
  const double budgetBottom = LayOutTimeBudget(in.record, layout, build, page, rows, startsBottom);
  layout.height = std::ceil(budgetBottom + kMargin);
  return layout;
}

// Every place of the layout times `s`.
void ScaleLayout(PlotLayout& layout, double s) {
  layout.scale = s;
  for (Box* box : {&layout.heatMap, &layout.colourBar, &layout.budget}) *box = box->Scaled(s);
  layout.cellWidth *= s;
  layout.rowHeight *= s;
  for (Box& bar : layout.bars) bar = bar.Scaled(s);
  for (Label& label : layout.labels) {
    label.box = label.box.Scaled(s);
    label.size *= s;
  }
}

}  // namespace

PlotLayout LayOutSessionPlot(const SessionPlotInput& in) {
  const PaperSize page = Landscape(in.paper);
  PlotLayout layout = LayOutAt(in, page.width);
  // The height does not depend on the width: a page `1/s` times as wide
  // and as tall as the layout, made `s` times smaller, is the page.
  if (layout.height > page.height) {
    const double s = page.height / layout.height;
    layout = LayOutAt(in, page.width / s);
    ScaleLayout(layout, s);
  }
  layout.width = page.width;
  layout.height = page.height;
  return layout;
}

void DrawSessionPlot(cairo_t* cr, const SessionPlotInput& in, const PlotLayout& layout, CellPixels cells) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // The cells: one image, scaled onto the map's room without smoothing,
  // so that the drawing costs the same whatever the number of cells and no
  // seam of the background shows between them.
  if (layout.behaviours > 0 && layout.intervals > 0) {
    Surface image = CellImage(in.record, layout, cells);
    const int width = cairo_image_surface_get_width(image.get());
    const int height = cairo_image_surface_get_height(image.get());
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, layout.heatMap.x, layout.heatMap.y);
    cairo_scale(cr, layout.heatMap.width / width, layout.heatMap.height / height);
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  // The colour bar: the same scale as a gradient, dark at 0, bright at the top.
  if (layout.behaviours > 0) {
    const Box& bar = layout.colourBar;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, bar.Bottom(), 0, bar.y);
    const auto& samples = ViridisSamples();
    const double last = static_cast<double>(samples.size() - 1);  // 10, exact
    for (size_t k = 0; k < samples.size(); ++k)
      cairo_pattern_add_color_stop_rgb(gradient, static_cast<double>(k) / last, samples[k].r, samples[k].g,
                                       samples[k].b);
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
  }

  // Tick marks: under the map for the interval starts, beside the bar.
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 0.6);
  for (const Label& label : layout.labels) {
    if (label.kind == LabelKind::IntervalTick) {
      double x = label.box.x + label.box.width / 2;
      cairo_move_to(cr, x, layout.heatMap.Bottom());
      cairo_line_to(cr, x, layout.heatMap.Bottom() + 3);
    } else if (label.kind == LabelKind::ScaleTick) {
      double y = label.box.y + label.box.height / 2;
      cairo_move_to(cr, layout.colourBar.Right(), y);
      cairo_line_to(cr, layout.colourBar.Right() + 3, y);
    }
  }
  cairo_stroke(cr);

  // The budget's bars, on a faint track as long as the whole test.
  for (const Box& bar : layout.bars) {
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_rectangle(cr, layout.budget.x, bar.y, layout.budget.width, bar.height);
    cairo_fill(cr);
    SetColour(cr, kBarColour);
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_fill(cr);
  }

  // Every text.
  DrawLabels(cr, layout.labels, kInk);
  cairo_restore(cr);
}

void SessionPlotPdf::Add(const SessionPlotInput& input) {
  PlotLayout layout = LayOutSessionPlot(input);
  pdf_.AddPage(layout.width, layout.height, [&](cairo_t* cr) { DrawSessionPlot(cr, input, layout); });
}

void SessionPlotImage(const SessionPlotInput& input, ImageFormat format, const ByteSink& sink, double scale) {
  PlotLayout layout = LayOutSessionPlot(input);
  PlotImage(layout.width, layout.height, format, sink, scale, [&](cairo_t* cr, ImageFormat made) {
    DrawSessionPlot(cr, input, layout, made == ImageFormat::Svg ? CellPixels::Magnified : CellPixels::One);
  });
}

std::string SessionPlotImage(const SessionPlotInput& input, ImageFormat format, double scale) {
  std::string bytes;
  SessionPlotImage(
      input, format, [&bytes](const char* data, size_t size) { bytes.append(data, size); }, scale);
  return bytes;
}

}  // namespace vigilon::render
