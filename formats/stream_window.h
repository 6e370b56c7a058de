// The viewer's reading window over a document area: 20000 bytes copied from
// the stream, refilled with the unread tail kept once three quarters have
// been read, so that documents of any size are read through one fixed
// buffer. In piped input, where several WordPerfect files follow one
// another, the window ends right before the next file's signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/byte_stream.h"
#include "formats/bytes.h"

namespace wp {

inline constexpr std::size_t kStreamWindowCapacity = 20000;
// A refill is due once the position has passed this many bytes, so that
// every code of up to 5000 bytes that begins before it is wholly in the
// window.
inline constexpr std::size_t kStreamRefillThreshold = 15000;
// The distance taken for the next document when its signature has not been
// met yet.
inline constexpr std::uint64_t kSignatureNotFoundDistance = 65535;

// Positions in the window count from 1: bytes[0] is position 1. `pos` is the
// next byte to interpret; pos > length means the document is exhausted.
// The code handlers may change bytes inside the window: it is a private
// working copy of the stream.
struct StreamWindow {
  std::array<std::uint8_t, kStreamWindowCapacity> bytes{};
  std::size_t length = 0;
  std::size_t pos = 1;
  // Stream offset of position 1.
  std::uint64_t start = 0;
  // Stream offset just past the last byte read into the window.
  std::uint64_t stream_end = 0;
  // Piped input: stream offset of the next document's signature; until it
  // has been met, the text start + 65535.
  std::uint64_t next_document_offset = 0;
  bool next_document_found = false;
  bool piped = false;
  // Nothing more of this document can come into the window: a read brought
  // fewer bytes than asked (the stream has ended), or the next document's
  // signature has been met.
  bool at_end = true;
  // The last bytes of the most recent read, so that a signature split
  // between two reads is still found.
  std::array<std::uint8_t, 3> read_tail{};
  std::size_t read_tail_length = 0;

  std::uint8_t At(std::size_t position) const { return bytes[position - 1]; }
  std::uint8_t& At(std::size_t position) { return bytes[position - 1]; }
  // The valid bytes, position 1 first.
  ByteSpan Valid() const { return ByteSpan(bytes.data(), length); }
  // The valid bytes from pos on (empty when exhausted).
  ByteSpan Unread() const {
    return pos > length ? ByteSpan() : ByteSpan(bytes.data() + pos - 1, length - pos + 1);
  }
  bool Exhausted() const { return pos > length; }
  // Stream offset of a window position.
  std::uint64_t StreamOffset(std::size_t position) const { return start + position - 1; }
  // The window has been overrun: pos is past its capacity while the
  // document goes on. At the end of the document, passing the last byte of a
  // full window is simply the end (pos > length).
  bool Overrun() const { return pos > kStreamWindowCapacity && !at_end; }
};

// Reads the first bytes of a document area, from stream offset
// `text_start`. In piped input the window stops before the next signature.
// False when the stream refuses a seek or a read.
bool FillStreamWindow(ByteReader& reader, StreamWindow& window, std::uint64_t text_start,
                      bool piped);

// pos has passed 15000 and more of the document can be read.
bool NeedRefill(const StreamWindow& window);

// Moves the unread tail to the front and fills the rest of the window from
// the stream. When the last item carried pos past the valid bytes (a code
// longer than what remained of the window), reading continues at the stream
// offset that pos designates; in piped input the bytes passed over are
// still searched for the next signature. False when the stream refuses a
// seek or a read.
bool RefillStreamWindow(ByteReader& reader, StreamWindow& window);

}  // namespace wp
