// WordPerfect characters on rendered pages: every character of the sets a
// document names lands in one cell as itself, in 6.0 and in 5.x documents,
// and lines wrap where they would with plain letters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using ::testing::ElementsAreArray;
using wp::Bytes;

enum class Gen { k6, k5 };

// Document text from a small notation: "{set,number}" is an extended
// character of the generation, "\n" a hard return, a blank a space; other
// characters stand for themselves.
Bytes Text(Gen gen, std::string_view notation) {
  Bytes out;
  std::size_t i = 0;
  while (i < notation.size()) {
    const char c = notation[i];
    if (c == '{') {
      const std::size_t comma = notation.find(',', i);
      const std::size_t close = notation.find('}', i);
      const auto set =
          static_cast<std::uint8_t>(std::stoi(std::string(notation.substr(i + 1, comma - i - 1))));
      const auto number = static_cast<std::uint8_t>(
          std::stoi(std::string(notation.substr(comma + 1, close - comma - 1))));
      const Bytes code =
          gen == Gen::k6 ? wptest::Wp6Char(set, number) : wptest::Wp5Char(set, number);
      out.insert(out.end(), code.begin(), code.end());
      i = close + 1;
      continue;
    }
    if (gen == Gen::k6) {
      const Bytes b = wptest::Wp6Text(std::string_view(&c, 1));
      out.insert(out.end(), b.begin(), b.end());
    } else {
      const Bytes b = wptest::Wp5Text(std::string_view(&c, 1));
      out.insert(out.end(), b.begin(), b.end());
    }
    ++i;
  }
  return out;
}

Bytes File(Gen gen, const Bytes& text) {
  return gen == Gen::k6 ? wptest::Wp6Builder().Document(text).Build()
                        : wptest::Wp5Builder().Document(text).Build();
}

std::vector<std::string> Rows(Gen gen, std::string_view notation, int line_width = 75) {
  wptest::RenderOptions options;
  options.line_width = line_width;
  const auto doc = wptest::RenderFile(File(gen, Text(gen, notation)), options);
  EXPECT_TRUE(doc.started);
  return doc.AllRows();
}

// Characters of a UTF-8 text: its bytes that do not continue a sequence.
std::size_t Characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

const char* Name(Gen gen) {
  return gen == Gen::k6 ? "6.0" : "5.x";
}

// One page holding characters of several sets, row for row; the sets named
// here agree between the generations.
TEST(CharsetPage, CharactersOfSeveralSetsRowForRow) {
  const char* const document =
      "Portugu{1,43}s: S{1,77}o Jo{1,77}o, a{1,39}{1,83}es, {1,76}NGULO {1,82}\n"
      "Greek: {8,1}{8,3}{8,7} {8,50}, Cyrillic: {10,14}{10,15}\n"
      "Typography: {4,32}quoted{4,31} {4,33} {4,34} 5{4,72} x{4,41}\n"
      "Box and maths: {3,9}{3,8}{3,12} {6,2} {6,19} {7,4}\n"
      "Hebrew: {9,0}{9,25}, in code page 437 too: {1,23}{1,27}{4,11}\n"
      "Nothing to show: [{0,5}] [{15,1}]\n";
  const std::vector<std::string> expected = {
      "Português: São João, ações, ÃNGULO Õ",  "Greek: αβγ Ω, Cyrillic: Жж",
      "Typography: “quoted” – — 5€ x™",        "Box and maths: │─┘ ≤ ∞ √",
      "Hebrew: אש, in code page 437 too: ßá£", "Nothing to show: [¿] [¿]",
  };
  for (const Gen gen : {Gen::k6, Gen::k5}) {
    EXPECT_THAT(Rows(gen, document), ElementsAreArray(expected)) << Name(gen);
  }
}

// The sets the generations number differently.
TEST(CharsetPage, GenerationsKeepTheirOwnSets) {
  const struct {
    Gen gen;
    const char* notation;
    const char* row;
  } cases[] = {
      {Gen::k6, "{5,0}{5,3}", "♡♤"},                            // white suits in 6.0
      {Gen::k5, "{5,0}{5,3}", "♥♠"},                            // black ones in 5.x
      {Gen::k6, "{2,115}", "ʃ"},                                // 6.0 set 2: phonetic
      {Gen::k5, "{2,115}", "¿"},     {Gen::k6, "{11,5}", "ｦ"},  // half-width kana
      {Gen::k5, "{11,5}", "\u3053"},                            // full-width kana, two columns
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Rows(c.gen, c.notation), ElementsAreArray({std::string(c.row)}))
        << Name(c.gen) << " " << c.notation;
  }
}

