// Byte classes and code lengths of the 5.x and 6.0 text streams.
#include "formats/text_stream.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/text_codes.h"

namespace {

using wp::Bytes;
using wp::Wp5ByteClass;
using wp::Wp6ByteClass;

// The table holds the first and last byte of each range, so a limit moved by one in the classifier
// fails here. The space 0x20 falls in the default extended range and has no class of its own, and
// the two reserved bytes 0x00 and 0x7F lie apart from each other.
TEST(TextStreamTest, Wp6ByteClassesAtEveryBoundary) {
  const struct {
    std::uint8_t value;
    Wp6ByteClass expected;
  } cases[] = {
      {0x00, Wp6ByteClass::kReserved},
      {0x01, Wp6ByteClass::kDefaultExtended},
      {0x20, Wp6ByteClass::kDefaultExtended},
      {0x21, Wp6ByteClass::kAscii},
      {0x7E, Wp6ByteClass::kAscii},
      {0x7F, Wp6ByteClass::kReserved},
      {0x80, Wp6ByteClass::kSingleByteCode},
      {0xCF, Wp6ByteClass::kSingleByteCode},
      {0xD0, Wp6ByteClass::kVariableLengthCode},
      {0xEF, Wp6ByteClass::kVariableLengthCode},
      {0xF0, Wp6ByteClass::kFixedLengthCode},
      {0xFF, Wp6ByteClass::kFixedLengthCode},
  };
  for (const auto& c : cases) {
    // The cast to int makes the failure message show the byte as a hexadecimal number; a plain
    // uint8_t would be printed as a character.
    EXPECT_EQ(wp::ClassifyWp6Byte(c.value), c.expected) << std::hex << int(c.value);
  }
}

// The same bytes can mean something else than in 6.0: 0x20 is a class of its own, 0x7F is a
// single-byte code and not reserved, and 0xC0 to 0xCF are split between fixed-length and delimited
// codes.
TEST(TextStreamTest, Wp5ByteClassesAtEveryBoundary) {
  const struct {
    std::uint8_t value;
    Wp5ByteClass expected;
  } cases[] = {
      {0x00, Wp5ByteClass::kReserved},
      {0x01, Wp5ByteClass::kControl},
      {0x1F, Wp5ByteClass::kControl},
      {0x20, Wp5ByteClass::kSpace},
      {0x21, Wp5ByteClass::kAscii},
      {0x7E, Wp5ByteClass::kAscii},
      {0x7F, Wp5ByteClass::kSingleByteCode},
      {0xBF, Wp5ByteClass::kSingleByteCode},
      {0xC0, Wp5ByteClass::kFixedLengthCode},
      {0xC7, Wp5ByteClass::kFixedLengthCode},
      {0xC8, Wp5ByteClass::kDelimitedCode},
      {0xCF, Wp5ByteClass::kDelimitedCode},
      {0xD0, Wp5ByteClass::kVariableLengthCode},
      {0xFF, Wp5ByteClass::kVariableLengthCode},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::ClassifyWp5Byte(c.value), c.expected) << std::hex << int(c.value);
  }
}

// A length comes from the code byte or its size word, not from the bytes present: a lone 0xF2
// still gives 3, and a size word of 900 gives 900, so a caller has to check the end of the buffer
// itself. Three data bytes in a variable code give 7, for the code, its subtype, the two-byte size
// and the data. A size of 0 gives 1, which keeps a scan moving. Only a size word that cannot be
// read gives no value.
TEST(TextStreamTest, Wp6ItemLengths) {
  const struct {
    const char* name;
    Bytes bytes;
    std::size_t at;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"ascii", {'a', 'b'}, 0, 1},
      {"reserved 00", {0x00, 0xD0}, 0, 1},
      {"reserved 7F", {0x7F}, 0, 1},
      {"single-byte code", {0xCC, 'a'}, 0, 1},
      {"variable code by its size word", wptest::Wp6Variable(0xD5, 14, {1, 2, 3}), 0, 7},
      {"size word counts the whole code", wptest::Wp6VariableOfSize(0xD0, 1, 5000), 0, 5000},
      {"size may reach past the bytes", wptest::Wp6Variable(0xD1, 0, {}, 900), 0, 900},
      {"zero size moves one byte", wptest::Wp6Variable(0xD5, 14, {}, 0), 0, 1},
      {"size word cut off", {'a', 0xD5, 14, 0x10}, 1, std::nullopt},
      {"extended character F0", wptest::Wp6Fixed(0xF0), 0, 4},
      {"hidden bracket F1", wptest::Wp6Fixed(0xF1), 0, 5},
      {"F2", {0xF2}, 0, 3},
      {"FB", {0xFB}, 0, 6},
      {"FE", {0xFE}, 0, 8},
      {"FF moves one byte", {0xFF, 'a'}, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::Wp6ItemLength(c.bytes, c.at), c.expected) << c.name;
  }
}

