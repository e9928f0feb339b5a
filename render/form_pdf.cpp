/*
 * Draws a stream of printed bytes as PDF pages through cairo. The constructor opens the surface
 * and prepares a font fitted to the character cell, with a glyph and a UTF-8 text for each of the
 * 256 byte values. Add cuts the bytes into lines, EndLine gathers them, and DrawForm makes a full
 * form a page; Finish draws what is left and closes the document. Apart from that, ReportText
 * splits a report file's bytes into text and end-of-file marks.
 */
#include "render/form_pdf.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "engine/files/field_rules.h"
#include "render/pc_font.h"
#include "render/render_error.h"
#include "engine/report/report_sink.h"

namespace vigilon::render {

namespace {

// A form is as long as the report destinations make it.
constexpr int kFormLines = FormLines;
constexpr double kPointsPerInch = 72;

// Where the form stands on the page: its top left corner and its scale.
struct Placement {
  double left, top, scale;
};

// Scales by the tighter of the two directions and centres the result. On Letter with a margin of
// 0.25 inch, 18 points, a form of 66 lines is 576 by 792 points: the width allows 576 / 576 = 1,
// the height 756 / 792 = 0.9545, so the scale is 0.9545, the top 18 and the left (612 - 549.8) / 2
// = 31.1.
Placement Place(const PageLayout& layout) {
  const PaperSize size = SizeOf(layout.paper);
  const double margin = layout.marginInches * kPointsPerInch;
  const double width = kFormColumns * kColumnPitch, height = kFormLines * kLinePitch;
  const double scale = std::min({1.0, (size.width - 2 * margin) / width, (size.height - 2 * margin) / height});
  return {(size.width - width * scale) / 2, (size.height - height * scale) / 2, scale};
}

}  // namespace

std::optional<Paper> PaperNamed(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == kPaperNames[0]) return Paper::Letter;
  if (lower == kPaperNames[1]) return Paper::A4;
  return std::nullopt;
}

Paper PaperOf(const PaperChoice& choice) {
  if (std::optional<Paper> paper = PaperNamed(choice.name)) return *paper;
  std::string known;
  for (const char* name : kPaperNames) known += std::string(known.empty() ? "" : " and ") + name;
  throw BadPaper((choice.origin.empty() ? "" : choice.origin + " names ") + "the paper '" + choice.name + "': only " +
                 known + " are supported");
}

PaperSize SizeOf(Paper paper) { return paper == Paper::A4 ? PaperSize{595.2756, 841.8898} : PaperSize{612, 792}; }

double FormPdf::Scale(const PageLayout& layout) { return Place(layout).scale; }

double FormPdf::ColumnLeft(const PageLayout& layout, int column) {
  const Placement place = Place(layout);
  return place.left + column * kColumnPitch * place.scale;
}

double FormPdf::LineTop(const PageLayout& layout, int line) {
  const Placement place = Place(layout);
  return place.top + line * kLinePitch * place.scale;
}

FormPdf::FormPdf(const PageLayout& layout, const std::string& title, ByteSink sink)
    : layout_(layout), writer_(std::move(sink)) {
  // A margin that leaves no room for the form is no layout (the options
  // refuse it first).
  if (!(layout.marginInches >= 0 && layout.marginInches <= kMostMarginInches))
    throw RenderError("a margin of " + std::to_string(layout.marginInches) + " inches leaves no room for the form");
  const PcFont& font = PcFont::Get();
  const PaperSize size = SizeOf(layout.paper);
  const double scale = Scale(layout);
  // The surface keeps the address of writer_, so writer_ has to outlive it: it is declared before
  // surface_ and so destroyed after it.
  surface_.reset(cairo_pdf_surface_create_for_stream(SinkWriter::Write, &writer_, size.width, size.height));
  Check();
  SetPdfMetadata(surface_.get(), title);
  cr_.reset(cairo_create(surface_.get()));

  // A face scaled so that its advance is exactly one column and its height
  // (ascent and descent) exactly one line, both at the form's scale: box
  // drawing then joins from line to line and column to column, and no glyph
  // reaches into the next line, as on the printer's character cells.
  cairo_matrix_t matrix, identity;
  cairo_matrix_init_scale(&matrix, kLinePitch, kLinePitch);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without hinting the metrics are not rounded to whole units, which would spoil the exact column
  // and line pitch.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  ScaledFont probe(cairo_scaled_font_create(font.face(), &matrix, &identity, options));
  cairo_text_extents_t zero;
  cairo_scaled_font_text_extents(probe.get(), "0", &zero);
  cairo_font_extents_t natural;
  cairo_scaled_font_extents(probe.get(), &natural);
  if (zero.x_advance <= 0 || natural.ascent + natural.descent <= 0)
    throw RenderError("the font " + font.choice().file + " has no usable metrics");
  // The probe was measured at size kLinePitch, so each direction is corrected by wanted over
  // measured. If the zero advanced 6 points at size 12, the horizontal size is 12 * 7.2 / 6 = 14.4
  // before the form's scale.
  cairo_matrix_init_scale(&matrix, scale * kLinePitch * kColumnPitch / zero.x_advance,
                          scale * kLinePitch * kLinePitch / (natural.ascent + natural.descent));
  font_.reset(cairo_scaled_font_create(font.face(), &matrix, &identity, options));
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(font_.get()) != CAIRO_STATUS_SUCCESS)
    throw RenderError("cannot scale the font " + font.choice().file);
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font_.get(), &extents);
  baseline_ = extents.ascent;

  glyphOf_.resize(256);
  utf8Of_.resize(256);
  for (int b = 0; b < 256; ++b) {
    std::string utf8 = PcToUtf8(std::string(1, static_cast<char>(b)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(font_.get(), 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                     nullptr, nullptr, nullptr);
    // A byte that does not come out as exactly one glyph gets index 0. The position cairo gave is
    // dropped, since DrawForm places glyphs by column.
    glyphOf_[static_cast<size_t>(b)] = count == 1 ? glyphs[0].index : 0;
    cairo_glyph_free(glyphs);
    utf8Of_[static_cast<size_t>(b)] = std::move(utf8);
  }
  form_.reserve(kFormLines);
}

FormPdf::~FormPdf() = default;

// line_ and form_ carry over between calls, so a CR LF pair may be split. A CR is dropped just
// before a LF; elsewhere it stays in the line as a character. With 480 characters before it the CR
// is the 481st byte and still kept; bytes beyond that are dropped.
void FormPdf::Add(std::string_view printed) {
  for (char c : printed) {
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      EndLine();
    } else if (line_.size() <= static_cast<size_t>(kMostColumns)) {
      line_ += c;  // one byte more than is drawn: the CR that may end it
    }
  }
}

