#pragma once
// Text from files and names as it may be shown on a terminal or in a line of
// a log: nothing in it can move the cursor, start a new line or send a
// terminal sequence.

#include <cstddef>
#include <string>
#include <string_view>

namespace vigilon {

// The text with every control character escaped: C0 controls and DEL as
// `\n`, `\r`, `\t`, `\e`, `\a` or `\xNN`, C1 controls (U+0080..U+009F in
// UTF-8) as `\xNN` for each of their bytes, a backslash as `\\`, and every
// byte that is not part of a well-formed UTF-8 character as `\xNN`. Printable
// ASCII and other UTF-8 characters stay as they are, so an escaped text can
// always be told apart from the one it came from.
std::string ShownText(std::string_view text);

// The length of the well-formed UTF-8 character that starts the text (one to
// four bytes: no overlong form, no surrogate, nothing above U+10FFFF), or 0
// when the text is empty or does not start with one.
std::size_t Utf8CharacterLength(std::string_view text);

// Whether the whole text is well-formed UTF-8, as Utf8CharacterLength reads it.
bool IsUtf8(std::string_view text);

// Every byte of the text as `\xNN`: a name exactly, whatever its encoding,
// in a form that `$'...'` in bash and `printf %b` turn back into its bytes.
std::string EscapedBytes(std::string_view bytes);

}  // namespace vigilon
