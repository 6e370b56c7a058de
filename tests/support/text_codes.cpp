#include "tests/support/text_codes.h"

#include <algorithm>

#include "formats/text_stream.h"

namespace wptest {

wp::Bytes Wp6Variable(std::uint8_t code, std::uint8_t subgroup, const wp::Bytes& data) {
  return Wp6Variable(code, subgroup, data, static_cast<std::uint16_t>(data.size() + 4));
}

wp::Bytes Wp6Variable(std::uint8_t code, std::uint8_t subgroup, const wp::Bytes& data,
                      std::uint16_t size_override) {
  wp::Bytes out;
  out.reserve(4 + data.size());
  out.push_back(code);
  out.push_back(subgroup);
  wp::AppendLe16(out, size_override);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

wp::Bytes Wp6VariableOfSize(std::uint8_t code, std::uint8_t subgroup, std::size_t total,
                            std::uint8_t fill) {
  return Wp6Variable(code, subgroup, wp::Bytes(total - 4, fill));
}

wp::Bytes Wp6Fixed(std::uint8_t code, std::uint8_t fill) {
  const std::size_t length = wp::Wp6FixedLengths[code - 0xF0];
  wp::Bytes out(length, fill);
  out[0] = code;
  return out;
}

wp::Bytes Wp6Char(std::uint8_t set, std::uint8_t number) {
  return {0xF0, number, set, 0xF0};
}

wp::Bytes Wp5Variable(std::uint8_t code, std::uint8_t subcode, const wp::Bytes& data) {
  wp::Bytes out;
  out.reserve(8 + data.size());
  out.push_back(code);
  out.push_back(subcode);
  wp::AppendLe16(out, static_cast<std::uint16_t>(data.size() + 4));
  out.insert(out.end(), data.begin(), data.end());
  wp::AppendLe16(out, static_cast<std::uint16_t>(data.size() + 4));
  out.push_back(subcode);
  out.push_back(code);
  return out;
}

wp::Bytes Wp5Delimited(std::uint8_t code, const wp::Bytes& inner) {
  wp::Bytes out;
  out.reserve(2 + inner.size());
  out.push_back(code);
  out.insert(out.end(), inner.begin(), inner.end());
  out.push_back(code);
  return out;
}

wp::Bytes PlainText(std::size_t count) {
  wp::Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>('a' + i % 26);
  return out;
}

}  // namespace wptest

namespace wptest {

wp::Bytes SwapReferencesWhole(wp::Bytes range, const std::uint8_t (&map)[18]) {
  std::size_t at = 0;
  while (at < range.size()) {
    const std::uint8_t code = range[at];
    std::size_t length = 1;
    if (code >= 0xD0 && code <= 0xEF) {
      if (at + 4 > range.size()) break;
      const std::size_t size = wp::GetLe16(range, at + 2);
      if (at + std::max<std::size_t>(size, 1) > range.size()) break;
      if (code == 0xD5 && size >= 4 && range[at + 1] <= 17) range[at + 1] = map[range[at + 1]];
      length = size == 0 ? 1 : size;
    } else if (code >= 0xF0) {
      const std::size_t fixed = wp::Wp6FixedLengths[code - 0xF0];
      length = fixed == 0 ? 1 : fixed;
      if (at + length > range.size()) break;
    }
    at += length;
  }
  return range;
}

}  // namespace wptest
