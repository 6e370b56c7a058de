#include "formats/charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The screen table as published, one row per character set, in the form
// "number->screen ...". Pairs not listed show as 168.
const std::pair<int, const char*> kPublishedSets[] = {
    {0, "255->255"},
    {1,
     "23->225 27->160 29->131 30->142 31->132 33->133 34->143 35->134 36->146 37->145 "
     "38->128 39->135 40->144 41->130 43->136 45->137 47->138 49->161 51->140 53->139 "
     "55->141 56->165 57->164 59->162 61->147 62->153 63->148 65->149 67->163 69->150 "
     "70->154 71->129 73->151 139->152"},
    {3,
     "0->176 1->177 2->178 3->219 4->221 5->223 6->222 7->220 8->196 9->179 10->218 "
     "11->191 12->217 13->192 14->195 15->194 16->180 17->193 18->197 19->205 20->186 "
     "21->201 22->187 23->188 24->200 25->204 26->203 27->185 28->202 29->206 30->213 "
     "31->184 32->190 33->212 34->214 35->183 36->189 37->211 38->198 39->210 40->181 "
     "41->208 42->199 43->209 44->182 45->207 46->215 47->216"},
    {4,
     "0->7 1->9 2->254 5->20 6->21 7->173 9->174 10->175 11->156 12->157 13->158 14->159 "
     "15->166 16->167 17->171 18->172 19->155 20->253 21->252"},
    {5,
     "0->3 1->4 2->5 3->6 4->11 5->12 6->15 7->1 8->2 9->13 10->14 11->22 12->127 13->19 "
     "15->23 16->169 17->28 18->8 19->10"},
    {6,
     "1->241 2->243 3->242 8->246 13->247 14->240 16->239 19->236 20->170 21->26 22->27 "
     "23->24 24->25 25->29 26->18 27->16 28->17 29->30 30->31 31->249 32->250 36->248"},
    {7, "0->244 1->245 4->251"},
    {8,
     "1->224 6->226 9->235 11->238 17->233 25->230 33->227 36->228 37->229 41->231 "
     "44->232 45->237 50->234"},
};

std::map<std::pair<int, int>, int> PublishedTable() {
  std::map<std::pair<int, int>, int> table;
  for (const auto& [set, row] : kPublishedSets) {
    std::istringstream in(row);
    int number = 0;
    int screen = 0;
    char arrow1 = 0;
    char arrow2 = 0;
    while (in >> number >> arrow1 >> arrow2 >> screen) table[{set, number}] = screen;
  }
  return table;
}

TEST(MapChar, EveryPublishedEntryAndNothingElse) {
  const auto table = PublishedTable();
  const std::map<int, int> entries_per_set = {{0, 1},  {1, 34}, {3, 48}, {4, 19},
                                              {5, 19}, {6, 22}, {7, 3},  {8, 13}};
  std::map<int, int> counted;
  for (const auto& entry : table) ++counted[entry.first.first];
  ASSERT_EQ(counted, entries_per_set);

  // Every pair of bytes: the listed ones map, all others (sets 2 and 9 to
  // 255 wholly) give the inverted question mark.
  int mismatches = 0;
  for (int set = 0; set < 256; ++set) {
    for (int number = 0; number < 256; ++number) {
      const auto it = table.find({set, number});
      const int expected = it == table.end() ? 168 : it->second;
      const int got =
          wp::MapChar(static_cast<std::uint8_t>(set), static_cast<std::uint8_t>(number));
      if (got != expected && ++mismatches <= 20) {
        ADD_FAILURE() << "MapChar(" << set << ", " << number << ") = " << got << ", expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(MapChar, NamedEdgeCases) {
  const struct {
    int set, number, screen;
  } cases[] = {
      {1, 23, 225}, {1, 24, 168},  {0, 65, 168},  {0, 255, 255},   {0, 0, 168},
      {2, 0, 168},  {2, 255, 168}, {9, 0, 168},   {255, 255, 168}, {5, 18, 8},
      {5, 19, 10},  {5, 12, 127},  {1, 139, 152}, {8, 50, 234},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wp::MapChar(static_cast<std::uint8_t>(c.set), static_cast<std::uint8_t>(c.number)),
              c.screen)
        << c.set << "," << c.number;
  }
}

TEST(Wp6DefaultChars, EveryByteGivesItsSetOneNumberAndScreenByte) {
  const struct {
    int byte, set1, screen;
  } cases[] = {
      {0x01, 35, 134}, {0x02, 34, 143}, {0x03, 37, 145}, {0x04, 36, 146}, {0x05, 31, 132},
      {0x06, 30, 142}, {0x07, 27, 160}, {0x08, 33, 133}, {0x09, 29, 131}, {0x0A, 77, 168},
      {0x0B, 76, 168}, {0x0C, 39, 135}, {0x0D, 38, 128}, {0x0E, 45, 137}, {0x0F, 41, 130},
      {0x10, 40, 144}, {0x11, 47, 138}, {0x12, 43, 136}, {0x13, 49, 161}, {0x14, 57, 164},
      {0x15, 56, 165}, {0x16, 81, 168}, {0x17, 80, 168}, {0x18, 83, 168}, {0x19, 82, 168},
      {0x1A, 63, 148}, {0x1B, 62, 153}, {0x1C, 71, 129}, {0x1D, 70, 154}, {0x1E, 67, 163},
      {0x1F, 73, 151}, {0x20, 23, 225},
  };
  for (const auto& c : cases) {
    const auto byte = static_cast<std::uint8_t>(c.byte);
    EXPECT_EQ(wp::Wp6DefaultChars[byte], c.set1) << c.byte;
    EXPECT_EQ(wp::MapChar(1, wp::Wp6DefaultChars[byte]), c.screen) << c.byte;
    EXPECT_EQ(wp::MapWp6DefaultChar(byte), c.screen) << c.byte;
  }
}

TEST(Wp6DefaultChars, BytesOutsideTheRangeAreUnmapped) {
  for (int byte : {0x00, 0x21, 0x41, 0x7F, 0x80, 0xFF}) {
    EXPECT_EQ(wp::MapWp6DefaultChar(static_cast<std::uint8_t>(byte)), 168) << byte;
  }
}

TEST(Cp437ToUnicode, ControlBytesShowTheirGlyphs) {
  const char32_t glyphs[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
      U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
      U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
  };
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(wp::Cp437ToUnicode(static_cast<std::uint8_t>(byte)), glyphs[byte]) << byte;
  }
  EXPECT_EQ(wp::Cp437ToUnicode(0x10), U'\u25BA');
  EXPECT_EQ(wp::Cp437ToUnicode(0x7F), U'⌂');
}

TEST(Cp437ToUnicode, PrintableAsciiIsItselfAndTheUpperHalfIsCodePage437) {
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    EXPECT_EQ(wp::Cp437ToUnicode(static_cast<std::uint8_t>(byte)), static_cast<char32_t>(byte));
  }
  const std::pair<int, char32_t> upper[] = {
      {0x80, U'Ç'}, {0x81, U'ü'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0x9F, U'ƒ'},      {0xA8, U'¿'},
      {0xA9, U'⌐'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC5, U'┼'},      {0xCE, U'╬'},
      {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xE6, U'µ'},      {0xEE, U'ε'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFC, U'ⁿ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, scalar] : upper) {
    EXPECT_EQ(wp::Cp437ToUnicode(static_cast<std::uint8_t>(byte)), scalar) << byte;
  }
}

TEST(Cp437ToUnicode, NoByteBecomesAControlCharacterAndBytesStayApart) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = wp::Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << byte;
    EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << byte;
    seen.insert(c);
  }
  // Only 0x00 shares its glyph, the blank, with 0x20.
  EXPECT_EQ(seen.size(), 255u);
}

