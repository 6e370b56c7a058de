/*
 * Implements in-memory stream ends: reads copy from a span and advance, writes append to a vector.
 * Seeking merely stores the offset; the next read checks it.
 */
#include "formats/byte_stream.h"

#include <algorithm>

namespace wp {

std::ptrdiff_t MemoryReader::Read(std::span<std::uint8_t> buffer) {
  // Must come first: past the end, the subtraction below would wrap.
  if (position_ >= bytes_.size()) return 0;
  const std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
  const std::size_t n = std::min(available, buffer.size());
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
  position_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

bool MemoryReader::Seek(std::uint64_t offset) {
  position_ = offset;
  return true;
}

bool MemoryWriter::Write(ByteSpan bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace wp
