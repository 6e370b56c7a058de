// Runs of plain text for layouts that take them at once: bytes the
// decoders give one character or soft space apiece, within the bytes
// given and the 5.x container or caption being read. Eight bytes are
// tested at a time while they all qualify.

#include <algorithm>
#include <cstring>

#include "formats/document_events.h"
#include "formats/event_decoding.h"

namespace wp {
namespace {

constexpr std::uint64_t kEach01 = 0x0101010101010101;
constexpr std::uint64_t kEach7F = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kEach80 = 0x8080808080808080;

// The high bit of each byte of `x` that is at least `low` (below 0x80) and
// at most 0x7E, or (`soft_space_80`) exactly 0x80.
std::uint64_t Qualifying(std::uint64_t x, std::uint8_t low, bool soft_space_80) {
  const std::uint64_t seven = x & kEach7F;
  const std::uint64_t at_least_low = (seven + kEach01 * (0x80u - low)) & kEach80;
  const std::uint64_t at_most_7e = ~(seven + kEach01) & kEach80;
  std::uint64_t ok = ~x & at_least_low & at_most_7e & kEach80;
  if (soft_space_80) {
    const std::uint64_t z = x ^ kEach80;  // a byte 0x80 becomes 0
    const std::uint64_t nonzero = (((z & kEach7F) + kEach7F) | z) & kEach80;
    ok |= ~nonzero & kEach80;
  }
  return ok;
}

std::size_t Run(ByteSpan bytes, std::size_t most, std::uint8_t low, bool soft_space_80) {
  std::size_t n = 0;
  while (n + 8 <= most) {
    std::uint64_t x;
    std::memcpy(&x, bytes.data() + n, sizeof x);
    if (Qualifying(x, low, soft_space_80) != kEach80) break;
    n += 8;
  }
  for (; n < most; ++n) {
    const std::uint8_t b = bytes[n];
    if (!((b >= low && b <= 0x7E) || (soft_space_80 && b == 0x80))) break;
  }
  return n;
}

}  // namespace

std::size_t PlainTextRun(const EventSource& source, const DecoderState& state, bool wp6) {
  const event_decoding::Cursor c = event_decoding::CursorAt(source, state);
  if (!c.readable) return 0;
  // 6.0: printable characters from 0x21 and the soft space 0x80.
  if (wp6) return Run(c.rest, c.rest.size(), 0x21, true);
  // 5.x: an end owed, a caption's end or a container's closing bytes come
  // before any more text; printable characters and the space 0x20.
  if (state.owed_end != Container5::kNone) return 0;
  std::uint64_t limit = source.base + source.bytes.size();
  if (state.caption_end != 0) limit = std::min(limit, state.caption_end);
  if (state.container != Container5::kNone) limit = std::min(limit, state.container_end);
  if (limit <= state.position) return 0;
  return Run(c.rest, static_cast<std::size_t>(limit - state.position), 0x20, false);
}

void PlainTextChars(ByteSpan bytes, char* out) {
  std::size_t n = 0;
  for (; n + 8 <= bytes.size(); n += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes.data() + n, sizeof x);
    // In a run only the soft space 0x80 has its high bit: 0x80 ^ 0xA0 is a blank.
    x ^= ((x & kEach80) >> 7) * 0xA0;
    std::memcpy(out + n, &x, sizeof x);
  }
  for (; n < bytes.size(); ++n) out[n] = static_cast<char>(Wp6PlainChar(bytes[n]));
}

}  // namespace wp
