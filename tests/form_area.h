#pragma once
// The forms of a PDF of printed forms, read back from where the page's
// layout puts the form and at the pitch it is drawn at.

#include <string>
#include <vector>

#include "render/form_pdf.h"
#include "tests/poppler.h"

namespace vigilon::testing {

inline std::vector<std::vector<std::string>> FormsIn(const std::string& pdfPath, const render::PageLayout& layout) {
  using render::FormPdf;
  const double left = FormPdf::ColumnLeft(layout, 0), top = FormPdf::LineTop(layout, 0);
  return PdfText(pdfPath, left, top, FormPdf::ColumnLeft(layout, render::kFormColumns) - left,
                 FormPdf::LineTop(layout, 66) - top, FormPdf::ColumnLeft(layout, 1) - left);
}

}  // namespace vigilon::testing
