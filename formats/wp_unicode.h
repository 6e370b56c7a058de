// WordPerfect characters as Unicode: the character of every (set, number)
// pair of 6.0 and of 5.x documents, where one exists that takes a single
// column of a terminal, and a simple case folding of those characters.
#pragma once

#include <cstdint>

namespace wp {

// Which generation's character sets a pair belongs to: the sets of 6.0 and
// 5.x documents differ above set 1.
enum class WpCharTable : std::uint8_t { kWp6, kWp5 };

// Character sets the tables cover: 0 to 14.
inline constexpr int kWpUnicodeSets = 15;

// The Unicode character of character `number` of set `set`; 0 when the
// pair has none (an unknown pair, or one whose character would not take
// exactly one column).
char32_t WpCharToUnicode(WpCharTable table, std::uint8_t set, std::uint8_t number);

// What a screen cell shows for the pair: its Unicode character, otherwise
// the code page 437 byte MapChar gives, as Unicode.
char32_t WpCellChar(WpCharTable table, std::uint8_t set, std::uint8_t number);

// The same for the 6.0 single bytes 0x01 to 0x20 (set-1 characters through
// Wp6DefaultChars); any other byte gives the unmapped character.
char32_t Wp6DefaultCellChar(std::uint8_t byte);

// The lower-case form of `c` for comparisons that ignore case: A-Z, and the
// upper-case letters of the tables and of code page 437 that have a single
// lower-case letter. Everything else is returned unchanged. No locale.
char32_t FoldCase(char32_t c);

}  // namespace wp
