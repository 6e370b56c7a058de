// The document text stream of WordPerfect 5.x and 6.0 files: which byte
// values are characters and which open function codes, and how long each
// code is, so that every reader of a document area or of a 6.0 text packet
// steps over the same items.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/bytes.h"

namespace wp {

// Classes of the byte values of a 6.0 stream.
enum class Wp6ByteClass {
  kReserved,            // 0x00, 0x7F: stepped over
  kDefaultExtended,     // 0x01-0x20: a character of WordPerfect set 1
  kAscii,               // 0x21-0x7E
  kSingleByteCode,      // 0x80-0xCF
  kVariableLengthCode,  // 0xD0-0xEF: 16-bit size of the whole code at offset 2
  kFixedLengthCode,     // 0xF0-0xFF: length from Wp6FixedLengths
};

// Classes of the byte values of a 5.x stream.
enum class Wp5ByteClass {
  kReserved,            // 0x00
  kControl,             // 0x01-0x1F
  kSpace,               // 0x20
  kAscii,               // 0x21-0x7E
  kSingleByteCode,      // 0x7F-0xBF
  kFixedLengthCode,     // 0xC0-0xC7: length from Wp5FixedLengths
  kDelimitedCode,       // 0xC8-0xCF: up to the next byte of the same value
  kVariableLengthCode,  // 0xD0-0xFF: 4 + the 16-bit length at offset 2
};

Wp6ByteClass ClassifyWp6Byte(std::uint8_t value);
Wp5ByteClass ClassifyWp5Byte(std::uint8_t value);

// Length of each fixed-length 6.0 code 0xF0-0xFF, code byte included. The
// table's 0 for 0xFF is kept as stored; steppers take 0xFF as one byte.
inline constexpr std::array<std::uint8_t, 16> Wp6FixedLengths = {4, 5, 3, 3, 3, 3, 4, 4,
                                                                 4, 5, 5, 6, 6, 8, 8, 0};
// Length of each fixed-length 5.x code 0xC0-0xC7, code byte included.
inline constexpr std::array<std::uint8_t, 8> Wp5FixedLengths = {4, 9, 11, 3, 3, 5, 6, 7};

inline constexpr std::uint8_t kWp6FirstVariableCode = 0xD0;
inline constexpr std::uint8_t kWp6FirstFixedCode = 0xF0;
inline constexpr std::uint8_t kWp5FirstFixedCode = 0xC0;
inline constexpr std::uint8_t kWp5FirstDelimitedCode = 0xC8;
inline constexpr std::uint8_t kWp5FirstVariableCode = 0xD0;

// Length of the fixed-length 6.0 code `code` (0xF0-0xFF) as a stepper uses
// it: the table's value, with 0xFF taken as one byte so that stepping always
// moves on.
inline std::size_t Wp6FixedCodeLength(std::uint8_t code) {
  const std::size_t length = Wp6FixedLengths[code & 0x0F];
  return length == 0 ? 1 : length;
}

// Distance from `start` to the first `value` within `count` bytes of
// `bytes`: forwards for a positive count; for a negative count backwards
// from `start` (start, start - 1, ...), the distance then negative. Returns
// `count` itself when the value does not occur. Bytes outside the span are
// never looked at; they count as not matching.
std::ptrdiff_t ScanByte(ByteSpan bytes, std::size_t start, std::uint8_t value,
                        std::ptrdiff_t count);

// Length of the 6.0 item that begins at bytes[at], at least 1: one byte for
// characters and single-byte codes, the size word of a variable-length code
// (a size of 0 is taken as 1), the fixed length of 0xF0-0xFF. The length may
// reach past the end of `bytes`; nullopt when a variable-length code's size
// word itself lies past the end. `at` must be inside `bytes`.
std::optional<std::size_t> Wp6ItemLength(ByteSpan bytes, std::size_t at);

// Length of the 5.x item that begins at bytes[at], at least 1: the fixed
// length of 0xC0-0xC7; for a delimited code the distance past its closing
// byte when that byte is within `bytes`, else 1 (only the opening byte is
// passed); L + 4 for a variable-length code. nullopt when a variable-length
// code's length word lies past the end of `bytes`.
std::optional<std::size_t> Wp5ItemLength(ByteSpan bytes, std::size_t at);

}  // namespace wp
