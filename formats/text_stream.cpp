/*
 * Sorts bytes into classes by value range and turns the class into the length of the item that
 * begins there. ScanByte finds the closing byte of 5.x delimited codes for Wp5ItemLength. No state
 * is kept between calls, so a caller steps by adding each length to its position, checking it
 * against the end before the next call.
 */
#include "formats/text_stream.h"

namespace wp {

Wp6ByteClass ClassifyWp6Byte(std::uint8_t value) {
  // Tested first, because the ranges below would otherwise take in both values.
  if (value == 0x00 || value == 0x7F) return Wp6ByteClass::kReserved;
  if (value <= 0x20) return Wp6ByteClass::kDefaultExtended;
  if (value < 0x7F) return Wp6ByteClass::kAscii;
  if (value < kWp6FirstVariableCode) return Wp6ByteClass::kSingleByteCode;
  if (value < kWp6FirstFixedCode) return Wp6ByteClass::kVariableLengthCode;
  return Wp6ByteClass::kFixedLengthCode;
}

Wp5ByteClass ClassifyWp5Byte(std::uint8_t value) {
  if (value == 0x00) return Wp5ByteClass::kReserved;
  if (value < 0x20) return Wp5ByteClass::kControl;
  if (value == 0x20) return Wp5ByteClass::kSpace;
  if (value < 0x7F) return Wp5ByteClass::kAscii;
  if (value < kWp5FirstFixedCode) return Wp5ByteClass::kSingleByteCode;
  if (value < kWp5FirstDelimitedCode) return Wp5ByteClass::kFixedLengthCode;
  if (value < kWp5FirstVariableCode) return Wp5ByteClass::kDelimitedCode;
  return Wp5ByteClass::kVariableLengthCode;
}

std::ptrdiff_t ScanByte(ByteSpan bytes, std::size_t start, std::uint8_t value,
                        std::ptrdiff_t count) {
  if (count >= 0) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      const std::size_t at = start + static_cast<std::size_t>(i);
      if (at >= bytes.size()) break;
      if (bytes[at] == value) return i;
    }
  } else {
    for (std::ptrdiff_t i = 0; i > count; --i) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(start) + i;
      if (at < 0) break;
      // A start past the end can still walk back into the span, so this skips where the forward
      // scan stops.
      if (static_cast<std::size_t>(at) >= bytes.size()) continue;
      if (bytes[static_cast<std::size_t>(at)] == value) return i;
    }
  }
  // A match is always nearer than `count`, so a nonzero `count` can only mean not found.
  return count;
}

std::optional<std::size_t> Wp6ItemLength(ByteSpan bytes, std::size_t at) {
  const std::uint8_t code = bytes[at];
  switch (ClassifyWp6Byte(code)) {
    case Wp6ByteClass::kVariableLengthCode: {
      if (at + 4 > bytes.size()) return std::nullopt;
      const std::size_t size = GetLe16(bytes, at + 2);
      return size == 0 ? 1 : size;
    }
    case Wp6ByteClass::kFixedLengthCode:
      return Wp6FixedCodeLength(code);
    default:
      return 1;
  }
}

std::optional<std::size_t> Wp5ItemLength(ByteSpan bytes, std::size_t at) {
  const std::uint8_t code = bytes[at];
  switch (ClassifyWp5Byte(code)) {
    case Wp5ByteClass::kFixedLengthCode:
      return Wp5FixedLengths[code - kWp5FirstFixedCode];
    case Wp5ByteClass::kDelimitedCode: {
      const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(bytes.size() - at - 1);
      const std::ptrdiff_t i = ScanByte(bytes, at + 1, code, n);
      // The 2 adds the opening and closing bytes: C8 41 42 C8 gives n = 3, i = 2 and length 4.
      return i == n ? 1 : static_cast<std::size_t>(i) + 2;
    }
    case Wp5ByteClass::kVariableLengthCode:
      if (at + 4 > bytes.size()) return std::nullopt;
      // Unlike the 6.0 size, this word leaves out the first four bytes: 8 means 12 in all.
      return static_cast<std::size_t>(GetLe16(bytes, at + 2)) + 4;
    default:
      return 1;
  }
}

}  // namespace wp
