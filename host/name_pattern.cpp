/*
 * Without flags, '*' and '?' match a '/' or leading dot too.
 */
#include "host/name_pattern.h"

#include <fnmatch.h>

namespace vigilon {

bool MatchesShellPattern(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

}  // namespace vigilon
