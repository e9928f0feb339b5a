#pragma once
// The monospaced face that draws the PC character set: DejaVu Sans Mono when
// fontconfig has it, otherwise another monospaced face that holds a glyph for
// every one of the 256 PC characters. Found once per process.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "render/cairo_handles.h"

namespace vigilon::render {

inline constexpr const char* kDefaultFamily = "DejaVu Sans Mono";

struct FontChoice {
  std::string family;
  std::string file;
  int index = 0;           // of the face in its file (a collection holds several)
  bool isDefault = false;  // the face is DejaVu Sans Mono
};

class PcFont {
 public:
  // The process's face; throws RenderError with a message that says what is
  // missing and which package gives it.
  static const PcFont& Get();

  // Searches the fonts of one fontconfig configuration (a file name, or the
  // system's when empty); throws RenderError when none will do.
  static FontChoice Find(const std::string& configFile = "");

  const FontChoice& choice() const { return choice_; }
  cairo_font_face_t* face() const { return face_.get(); }
  // A note for the user when the face is not the default one, else "".
  std::string Note() const;

 private:
  explicit PcFont(FontChoice choice);
  FontChoice choice_;
  FontFace face_;
};

// PC-set text as UTF-8, every byte as the character the PC shows for it.
std::string PcToUtf8(std::string_view pcText);

}  // namespace vigilon::render
