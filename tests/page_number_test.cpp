/*
 * Checks how page numbers become text as Arabic numerals, repeated letters or Roman numerals,
 * first through the function for one style and then through FormatPageNumber, which picks the
 * style from the number it is given. Tables pair a value with its expected text, and a failed row
 * prints its value. Letters and Roman numerals are held to twelve characters, while Arabic numbers
 * keep all their digits.
 */
#include "formats/page_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct NumberCase {
  int value;
  const char* text;
};

TEST(ArabicNumber, SignedDecimalWithoutPadding) {
  const NumberCase cases[] = {
      {0, "0"}, {1, "1"}, {-1, "-1"}, {10, "10"}, {32767, "32767"}, {-32768, "-32768"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::ArabicNumber(static_cast<std::int16_t>(c.value)), c.text) << c.value;
  }
}

// The expected letter is number (value - 1) % 26 counted from a, repeated (value - 1) / 26 + 1
// times: 53 gives 0 and 3, so aaa. Zero has no letter and stays 0; a negative value counts as
// unsigned 16 bits.
TEST(LetterNumber, RepeatedLettersUpToTwelve) {
  const NumberCase cases[] = {
      {0, "0"},
      {1, "a"},
      {2, "b"},
      {25, "y"},
      {26, "z"},
      {27, "aa"},
      {52, "zz"},
      {53, "aaa"},
      {311, "yyyyyyyyyyyy"},     // 12 letters exactly
      {312, "zzzzzzzzzzzz"},     // 12 z
      {313, "aaaaaaaaaaaa"},     // 13 a, cut to 12
      {702, "zzzzzzzzzzzz"},     // 27 z, cut to 12
      {-1, "oooooooooooo"},      // 65535: 2520 * 26 + 15
      {-32768, "hhhhhhhhhhhh"},  // 32768: 1260 * 26 + 8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::LetterNumber(static_cast<std::int16_t>(c.value)), c.text) << c.value;
  }
}

// Zero and negative values give an empty string. The cut at twelve takes characters off the end,
// so 3888 loses its final iii and reads like 3885.
TEST(RomanNumber, DigitsLimitsAndThousands) {
  const NumberCase cases[] = {
      {1, "i"},
      {3, "iii"},
      {4, "iv"},
      {5, "v"},
      {8, "viii"},
      {9, "ix"},
      {14, "xiv"},
      {40, "xl"},
      {49, "xlix"},
      {90, "xc"},
      {400, "cd"},
      {888, "dccclxxxviii"},  // 12 characters, nothing cut
      {999, "cmxcix"},
      {0, ""},
      {-4, ""},
      {-1000, ""},
      {-32768, ""},
      {1000, "m"},
      {1994, "mcmxciv"},
      {3888, "mmmdccclxxxv"},  // 15 characters cut to 12
      {32767, "mmmmmmmmmmmm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::RomanNumber(static_cast<std::int16_t>(c.value), wp::kLowerRomanLetters), c.text)
        << c.value;
  }
  EXPECT_EQ(wp::RomanNumber(1994, wp::kUpperRomanLetters), "MCMXCIV");
}

// Pages counted past 16 bits keep their value in every style.
TEST(PageNumber, CountsPastSixteenBits) {
  // Narrowed to a signed 16-bit number, 100000 would be -31072 and its Roman numeral empty, so a
  // lost high part shows in these rows.
  const struct {
    std::int64_t value;
    std::uint8_t style;
    const char* text;
  } cases[] = {
      {100000, wp::kPageArabic, "100000"},
      {INT64_MAX, wp::kPageArabic, "9223372036854775807"},
      {100000, wp::kPageLowerLetters, "dddddddddddd"},  // 3846 * 26 + 4
      {100000, wp::kPageUpperRoman, "MMMMMMMMMMMM"},
      {INT64_MAX, wp::kPageLowerRoman, "mmmmmmmmmmmm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::FormatPageNumber({c.value, c.style}), c.text) << c.value;
  }
}

TEST(FormatPageNumber, EveryStyleAndStylesAboveFourAsArabic) {
  const struct {
    int value;
    int style;
    const char* text;
  } cases[] = {
      {14, 0, "14"},
      {-3, 0, "-3"},
      {0, 0, "0"},
      {28, 1, "bb"},
      {0, 1, "0"},
      {28, 2, "BB"},
      {702, 2, "ZZZZZZZZZZZZ"},
      {14, 3, "xiv"},
      {0, 3, ""},
      {-2, 3, ""},
      {14, 4, "XIV"},
      {999, 4, "CMXCIX"},
      {0, 4, ""},
      {14, 5, "14"},
      {14, 7, "14"},
      {-14, 255, "-14"},
  };
  for (const auto& c : cases) {
    const wp::PageNumber number{static_cast<std::int16_t>(c.value),
                                static_cast<std::uint8_t>(c.style)};
    EXPECT_EQ(wp::FormatPageNumber(number), c.text) << c.value << " style " << c.style;
  }
}

TEST(UpperAscii, OnlyLettersAToZChange) {
  // The backquote and { stand next to a and z in ASCII, so a range one too wide at either end
  // fails here.
  EXPECT_EQ(wp::UpperAscii("abz-AZ 09{`~"), "ABZ-AZ 09{`~");
  EXPECT_EQ(wp::UpperAscii("\x87\xA4q"), "\x87\xA4Q");  // code page 437 letters stay
  EXPECT_EQ(wp::UpperAscii(""), "");
}

}  // namespace
