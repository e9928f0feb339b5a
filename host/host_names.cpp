#include "host/host_names.h"

#include <array>
#include <cstdint>

#include "engine/text/charset.h"

namespace vigilon {

namespace {

// The upper-case byte of every PC byte: A to Z, and the accented letters
// whose capital the set also has (ü and Ü, é and É, ...).
const std::array<std::uint8_t, 256>& UpperCase() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> upper{};
    for (int b = 0; b < 256; ++b) upper[static_cast<size_t>(b)] = static_cast<std::uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) upper[static_cast<size_t>(b)] = static_cast<std::uint8_t>(b - 'a' + 'A');
    for (int b = 128; b < 256; ++b) {
      char32_t c = PcToUnicode(static_cast<std::uint8_t>(b));
      // Latin-1's small letters sit 0x20 above their capitals (÷ excepted).
      if (c < U'\u00E0' || c > U'\u00FE' || c == U'\u00F7') continue;
      int capital = UnicodeToPc(c - 0x20);
      if (capital >= 0) upper[static_cast<size_t>(b)] = static_cast<std::uint8_t>(capital);
    }
    return upper;
  }();
  return table;
}

// The next character of UTF-8 text, or none when the bytes are not UTF-8.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length - 1 > text.size()) return std::nullopt;
  char32_t c = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (next & 0x3F);
  }
  return c;
}

}  // namespace

std::string PcNameToHost(std::string_view pcName) {
  std::string host;
  host.reserve(pcName.size());
  for (char byte : pcName) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b < 0x80) {
      host += byte;  // ASCII as it stands; control bytes are not glyphs in a name
      continue;
    }
    char utf8[4];
    char* end = utf8;
    AppendUtf8(PcToUnicode(b), end);
    host.append(utf8, end);
  }
  return host;
}

std::optional<std::string> HostNameToPc(std::string_view hostName) {
  std::string pc;
  for (size_t at = 0; at < hostName.size();) {
    std::optional<char32_t> c = NextCharacter(hostName, at);
    if (!c) return std::nullopt;
    if (*c < 0x80) {
      pc += static_cast<char>(*c);
      continue;
    }
    int byte = UnicodeToPc(*c);
    if (byte < 0x80) return std::nullopt;
    pc += static_cast<char>(byte);
  }
  return pc;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto& upper = UpperCase();
  for (size_t i = 0; i < a.size(); ++i)
    if (upper[static_cast<std::uint8_t>(a[i])] != upper[static_cast<std::uint8_t>(b[i])]) return false;
  return true;
}

}  // namespace vigilon
