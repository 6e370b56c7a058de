// The renderer over a whole WordPerfect 5.x file (see render_fuzz.h for the input).
#include <cstddef>
#include <cstdint>

#include "fuzz/render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wpfuzz::RenderWholeFile(data, size, wp::Generation::kWp5);
  return 0;
}
