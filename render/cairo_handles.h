/*
 * Gives each cairo or fontconfig object one owner: the unique_ptr aliases share a stateless
 * deleter whose overload follows from the pointer's type. Letting go drops one reference, so an
 * object that cairo still uses elsewhere lives on.
 */
#pragma once
// Owned cairo and fontconfig handles.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>

namespace vigilon::render {

// The overloads need no null test, because unique_ptr calls its deleter only for a non-null
// pointer.
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
  void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

using Context = std::unique_ptr<cairo_t, CairoDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using FontFace = std::unique_ptr<cairo_font_face_t, CairoDeleter>;
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, CairoDeleter>;
using Pattern = std::unique_ptr<FcPattern, CairoDeleter>;

}  // namespace vigilon::render
