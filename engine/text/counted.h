#pragma once
// A count with its noun, the singular for one: "1 file", "3 files".

#include <string>
#include <string_view>

namespace vigilon {

inline std::string Counted(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace vigilon