// Variable codes add 4 to their length word: 0 gives 4, and five data bytes give 13, because eight
// bytes surround the data. A delimited code runs to the next byte of its own value, both ends
// counted, so C9 C8 'a' C9 is 4 long. Without that closing byte the length is 1, and the scan goes
// on with the byte after the opening one.
TEST(TextStreamTest, Wp5ItemLengths) {
  const struct {
    const char* name;
    Bytes bytes;
    std::size_t at;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"space", {' '}, 0, 1},
      {"reserved", {0x00}, 0, 1},
      {"7F single byte", {0x7F, 0xC0}, 0, 1},
      {"control", {0x0A}, 0, 1},
      {"extended character C0", {0xC0, 1, 2, 0xC0}, 0, 4},
      {"tab C1", Bytes(9, 0xC1), 0, 9},
      {"indent C2", Bytes(11, 0xC2), 0, 11},
      {"C7", {0xC7}, 0, 7},
      {"delimited to its closing byte", wptest::Wp5Delimited(0xC8, {'a', 'b', 'c'}), 0, 5},
      {"empty delimited", {0xCF, 0xCF, 'a'}, 0, 2},
      {"other delimiter values do not close", {0xC9, 0xC8, 'a', 0xC9}, 0, 4},
      {"closing byte missing: opening byte only", {0xCA, 'a', 'b'}, 0, 1},
      {"delimited at the last byte", {'a', 0xCA}, 1, 1},
      {"variable L + 4", wptest::Wp5Variable(0xD6, 0, {1, 2, 3, 4, 5}), 0, 13},
      {"variable FF", wptest::Wp5Variable(0xFF, 0, {}), 0, 8},
      {"zero length word is still four bytes", {0xD0, 0, 0, 0}, 0, 4},
      {"length word cut off", {0xD0, 0, 0}, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::Wp5ItemLength(c.bytes, c.at), c.expected) << c.name;
  }
}

// The result is the signed distance from `start` to the byte found, and `count` itself when it is
// absent. The byte at `start` is looked at first in both directions, so from 3 a count of -3
// covers 3, 2 and 1, while -4 reaches the 'x' at 0. Both give -3, so the result means something
// only beside the count. Counts past either end of the bytes are allowed.
TEST(TextStreamTest, ScanByteForwardsAndBackwards) {
  const Bytes b = {'x', 'a', 'b', 'c', 'a', 'd'};
  const struct {
    const char* name;
    std::size_t start;
    std::uint8_t value;
    std::ptrdiff_t count;
    std::ptrdiff_t expected;
  } cases[] = {
      {"at the start", 1, 'a', 5, 0},
      {"further on", 1, 'c', 5, 2},
      {"first of two", 0, 'a', 6, 1},
      {"outside the count", 1, 'd', 3, 3},
      {"absent", 0, 'z', 6, 6},
      {"count zero", 1, 'a', 0, 0},
      {"count past the bytes", 2, 'z', 100, 100},
      {"backwards", 5, 'a', -6, -1},
      {"backwards at the start", 4, 'a', -3, 0},
      {"backwards absent", 3, 'x', -3, -3},
      {"backwards to the first byte", 3, 'x', -4, -3},
      {"backwards past the first byte", 1, 'z', -5, -5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::ScanByte(b, c.start, c.value, c.count), c.expected) << c.name;
  }
}

}  // namespace
