// Page numbers as the document asks them to be shown: arabic, letters or
// roman numerals, lower or upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wp {

enum PageNumberStyle : std::uint8_t {
  kPageArabic = 0,
  kPageLowerLetters = 1,
  kPageUpperLetters = 2,
  kPageLowerRoman = 3,
  kPageUpperRoman = 4,
};

// Pages are counted in 64 bits; a code that sets the number gives a
// signed 16-bit value.
struct PageNumber {
  std::int64_t value = 1;
  std::uint8_t style = kPageArabic;
  friend bool operator==(const PageNumber&, const PageNumber&) = default;
};

// Longest text LetterNumber and RomanNumber give.
inline constexpr std::size_t kPageNumberMaxLetters = 12;

// The three letters of one roman digit position: one, five and ten.
struct RomanDigitLetters {
  char one;
  char five;
  char ten;
};
// Letters for the hundreds, tens and units; hundreds.ten (M) also writes
// the thousands.
struct RomanLetters {
  RomanDigitLetters hundreds;
  RomanDigitLetters tens;
  RomanDigitLetters units;
};
inline constexpr RomanLetters kLowerRomanLetters = {
    {'c', 'd', 'm'}, {'x', 'l', 'c'}, {'i', 'v', 'x'}};
inline constexpr RomanLetters kUpperRomanLetters = {
    {'C', 'D', 'M'}, {'X', 'L', 'C'}, {'I', 'V', 'X'}};

// The value in its style. A style byte above 4 is shown as arabic.
std::string FormatPageNumber(PageNumber number);

// The signed value in decimal, "-" before a negative value, no padding.
std::string ArabicNumber(std::int64_t value);

// A negative value taken as an unsigned 16-bit number (as a code sets it):
// 0 gives "0"; otherwise one letter a-z repeated (1 a, 26 z, 27 aa, 53
// aaa), at most 12 letters.
std::string LetterNumber(std::int64_t value);

// Roman numeral of the value in the given letters, at most 12 characters;
// 0 and negative values give the empty text. Thousands are written as
// repeated hundreds.ten letters (1994 is MCMXCIV) before the cut to 12.
std::string RomanNumber(std::int64_t value, const RomanLetters& letters);

// `text` with a-z made A-Z and every other character unchanged.
std::string UpperAscii(std::string_view text);

}  // namespace wp
