// The screen layer's rules that need no terminal: colour or mono, how an
// attribute is drawn, which character a cell shows, UTF-8 decoding and the
// screen geometry.
#include "viewer/shell/screen.h"

#include <gtest/gtest.h>

#include <clocale>

namespace wp::quorvel {
namespace {

TEST(Colours, MonoOrColour) {
  struct Case {
    std::uint8_t choice;
    bool has_colours;
    bool no_color;
    bool mono;
  };
  const Case cases[] = {
      {kColourAutomatic, true, false, false}, {kColourAutomatic, true, true, true},
      {kColourAutomatic, false, false, true}, {kColourMono, true, false, true},
      {kColourForced, true, true, false},     {kColourForced, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UseMono(c.choice, c.has_colours, c.no_color), c.mono)
        << int(c.choice) << c.has_colours << c.no_color;
  }
}

TEST(Colours, StyleOfAnAttribute) {
  struct Case {
    std::uint8_t attribute;
    bool mono;
    int colours;
    CellStyle style;
  };
  const Case cases[] = {
      // yellow on blue: bright yellow where there are 16 colours, bold otherwise
      {0x1E, false, 256, {3 + 8, 4, false, false, false, false}},
      {0x1E, false, 8, {3, 4, true, false, false, false}},
      {0x24, false, 8, {1, 2, false, false, false, false}},  // red on green
      {0x40, false, 8, {0, 1, false, false, false, false}},  // black on red
      {0x70, true, 0, {-1, -1, false, true, false, false}},  // reverse
      {0x0F, true, 0, {-1, -1, true, false, false, false}},  // bright
      {0x09, true, 0, {-1, -1, true, false, true, false}},   // bright underlined
      {0x07, true, 0, {-1, -1, false, false, false, false}},
      {0x00, true, 0, {-1, -1, false, false, false, true}},  // hidden
      {0xF1, false, 8, {4, 7, false, false, false, false}},  // the blink bit is ignored
  };
  for (const Case& c : cases) {
    const CellStyle style = StyleOf(c.attribute, c.mono, c.colours);
    SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute) << " mono " << c.mono);
    EXPECT_EQ(style.foreground, c.style.foreground);
    EXPECT_EQ(style.background, c.style.background);
    EXPECT_EQ(style.bold, c.style.bold);
    EXPECT_EQ(style.reverse, c.style.reverse);
    EXPECT_EQ(style.underline, c.style.underline);
    EXPECT_EQ(style.invisible, c.style.invisible);
  }
}

TEST(Cells, NoControlCharacterIsEverDrawn) {
  // Widths of characters come from the character type of the locale: take
  // a UTF-8 one for this test.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    char32_t cell;
    bool ascii_only;
    char32_t shown;
  };
  const Case cases[] = {
      {0, false, U' '},        {U'A', false, U'A'},     {0x10, false, 0x25BA},
      {0x1B, false, 0x2190},   {0x7F, false, 0x2302},   {0x85, false, 0xFFFD},
      {0x9F, false, 0xFFFD},   {0xD800, false, 0xFFFD}, {0x110000, false, 0xFFFD},
      {0x00E9, false, 0x00E9}, {0x2500, false, 0x2500}, {0x4E2D, false, 0xFFFD},
      {0x0301, false, 0xFFFD}, {0x10, true, U'?'},      {0x00E9, true, U'?'},
      {U'~', true, U'~'},      {0x1B, true, U'?'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayChar(c.cell, c.ascii_only), c.shown)
        << std::hex << static_cast<unsigned>(c.cell) << " ascii " << c.ascii_only;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cells, Utf8Decoding) {
  struct Case {
    std::string bytes;
    std::u32string text;
  };
  const Case cases[] = {
      {"File: a.wpd", U"File: a.wpd"},
      {"\xC3\xA9t\xC3\xA9", U"\u00e9t\u00e9"},
      {"\xE2\x96\xBA", U"\u25ba"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xE2\x82", U"\uFFFD\uFFFD"},            // cut short
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xFFz", U"a\uFFFDz"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.text) << c.bytes;
}

TEST(Geometry, RowsAndColumnsFromTheTerminal) {
  struct Case {
    int terminal_rows, terminal_columns;
    bool fixed_rows;
    int rows, columns;
  };
  const Case cases[] = {
      {25, 80, false, 25, 80}, {50, 132, false, 50, 132}, {50, 80, true, 25, 80},
      {80, 80, false, 80, 80}, {40, 300, false, 40, 254}, {24, 80, false, 24, 80},
      {24, 80, true, 24, 80},  {12, 40, false, 12, 40},
  };
  for (const Case& c : cases) {
    const ScreenGeometry g = ComputeGeometry(c.terminal_rows, c.terminal_columns, c.fixed_rows);
    EXPECT_EQ(g.rows, c.rows) << c.terminal_rows << "x" << c.terminal_columns;
    EXPECT_EQ(g.columns, c.columns) << c.terminal_rows << "x" << c.terminal_columns;
    EXPECT_EQ(g.text_rows(), c.rows - 2);
  }
}

TEST(Keys, LettersWithoutRegardToCase) {
  EXPECT_TRUE(CharKey(U'q').IsLetter('Q'));
  EXPECT_TRUE(CharKey(U'Q').IsLetter('q'));
  EXPECT_FALSE(CtrlKey('Q').IsLetter('Q'));
  EXPECT_FALSE(CharKey(U'\u00f1').IsLetter('Q'));
}

}  // namespace
}  // namespace wp::quorvel
