// Builders of document summary packets: 6.0 field records with summary
// characters, and 5.x runs of zero-ended strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/bytes.h"

namespace wptest {

// Summary characters of plain ASCII text, one 16-bit unit per character,
// followed by the zero unit.
wp::Bytes SummaryText(std::string_view text);
// Units given as 16-bit values, as they stand (no zero unit is added).
wp::Bytes SummaryUnits(std::initializer_list<std::uint16_t> units);
// Date content: 16-bit year, month, day.
wp::Bytes SummaryDateContent(std::uint16_t year, std::uint8_t month, std::uint8_t day);

// One field record: length, identifier, flags, the stored name (with its
// zero unit) and the content. `length` overrides the computed length.
wp::Bytes SummaryRecord(std::uint16_t identifier, std::string_view name, const wp::Bytes& content,
                        std::uint16_t flags = 0, int length = -1);

// A 5.x extended character as it stands in a summary string or in text:
// C0, the character number, the set, C0 (four bytes, zero bytes kept).
std::string Wp5ExtendedChar(std::uint8_t set, std::uint8_t number);

// A 5.x summary packet: each string followed by a zero byte.
wp::Bytes Wp5SummaryStrings(std::initializer_list<std::string> strings);

}  // namespace wptest
