#pragma once
// File names across the host boundary. The program holds names as PC-set
// bytes (what was typed, as the screen shows it); the host's names are
// UTF-8. Names are converted here, both ways, and compared in one encoding.

#include <optional>
#include <string>
#include <string_view>

namespace vigilon {

// A name of PC-set bytes as the host spells it.
std::string PcNameToHost(std::string_view pcName);

// A host name in PC-set bytes; none when it is not UTF-8 or holds a
// character the PC set does not have (no typed name can be that name).
std::optional<std::string> HostNameToPc(std::string_view hostName);

// Two PC-set names that differ at most in the case of their letters, the
// accented letters of the set included.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vigilon
