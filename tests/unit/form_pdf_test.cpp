// Printed forms as PDF, made in the test's own process and read back by
// poppler: a last form that is not full, every PC glyph drawn, a font
// without the PC glyphs refused, a failed delivery kept for the next try.

#include <cairo-ft.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/error_codes/basic_error.h"
#include "render/form_pdf.h"
#include "render/pc_font.h"
#include "render/pdf_printer_port.h"
#include "render/render_error.h"
#include "tests/font_config.h"
#include "tests/poppler.h"

namespace vigilon::testing {
namespace {

using render::Paper;

TEST(FormPdf, ALastFormThatIsNotFullIsAPageAndALongLineStaysOnIt) {
  std::string text;
  for (int i = 1; i <= 70; ++i) text += "LINE " + std::to_string(i) + "\r\n";
  text += std::string(100, 'W') + "\r\nEND";  // a line without its line end
  TempDir dir;
  std::string pdf = dir.Write("x.pdf", render::FormsToPdf(text, {Paper::Letter, 0}, "x"));
  EXPECT_EQ(PdfInfo(pdf)["Pages"], "2");
  auto pages = PdfText(pdf, 18, 0, 576, 792);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].front(), "LINE 67");
  EXPECT_EQ(pages[1].back(), "END");
  // The 100 columns are all on the page (drawn narrower than the others).
  std::string raw = Capture("pdftotext -f 2 -l 2 '" + pdf + "' -");
  EXPECT_NE(raw.find(std::string(100, 'W')), std::string::npos);
}

// Every PC byte but the line feed, each alone in its cell.
std::string GlyphForm() {
  std::string form;
  for (int row = 0; row < 8; ++row) {
    for (int k = 0; k < 32; ++k) {
      int byte = row * 32 + k;
      form += static_cast<char>(byte == 10 ? ' ' : byte);
      form += ' ';
    }
    form += "\r\n";
  }
  return form;
}

// The characters the PC shows for its bytes, from iconv and the table of
// the control codes' symbols.
char32_t ShownCharacter(int byte) {
  static const char32_t controls[32] = {U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
                                        U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
                                        U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
                                        U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                        U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  if (byte < 32) return controls[byte];
  if (byte == 127) return U'\u2302';
  std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
  char32_t c = static_cast<unsigned char>(utf8[0]);
  if (utf8.size() == 2) c = (c & 0x1F) << 6 | (utf8[1] & 0x3F);
  if (utf8.size() == 3) c = (c & 0x0F) << 12 | (utf8[1] & 0x3F) << 6 | (utf8[2] & 0x3F);
  return c;
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80)
    s += static_cast<char>(c);
  else if (c < 0x800)
    s += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  else
    s += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
  return s;
}

// Dark pixels of a cell, as a mask.
std::vector<bool> Ink(cairo_surface_t* image, int x0, int y0, int w, int h) {
  std::vector<bool> ink;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      Pixel p = At(image, x, y);
      ink.push_back(p.r + p.g + p.b < 3 * 128);
    }
  return ink;
}

// Intersection over union of two cell masks, at the best shift of up to two
// pixels either way (two rasterisers need not place a glyph on the same pixel).
double Overlap(const std::vector<bool>& a, const std::vector<bool>& b, int w, int h) {
  double best = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      int both = 0, either = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool inA = a[static_cast<size_t>(y * w + x)];
          int bx = x + dx, by = y + dy;
          bool inB = bx >= 0 && bx < w && by >= 0 && by < h && b[static_cast<size_t>(by * w + bx)];
          both += inA && inB;
          either += inA || inB;
        }
      best = std::max(best, either == 0 ? 1.0 : static_cast<double>(both) / either);
    }
  return best;
}