TEST(AppendUtf8, EncodesEveryLengthAndReplacesNonScalars) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {0x00A0, "\xC2\xA0"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x25BA, "\xE2\x96\xBA"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [scalar, bytes] : cases) {
    std::string out = "x";
    wp::AppendUtf8(out, scalar);
    EXPECT_EQ(out, "x" + bytes) << static_cast<unsigned>(scalar);
  }
}

TEST(DecodeUtf8At, WellFormedSequencesOnlyAndWhatCutsThemShort) {
  struct Case {
    std::string bytes;  // decoded at 1, after a leading "x"
    char32_t value;
    std::size_t length;
    bool cut_short;
  };
  const Case cases[] = {
      {"A", U'A', 1, false},
      {std::string(1, '\0'), 0, 1, false},
      {"\xC2\x80", 0x80, 2, false},  // C1 controls are well-formed
      {"\xDF\xBF", 0x7FF, 2, false},
      {"\xE0\xA0\x80", 0x800, 3, false},
      {"\xED\x9F\xBF", 0xD7FF, 3, false},
      {"\xEE\x80\x80", 0xE000, 3, false},
      {"\xF0\x90\x80\x80", 0x10000, 4, false},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, false},
      {"\xE2\x96\xBA"
       "B",
       0x25BA, 3, false},     // what follows is not read
      {"\x80", 0, 0, false},  // stray continuation byte
      {"\xBF\xBF", 0, 0, false},
      {"\xC0\x80", 0, 0, false},  // overlong
      {"\xC1\xBF", 0, 0, false},
      {"\xE0\x9F\xBF", 0, 0, false},
      {"\xF0\x8F\xBF\xBF", 0, 0, false},
      {"\xED\xA0\x80", 0, 0, false},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0, false},
      {"\xFF", 0, 0, false},
      {"\xC2"
       "A",
       0, 0, false},  // a continuation byte missing
      {"\xE2\x96"
       "A",
       0, 0, false},
      {"\xF0\x90\x80"
       "A",
       0, 0, false},
      {"\xC2", 0, 0, true},  // the span ends mid-sequence
      {"\xE2\x96", 0, 0, true},
      {"\xF0\x90\x80", 0, 0, true},
      {"\xE0", 0, 0, true},
      {"\xE0\x80", 0, 0, false},  // no longer a prefix of one
      {"\xF4\x90", 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::string text = "x" + c.bytes;
    const wp::Utf8Sequence s = wp::DecodeUtf8At(std::string_view(text), 1);
    EXPECT_EQ(s.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(s.cut_short, c.cut_short) << testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(s.value, c.value) << testing::PrintToString(c.bytes);
    }
  }
}

}  // namespace