void FormPdf::EndLine() {
  form_.push_back(std::move(line_));
  line_.clear();
  if (form_.size() == kFormLines) DrawForm();
}

void FormPdf::DrawForm() {
  cairo_t* cr = cr_.get();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_scaled_font(cr, font_.get());
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (size_t row = 0; row < form_.size(); ++row) {
    const std::string& line = form_[row];
    size_t length = line.find_last_not_of(' ');
    if (length == std::string::npos) continue;
    ++length;
    // A line wider than the form (a long description in a report file) is
    // drawn narrower so that all of it stays on the page.
    double pitch = ColumnLeft(layout_, 1) - ColumnLeft(layout_, 0);
    const double columnPitch = pitch;
    length = std::min(length, static_cast<size_t>(kMostColumns));
    if (length > static_cast<size_t>(kFormColumns)) {
      // A line of 160 characters gets half the pitch, 80 / 160, and glyphs half as wide; their
      // height stays, as only the matrix's xx changes.
      pitch = columnPitch * kFormColumns / static_cast<double>(length);
      cairo_matrix_t matrix;
      cairo_scaled_font_get_font_matrix(font_.get(), &matrix);
      matrix.xx *= pitch / columnPitch;
      cairo_set_font_matrix(cr, &matrix);
    }
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    const double left = ColumnLeft(layout_, 0);
    const double baseline = LineTop(layout_, static_cast<int>(row)) + baseline_;
    for (size_t column = 0; column < length; ++column) {
      auto byte = static_cast<std::uint8_t>(line[column]);
      glyphs.push_back(cairo_glyph_t{glyphOf_[byte], left + static_cast<double>(column) * pitch, baseline});
      const std::string& text = utf8Of_[byte];
      utf8 += text;
      // A cluster ties the UTF-8 bytes of one character to its glyph, so a box drawing character
      // of three bytes gives {3, 1}. This keeps the drawn glyphs readable as text.
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(text.size()), 1});
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
    if (pitch != columnPitch) cairo_set_scaled_font(cr, font_.get());
  }
  cairo_show_page(cr);
  form_.clear();
  ++pages_;
  Check();
}

void FormPdf::EndForm() {
  // The line may complete the form, which EndLine then draws; form_ is empty after that and no
  // second page follows. With nothing read since the last form, no page is made.
  if (!line_.empty()) EndLine();
  if (!form_.empty()) DrawForm();
}

void FormPdf::Finish() {
  if (finished_) return;
  // Set before the work, so a second call does nothing even when the first one threw.
  finished_ = true;
  EndForm();
  if (pages_ == 0) DrawForm();  // a document has at least one page
  cr_.reset();
  // Finishing writes the rest of the document to the sink, so its errors show in the Check after
  // it.
  cairo_surface_finish(surface_.get());
  Check();
}

std::string FormsToPdf(std::string_view printed, const PageLayout& layout, const std::string& title) {
  std::string pdf;
  FormPdf document(layout, title, [&pdf](const char* data, size_t size) { pdf.append(data, size); });
  document.Add(printed);
  document.Finish();
  return pdf;
}

// A run of marks is held back in pendingMark_ until text follows, in this call or a later one. For
// A, two marks and B, text_ gets A, mark_ gets offset 1, text_ gets B, and TextBytes is 2.
void ReportText::Add(std::string_view bytes) {
  const char mark = static_cast<char>(kEndOfFileMark);
  while (!bytes.empty()) {
    if (bytes.front() == mark) {
      size_t marks = bytes.find_first_not_of(mark);
      if (marks == std::string_view::npos) marks = bytes.size();
      if (!pendingMark_) pendingMark_ = offset_;
      offset_ += marks;
      bytes.remove_prefix(marks);
      continue;
    }
    // Text after marks: they were not the file's end.
    if (pendingMark_) {
      mark_(*pendingMark_);
      pendingMark_.reset();
    }
    // Without a mark, find gives npos, the largest size_t, and min takes the whole piece.
    size_t text = std::min(bytes.find(mark), bytes.size());
    text_(bytes.substr(0, text));
    offset_ += text;
    textBytes_ += text;
    bytes.remove_prefix(text);
  }
}

}  // namespace vigilon::render
