#pragma once
// A picture of one session on a page of a standard paper lying down: a
// heading (subject, date, time, weight, subject-menu selection, condition,
// observer), a heat map of the interval table (behaviours down, intervals
// across, seconds as colour on the viridis scale, with its colour bar) and a
// time budget (a bar per behaviour: total seconds, share of the test and
// frequency). One drawing code for PDF pages, PNG and SVG images.

#include <cairo.h>

#include <string>
#include <vector>

#include "engine/data/session_record.h"
#include "engine/params/study_parameters.h"
#include "render/cairo_handles.h"
#include "render/form_pdf.h"
#include "render/plot_parts.h"
#include "render/sink_surface.h"

namespace vigilon::render {

// What a colour of the heat map means: by default the same seconds on
// every page, from 0 to the accumulation interval's length (a cell as
// bright as the top was taken by the behaviour the whole interval); or from
// 0 to the session's largest cell, page by page.
enum class ColourScale { Interval, Session };

struct SessionPlotInput {
  const StudyParameters& study;
  const SessionRecord& record;
  const DataFileState& file;
  bool hideCondition = false;
  Paper paper = Paper::Letter;  // the page lies down
  ColourScale colours = ColourScale::Interval;
};

// Where everything of a session's picture goes, in points of the page. A
// session of many behaviours is laid out taller than the page and made
// smaller, text and all, until it fits: `scale` says how much.
struct PlotLayout {
  double width = 0, height = 0;  // the page
  double scale = 1;
  int behaviours = 0, intervals = 0;
  Box heatMap;  // the cells
  double cellWidth = 0, rowHeight = 0;
  Box colourBar;
  double scaleTop = 1;        // seconds at the brightest colour
  std::string scaleTopText;   // its label at the head of the colour bar
  Box budget;                 // room of the longest possible bar
  double budgetFull = 1;      // seconds of a bar as long as the budget's room
  std::vector<float> totals;  // by behaviour, from 0
  std::vector<Box> bars;      // by behaviour, from 0
  std::vector<Label> labels;  // every text drawn

  Box Cell(int behaviour, int interval) const;  // both from 1
};

PlotLayout LayOutSessionPlot(const SessionPlotInput& input);

// How the heat map's cells become pixels of the image drawn in the map's
// room: one pixel a cell, drawn without smoothing (PDF, PNG), or blocks of
// pixels a cell for outputs whose viewers smooth an enlarged image (SVG).
enum class CellPixels { One, Magnified };
void DrawSessionPlot(cairo_t* cr, const SessionPlotInput& input, const PlotLayout& layout,
                     CellPixels cells = CellPixels::One);

// A PDF of one page per session.
class SessionPlotPdf {
 public:
  SessionPlotPdf(const std::string& title, ByteSink sink) : pdf_(title, std::move(sink)) {}
  void Add(const SessionPlotInput& input);
  // The document's title, replacing the one given at the start.
  void SetTitle(const std::string& title) { pdf_.SetTitle(title); }
  void Finish() { pdf_.Finish(); }  // throws RenderError
  int Pages() const { return pdf_.Pages(); }

 private:
  PlotPdf pdf_;
};

// One session as an image, its bytes to `sink` as they are made; PNG at
// `scale` pixels to the point. Throws what the sink threw, or RenderError.
void SessionPlotImage(const SessionPlotInput& input, ImageFormat format, const ByteSink& sink, double scale = 2.0);
std::string SessionPlotImage(const SessionPlotInput& input, ImageFormat format, double scale = 2.0);

}  // namespace vigilon::render
