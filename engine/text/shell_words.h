#pragma once
// Commands shown to the user to type again: each word quoted so that a
// shell (bash, and any POSIX shell for names of plain characters) reads it
// back as the name it came from, once the line has gone through ShownText.

#include <optional>
#include <string>
#include <string_view>

namespace vigilon {

// The word as it stands when it holds only characters no shell treats
// specially; otherwise in $'...' quoting, whose escapes are the ones
// ShownText writes (\\, \n, \xNN), so the shown line is the typed one. A
// single quote stands between two such parts as "'".
std::string ShellWord(std::string_view word);

// "vigilon-support check [--spec SPEC] DATA": the command that lists every
// warning and misfit of a data file.
std::string CheckCommandLine(const std::string& data, const std::optional<std::string>& spec);

}  // namespace vigilon
