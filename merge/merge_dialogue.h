#pragma once
// The names a merge or a conversion writes to.

#include <string>

#include "console/console.h"

namespace vigilon {

// "NAME FOR NEW FILE" and its drive: gives the name with its drive prefix.
std::string AskNewFileName(Console& console);

}  // namespace vigilon
