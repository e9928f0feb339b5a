/*
 * Makes text of unknown bytes fit to show on a terminal: valid UTF-8 passes through, while control
 * characters and stray bytes become visible escapes. One routine measures the character at the
 * start of a text, and both the validity check and the escaping step through their input by that
 * length.
 */
#include "engine/text/shown_text.h"

#include <cstddef>
#include <cstdint>

namespace vigilon {

namespace {

void AppendByteEscape(std::uint8_t byte, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

// Gives 0 for an empty text and for a malformed or cut-off sequence, so a caller that advances by
// the result must handle 0 itself.
std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const auto follows = [&](std::size_t i, std::uint8_t low, std::uint8_t high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads C0 and C1 are left out because they could only encode ASCII in overlong form.
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte's range is narrowed after E0 to bar overlong forms, and after ED to bar the
    // surrogates U+D800 to U+DFFF.
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // After F0 the limit bars overlong forms; after F4 it stops at U+10FFFF.
    const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8CharacterLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string EscapedBytes(std::string_view bytes) {
  std::string out;
  out.reserve(4 * bytes.size());
  for (const char byte : bytes) AppendByteEscape(static_cast<std::uint8_t>(byte), out);
  return out;
}

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      // Doubling the backslash keeps a literal \n in the text distinct from the escape for a line
      // end.
      if (byte == '\\') out += '\\';
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    switch (byte) {
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case 0x1B:
        out += "\\e";
        ++i;
        continue;
      case '\a':
        out += "\\a";
        ++i;
        continue;
      default:
        break;
    }
    // Bytes below 0x80 that get here are control characters or 127; length 0 sends them to the hex
    // escape.
    const std::size_t length = byte >= 0x80 ? Utf8CharacterLength(text.substr(i)) : 0;
    // U+0080..U+009F are C2 80..C2 9F: controls a terminal may obey.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F;
    if (length == 0 || c1) {
      // A malformed sequence loses one byte at a time, so reading resumes at the very next byte:
      // 41 FF 42 is shown as A\xffB.
      const std::size_t escaped = c1 ? 2 : 1;
      for (std::size_t k = 0; k < escaped; ++k) AppendByteEscape(static_cast<std::uint8_t>(text[i + k]), out);
      i += escaped;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace vigilon
