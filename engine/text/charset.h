#pragma once
// The PC character set (code page 437) and Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace vigilon {

// The character a PC shows for a byte, control bytes included (they have
// glyphs of their own, so no byte ever reaches a terminal as a control).
char32_t PcToUnicode(std::uint8_t byte);

// The byte of the PC character set for a character, or -1 when it has none.
int UnicodeToPc(char32_t character);

// Appends a character as UTF-8.
void AppendUtf8(char32_t character, char*& out);

// A text of the PC character set as UTF-8, for files read by other programs:
// tabs and line ends stay what they are, every other byte becomes the
// character the PC shows for it.
std::string PcTextToUtf8(std::string_view text);

}  // namespace vigilon
