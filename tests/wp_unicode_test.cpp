#include "formats/wp_unicode.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "formats/charset.h"

namespace {

using wp::WpCharTable;

constexpr WpCharTable kTables[] = {WpCharTable::kWp6, WpCharTable::kWp5};

const char* Name(WpCharTable table) {
  return table == WpCharTable::kWp6 ? "6.0" : "5.x";
}

struct PairCase {
  WpCharTable table;
  int set, number;
  char32_t expected;
};

// Checks what `map` gives for the pair of every case.
void ExpectPairs(char32_t (*map)(WpCharTable, std::uint8_t, std::uint8_t),
                 std::span<const PairCase> cases) {
  for (const PairCase& c : cases) {
    EXPECT_EQ(map(c.table, static_cast<std::uint8_t>(c.set), static_cast<std::uint8_t>(c.number)),
              c.expected)
        << Name(c.table) << " (" << c.set << ", " << c.number << ")";
  }
}

// Characters whose Unicode names are known, a few from every set that has
// any, in both generations where the sets agree.
TEST(WpCharToUnicode, KnownCharactersOfEverySet) {
  const PairCase cases[] = {
      {WpCharTable::kWp6, 0, 65, U'A'},
      {WpCharTable::kWp6, 0, 32, U' '},
      {WpCharTable::kWp6, 1, 77, U'ã'},  // LATIN SMALL LETTER A WITH TILDE
      {WpCharTable::kWp6, 1, 76, U'Ã'},  // LATIN CAPITAL LETTER A WITH TILDE
      {WpCharTable::kWp6, 1, 83, U'õ'},
      {WpCharTable::kWp6, 1, 82, U'Õ'},
      {WpCharTable::kWp6, 1, 39, U'ç'},
      {WpCharTable::kWp6, 1, 23, U'ß'},
      {WpCharTable::kWp6, 1, 166, U'Œ'},
      {WpCharTable::kWp6, 2, 115, U'ʃ'},  // LATIN SMALL LETTER ESH (phonetic)
      {WpCharTable::kWp6, 3, 8, U'─'},    // BOX DRAWINGS LIGHT HORIZONTAL
      {WpCharTable::kWp6, 3, 29, U'╬'},
      {WpCharTable::kWp6, 4, 33, U'–'},  // EN DASH
      {WpCharTable::kWp6, 4, 34, U'—'},  // EM DASH
      {WpCharTable::kWp6, 4, 32, U'“'},
      {WpCharTable::kWp6, 4, 31, U'”'},
      {WpCharTable::kWp6, 4, 72, U'€'},
      {WpCharTable::kWp6, 4, 41, U'™'},
      {WpCharTable::kWp6, 5, 7, U'☺'},
      {WpCharTable::kWp6, 6, 2, U'≤'},
      {WpCharTable::kWp6, 6, 19, U'∞'},
      {WpCharTable::kWp6, 7, 4, U'√'},
      {WpCharTable::kWp6, 8, 1, U'α'},  // GREEK SMALL LETTER ALPHA
      {WpCharTable::kWp6, 8, 50, U'Ω'},
      {WpCharTable::kWp6, 9, 0, U'א'},    // HEBREW LETTER ALEF
      {WpCharTable::kWp6, 10, 14, U'Ж'},  // CYRILLIC CAPITAL LETTER ZHE
      {WpCharTable::kWp6, 10, 15, U'ж'},
      {WpCharTable::kWp6, 11, 0, U'｡'},   // HALFWIDTH IDEOGRAPHIC FULL STOP
      {WpCharTable::kWp6, 12, 33, U'ཀ'},  // TIBETAN LETTER KA
      {WpCharTable::kWp6, 14, 28, U'°'},
      {WpCharTable::kWp5, 1, 77, U'ã'},
      {WpCharTable::kWp5, 1, 82, U'Õ'},
      {WpCharTable::kWp5, 3, 9, U'│'},
      {WpCharTable::kWp5, 4, 72, U'€'},
      {WpCharTable::kWp5, 5, 0, U'♥'},  // the 5.x suits are black, the 6.0 ones white
      {WpCharTable::kWp6, 5, 0, U'♡'},
      {WpCharTable::kWp5, 8, 1, U'α'},
      {WpCharTable::kWp5, 8, 45, U'ϕ'},  // GREEK PHI SYMBOL
      {WpCharTable::kWp5, 9, 25, U'ש'},
      {WpCharTable::kWp5, 10, 14, U'Ж'},
  };
  ExpectPairs(wp::WpCharToUnicode, cases);
}

// Pairs without a character of their own: unknown ones, combining marks
// that are not accents, wide characters, sequences, sets past the tables.
TEST(WpCharToUnicode, PairsWithoutACharacter) {
  const struct {
    WpCharTable table;
    int set, number;
  } cases[] = {
      {WpCharTable::kWp6, 0, 0},    {WpCharTable::kWp6, 0, 127},
      {WpCharTable::kWp6, 0, 255},  {WpCharTable::kWp6, 1, 255},
      {WpCharTable::kWp6, 1, 212},  // D with macron: two characters
      {WpCharTable::kWp6, 1, 4},    // a stroke overlay, combining only
      {WpCharTable::kWp6, 3, 200},  {WpCharTable::kWp6, 13, 0},
      {WpCharTable::kWp5, 11, 10},  // full-width kana
      {WpCharTable::kWp5, 12, 40},  {WpCharTable::kWp6, 15, 1},
      {WpCharTable::kWp5, 255, 65},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::WpCharToUnicode(c.table, static_cast<std::uint8_t>(c.set),
                                  static_cast<std::uint8_t>(c.number)),
              char32_t{0})
        << Name(c.table) << " (" << c.set << ", " << c.number << ")";
  }
}