TEST(FormPdf, EveryPcCharacterIsItsGlyphNotAMissingGlyphBox) {
  TempDir dir;
  // No margin: every cell at its own size, 7.2 by 12 points.
  const render::PageLayout bleed(Paper::Letter, 0);
  std::string pdf = dir.Write("glyphs.pdf", render::FormsToPdf(GlyphForm(), bleed, "glyphs"));
  constexpr int kDpi = 144;
  constexpr double kScale = kDpi / 72.0;
  Image page = PdfPage(pdf, 1, kDpi);
  ASSERT_EQ(cairo_surface_status(page.get()), CAIRO_STATUS_SUCCESS);

  // The same cells drawn from the font file directly: the expected glyph,
  // and the font's missing-glyph box (for a character it has not).
  FcPattern* file =
      FcNameParse(reinterpret_cast<const FcChar8*>((":file=" + render::PcFont::Get().choice().file).c_str()));
  auto face = cairo_ft_font_face_create_for_pattern(file);
  FcPatternDestroy(file);
  const int cellW = static_cast<int>(7.2 * kScale), cellH = static_cast<int>(12 * kScale);
  auto drawn = [&](const std::string& utf8) {
    Image cell(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cellW, cellH));
    cairo_t* cr = cairo_create(cell.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A cell of 7.2 by 12 points: the face's advance and its height fitted to it.
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 100);
    cairo_font_extents_t e;
    cairo_text_extents_t zero;
    cairo_font_extents(cr, &e);
    cairo_text_extents(cr, "0", &zero);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 100 * 7.2 * kScale / zero.x_advance, 100 * 12 * kScale / (e.ascent + e.descent));
    cairo_set_font_matrix(cr, &m);
    cairo_font_extents(cr, &e);
    cairo_move_to(cr, 0, e.ascent);
    cairo_show_text(cr, utf8.c_str());
    cairo_destroy(cr);
    return Ink(cell.get(), 0, 0, cellW, cellH);
  };
  const std::vector<bool> missingBox = drawn("\uE0FF");

  for (int byte = 0; byte < 256; ++byte) {
    char32_t shown = ShownCharacter(byte);
    if (byte == 10 || shown == U' ' || shown == U'\u00A0') continue;  // blank cells
    int row = byte / 32, column = byte % 32 * 2;
    int x = static_cast<int>(std::lround(render::FormPdf::ColumnLeft(bleed, column) * kScale));
    int y = static_cast<int>(std::lround(render::FormPdf::LineTop(bleed, row) * kScale));
    std::vector<bool> ink = Ink(page.get(), x, y, cellW, cellH);
    std::vector<bool> expected = drawn(Utf8(shown));
    int dark = 0;
    for (bool b : ink) dark += b;
    EXPECT_GT(dark, 0) << "byte " << byte << " left its cell empty";
    double likeGlyph = Overlap(ink, expected, cellW, cellH), likeBox = Overlap(ink, missingBox, cellW, cellH);
    EXPECT_GT(likeGlyph, likeBox) << "byte " << byte << " looks like the missing-glyph box";
    EXPECT_GT(likeGlyph, 0.3) << "byte " << byte;
  }
  cairo_font_face_destroy(face);
}

TEST(FormPdf, AFontWithoutThePcGlyphsIsRefusedWithAMessage) {
  const std::string mono = render::PcFont::Get().choice().file;
  const std::string folder = mono.substr(0, mono.rfind('/'));
  struct Case {
    std::vector<std::string> fonts;
    const char* says;  // "" when the face will do
  };
  const Case cases[] = {
      {{}, "no font at all"},
      {{folder + "/DejaVuSans.ttf"}, "is not monospaced"},
      {{mono}, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string config = FontConfig(dir, c.fonts);
    if (*c.says == '\0') {
      render::FontChoice choice = render::PcFont::Find(config);
      EXPECT_EQ(choice.family, "DejaVu Sans Mono");
      EXPECT_TRUE(choice.isDefault);
      continue;
    }
    try {
      render::PcFont::Find(config);
      ADD_FAILURE() << c.says;
    } catch (const render::RenderError& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.says), std::string::npos) << refused.what();
      EXPECT_NE(std::string(refused.what()).find("fonts-dejavu-core"), std::string::npos) << refused.what();
    }
  }
}

TEST(PdfPrinter, AFailedDeliveryKeepsTheFormsForTheNextTry) {
  int tries = 0;
  std::string delivered;
  // A destination whose first PDF the disk refuses when it is put in place.
  struct Destination : render::PdfDestination {
    int& tries;
    std::string& delivered;
    std::string made;
    Destination(int& t, std::string& d) : tries(t), delivered(d) {}
    void Write(std::string_view bytes) override { made += bytes; }
    void Publish() override {
      if (++tries == 1) throw BasicError{ErrorCode::DiskFull, "T.pdf: No space left on device"};
      delivered = made;
    }
  };
  render::PdfPrinterPort port("T", Paper::Letter, [&] { return std::make_unique<Destination>(tries, delivered); });
  std::string form;
  for (int i = 0; i < 66 * 2; ++i) form += "LINE\r\n";
  port.Write(form.data(), form.size());
  try {
    port.Release();
    ADD_FAILURE() << "the failure was not told";
  } catch (const BasicError& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
  EXPECT_EQ(port.LastFailure(), "T.pdf: No space left on device");
  port.Write("MORE\r\n", 6);
  port.Release();
  EXPECT_TRUE(port.LastFailure().empty());
  TempDir dir;
  EXPECT_EQ(PdfInfo(dir.Write("T.pdf", delivered))["Pages"], "3");
  EXPECT_EQ(tries, 2);
  port.Release();  // nothing new: nothing delivered again
  EXPECT_EQ(tries, 2);
}

TEST(PdfPrinter, TargetsThatArePdfs) {
  EXPECT_TRUE(render::IsPdfTarget("out.pdf"));
  EXPECT_TRUE(render::IsPdfTarget("dir/OUT.PDF"));
  EXPECT_FALSE(render::IsPdfTarget("LPT1.TXT"));
  EXPECT_FALSE(render::IsPdfTarget("|lp -d x.pdf"));
  EXPECT_FALSE(render::IsPdfTarget(".pd"));
}

}  // namespace
}  // namespace vigilon::testing
