// Builders of WordPerfect 5.x and 6.0 text-stream codes for tests: each
// returns the bytes of one code, lengths filled in.
#pragma once

#include <cstdint>

#include "formats/bytes.h"

namespace wptest {

// A 6.0 variable-length code (0xD0-0xEF): code, subgroup, 16-bit size of the
// whole code, data. `size_override` writes another size word.
wp::Bytes Wp6Variable(std::uint8_t code, std::uint8_t subgroup, const wp::Bytes& data = {});
wp::Bytes Wp6Variable(std::uint8_t code, std::uint8_t subgroup, const wp::Bytes& data,
                      std::uint16_t size_override);
// A 6.0 variable-length code of exactly `total` bytes (at least 4), its data
// filled with `fill`.
wp::Bytes Wp6VariableOfSize(std::uint8_t code, std::uint8_t subgroup, std::size_t total,
                            std::uint8_t fill = 'x');
// A 6.0 fixed-length code (0xF0-0xFE) of its table length, data bytes `fill`.
wp::Bytes Wp6Fixed(std::uint8_t code, std::uint8_t fill = 0x01);
// A 6.0 extended character (0xF0): character `number` of set `set`.
wp::Bytes Wp6Char(std::uint8_t set, std::uint8_t number);
// A 5.x variable-length code (0xD0-0xFF): code, subcode, length word L,
// data, three closing bytes and the code byte again; L + 4 bytes in all.
wp::Bytes Wp5Variable(std::uint8_t code, std::uint8_t subcode, const wp::Bytes& data = {});
// A 5.x delimited code (0xC8-0xCF): the code, `inner` and the code again.
wp::Bytes Wp5Delimited(std::uint8_t code, const wp::Bytes& inner = {});
// `count` bytes of plain text ('a' to 'z' repeated), no code bytes.
wp::Bytes PlainText(std::size_t count);

}  // namespace wptest

namespace wptest {

// What a reference swap must make of a 6.0 byte range, worked out over the
// whole range at once: the subgroup of every 0xD5 code of 4 or more bytes
// that ends inside the range and has a subgroup of 17 or less goes through
// `map`; a code that would end past the range stops the walk. Zero-size
// codes and 0xFF move one byte.
wp::Bytes SwapReferencesWhole(wp::Bytes range, const std::uint8_t (&map)[18]);

}  // namespace wptest
