// What the 5.x and 6.0 document decoders share: where the next item stands
// in the bytes given, and the making of an event for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/document_events.h"

namespace wp::event_decoding {

// The bytes of the source from the state's position on, and whether that
// position can be read at all.
struct Cursor {
  ByteSpan rest;           // from the position to the end of the bytes given
  std::size_t offset = 0;  // of the position within the source's bytes
  bool readable = false;   // the position lies within the bytes given
};

inline Cursor CursorAt(const EventSource& source, const DecoderState& state) {
  Cursor c;
  if (state.position < source.base) return c;
  const std::uint64_t offset = state.position - source.base;
  if (offset >= source.bytes.size()) return c;
  c.offset = static_cast<std::size_t>(offset);
  c.rest = source.bytes.subspan(c.offset);
  c.readable = true;
  return c;
}

// Byte `k` of the item, 0 when it lies past the bytes given.
inline std::uint8_t ByteAt(const Cursor& c, std::size_t k) {
  return k < c.rest.size() ? c.rest[k] : 0;
}
inline std::uint16_t WordAt(const Cursor& c, std::size_t k) {
  return static_cast<std::uint16_t>(ByteAt(c, k) | (ByteAt(c, k + 1) << 8));
}

// Whether an item of `length` bytes at the cursor must wait for more
// bytes: it reaches past those given, more can come, and it does not
// already begin at the first of them (where no more of it can be given at
// once).
inline bool MustWait(const EventSource& source, const Cursor& c, std::uint64_t length) {
  return length > c.rest.size() && !source.at_end && c.offset > 0;
}

// Starts `event` as an item of `length` bytes at the state's position and
// moves the state past it; an item that reaches past the bytes of an ended
// source is flagged cut short, and so is the state.
inline void Begin(DocumentEvent& event, EventKind kind, const EventSource& source,
                  DecoderState& state, const Cursor& c, std::uint64_t length) {
  event.kind = kind;
  event.at = state.position;
  event.length = length;
  event.code = ByteAt(c, 0);
  state.position += length;
  if (source.at_end && length > c.rest.size()) {
    event.flags |= event_flag::kCutShort;
    state.cut_short = true;
  }
}

// The end of the source (the state's position at or past its last byte):
// a kDocumentEnd event, or kNeedMore when more bytes can come.
DecodeStatus SourceEnd(const EventSource& source, DecoderState& state, DocumentEvent& event);

// What a single-byte code (or the first byte of a fixed-length one) means:
// the kind of its event and the event's flags. The tables of both
// generations are made of these, one entry per byte value.
struct ByteMeaning {
  EventKind kind = EventKind::kUnknown;
  std::uint8_t flags = 0;
};
using ByteTable = std::array<ByteMeaning, 256>;

// Sets the entries of bytes `first` to `last` of `table`.
constexpr void SetRange(ByteTable& table, unsigned first, unsigned last, ByteMeaning meaning) {
  for (unsigned b = first; b <= last; ++b) table[b] = meaning;
}

// Starts `event` as the one-byte item at the cursor, with the meaning
// `table` gives its byte (a hard line end counts one).
inline void BeginByte(DocumentEvent& event, const ByteTable& table, const EventSource& source,
                      DecoderState& state, const Cursor& c) {
  const ByteMeaning meaning = table[c.rest[0]];
  Begin(event, meaning.kind, source, state, c, 1);
  event.flags |= meaning.flags;
  if (meaning.kind == EventKind::kHardLineEnd) event.value = 1;  // one line end
}

// The attribute of number `n` of an attribute code.
TextAttribute AttributeOf(std::uint8_t n);

}  // namespace wp::event_decoding
