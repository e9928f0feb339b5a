#pragma once
// A shell pattern (*, ?, [...]) matched against a name, as the shell
// matches file names.

#include <string>

namespace vigilon {

bool MatchesShellPattern(const std::string& pattern, const std::string& name);

}  // namespace vigilon
