#pragma once
// Printed forms as a PDF: the printer's character stream (CR LF lines in the
// PC character set, 66 lines to a form) becomes one page per form, 80 columns
// at 10 characters and 6 lines to the inch. A laser printer cannot print to
// the edges of a sheet, so the page keeps a margin (a quarter inch unless
// asked otherwise): the form is scaled evenly to fit inside it and stands in
// its middle. Without a margin a form fills a Letter page as it filled the
// fan-fold paper. The text is real text: it can be selected and searched.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/cairo_handles.h"
#include "render/render_error.h"
#include "render/sink_surface.h"

namespace vigilon::render {

enum class Paper { Letter, A4 };

// The papers' names, as options and the paper tools give them.
inline constexpr const char* kPaperNames[] = {"letter", "a4"};
// The paper of a name, in any case ("A4", "Letter"), or nothing.
std::optional<Paper> PaperNamed(std::string_view name);

// A paper named by an option or found by the host, and where the name came
// from ("--paper", "PAPERSIZE", a papersize file), which the refusal of a
// paper this program does not make names.
struct PaperChoice {
  std::string name;
  std::string origin;
};
// A paper name that names no paper of kPaperNames.
class BadPaper : public RenderError {
 public:
  using RenderError::RenderError;
};
// The paper chosen; throws BadPaper naming the choice and where it came from.
Paper PaperOf(const PaperChoice& choice);

struct PaperSize {
  double width, height;  // points
};
PaperSize SizeOf(Paper paper);

// The blank edge of every side of a page, in inches.
inline constexpr double kDefaultMarginInches = 0.25;
inline constexpr double kMostMarginInches = 1;

// A page: its paper and its margin. A paper alone gets the default margin.
struct PageLayout {
  Paper paper = Paper::Letter;
  double marginInches = kDefaultMarginInches;
  PageLayout() = default;
  PageLayout(Paper sheet, double margin = kDefaultMarginInches)  // NOLINT: a paper is a layout
      : paper(sheet), marginInches(margin) {}
};

// The form's geometry, in points.
inline constexpr int kFormColumns = 80;
inline constexpr double kColumnPitch = 72.0 / 10;
inline constexpr double kLinePitch = 72.0 / 6;
// A line wider than the form is drawn narrower to stay on the page, down to
// this many columns; what lies beyond them is not drawn.
inline constexpr int kMostColumns = 480;

class FormPdf {
 public:
  // `title` is the document's title, usually the name of the file printed.
  FormPdf(const PageLayout& layout, const std::string& title, ByteSink sink);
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
  static double ColumnLeft(const PageLayout& layout, int column);
  static double LineTop(const PageLayout& layout, int line);
  // How much the form is made smaller to fit inside the margin: 1 where it
  // fits at its own pitch (it is never made larger).
  static double Scale(const PageLayout& layout);

 private:
  void EndLine();
  void DrawForm();
  void Check() const { writer_.Check(surface_.get(), cr_.get()); }

  PageLayout layout_;
  SinkWriter writer_;
  Surface surface_;
  Context cr_;
  ScaledFont font_;
  double baseline_ = 0;                 // from a line's top
  std::vector<unsigned long> glyphOf_;  // by PC byte
  std::vector<std::string> utf8Of_;     // by PC byte
  std::vector<std::string> form_;       // the complete lines of the form being read
  std::string line_;                    // the line being read
  bool finished_ = false;
  int pages_ = 0;
};

// A whole printed stream as PDF bytes.
std::string FormsToPdf(std::string_view printed, const PageLayout& layout, const std::string& title);

// A report file's printed text, from its bytes read a piece at a time. The
// end-of-file marks (0x1A) with nothing but marks after them end the file;
// a mark with more text after it (a report file added to after its mark)
// is not text: it is skipped, and the offset of its first byte told.
class ReportText {
 public:
  using TextSink = std::function<void(std::string_view text)>;
  using MarkSink = std::function<void(std::uint64_t offset)>;
  ReportText(TextSink text, MarkSink mark) : text_(std::move(text)), mark_(std::move(mark)) {}

  // The next bytes of the file.
  void Add(std::string_view bytes);
  // The bytes of text given so far (marks not counted).
  std::uint64_t TextBytes() const { return textBytes_; }

 private:
  TextSink text_;
  MarkSink mark_;
  std::uint64_t offset_ = 0;  // of the next byte
  std::uint64_t textBytes_ = 0;
  std::optional<std::uint64_t> pendingMark_;  // where the marks seen last begin
};

}  // namespace vigilon::render
