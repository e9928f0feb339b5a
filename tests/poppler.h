#pragma once
// PDFs read back with poppler's own tools (pdfinfo, pdftotext, pdftoppm), as
// a user's viewer or a script would read them.

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace vigilon::testing {

// A scratch directory, removed with everything in it.
// The standard output of a shell command; status set to its exit status.
std::string Capture(const std::string& command, int* status = nullptr);

// pdfinfo's fields ("Pages", "Title", "Page size", ...).
std::map<std::string, std::string> PdfInfo(const std::string& pdfPath);

// pdftotext -layout of the area [x, y, width, height] (points) of every
// page, read as characters `pitch` points apart (10 to the inch unless
// told): the pages' lines, trailing blanks and the trailing empty lines of
// each page removed.
std::vector<std::vector<std::string>> PdfText(const std::string& pdfPath, double x, double y, double width,
                                              double height, double pitch = 7.2);

struct ImageDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Image = std::unique_ptr<cairo_surface_t, ImageDeleter>;

// Page `page` (from 1) rendered by pdftoppm at `dpi`, as an image.
Image PdfPage(const std::string& pdfPath, int page, int dpi);
// A PNG held in memory, as an image.
Image PngImage(const std::string& png);

struct Pixel {
  int r, g, b;
};
Pixel At(cairo_surface_t* image, int x, int y);

// Text of the PC set as UTF-8, decoded by iconv (the PC's letters, accents
// and box drawing; the bytes below 32 are not text in a report).
std::string Cp437ToUtf8(const std::string& bytes);

// The 66-line forms of a printer-formatted file, decoded from the PC set as
// PdfText gives a page back: trailing blanks and each form's trailing empty
// lines removed.
std::vector<std::vector<std::string>> ReportForms(const std::string& report);

}  // namespace vigilon::testing
