/*
 * Shared parts of the plots: measuring and placing text, choosing axis steps, and the PDF or image
 * surface that a drawing goes to. Measuring and drawing both set the font through UseFace, so a
 * box worked out during layout fits the text drawn later. The surfaces send their bytes through a
 * SinkWriter, and its Check follows the steps because cairo keeps failures as a status. A PlotPdf
 * takes its pages first and then Finish.
 */
#include "render/plot_parts.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/pc_font.h"
#include "render/render_error.h"

namespace vigilon::render {

namespace {

// The length in bytes of the first `characters` characters of UTF-8 text.
size_t Utf8Prefix(const std::string& utf8, size_t characters) {
  // Bytes of the form 10xxxxxx continue a character, so only the others are counted. One character
  // of "éa" stops at the third byte and gives 2; a shorter text gives its whole size.
  size_t at = 0;
  for (size_t seen = 0; at < utf8.size(); ++at) {
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
    if (seen++ == characters) break;
  }
  return at;
}

// Only a starting size: Width and Extents set their own before they measure.
constexpr double kMeasureSize = 8;

}  // namespace

// Boxes that merely touch do not overlap: one from 0 to 10 and one starting at 10 are apart.
bool Box::Overlaps(const Box& o) const { return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom(); }

// Cut while a character is still one byte, so no UTF-8 sequence can be split.
std::string Shown(const std::string& pcText) { return PcToUtf8(std::string_view(pcText).substr(0, kMostShown)); }

// Takes off leading spaces only; a text of nothing but spaces becomes empty.
std::string Trimmed(std::string text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// Nothing is drawn on this one pixel; cairo needs a surface before it can measure.
TextMeasure::TextMeasure()
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_.get())) {
  UseFace(cr_.get(), kMeasureSize);
}

void TextMeasure::UseFace(cairo_t* cr, double size) {
  cairo_set_font_face(cr, PcFont::Get().face());
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics would round advances to whole pixels, and widths would then differ between the
  // measuring surface and the page.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double TextMeasure::Width(const std::string& utf8, double size) {
  cairo_set_font_size(cr_.get(), size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_.get(), utf8.c_str(), &extents);
  // The advance rather than the inked width, so spaces at the end count too.
  return extents.x_advance;
}

void TextMeasure::Extents(double size, double& ascent, double& height) {
  cairo_set_font_size(cr_.get(), size);
  cairo_font_extents_t extents;
  cairo_font_extents(cr_.get(), &extents);
  ascent = extents.ascent;
  height = extents.ascent + extents.descent;
}

double TextMeasure::Height(double size) {
  double ascent, height;
  Extents(size, ascent, height);
  return height;
}

// The face is monospaced: no more characters than the room holds need be
// measured, so a text of any length costs only what can be shown.
std::string TextMeasure::Fit(const std::string& utf8, double size, double width) {
  // With an advance of 5 and a width of 50, room is 12. A text of 20 letters is cut to 12, then
  // loses one at a time until 9 and an ellipsis, if as wide as a letter, fill the 50.
  const double advance = Width("M", size);
  const size_t room = advance > 0 ? static_cast<size_t>(std::max(0.0, width / advance)) + 2 : kMostShown;
  std::string cut = utf8.substr(0, Utf8Prefix(utf8, std::min(room, kMostShown)));
  // A text longer than kMostShown fails the size test and ends in an ellipsis however wide the
  // room is.
  if (cut.size() == utf8.size() && Width(utf8, size) <= width) return utf8;
  while (!cut.empty()) {
    // One character off: its continuation bytes, then its first byte.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
    if (!cut.empty()) cut.pop_back();
    std::string tried = cut + "\u2026";
    if (Width(tried, size) <= width) return tried;
  }
  // Reached when not even the ellipsis alone fits.
  return "";
}

Label& LabelPlacer::Place(const std::string& text, double size, double x, double top, LabelKind kind, Align align) {
  const double width = measure.Width(text, size);
  // The box stores its left edge whatever the alignment: at x 100, a text 30 wide starts at 100,
  // 85 or 70.
  const double left = align == Left ? x : align == Centre ? x - width / 2 : x - width;
  labels.push_back(Label{Box{left, top, width, measure.Height(size)}, text, kind, size});
  return labels.back();
}

