// Small reader and writer interfaces for format code that must stream more
// than a span (packet data and document areas of any length), with
// in-memory versions for tests and fuzzers. runtime/file_stream.h adapts an
// open File to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/bytes.h"

namespace wp {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to buffer.size() bytes at the current position; fewer only at
  // the end of the input. Returns the count, or -1 on failure.
  virtual std::ptrdiff_t Read(std::span<std::uint8_t> buffer) = 0;
  // Moves to `offset`. A position past the end is allowed: reads there
  // bring nothing. False on failure.
  virtual bool Seek(std::uint64_t offset) = 0;
  // Error number of the last failure.
  virtual int last_error() const = 0;
};

// What CopyDirect answers when it has no faster way than a buffer.
inline constexpr std::ptrdiff_t kNoDirectCopy = -2;

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Appends the whole of `bytes`; false on failure (a full disk included).
  virtual bool Write(ByteSpan bytes) = 0;
  virtual int last_error() const = 0;
  // Copies up to `size` bytes from the current position of `in` to the end
  // of this output without passing them through the caller's buffer (two
  // open files: inside the operating system). Returns the count, 0 at the
  // end of the input, -1 on failure (this writer's last_error() tells), or
  // kNoDirectCopy when the two ends offer no such way.
  virtual std::ptrdiff_t CopyDirect(ByteReader& in, std::uint64_t size) {
    (void)in;
    (void)size;
    return kNoDirectCopy;
  }
};

// Reads from bytes held in memory (not owned).
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(ByteSpan bytes) : bytes_(bytes) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override;
  bool Seek(std::uint64_t offset) override;
  int last_error() const override { return 0; }
  std::uint64_t position() const { return position_; }

 private:
  ByteSpan bytes_;
  std::uint64_t position_ = 0;
};

// Collects everything written in memory.
class MemoryWriter : public ByteWriter {
 public:
  bool Write(ByteSpan bytes) override;
  int last_error() const override { return 0; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace wp