// WordPerfect's stand-alone accents are shown by their spacing forms.
TEST(WpCharToUnicode, AccentsTakeTheirSpacingForms) {
  const struct {
    int number;
    char32_t expected;
  } cases[] = {
      {0, U'`'},
      {2, U'˜'},
      {3, U'ˆ'},
      {6, U'´'},
      {7, U'¨'},
      {8, U'¯'},
      {15, U'˙'},
      {16, U'˝'},
      {17, U'¸'},
      {18, U'˛'},
      {19, U'ˇ'},
      {22, U'˘'},
      // Marks with no spacing form of their own take the nearest one.
      {9, U'ʼ'},
      {10, U'ʼ'},
      {12, U','},
      {13, U'ʼ'},
  };
  for (const WpCharTable table : kTables) {
    for (const auto& c : cases) {
      EXPECT_EQ(wp::WpCharToUnicode(table, 1, static_cast<std::uint8_t>(c.number)), c.expected)
          << Name(table) << " set 1 number " << c.number;
    }
  }
}

// True for characters that are not one column wide on a terminal whatever
// the terminal's Unicode version: controls, surrogates, private use,
// combining marks, wide and full-width ranges.
bool NeverOneColumn(char32_t c) {
  const std::pair<char32_t, char32_t> ranges[] = {
      {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},    {0x0300, 0x036F},
      {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},    {0x05C1, 0x05C2},
      {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},    {0x064B, 0x065F},
      {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},    {0x0F18, 0x0F19},
      {0x0F35, 0x0F35},   {0x0F37, 0x0F37},   {0x0F39, 0x0F39},    {0x0F71, 0x0F7E},
      {0x0F80, 0x0F84},   {0x0F86, 0x0F87},   {0x0F8D, 0x0FBC},    {0x1100, 0x115F},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},    {0x20D0, 0x20FF},
      {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},    {0x4E00, 0x9FFF},
      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xD800, 0xDFFF},    {0xE000, 0xF8FF},
      {0xF900, 0xFAFF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},    {0xFE30, 0xFE4F},
      {0xFEFF, 0xFEFF},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},    {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}, {0xF0000, 0x10FFFF},
  };
  for (const auto& [first, last] : ranges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

// A UTF-8 locale of this thread for wcwidth while it lives, when the
// system has one.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (locale_ != nullptr) previous_ = ::uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == nullptr) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  bool active() const { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

TEST(WpCharToUnicode, EveryEntryTakesOneColumn) {
  const Utf8Locale utf8;
  int entries = 0;
  int faults = 0;
  for (const WpCharTable table : kTables) {
    for (int set = 0; set < 256; ++set) {
      for (int number = 0; number < 256; ++number) {
        const char32_t c = wp::WpCharToUnicode(table, static_cast<std::uint8_t>(set),
                                               static_cast<std::uint8_t>(number));
        if (c == 0) continue;
        ++entries;
        const bool bad = NeverOneColumn(c) || c > 0x10FFFF ||
                         (utf8.active() && ::wcwidth(static_cast<wchar_t>(c)) != 1);
        if (bad && ++faults <= 20) {
          ADD_FAILURE() << Name(table) << " (" << set << ", " << number << ") = U+" << std::hex
                        << static_cast<std::uint32_t>(c) << std::dec;
        }
      }
    }
  }
  EXPECT_EQ(faults, 0);
  // Most of the sets' characters are there: a broken generation (an empty
  // or shifted table) would not pass this with the checks above.
  EXPECT_GT(entries, 3000);
}

// Where the screen table of code page 437 has a character for a pair, the
// Unicode table names the same one, but for the few pairs that code page
// 437 could only show by a look-alike.
TEST(WpCharToUnicode, AgreesWithTheScreenTable) {
  const std::set<std::pair<int, int>> look_alikes = {
      {0, 255},  // a blank of its own in WordPerfect, no-break space on screen
      {1, 139},  // ij ligature shown as y with diaeresis
      {4, 0},   {5, 10}, {5, 17}, {6, 27}, {6, 28},
      {6, 29},  {6, 30}, {6, 31}, {8, 17},  // small theta shown as capital
      {8, 25},                              // mu shown as the micro sign
  };
  const std::set<std::pair<int, int>> wp6_only = {{5, 0}, {5, 1}, {5, 2}, {5, 3}};  // white suits
  const std::set<std::pair<int, int>> wp5_only = {{8, 45}};  // phi symbol for small phi
  for (const WpCharTable table : kTables) {
    const auto& own = table == WpCharTable::kWp6 ? wp6_only : wp5_only;
    int compared = 0;
    for (int set = 0; set < 9; ++set) {
      for (int number = 0; number < 256; ++number) {
        const auto s = static_cast<std::uint8_t>(set);
        const auto n = static_cast<std::uint8_t>(number);
        const std::uint8_t screen = wp::MapChar(s, n);
        if (screen == wp::kUnmappedChar || look_alikes.count({set, number}) != 0 ||
            own.count({set, number}) != 0) {
          continue;
        }
        ++compared;
        EXPECT_EQ(wp::WpCharToUnicode(table, s, n), wp::Cp437ToUnicode(screen))
            << Name(table) << " (" << set << ", " << number << ")";
      }
    }
    EXPECT_GT(compared, 140) << Name(table);
  }
}

// The whole text of a pair: marks kept, several code points, wide
// characters, with the columns each takes.
TEST(WpCharText, TextAndWidthOfEveryKindOfCharacter) {
  const struct {
    WpCharTable table;
    int set, number;
    std::u32string text;
    int width;
  } cases[] = {
      {WpCharTable::kWp6, 0, 65, U"A", 1},
      {WpCharTable::kWp5, 0, 65, U"A", 1},
      {WpCharTable::kWp6, 1, 77, U"ã", 1},
      // Overlay marks: no spacing form, kept as marks of no column.
      {WpCharTable::kWp6, 1, 4, U"\u0335", 0},
      {WpCharTable::kWp5, 1, 4, U"\u0335", 0},
      {WpCharTable::kWp6, 1, 5, U"\u0338", 0},
      {WpCharTable::kWp6, 1, 20, U"\u0337", 0},
      {WpCharTable::kWp5, 1, 20, U"\u0337", 0},
      // A stand-alone accent keeps its spacing form.
      {WpCharTable::kWp6, 1, 0, U"`", 1},
      // Two characters in one: ʼN.
      {WpCharTable::kWp6, 1, 156, U"\u02BCN", 2},
      {WpCharTable::kWp5, 1, 156, U"\u02BCN", 2},
      // D with macron: the mark follows its letter.
      {WpCharTable::kWp6, 1, 212, U"D\u0304", 1},
      {WpCharTable::kWp5, 1, 212, U"D\u0304", 1},
      // Kana: wide hiragana in 5.x, half-width katakana in 6.0.
      {WpCharTable::kWp5, 11, 40, U"て", 2},
      {WpCharTable::kWp5, 11, 0, U"ぁ", 2},
      {WpCharTable::kWp6, 11, 40, U"ﾉ", 1},
      // Hebrew points.
      {WpCharTable::kWp6, 9, 40, U"\u05B8", 0},
      {WpCharTable::kWp5, 9, 45, U"\u05BD", 0},
      // Arabic: a letter, and marks alone or on a ligature.
      {WpCharTable::kWp6, 13, 60, U"ب", 1},
      {WpCharTable::kWp5, 13, 54, U"ب", 1},
      {WpCharTable::kWp5, 13, 30, U"\u064B\u0651", 0},
      {WpCharTable::kWp5, 13, 178, U"\uFEFB\u064B", 1},
      // Tibetan: a letter, stacks of subjoined letters, vowel signs alone,
      // two marks side by side.
      {WpCharTable::kWp6, 12, 33, U"ཀ", 1},
      {WpCharTable::kWp6, 12, 63, U"\u0F62\u0F90", 1},
      {WpCharTable::kWp6, 12, 122, U"\u0F62\u0F90\u0FB1", 1},
      {WpCharTable::kWp6, 12, 216, U"\u0F71\u0F74", 0},
      {WpCharTable::kWp6, 12, 201, U"\u0F04\u0F05", 2},
      // Cyrillic with an accent: 5.x writes it as letter and mark.
      {WpCharTable::kWp5, 10, 110, U"\u0410\u0301", 1},
      {WpCharTable::kWp6, 10, 110, U"\u047A", 1},
  };
  for (const auto& c : cases) {
    const wp::WpText got = wp::WpCharText(c.table, static_cast<std::uint8_t>(c.set),
                                          static_cast<std::uint8_t>(c.number));
    const std::string where = std::string(Name(c.table)) + " (" + std::to_string(c.set) + ", " +
                              std::to_string(c.number) + ")";
    EXPECT_EQ(got.View(), c.text) << where;
    EXPECT_EQ(got.width, c.width) << where;
  }
}

// Pairs without any text: unknown ones (wpd2text's blank), the user sets of
// 5.x, sets past the tables.
TEST(WpCharText, PairsWithoutText) {
  const PairCase cases[] = {
      {WpCharTable::kWp6, 0, 0, 0},   {WpCharTable::kWp6, 13, 0, 0},
      {WpCharTable::kWp5, 12, 33, 0}, {WpCharTable::kWp5, 12, 63, 0},
      {WpCharTable::kWp6, 15, 1, 0},  {WpCharTable::kWp5, 255, 65, 0},
  };
  for (const PairCase& c : cases) {
    const wp::WpText got = wp::WpCharText(c.table, static_cast<std::uint8_t>(c.set),
                                          static_cast<std::uint8_t>(c.number));
    EXPECT_TRUE(got.empty()) << Name(c.table) << " (" << c.set << ", " << c.number << ")";
    EXPECT_EQ(got.width, 0);
  }
}

// The one-column character of today's screen cells is the text of every
// pair whose text is one code point of one column, and nothing else.
TEST(WpCharText, OneColumnCharactersAreTheTextsOfOneColumn) {
  int texts = 0;
  int longer = 0;
  for (const WpCharTable table : kTables) {
    for (int set = 0; set < wp::kWpUnicodeSets; ++set) {
      for (int number = 0; number < 256; ++number) {
        const auto s = static_cast<std::uint8_t>(set);
        const auto n = static_cast<std::uint8_t>(number);
        const wp::WpText text = wp::WpCharText(table, s, n);
        const char32_t single = text.count == 1 && text.width == 1 ? text.code_points[0] : 0;
        EXPECT_EQ(wp::WpCharToUnicode(table, s, n), single)
            << Name(table) << " (" << set << ", " << number << ")";
        EXPECT_LE(text.width, 2);
        EXPECT_LE(text.count, wp::kWpCharTextMax);
        if (!text.empty()) ++texts;
        if (text.count > 1) ++longer;
      }
    }
  }
  // Far more pairs have a text than a one-column character, and texts of
  // several code points are kept.
  EXPECT_GT(texts, 4000);
  EXPECT_GT(longer, 150);
}

TEST(WpCellChar, TheTableFirstThenTheScreenTable) {
  const PairCase cases[] = {
      {WpCharTable::kWp6, 1, 77, U'ã'},        // not in code page 437
      {WpCharTable::kWp6, 1, 139, U'ĳ'},       // the table, not the screen's look-alike
      {WpCharTable::kWp6, 0, 255, U'\u00A0'},  // no table entry: the screen byte 255
      {WpCharTable::kWp6, 0, 5, U'¿'},         // neither
      {WpCharTable::kWp5, 12, 1, U'¿'},       {WpCharTable::kWp6, 15, 65, U'¿'},  // past the tables
      {WpCharTable::kWp5, 200, 200, U'¿'},
  };
  ExpectPairs(wp::WpCellChar, cases);
}

TEST(Wp6DefaultCellChar, TheSingleByteLetters) {
  std::u32string got;
  for (int byte = 0x01; byte <= 0x20; ++byte) {
    got.push_back(wp::Wp6DefaultCellChar(static_cast<std::uint8_t>(byte)));
  }
  EXPECT_EQ(got, U"åÅæÆäÄáàâãÃçÇëéÉèêíñÑøØõÕöÖüÜúùß");
  EXPECT_EQ(wp::Wp6DefaultCellChar(0x00), U'¿');
  EXPECT_EQ(wp::Wp6DefaultCellChar(0x21), U'¿');
}

TEST(FoldCase, UpperCaseLettersOfTheTables) {
  const struct {
    char32_t in, out;
  } cases[] = {
      {U'A', U'a'}, {U'Z', U'z'}, {U'a', U'a'}, {U'@', U'@'}, {U'[', U'['}, {U'Ã', U'ã'},
      {U'Õ', U'õ'}, {U'Ç', U'ç'}, {U'É', U'é'}, {U'Ø', U'ø'}, {U'Œ', U'œ'}, {U'Ł', U'ł'},
      {U'Ω', U'ω'}, {U'Σ', U'σ'}, {U'Ж', U'ж'}, {U'Ё', U'ё'}, {U'ã', U'ã'}, {U'ß', U'ß'},
      {U'×', U'×'}, {U'─', U'─'}, {U'İ', U'İ'},  // lower case of two characters: left alone
      {U' ', U' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::FoldCase(c.in), c.out) << "U+" << std::hex << static_cast<std::uint32_t>(c.in);
  }
}

TEST(FoldCase, EveryCharacterOfTheTablesFoldsToAFixedPoint) {
  for (const WpCharTable table : kTables) {
    for (int set = 0; set < wp::kWpUnicodeSets; ++set) {
      for (int number = 0; number < 256; ++number) {
        const char32_t c = wp::WpCellChar(table, static_cast<std::uint8_t>(set),
                                          static_cast<std::uint8_t>(number));
        const char32_t folded = wp::FoldCase(c);
        EXPECT_EQ(wp::FoldCase(folded), folded)
            << Name(table) << " (" << set << ", " << number << ")";
      }
    }
  }
}

}  // namespace
