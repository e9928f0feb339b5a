// libFuzzer entry for vigilon::fuzz::NumberFormats.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"

// Hands each input unchanged to NumberFormats, where a broken rule aborts; returning 0 accepts the
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilon::fuzz::NumberFormats(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
