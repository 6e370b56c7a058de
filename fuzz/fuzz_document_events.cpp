// The document decoder of both generations. Input: a control byte (bit 0:
// 6.0 rather than 5.x; the other bits choose a window of 16 to 2032
// bytes), then the text stream. The stream is decoded whole, then through
// a window that moves on whenever the decoder asks for more, as the
// viewer's reading window does. Either way the events move forward, stay
// within the stream unless flagged as cut short, and end with the
// document's end within a bounded number of steps; a whole source never
// asks for more, and a window asks only for bytes past those it holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/document_events.h"
#include "fuzz/fuzz_check.h"

namespace {

using wp::DecodeStatus;
using wp::DocumentEvent;
using wp::EventKind;

wp::DecodeStatus Next(bool wp6, const wp::EventSource& source, wp::DecoderState& state,
                      DocumentEvent& event) {
  return wp6 ? wp::NextWp6Event(source, state, event) : wp::NextWp5Event(source, state, event);
}

// One event of a stream of `size` bytes, after an event at `last`. Read
// `whole`, an item that reaches past the stream is flagged as cut short
// (through a window, only the document's end can say so).
void CheckEvent(const DocumentEvent& e, const wp::DecoderState& state, std::uint64_t last,
                std::size_t size, bool whole) {
  const bool cut = (e.flags & wp::event_flag::kCutShort) != 0;
  if (e.kind == EventKind::kDocumentEnd) {
    // It stands at the end of the bytes; an item before it that ran past
    // them makes it say so.
    FUZZ_CHECK(e.at == size);
    FUZZ_CHECK(cut == (last > size || state.position > size || state.cut_short));
    return;
  }
  FUZZ_CHECK(e.at >= last);
  FUZZ_CHECK(state.position >= e.at);
  FUZZ_CHECK(e.at < size || e.length == 0);
  FUZZ_CHECK(cut || !whole || e.at + e.length <= size);
  FUZZ_CHECK(e.text_begin <= e.text_end && e.text_end <= size);
  FUZZ_CHECK(e.caption_begin <= e.caption_end && e.caption_end <= size);
}

// Decodes `stream` through a window of `window` bytes (the whole stream
// when it is at least as long); returns the number of events.
std::size_t Decode(bool wp6, wp::ByteSpan stream, std::size_t window) {
  wp::DecoderState state;
  std::uint64_t base = 0;
  std::uint64_t last = 0;
  std::size_t events = 0;
  const std::size_t limit = 3 * stream.size() + 8;
  for (std::size_t steps = 0; steps <= 2 * limit; ++steps) {
    const std::size_t end = std::min<std::size_t>(stream.size(), base + window);
    const wp::EventSource source{stream.subspan(base, end - base), base, end == stream.size()};
    DocumentEvent event;
    if (Next(wp6, source, state, event) == DecodeStatus::kNeedMore) {
      // Only a window that does not begin at the item asks for more.
      FUZZ_CHECK(!source.at_end && state.position > base);
      base = std::min<std::uint64_t>(state.position, stream.size());
      continue;
    }
    CheckEvent(event, state, last, stream.size(), window >= stream.size());
    last = event.at;
    FUZZ_CHECK(++events <= limit);
    if (event.kind == EventKind::kDocumentEnd) return events;
    if (state.position > base + window / 2) {
      base = std::min<std::uint64_t>(state.position, stream.size());
    }
  }
  FUZZ_CHECK(false);  // the document's end was never reached
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool wp6 = (data[0] & 1) != 0;
  const std::size_t window = 16 * (1 + (data[0] >> 1));
  const wp::ByteSpan stream(data + 1, size - 1);
  Decode(wp6, stream, stream.size());
  Decode(wp6, stream, window);
  return 0;
}
