#pragma once
// What the session plots and the group plots share: labels placed by the
// box their ink takes, text measured and fitted in the face every label is
// drawn with, steps of an axis, pages of a standard paper lying down, and
// the one way a drawing becomes PDF pages, a PNG or an SVG.

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "render/cairo_handles.h"
#include "render/form_pdf.h"
#include "render/sink_surface.h"
#include "render/viridis.h"

namespace vigilon::render {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
  bool Overlaps(const Box& other) const;
  // The box with every coordinate times `scale`.
  Box Scaled(double scale) const { return Box{x * scale, y * scale, width * scale, height * scale}; }
};

enum class LabelKind {
  Heading,
  Title,
  RowLabel,
  IntervalTick,
  ScaleTick,
  BudgetValue,
  AxisTick,      // a value of a group plot's axis
  AxisTitle,     // what an axis counts, with its unit
  ClusterLabel,  // the behaviour under a cluster of bars
  LegendEntry,   // a group and its n
  Key,           // behaviours' codes and descriptions under the plot
};

struct Label {
  Box box;           // the ink's room: advance by ascent plus descent
  std::string text;  // UTF-8
  LabelKind kind;
  double size;  // points
};

// No label shows more characters than this, whatever the face.
constexpr size_t kMostShown = 512;

// PC-set text as UTF-8, no longer than any label can show.
std::string Shown(const std::string& pcText);
// The text without its leading blanks (a number's sign blank).
std::string Trimmed(std::string text);

// Text measured in the face every label is drawn with.
class TextMeasure {
 public:
  TextMeasure();
  static void UseFace(cairo_t* cr, double size);
  double Width(const std::string& utf8, double size);
  // The face's ascent and its ascent plus descent at `size`.
  void Extents(double size, double& ascent, double& height);
  double Height(double size);
  // The text, cut with an ellipsis so that it is at most `width` wide.
  std::string Fit(const std::string& utf8, double size, double width);

 private:
  Surface surface_;
  Context cr_;
};

// Places labels: a label's box starts at x (or ends at x, or is centred on
// x), its top at `top`.
struct LabelPlacer {
  TextMeasure measure;
  std::vector<Label>& labels;
  enum Align { Left, Centre, Right };
  Label& Place(const std::string& text, double size, double x, double top, LabelKind kind, Align align = Left);
};

// 1, 2 or 5 times a power of ten, at least `atLeast`.
double NiceStep(double atLeast);
// A value of an axis with as many decimals as its step needs.
std::string TickText(double value, double step);

void SetColour(cairo_t* cr, const Rgb& c);
// Every label's text in `ink`.
void DrawLabels(cairo_t* cr, const std::vector<Label>& labels, const Rgb& ink);

// A page of the paper lying down, in points.
PaperSize Landscape(Paper paper);

// A drawing of a page of `width` by `height` points.
using PageDrawing = std::function<void(cairo_t*)>;

// A PDF of pages of any size, each drawn as it is added.
class PlotPdf {
 public:
  PlotPdf(const std::string& title, ByteSink sink);
  ~PlotPdf();
  PlotPdf(const PlotPdf&) = delete;
  PlotPdf& operator=(const PlotPdf&) = delete;
  void AddPage(double width, double height, const PageDrawing& draw);
  // The document's title, replacing the one given at the start.
  void SetTitle(const std::string& title) { SetPdfMetadata(surface_.get(), title); }
  void Finish();  // throws RenderError
  int Pages() const { return pages_; }

 private:
  SinkWriter writer_;
  Surface surface_;
  int pages_ = 0;
  bool finished_ = false;
};

enum class ImageFormat { Png, Svg };
// How `draw` wants its pixels: PNG or SVG (an SVG viewer smooths what it
// enlarges, so a drawing may draw its images differently there).
using ImageDrawing = std::function<void(cairo_t*, ImageFormat)>;
// One page as an image, its bytes to `sink` as they are made; PNG at
// `scale` pixels to the point. Throws what the sink threw, or RenderError.
void PlotImage(double width, double height, ImageFormat format, const ByteSink& sink, double scale,
               const ImageDrawing& draw);

// Pixels to the point of a PNG of `dpi` dots to the inch.
inline double PixelsPerPoint(int dpi) { return dpi / 72.0; }

}  // namespace vigilon::render
