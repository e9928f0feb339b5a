/*
 * Converts between code page 437 bytes and Unicode through two tables built together on first use.
 * The byte-to-character table is filled first, from fixed glyphs for the control bytes and from
 * iconv for the upper half, and the reverse map is then derived from it. Text conversion looks up
 * each byte that is not kept as it is and encodes the result as UTF-8.
 */
#include "engine/text/charset.h"

#include <iconv.h>

#include <array>
#include <unordered_map>

namespace vigilon {

namespace {

// iconv gives the control characters for these bytes; the PC shows glyphs.
constexpr char32_t kControlGlyphs[32] = {U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
                                         U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
                                         U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
                                         U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                         U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
constexpr char32_t kDeleteGlyph = U'\u2302';

struct Tables {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, std::uint8_t> toPc;

  Tables() {
    // All 128 ASCII codes go in first; the control bytes and 127 are then overwritten with their
    // glyphs.
    for (int b = 0; b < 128; ++b) toUnicode[static_cast<size_t>(b)] = static_cast<char32_t>(b);
    for (int b = 0; b < 32; ++b) toUnicode[static_cast<size_t>(b)] = kControlGlyphs[b];
    toUnicode[127] = kDeleteGlyph;
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    for (int b = 128; b < 256; ++b) {
      // Stays in place when iconv cannot be opened or does not convert the byte, so every slot
      // holds a printable character.
      char32_t result = U'?';
      if (cd != reinterpret_cast<iconv_t>(-1)) {
        char in = static_cast<char>(b);
        unsigned char out[8];
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Four of the eight bytes left over means exactly one UTF-32 character was written.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
          result = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
        }
      }
      toUnicode[static_cast<size_t>(b)] = result;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // Counting down lets the lowest byte win when several share a character: if upper bytes fell
    // back to '?', that character still maps to 63.
    for (int b = 255; b >= 0; --b) toPc[toUnicode[static_cast<size_t>(b)]] = static_cast<std::uint8_t>(b);
    // Bytes 0 and 32 both show a space, and the loop above ends with 0, so 32 is put back.
    toPc[U' '] = ' ';
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

char32_t PcToUnicode(std::uint8_t byte) { return GetTables().toUnicode[byte]; }

// Returns an int so that -1 stays apart from the bytes 0 to 255. Control characters such as U+000A
// give -1, as the table holds glyphs in their place.
int UnicodeToPc(char32_t character) {
  const auto& map = GetTables().toPc;
  auto it = map.find(character);
  return it == map.end() ? -1 : it->second;
}

// Advances `out` past the one to four bytes written and adds no terminator; the caller provides
// the room. U+2302 becomes E2 8C 82.
void AppendUtf8(char32_t c, char*& out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string PcTextToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  char buffer[4];
  for (char byte : text) {
    const auto b = static_cast<std::uint8_t>(byte);
    if ((b >= 32 && b < 127) || b == '\t' || b == '\n' || b == '\r') {
      utf8 += byte;
      continue;
    }
    // AppendUtf8 moves `end`, so it is reset to the buffer's start for each byte.
    char* end = buffer;
    AppendUtf8(PcToUnicode(b), end);
    utf8.append(buffer, end);
  }
  return utf8;
}

}  // namespace vigilon
