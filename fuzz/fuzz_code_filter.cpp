// veltrak's code filter: a byte range of a 6.0 text stream passed through
// the 45000-byte window with the reference map applied. Input: two option
// letter bytes, a repeat count (the rest is repeated that many times to
// make the input, so that small inputs reach refills), a 16-bit offset and
// a 24-bit size of the range, then the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/text_codes.h"
#include "tools/reference-swapper/code_window.h"

namespace {

constexpr std::size_t kLongestInput = 1u << 18;
constexpr char kKinds[] = "NPSCVGFEX";  // X: not a kind

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const wp::ByteSpan head(data, 8);
  std::string option = "-";
  option += kKinds[data[0] % 9];
  option += kKinds[(data[0] / 9) % 9];
  std::string second = "/";
  second += kKinds[data[1] % 9];
  second += kKinds[(data[1] / 9) % 9];
  const std::size_t repeat = std::size_t{data[2]} + 1;
  const std::uint64_t offset = wp::GetLe16(head, 3);
  const std::uint32_t size_field = wp::GetLe16(head, 5) | (std::uint32_t{data[7]} << 16);

  std::vector<std::uint8_t> input;
  for (std::size_t n = 0; n < repeat && input.size() < kLongestInput; ++n) {
    input.insert(input.end(), data + 8, data + size);
  }
  // Ranges reach a little past the input's end, to meet its short end.
  const std::uint64_t range = size_field % (input.size() + 64);

  wp::veltrak::RefMap map = wp::veltrak::IdentityRefMap();
  wp::veltrak::ApplyReferenceOption(option, map);
  wp::veltrak::ApplyReferenceOption(second, map);

  wpfuzz::CountingReader reader(input);
  wp::MemoryWriter out;
  std::vector<std::uint8_t> window(wp::veltrak::kCodeWindowSize);
  std::uint64_t refills = 0;
  const wp::veltrak::FilterStatus status =
      wp::veltrak::FilterRange(reader, out, offset, range, map, window, [&] { ++refills; });

  // The range passes whole, or ends short where the input does.
  if (range == 0) {
    FUZZ_CHECK(status == wp::veltrak::FilterStatus::kOk && out.bytes().empty());
    return 0;
  }
  if (offset + range > input.size()) {
    FUZZ_CHECK(status == wp::veltrak::FilterStatus::kShortInput);
    return 0;
  }
  FUZZ_CHECK(status == wp::veltrak::FilterStatus::kOk);
  FUZZ_CHECK(out.bytes().size() == range);
  // Each refill follows at least the bytes up to the flush point.
  FUZZ_CHECK(refills <= range / wp::veltrak::kCodeWindowFlushAt);

  // The window changes nothing that the whole-range swap would not.
  std::uint8_t plain_map[18];
  std::copy(map.begin(), map.end(), plain_map);
  const wp::Bytes whole = wptest::SwapReferencesWhole(
      wp::Bytes(input.begin() + static_cast<std::ptrdiff_t>(offset),
                input.begin() + static_cast<std::ptrdiff_t>(offset + range)),
      plain_map);
  FUZZ_CHECK(out.bytes() == whole);
  return 0;
}
