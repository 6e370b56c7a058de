// Runs of plain text for layouts that take them at once: bytes the
// decoders give one character or soft space apiece, within the bytes
// given and the 5.x container or caption being read.

#include <algorithm>

#include "formats/document_events.h"
#include "formats/event_decoding.h"

namespace wp {

std::size_t PlainTextRun(const EventSource& source, const DecoderState& state, bool wp6) {
  const event_decoding::Cursor c = event_decoding::CursorAt(source, state);
  if (!c.readable) return 0;
  if (wp6) return Wp6PlainTextRun(source.bytes, c.offset);
  // 5.x: an end owed, a caption's end or a container's closing bytes come
  // before any more text.
  if (state.owed_end != Container5::kNone) return 0;
  std::uint64_t limit = source.base + source.bytes.size();
  if (state.caption_end != 0) limit = std::min(limit, state.caption_end);
  if (state.container != Container5::kNone) limit = std::min(limit, state.container_end);
  if (limit <= state.position) return 0;
  const std::size_t most = static_cast<std::size_t>(limit - state.position);
  std::size_t n = 0;
  while (n < most) {
    const std::uint8_t b = c.rest[n];
    if (b < 0x20 || b > 0x7E) break;
    ++n;
  }
  return n;
}

}  // namespace wp