double NiceStep(double atLeast) {
  // Written as a negation so that NaN is caught along with zero and negative values.
  if (!(atLeast > 0) || !std::isfinite(atLeast)) return 1;
  double power = std::pow(10.0, std::floor(std::log10(atLeast)));
  // For 0.03 the power is 0.01 and the first multiple to reach it is 0.05. The tolerance keeps a
  // value a rounding error above 0.2 from jumping to 0.5.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= atLeast * (1 - 1e-9)) return m * power;
  return 10 * power;
}

std::string TickText(double value, double step) {
  // A step of 0.05 gives 2 decimals and 0.1 gives 1. This relies on steps of one significant
  // digit, as NiceStep makes; 0.25 would get one decimal.
  int decimals = step >= 1 ? 0 : std::min(12, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  char text[64];
  // Values of 1e15 and beyond, and NaN, print as 0, which keeps the text well within the buffer.
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < 1e15 ? value : 0.0);
  return text;
}

void SetColour(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void DrawLabels(cairo_t* cr, const std::vector<Label>& labels, const Rgb& ink) {
  SetColour(cr, ink);
  for (const Label& label : labels) {
    TextMeasure::UseFace(cr, label.size);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    // cairo places text by its baseline while the box holds the top, hence the ascent.
    cairo_move_to(cr, label.box.x, label.box.y + extents.ascent);
    cairo_show_text(cr, label.text.c_str());
  }
}

PaperSize Landscape(Paper paper) {
  const PaperSize upright = SizeOf(paper);
  return PaperSize{upright.height, upright.width};
}

PlotPdf::PlotPdf(const std::string& title, ByteSink sink) : writer_(std::move(sink)) {
  // Throws for a missing font before any byte reaches the sink.
  PcFont::Get();
  const PaperSize page = Landscape(Paper::Letter);  // every page sets its own size
  // cairo keeps the address of `writer_`, so the writer must stay in place until the surface is
  // finished.
  surface_.reset(cairo_pdf_surface_create_for_stream(SinkWriter::Write, &writer_, page.width, page.height));
  writer_.Check(surface_.get());
  SetPdfMetadata(surface_.get(), title);
}

PlotPdf::~PlotPdf() = default;

void PlotPdf::AddPage(double width, double height, const PageDrawing& draw) {
  // The size must be set before anything is drawn on the page. The new context below keeps one
  // page's settings from the next.
  cairo_pdf_surface_set_size(surface_.get(), width, height);
  Context cr(cairo_create(surface_.get()));
  draw(cr.get());
  cairo_show_page(cr.get());
  writer_.Check(surface_.get(), cr.get());
  ++pages_;
}

void PlotPdf::Finish() {
  if (finished_) return;
  // Set before the work, so a Finish that fails is not run again.
  finished_ = true;
  cairo_surface_finish(surface_.get());
  writer_.Check(surface_.get());
}

void PlotImage(double width, double height, ImageFormat format, const ByteSink& sink, double scale,
               const ImageDrawing& draw) {
  SinkWriter writer(sink);
  Surface surface;
  if (format == ImageFormat::Svg) {
    surface.reset(cairo_svg_surface_create_for_stream(SinkWriter::Write, &writer, width, height));
    // An SVG is measured in points, so the scale counts only for a PNG.
    scale = 1;
  } else {
    // Whole pixels that hold the page (792 points at 150 dpi are 1650, not
    // 1651 for the rounding of 150 / 72).
    auto pixels = [&](double points) { return static_cast<int>(std::ceil(points * scale - 1e-6)); };
    // The pixels start as zeros, which is black here, so `draw` has to paint the page's ground
    // itself.
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels(width), pixels(height)));
  }
  writer.Check(surface.get());
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    draw(cr.get(), format);
    writer.Check(surface.get(), cr.get());
  }
  if (format == ImageFormat::Png) {
    // A PNG's bytes are written only here, after the drawing is complete.
    cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), SinkWriter::Write, &writer);
    if (status != CAIRO_STATUS_SUCCESS) writer.Check(nullptr);
  }
  // Finishing can still write the last of an SVG, so the check comes once more after it.
  cairo_surface_finish(surface.get());
  writer.Check(surface.get());
}

}  // namespace vigilon::render
