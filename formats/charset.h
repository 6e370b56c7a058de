// Character sets: WordPerfect characters (a character set and a number
// within it) as code page 437 screen bytes, the single-byte accented
// letters of 6.0 text, and code page 437 bytes as Unicode for display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/bytes.h"

namespace wp {

// Screen byte of every WordPerfect character without one: the inverted
// question mark of code page 437.
inline constexpr std::uint8_t kUnmappedChar = 168;

// Code page 437 byte of character `number` of WordPerfect character set
// `set`; kUnmappedChar for every pair the screen cannot show.
std::uint8_t MapChar(std::uint8_t set, std::uint8_t number);

// 6.0 text codes the most common accented letters as the single bytes 0x01
// to 0x20. Entry b is the set-1 character number of byte b; entry 0 is not
// a character and holds 0 (which MapChar leaves unmapped).
inline constexpr std::array<std::uint8_t, 0x21> Wp6DefaultChars = {
    0,                                                               // not a character
    35, 34, 37, 36, 31, 30, 27, 33, 29, 77, 76, 39, 38, 45, 41, 40,  // 0x01-0x10
    47, 43, 49, 57, 56, 81, 80, 83, 82, 63, 62, 71, 70, 67, 73, 23,  // 0x11-0x20
};

// Screen byte of the 6.0 single byte `byte` (0x01 to 0x20):
// MapChar(1, Wp6DefaultChars[byte]); kUnmappedChar for any other byte.
std::uint8_t MapWp6DefaultChar(std::uint8_t byte);

// Unicode scalar value shown for the code page 437 byte `byte`. Bytes 0x00
// to 0x1F and 0x7F give their screen glyphs (0x10 is U+25BA), never a
// control character; 0x00 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The whole table behind Cp437ToUnicode, indexed by byte.
extern const std::array<char32_t, 256> kCp437ToUnicode;

// Writes `scalar` in UTF-8 to `out` (room for 4 bytes) and returns the
// bytes written. A value that is not a Unicode scalar value (a surrogate,
// or above U+10FFFF) is written as U+FFFD.
inline std::size_t EncodeUtf8(char32_t scalar, char* out) {
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = 0xFFFD;
  if (scalar < 0x80) {
    out[0] = static_cast<char>(scalar);
    return 1;
  }
  if (scalar < 0x800) {
    out[0] = static_cast<char>(0xC0 | (scalar >> 6));
    out[1] = static_cast<char>(0x80 | (scalar & 0x3F));
    return 2;
  }
  if (scalar < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (scalar >> 12));
    out[1] = static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (scalar & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (scalar >> 18));
  out[1] = static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (scalar & 0x3F));
  return 4;
}

// Appends `scalar` to `out` in UTF-8 (as EncodeUtf8 writes it).
void AppendUtf8(std::string& out, char32_t scalar);

// Whether `c` is one of the C1 control characters U+0080 to U+009F, which
// some terminals obey as escape sequences.
constexpr bool IsC1Control(char32_t c) {
  return c >= 0x80 && c <= 0x9F;
}

// What DecodeUtf8At finds at a position.
struct Utf8Sequence {
  char32_t value = 0;      // the scalar value, when `length` is not 0
  std::size_t length = 0;  // bytes of the well-formed sequence; 0 when none starts there
  // No sequence, but the bytes from the position to the end of the span
  // begin a well-formed one: more bytes may complete it.
  bool cut_short = false;
};

// The well-formed UTF-8 sequence of one to four bytes at `bytes[at]`
// (`at` < bytes.size()). Overlong forms, surrogates, values above U+10FFFF,
// stray continuation bytes and sequences cut short by the end of `bytes`
// are not sequences.
Utf8Sequence DecodeUtf8At(ByteSpan bytes, std::size_t at);
inline Utf8Sequence DecodeUtf8At(std::string_view text, std::size_t at) {
  return DecodeUtf8At(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                      at);
}

}  // namespace wp
