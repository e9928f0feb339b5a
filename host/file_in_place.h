#pragma once
// A whole file written beside its final name and renamed over it, so that
// the name holds either what it held before or all of the new bytes.

#include <string>
#include <string_view>

namespace vigilon {

// Throws BasicError with the file error's code and a message that names the
// file and the operating system's reason.
void WriteFileInPlace(const std::string& path, std::string_view bytes);

}  // namespace vigilon
