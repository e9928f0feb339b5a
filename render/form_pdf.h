#pragma once
// Printed forms as a PDF: the printer's character stream (CR LF lines in the
// PC character set, 66 lines to a form) becomes one page per form, 80 columns
// at 10 characters and 6 lines to the inch, so that a form fills a Letter
// page as it filled the fan-fold paper; on A4 the form stands in the middle.
// The text is real text: it can be selected and searched.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/cairo_handles.h"
#include "render/sink_surface.h"

namespace vigilon::render {

enum class Paper { Letter, A4 };

struct PaperSize {
  double width, height;  // points
};
PaperSize SizeOf(Paper paper);

// The form's geometry, in points.
inline constexpr int kFormColumns = 80;
inline constexpr double kColumnPitch = 72.0 / 10;
inline constexpr double kLinePitch = 72.0 / 6;

class FormPdf {
 public:
  // `title` is the document's title, usually the name of the file printed.
  FormPdf(Paper paper, const std::string& title, ByteSink sink);
  ~FormPdf();
  FormPdf(const FormPdf&) = delete;
  FormPdf& operator=(const FormPdf&) = delete;

  // More of the stream; a line may end in a later call.
  void Add(std::string_view printed);
  // The document's title, replacing the one given at the start.
  void SetTitle(const std::string& title) { SetPdfMetadata(surface_.get(), title); }
  // Ends the form being read on a page of its own, so that what is added
  // next starts a new page (the next report file of a document).
  void EndForm();
  // Draws what is left of the last form and ends the document. Throws
  // what the sink threw, or RenderError when cairo failed.
  void Finish();
  int Pages() const { return pages_; }

  // Where column `column` (from 0) of line `line` (from 0) of a form begins
  // on the page: its left edge and its top, in points.
  static double ColumnLeft(Paper paper, int column);
  static double LineTop(Paper paper, int line);

 private:
  void EndLine();
  void DrawForm();
  void Check() const { writer_.Check(surface_.get(), cr_.get()); }

  Paper paper_;
  SinkWriter writer_;
  Surface surface_;
  Context cr_;
  ScaledFont font_;
  double baseline_ = 0;  // from a line's top
  std::vector<unsigned long> glyphOf_;  // by PC byte
  std::vector<std::string> utf8Of_;     // by PC byte
  std::vector<std::string> form_;       // the complete lines of the form being read
  std::string line_;                    // the line being read
  bool finished_ = false;
  int pages_ = 0;
};

// A whole printed stream as PDF bytes.
std::string FormsToPdf(std::string_view printed, Paper paper, const std::string& title);

// Report-file text as the printer would take it: up to the end-of-file mark.
std::string_view TextFileBody(std::string_view fileBytes);

}  // namespace vigilon::render