// A character is one column: lines of extended characters wrap exactly as
// the same lines of plain letters do.
TEST(CharsetPage, LinesWrapAsWithPlainLetters) {
  const char* const letters =
      "{1,77}{1,77}{1,77} {8,1}{8,1}{8,1}{8,1} {10,14}{10,14} "
      "{4,34}{4,34}{4,34}{4,34}{4,34} {1,83} {9,0}{9,0}{9,0}";
  const char* const plain = "aaa bbbb cc ddddd e fff";
  for (const Gen gen : {Gen::k6, Gen::k5}) {
    for (const int width : {4, 6, 9, 12}) {
      const auto rows = Rows(gen, letters, width);
      const auto reference = Rows(gen, plain, width);
      ASSERT_EQ(rows.size(), reference.size()) << Name(gen) << " width " << width;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Characters(rows[i]), reference[i].size())
            << Name(gen) << " width " << width << " row " << i;
      }
    }
  }
}

// Every character whole: a letter with its marks, a character of several
// code points, a wide character, a right-to-left letter; a mark alone joins
// the character before it. The classic layout keeps one-column forms.
TEST(CharsetPage, CharactersKeepTheirWholeText) {
  const struct {
    Gen gen;
    const char* notation;
    const char* row;
    const char* classic;
  } cases[] = {
      {Gen::k5, "a{1,4}b", "a\u0335b", "a¿b"},                   // a combining mark alone
      {Gen::k6, "{1,4}x", "\u0335x", "¿x"},                      // ... with nothing before it
      {Gen::k5, "{1,212}", "D\u0304", "¿"},                      // a letter and its mark
      {Gen::k5, "{1,156}", "\u02BCN", "¿"},                      // two letters
      {Gen::k5, "{11,0}{11,1}x", "\u3041\u3043x", "¿¿x"},        // wide
      {Gen::k6, "{5,31}.", "\u231A.", "¿."},                     // wide
      {Gen::k6, "{9,0}{9,25}", "\u05D0\u05E9", "\u05D0\u05E9"},  // right to left
      {Gen::k6, "{12,100}{12,200}", "\u0F55\u0FB1\u0F05", "¿\u0F05"},
  };
  for (const auto& c : cases) {
    for (const bool classic : {false, true}) {
      wptest::RenderOptions options;
      options.classic = classic;
      const auto doc = wptest::RenderFile(File(c.gen, Text(c.gen, c.notation)), options);
      EXPECT_THAT(doc.AllRows(), ElementsAreArray({std::string(classic ? c.classic : c.row)}))
          << Name(c.gen) << " " << c.notation << (classic ? " classic" : "");
    }
  }
}

// A wide character takes two columns of the line: lines wrap as with two
// letters for each, and one that finds a single column left goes whole to
// the next line, even where a word is cut.
TEST(CharsetPage, WideCharactersTakeTwoColumns) {
  const struct {
    const char* notation;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {"abc {11,0}{11,1} cd", 11, {"abc \u3041\u3043 cd"}},
      {"abc {11,0}{11,1} cd", 10, {"abc \u3041\u3043", "cd"}},
      {"abcdef {11,0}{11,1}{11,2}", 10, {"abcdef", "\u3041\u3043\u3045"}},
      {"{11,0}{11,1}{11,2}{11,3}{11,4}{11,5}", 11, {"\u3041\u3043\u3045\u3047\u3049", "\u3053"}},
      {"a{11,0}{11,1}{11,2}{11,3}{11,4}{11,5}", 10, {"a\u3041\u3043\u3045\u3047", "\u3049\u3053"}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(Rows(Gen::k5, c.notation, c.width), ElementsAreArray(c.rows))
        << c.notation << " width " << c.width;
  }
}

// A word after nothing but the spaces of tabs goes whole to the next line
// when it fits there; the classic layout cuts it at the line's end.
TEST(CharsetPage, AWordAfterTabsIsNotCut) {
  const Bytes tabs = wptest::Concat({wptest::Wp5Tab(0), wptest::Wp5Tab(0), wptest::Wp5Tab(0)});
  const Bytes text = wptest::Concat({tabs, wptest::Wp5Text("Deputy Attorney")});
  for (const bool classic : {false, true}) {
    wptest::RenderOptions options;
    options.line_width = 20;
    options.classic = classic;
    const auto doc = wptest::RenderFile(File(Gen::k5, text), options);
    const std::vector<std::string> expected =
        classic ? std::vector<std::string>{"               Deput", "y Attorney"}
                : std::vector<std::string>{"", "Deputy Attorney"};
    EXPECT_THAT(doc.AllRows(), ElementsAreArray(expected)) << (classic ? "classic" : "");
  }
}

}  // namespace
