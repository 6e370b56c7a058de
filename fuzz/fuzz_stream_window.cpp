// The viewer's reading window: filled and refilled over an in-memory stream
// while its position moves item by item, as the renderer moves it, in a file
// and in piped input. Input: a control byte (bit 0: piped), a repeat count
// (the rest of the input is repeated that many times to make the stream, so
// that small inputs still reach refills), a 16-bit text start, the stream.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/stream_window.h"
#include "formats/text_stream.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::array<std::uint8_t, 4> kSignature = {0xFF, 0x57, 0x50, 0x43};
constexpr std::size_t kLongestStream = 1u << 18;

// Stream offset of the first signature at or after `from`, or the size.
std::size_t FirstSignature(wp::ByteSpan stream, std::size_t from) {
  if (from >= stream.size()) return stream.size();
  const auto it = std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(),
                              kSignature.begin(), kSignature.end());
  return static_cast<std::size_t>(it - stream.begin());
}

// The window holds the stream's own bytes from its start on.
void CheckContents(const wp::StreamWindow& w, wp::ByteSpan stream) {
  FUZZ_CHECK(w.length <= wp::kStreamWindowCapacity);
  if (w.length == 0) return;
  FUZZ_CHECK(w.start + w.length <= stream.size());
  FUZZ_CHECK(std::memcmp(w.bytes.data(), stream.data() + w.start, w.length) == 0);
  if (w.piped) {
    // The window never shows the next document's signature.
    FUZZ_CHECK(FirstSignature(w.Valid(), 0) == w.length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool piped = (data[0] & 1) != 0;
  const std::size_t repeat = std::size_t{data[1]} + 1;
  const std::uint64_t text_start = wp::GetLe16(wp::ByteSpan(data, size), 2);
  const wp::ByteSpan piece(data + 4, size - 4);
  std::vector<std::uint8_t> stream_bytes;
  for (std::size_t n = 0; n < repeat && stream_bytes.size() < kLongestStream; ++n) {
    stream_bytes.insert(stream_bytes.end(), piece.begin(), piece.end());
  }
  const wp::ByteSpan stream(stream_bytes);

  wpfuzz::CountingReader reader(stream);
  auto window = std::make_unique<wp::StreamWindow>();
  wp::StreamWindow& w = *window;
  FUZZ_CHECK(wp::FillStreamWindow(reader, w, text_start, piped));
  CheckContents(w, stream);

  std::size_t steps = 0;
  while (!w.Exhausted()) {
    const std::uint64_t before = w.StreamOffset(w.pos);
    const auto length = wp::Wp6ItemLength(w.Valid(), w.pos - 1);
    // At the end of the document a code's size word may be cut off.
    FUZZ_CHECK(length || w.at_end);
    w.pos += length.value_or(1);
    if (wp::NeedRefill(w)) {
      const std::uint64_t designated = w.StreamOffset(w.pos);
      FUZZ_CHECK(wp::RefillStreamWindow(reader, w));
      CheckContents(w, stream);
      FUZZ_CHECK(!w.Overrun());
      // The refill keeps the position on the same stream byte, unless the
      // piped stream's next document began before it or the stream ended.
      if (w.piped && designated > stream.size()) {
        FUZZ_CHECK(w.Exhausted() && w.at_end);
      } else if (!(w.piped && w.next_document_found)) {
        FUZZ_CHECK(w.StreamOffset(w.pos) == designated);
      }
    }
    FUZZ_CHECK(w.Exhausted() || w.StreamOffset(w.pos) > before);
    FUZZ_CHECK(++steps <= stream.size() + 1);
  }
  FUZZ_CHECK(w.at_end);

  // The document ends at the stream's end, or in piped input at the first
  // signature after the text start.
  const std::size_t signature = FirstSignature(stream, text_start);
  if (piped && signature < stream.size()) {
    FUZZ_CHECK(w.next_document_found && w.next_document_offset == signature);
  } else {
    FUZZ_CHECK(!w.next_document_found);
    FUZZ_CHECK(w.StreamOffset(w.pos) >= stream.size());
  }
  // Bytes are read once, apart from the tail kept at each refill.
  FUZZ_CHECK(reader.delivered() <= stream.size());
  return 0;
}
