// libFuzzer entry for vigilon::fuzz::Render.

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "render/pc_font.h"

// Fontconfig loses a few hundred bytes while it reads the system's font
// configuration, once per process: the face is found before the inputs
// run, with those allocations left out of the leak check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  vigilon::render::PcFont::Get();
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vigilon::fuzz::Render(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
