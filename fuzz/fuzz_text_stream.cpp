// Item lengths of the 5.x and 6.0 text streams and the byte scan the
// delimited codes use. Input: the value scanned for, a 16-bit start and a
// signed 16-bit count, then the stream.
#include <cstddef>
#include <cstdint>

#include "formats/text_stream.h"
#include "fuzz/fuzz_check.h"

namespace {

// Steps over every item of `stream`; each step moves forward and the walk
// ends within one step per byte.
template <typename Length>
void Walk(wp::ByteSpan stream, Length length_at) {
  std::size_t at = 0;
  std::size_t steps = 0;
  while (at < stream.size()) {
    const auto length = length_at(stream, at);
    if (!length) {
      // Only a size word cut off by the end of the stream stops the walk.
      FUZZ_CHECK(at + 4 > stream.size());
      break;
    }
    FUZZ_CHECK(*length >= 1);
    at += *length;
    FUZZ_CHECK(++steps <= stream.size());
  }
}

void CheckScan(wp::ByteSpan bytes, std::size_t start, std::uint8_t value, std::ptrdiff_t count) {
  const std::ptrdiff_t found = wp::ScanByte(bytes, start, value, count);
  const std::ptrdiff_t direction = count >= 0 ? 1 : -1;
  if (found != count) {
    // A match lies on the scanned side, inside the span, and is the nearest.
    FUZZ_CHECK(found * direction >= 0 && found * direction < count * direction);
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(start) + found;
    FUZZ_CHECK(at >= 0 && static_cast<std::size_t>(at) < bytes.size());
    FUZZ_CHECK(bytes[static_cast<std::size_t>(at)] == value);
  }
  const std::ptrdiff_t stop = found == count ? count : found;
  for (std::ptrdiff_t i = 0; i != stop; i += direction) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(start) + i;
    if (at < 0 || static_cast<std::size_t>(at) >= bytes.size()) continue;
    FUZZ_CHECK(bytes[static_cast<std::size_t>(at)] != value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t value = data[0];
  const std::size_t start = wp::GetLe16(wp::ByteSpan(data, size), 1);
  const auto count = static_cast<std::int16_t>(wp::GetLe16(wp::ByteSpan(data, size), 3));
  const wp::ByteSpan stream(data + 5, size - 5);

  Walk(stream, [](wp::ByteSpan b, std::size_t at) {
    const auto length = wp::Wp6ItemLength(b, at);
    if (length && b[at] >= wp::kWp6FirstFixedCode) {
      FUZZ_CHECK(*length == wp::Wp6FixedCodeLength(b[at]));
    }
    return length;
  });
  Walk(stream, [](wp::ByteSpan b, std::size_t at) {
    const auto length = wp::Wp5ItemLength(b, at);
    // A delimited code that is passed whole ends with its own value.
    if (length && *length > 1 && wp::ClassifyWp5Byte(b[at]) == wp::Wp5ByteClass::kDelimitedCode) {
      FUZZ_CHECK(at + *length <= b.size() && b[at + *length - 1] == b[at]);
    }
    return length;
  });
  CheckScan(stream, start, value, count);
  return 0;
}
