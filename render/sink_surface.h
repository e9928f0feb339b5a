#pragma once
// Cairo surfaces that write their bytes to a ByteSink, the checks that turn
// a cairo failure (or the sink's) into a RenderError, and file names as
// cairo can take them.

#include <cairo.h>

#include <exception>
#include <functional>
#include <string>

namespace vigilon::render {

// Where the bytes of a document go as they are made; may throw, and the
// document then fails with the sink's own exception.
using ByteSink = std::function<void(const char* data, size_t size)>;

class SinkWriter {
 public:
  explicit SinkWriter(ByteSink sink) : sink_(std::move(sink)) {}
  SinkWriter(const SinkWriter&) = delete;
  SinkWriter& operator=(const SinkWriter&) = delete;

  // Cairo's write function; the closure is the SinkWriter.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  // When the surface or the context (either may be null) has failed:
  // rethrows what the sink threw, or throws RenderError with cairo's reason.
  void Check(cairo_surface_t* surface, cairo_t* cr = nullptr) const;

 private:
  ByteSink sink_;
  std::exception_ptr failure_;
};

// A file name as it is drawn or made a document's title. Cairo takes UTF-8
// alone, and a name may be in any encoding (Latin-1, in old archives): it is
// shown as the terminal messages show it (ShownText), each byte that is not
// UTF-8 as `\xNN`. Every name that reaches cairo comes through here.
std::string DrawnName(const std::string& name);

// The title (UTF-8: a file name as DrawnName gives it) and the program as
// the creator, on a PDF surface.
void SetPdfMetadata(cairo_surface_t* surface, const std::string& title);

}  // namespace vigilon::render
