#include "formats/stream_window.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace wp {
namespace {

constexpr std::uint8_t kSignature[4] = {0xFF, 0x57, 0x50, 0x43};

// Searches the bytes of one read, preceded by the tail of the read before
// it, for the file signature. Returns its offset relative to the first new
// byte (negative when it began in the tail), and updates the tail.
std::optional<std::ptrdiff_t> SearchSignature(StreamWindow& window, ByteSpan fresh) {
  std::uint8_t joined[3 + 3];
  const std::size_t carried = window.read_tail_length;
  std::optional<std::ptrdiff_t> found;
  // Signatures that begin in the carried tail.
  std::memcpy(joined, window.read_tail.data(), carried);
  const std::size_t head = std::min<std::size_t>(fresh.size(), 3);
  std::memcpy(joined + carried, fresh.data(), head);
  for (std::size_t i = 0; i < carried && !found; ++i) {
    if (i + 4 <= carried + head && std::memcmp(joined + i, kSignature, 4) == 0) {
      found = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(carried);
    }
  }
  if (!found && fresh.size() >= 4) {
    const auto it =
        std::search(fresh.begin(), fresh.end(), std::begin(kSignature), std::end(kSignature));
    if (it != fresh.end()) found = it - fresh.begin();
  }
  // Keep the last three bytes of the stream read so far.
  std::uint8_t all[3 + 3];
  std::size_t n = 0;
  if (fresh.size() < 3) {
    std::memcpy(all, window.read_tail.data(), carried);
    n = carried;
  }
  const std::size_t take = std::min<std::size_t>(fresh.size(), 3);
  std::memcpy(all + n, fresh.data() + fresh.size() - take, take);
  n += take;
  const std::size_t keep = std::min<std::size_t>(n, 3);
  std::memcpy(window.read_tail.data(), all + n - keep, keep);
  window.read_tail_length = keep;
  return found;
}

// Reads into `buffer` from the current stream position; -1 on failure.
std::ptrdiff_t ReadSome(ByteReader& reader, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  return reader.Read(buffer);
}

// Marks the end of the window at the signature found `f` bytes after
// `read_begin`, where the bytes read there begin at window position
// `first_new` (1-based).
void EndAtSignature(StreamWindow& window, std::uint64_t read_begin, std::ptrdiff_t f,
                    std::size_t first_new) {
  window.next_document_offset = read_begin + f;
  window.next_document_found = true;
  const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(first_new) - 1 + f;
  window.length = end < 0 ? 0 : static_cast<std::size_t>(end);
  window.at_end = true;
}

// Passes over `skip` bytes of the stream from stream_end without taking
// them into the window. Piped input reads them to look for the next
// signature; false on a failing read.
bool PassOver(ByteReader& reader, StreamWindow& window, std::uint64_t skip) {
  if (!window.piped) {
    window.stream_end += skip;
    window.read_tail_length = 0;
    return true;
  }
  if (!reader.Seek(window.stream_end)) return false;
  while (skip > 0) {
    const std::size_t ask =
        static_cast<std::size_t>(std::min<std::uint64_t>(skip, kStreamWindowCapacity));
    const std::ptrdiff_t got = ReadSome(reader, std::span(window.bytes.data(), ask));
    if (got < 0) return false;
    if (got == 0) break;
    const std::uint64_t begin = window.stream_end;
    window.stream_end += static_cast<std::uint64_t>(got);
    skip -= static_cast<std::uint64_t>(got);
    const auto f =
        SearchSignature(window, ByteSpan(window.bytes.data(), static_cast<std::size_t>(got)));
    if (f) {
      EndAtSignature(window, begin, *f, 1);
      window.length = 0;
      return true;
    }
  }
  return true;
}

}  // namespace

bool FillStreamWindow(ByteReader& reader, StreamWindow& window, std::uint64_t text_start,
                      bool piped) {
  window.piped = piped;
  window.pos = 1;
  window.length = 0;
  window.start = text_start;
  window.stream_end = text_start;
  window.next_document_offset = text_start + kSignatureNotFoundDistance;
  window.next_document_found = false;
  window.read_tail_length = 0;
  window.at_end = true;
  if (!reader.Seek(text_start)) return false;
  const std::ptrdiff_t got = ReadSome(reader, window.bytes);
  if (got < 0) return false;
  window.length = static_cast<std::size_t>(got);
  window.stream_end = text_start + static_cast<std::uint64_t>(got);
  window.at_end = window.length < kStreamWindowCapacity;
  if (piped) {
    const auto f = SearchSignature(window, window.Valid());
    if (f) EndAtSignature(window, text_start, *f, 1);
  }
  return true;
}

bool NeedRefill(const StreamWindow& window) {
  return window.pos > kStreamRefillThreshold && !window.at_end;
}

bool RefillStreamWindow(ByteReader& reader, StreamWindow& window) {
  if (window.at_end) return true;
  std::size_t keep = 0;
  if (window.pos > window.length + 1) {
    // The last code reached past the window: go on where it ends.
    if (!PassOver(reader, window, window.pos - window.length - 1)) return false;
    window.start = window.stream_end;
    window.pos = 1;
    window.length = 0;
    if (window.at_end) return true;
  } else {
    keep = window.length - window.pos + 1;
    window.start += window.pos - 1;
    std::memmove(window.bytes.data(), window.bytes.data() + window.pos - 1, keep);
    window.pos = 1;
    window.length = keep;
  }
  if (!reader.Seek(window.stream_end)) return false;
  const std::size_t ask = kStreamWindowCapacity - keep;
  const std::ptrdiff_t got = ReadSome(reader, std::span(window.bytes.data() + keep, ask));
  if (got < 0) return false;
  const std::uint64_t read_begin = window.stream_end;
  window.length = keep + static_cast<std::size_t>(got);
  window.stream_end += static_cast<std::uint64_t>(got);
  window.at_end = static_cast<std::size_t>(got) < ask;
  if (window.piped) {
    const auto f = SearchSignature(
        window, ByteSpan(window.bytes.data() + keep, static_cast<std::size_t>(got)));
    if (f) EndAtSignature(window, read_begin, *f, keep + 1);
  }
  return true;
}

}  // namespace wp
