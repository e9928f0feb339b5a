/*
 * Picks a monospaced face through fontconfig and loads it into cairo. Find tries the default
 * family and then "monospace"; Match judges each candidate and gives a reason when it refuses one,
 * and the two reasons end up in the error if both fail. Only names, a file and an index leave
 * Find, and the constructor loads the face again from those. Get does both steps once and shares
 * the result.
 */
#include "render/pc_font.h"

#include <cairo-ft.h>

#include <cstdio>
#include <memory>

#include "render/render_error.h"
#include "engine/text/charset.h"

namespace vigilon::render {

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};

// Whether a matched face is monospaced and has all 256 PC glyphs; the first
// missing character otherwise.
bool CoversPcSet(FcPattern* font, char32_t& missing) {
  // The set still belongs to the pattern, so it is not destroyed here.
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  for (int b = 0; b < 256; ++b) {
    char32_t c = PcToUnicode(static_cast<std::uint8_t>(b));
    // A blank needs no glyph, so bytes that map to a space are passed over.
    if (c != U' ' && !FcCharSetHasChar(charset, c)) {
      missing = c;
      return false;
    }
  }
  return true;
}

// Copies the string, since fontconfig's pointer lives only as long as the pattern. A property the
// face lacks gives "", which Match reads as no font when it is the file.
std::string Text(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value) return "";
  return reinterpret_cast<const char*>(value);
}

// The best face fontconfig offers for a family name, when it will do.
Pattern Match(FcConfig* config, const char* family, std::string& refusal) {
  Pattern wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // No spacing is asked for: a match takes on what the request holds and
  // the face lacks, and the face's own spacing is the one to judge.
  FcConfigSubstitute(config, wanted.get(), FcMatchPattern);
  // FcFontMatch expects both substitutions to be done: the configuration's rules first, then the
  // defaults for what is still unset.
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(config, wanted.get(), &result));
  if (!found || Text(found.get(), FC_FILE).empty()) {
    refusal = "no font at all";
    return nullptr;
  }
  // Stays proportional when the face declares no spacing, so such a face is refused.
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(found.get(), FC_SPACING, 0, &spacing);
  if (spacing != FC_MONO && spacing != FC_CHARCELL) {
    refusal = Text(found.get(), FC_FAMILY) + " is not monospaced";
    return nullptr;
  }
  char32_t missing = 0;
  if (!CoversPcSet(found.get(), missing)) {
    char code[16];
    // For example 0x2592 gives "U+2592"; even eight hex digits fit the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
    refusal = Text(found.get(), FC_FAMILY) + " has no glyph for " + code;
    return nullptr;
  }
  return found;
}

}  // namespace

FontChoice PcFont::Find(const std::string& configFile) {
  // Owns only a configuration made here. For the system's one `config` stays null, which
  // fontconfig takes as the current configuration.
  std::unique_ptr<FcConfig, ConfigDeleter> own;
  FcConfig* config = nullptr;
  if (!configFile.empty()) {
    own.reset(FcConfigCreate());
    if (!FcConfigParseAndLoad(own.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
        !FcConfigBuildFonts(own.get()))
      throw RenderError("cannot read the font configuration " + configFile);
    config = own.get();
  } else if (!FcInit()) {
    throw RenderError("fontconfig cannot start");
  }
  std::string first, second;
  Pattern found = Match(config, kDefaultFamily, first);
  if (!found) found = Match(config, "monospace", second);
  if (!found)
    throw RenderError("no monospaced font with the glyphs of the PC character set (" + first + "; " + second +
                      "): install " + kDefaultFamily + " (Debian package fonts-dejavu-core)");
  FontChoice choice;
  choice.family = Text(found.get(), FC_FAMILY);
  choice.file = Text(found.get(), FC_FILE);
  FcPatternGetInteger(found.get(), FC_INDEX, 0, &choice.index);
  // Judged by the face found, not the name asked for: fontconfig answers with its nearest face, so
  // even the first search can yield another family.
  choice.isDefault = choice.family == kDefaultFamily;
  return choice;
}

PcFont::PcFont(FontChoice choice) : choice_(std::move(choice)) {
  // File and index alone name the exact face, so no new search can choose a different one.
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(choice_.file.c_str()));
  FcPatternAddInteger(pattern.get(), FC_INDEX, choice_.index);
  face_.reset(cairo_ft_font_face_create_for_pattern(pattern.get()));
  // cairo hands back an error object rather than null, so the status has to be asked for.
  if (cairo_font_face_status(face_.get()) != CAIRO_STATUS_SUCCESS)
    throw RenderError("cannot load the font " + choice_.file);
}

const PcFont& PcFont::Get() {
  // If the search throws, the static stays unmade and the next call tries again.
  static const PcFont font(Find());
  return font;
}

std::string PcFont::Note() const {
  if (choice_.isDefault) return "";
  return std::string(kDefaultFamily) + " not found; drawing with " + choice_.family + " (" + choice_.file + ")";
}

std::string PcToUtf8(std::string_view pcText) {
  // Three bytes hold any PC character in UTF-8. Two characters of one and three bytes reserve 6
  // and keep 4 once `end` has moved past them.
  std::string text(pcText.size() * 3, '\0');
  char* end = text.data();
  for (char c : pcText) AppendUtf8(PcToUnicode(static_cast<std::uint8_t>(c)), end);
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

}  // namespace vigilon::render
