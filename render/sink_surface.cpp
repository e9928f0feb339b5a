/*
 * Carries cairo's output to a sink that may throw. Write takes the document's bytes piece by piece
 * and reports failure only as a status; Check later turns a bad status back into an exception.
 * Both rely on failure_, so the SinkWriter must outlive every use cairo makes of it as the
 * closure.
 */
#include "render/sink_surface.h"

#include <cairo-pdf.h>

#include <exception>

#include "render/render_error.h"
#include "engine/text/shown_text.h"
#include "version.h"

namespace vigilon::render {

// A failure of the sink cannot pass through cairo: it is kept and told when
// the document is checked.
cairo_status_t SinkWriter::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* writer = static_cast<SinkWriter*>(closure);
  // Once the sink has failed it gets no more bytes, so the first exception is the one kept.
  if (writer->failure_) return CAIRO_STATUS_WRITE_ERROR;
  try {
    writer->sink_(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    writer->failure_ = std::current_exception();
  }
  return CAIRO_STATUS_WRITE_ERROR;
}

void SinkWriter::Check(cairo_surface_t* surface, cairo_t* cr) const {
  cairo_status_t status = surface ? cairo_surface_status(surface) : CAIRO_STATUS_NULL_POINTER;
  if (status == CAIRO_STATUS_SUCCESS && cr) status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS) return;
  // The sink's exception goes first, since cairo knows it only as a write error.
  if (failure_) std::rethrow_exception(failure_);
  throw RenderError(std::string("cairo failed: ") + cairo_status_to_string(status));
}

std::string DrawnName(const std::string& name) { return ShownText(name); }

void SetPdfMetadata(cairo_surface_t* surface, const std::string& title) {
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                 (std::string("vigilon-support ") + kVersion).c_str());
}

}  // namespace vigilon::render
