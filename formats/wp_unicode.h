// WordPerfect characters as Unicode: the text of every (set, number) pair
// of 6.0 and of 5.x documents (one or more code points, marks kept) with
// the columns it takes on a terminal, the single one-column character the
// screen cells of today hold, and a simple case folding of those
// characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wp {

// Which generation's character sets a pair belongs to: the sets of 6.0 and
// 5.x documents differ above set 1.
enum class WpCharTable : std::uint8_t { kWp6, kWp5 };

// Character sets the tables cover: 0 to 14.
inline constexpr int kWpUnicodeSets = 15;

// Most code points the text of one pair holds.
inline constexpr std::size_t kWpCharTextMax = 4;

// The Unicode text of one pair: `count` code points (a letter with its
// marks, a two-letter form, a mark alone) and the columns it takes on a
// terminal: 0 for marks alone, 1, or 2 for wide characters and two-letter
// forms. The widths come with the table, not from the locale.
struct WpText {
  std::array<char32_t, kWpCharTextMax> code_points{};
  std::uint8_t count = 0;  // 0: the pair has no Unicode text
  std::uint8_t width = 0;
  bool empty() const { return count == 0; }
  std::u32string_view View() const { return std::u32string_view(code_points.data(), count); }
};

// The Unicode text of character `number` of set `set`; empty for a pair
// without one (an unknown pair, a set past the tables). The stand-alone
// accents of set 1 are their spacing forms, as in WpCharToUnicode.
WpText WpCharText(WpCharTable table, std::uint8_t set, std::uint8_t number);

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

// Columns code point `c` takes on a terminal: 0 for a combining mark or a
// format character, 2 for a wide character, otherwise 1. Known for the
// characters of the tables (the widths they were made with); any other
// code point counts 1. No locale.
int CodePointWidth(char32_t c);

// The lower-case form of `c` for comparisons that ignore case: A-Z, and the
// upper-case letters of the tables and of code page 437 that have a single
// lower-case letter. Everything else is returned unchanged. No locale.
char32_t FoldCase(char32_t c);

}  // namespace wp
