// WordPerfect text as UTF-8: 6.0 text bytes (merge text), 5.x text-stream
// bytes, and file-name bytes made valid UTF-8.
#include "formats/summary_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::SummaryUnits;
using wptest::ToBytes;

struct TextCase {
  const char* what;
  Bytes bytes;
  std::string utf8;
};

TEST(Wp6TextToUtf8, CharactersCodesAndLineEnds) {
  const TextCase cases[] = {
      {"plain text, the space code", {'a', 0x80, 'b', 0x81, 'c'}, "a b c"},
      {"default accented byte 0x01 (set 1, 35: a ring)", {0x01}, "\xC3\xA5"},
      {"extended character F0 n s F0 (set 1, 41: e acute)", {0xF0, 41, 1, 0xF0, 'x'}, "\xC3\xA9x"},
      {"o tilde, which code page 437 lacks, from the character table",
       {0xF0, 83, 1, 0xF0},
       "\xC3\xB5"},
      {"a character without a code page 437 form or an entry",
       {0xF0, 200, 13, 0xF0},
       "\xEF\xBF\xBD"},
      {"inverted question mark is a character, not the unmapped mark",
       {0xF0, 8, 4, 0xF0},
       "\xC2\xBF"},
      {"hard return code of the merge file",
       {'a', 0xD0, 0x04, 0x0D, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x0D, 0x00, 0xD0, 'b'},
       "a\nb"},
      {"single-byte hard line end and soft line end", {'a', 0xCC, 'b', 0xCF, 'c'}, "a\nb c"},
      {"hard hyphen shown, soft hyphen not", {'a', 0x84, 'b', 0x83, 'c'}, "a-bc"},
      {"attribute codes are stepped over", {0xF2, 1, 0xF2, 'b', 0xF3, 1, 0xF3}, "b"},
      {"two characters in one (set 1, 156)", {0xF0, 156, 1, 0xF0}, "\u02BCN"},
      {"a mark alone (set 1, 4)", {0xF0, 4, 1, 0xF0}, "\u0335"},
      {"a Tibetan stack (set 12, 63)", {0xF0, 63, 12, 0xF0}, "\u0F62\u0F90"},
      {"a code cut by the end ends the text", {'a', 0xF0, 41}, "a"},
      {"a variable-length code cut by the end", {'a', 0xD4, 0x00, 0x20, 0x00, 'b'}, "a"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(wp::Wp6TextToUtf8(c.bytes), c.utf8) << c.what;
}

TEST(Wp6SummaryTextToUtf8, UnitsAndWhereTheTextEnds) {
  struct UnitCase {
    const char* what;
    Bytes content;
    int length;  // of the record; -1: as built
    std::string utf8;
    bool ended;
  };
  const UnitCase cases[] = {
      {"characters, a blank, a hard return", SummaryUnits({'a', 0x20, 'b', 0xF90A, 'c', 0}), -1,
       "a b\nc", true},
      {"a character of a set in the high byte (set 1, 41)", SummaryUnits({0x0129, 0}), -1,
       "\xC3\xA9", true},
      {"the default accented byte 0x01 and the hard hyphen code", SummaryUnits({0x01, 0x84, 0}), -1,
       "\xC3\xA5-", true},
      {"an extended-character code spread over four units",
       SummaryUnits({0xF0, 41, 1, 0xF0, 'x', 0}), -1, "\xC3\xA9x", true},
      {"a variable-length code of four units is stepped over",
       SummaryUnits({0xD4, 0, 4, 0, 'z', 0}), -1, "z", true},
      {"a letter with its mark from the high byte (set 1, 212)", SummaryUnits({0x01D4, 0}), -1,
       "D\u0304", true},
      {"units of no meaning show nothing", SummaryUnits({0x2041, 0xFF, 'q', 0}), -1, "q", true},
      {"no zero unit before the record ends", SummaryUnits({'a', 'b'}), -1, "ab", false},
      {"a code cut by the end of the record", SummaryUnits({'a', 0xF0, 41, 0}), -1, "a", false},
  };
  for (const UnitCase& c : cases) {
    const Bytes packet = wptest::SummaryRecord(5, "N", c.content, 0, c.length);
    const auto fields = wp::ReadSummaryFields(packet);
    ASSERT_EQ(fields.size(), 1u) << c.what;
    const wp::SummaryUtf8 text = wp::Wp6SummaryTextToUtf8(packet, fields[0]);
    EXPECT_EQ(text.text, c.utf8) << c.what;
    EXPECT_EQ(text.ended, c.ended) << c.what;
  }
}

TEST(Wp5TextToUtf8, CharactersCodesAndLineEnds) {
  const TextCase cases[] = {
      {"plain text", ToBytes("Hello, world"), "Hello, world"},
      {"hard and soft returns", ToBytes("a\nb\rc"), "a\nb c"},
      {"extended character C0 n s C0", {'x', 0xC0, 41, 1, 0xC0}, "x\xC3\xA9"},
      {"o tilde from the 5.x character table", {0xC0, 83, 1, 0xC0}, "\xC3\xB5"},
      {"hard space and hyphens", {'a', 0xA0, 'b', 0xA9, 'c', 0xAC, 'd'}, "a b-cd"},
      {"a zero byte ends the text", {'a', 0, 'b'}, "a"},
      {"a variable-length code is stepped over", {'a', 0xD1, 0, 2, 0, 9, 9, 'b'}, "ab"},
      {"a zero byte inside an extended character (set 8, 0)", {0xC0, 0, 8, 0xC0, 'b'}, "\u0391b"},
      {"two characters in one (set 1, 156)", {0xC0, 156, 1, 0xC0}, "\u02BCN"},
      {"a wide kana (set 11, 40)", {0xC0, 40, 11, 0xC0}, "\u3066"},
      {"a Hebrew point (set 9, 40)", {0xC0, 40, 9, 0xC0}, "\u05B8"},
      {"the user set 12 has no character", {0xC0, 35, 12, 0xC0}, "\uFFFD"},
      {"a fixed-length code cut by the end", {'a', 0xC0, 41}, "a"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(wp::Wp5TextToUtf8(c.bytes), c.utf8) << c.what;
  EXPECT_EQ(wp::Wp5TextToUtf8(ToBytes("abcdef"), 4), "abcd");
}

TEST(ToValidUtf8, InvalidBytesBecomeReplacementCharacters) {
  const TextCase cases[] = {
      {"ASCII", ToBytes("a.wpd"), "a.wpd"},
      {"well-formed two-byte sequence", {'c', 0xC3, 0xA9}, "c\xC3\xA9"},
      {"a lone high byte",
       {'a', 0xFF, 'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"a sequence cut short", {'a', 0xE2, 0x82}, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong form", {0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an encoded surrogate", {0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(wp::ToValidUtf8(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(wp::IsValidUtf8(c.bytes), ToBytes(c.utf8) == c.bytes) << c.what;
  }
}

}  // namespace
