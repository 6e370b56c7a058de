// What the fuzz targets share: a check that stops the run with the failed
// condition on standard error, so that libFuzzer records the input, and a
// reader that counts what it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "formats/byte_stream.h"

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (false)

namespace wpfuzz {

// A MemoryReader that counts the bytes it delivers and the seeks it is asked
// for, so that a target can bound the work done per input byte.
class CountingReader : public wp::ByteReader {
 public:
  explicit CountingReader(wp::ByteSpan bytes) : inner_(bytes) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    const std::ptrdiff_t got = inner_.Read(buffer);
    FUZZ_CHECK(got >= 0 && static_cast<std::size_t>(got) <= buffer.size());
    delivered_ += static_cast<std::uint64_t>(got);
    ++reads_;
    return got;
  }
  bool Seek(std::uint64_t offset) override {
    ++seeks_;
    return inner_.Seek(offset);
  }
  int last_error() const override { return inner_.last_error(); }

  std::uint64_t delivered() const { return delivered_; }
  std::uint64_t reads() const { return reads_; }
  std::uint64_t seeks() const { return seeks_; }

 private:
  wp::MemoryReader inner_;
  std::uint64_t delivered_ = 0;
  std::uint64_t reads_ = 0;
  std::uint64_t seeks_ = 0;
};

}  // namespace wpfuzz
