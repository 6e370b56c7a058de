// The plain browser's view of a file: lines found as they are needed, bytes
// turned into cells, and its search.
#include "viewer/shell/browser.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "formats/charset.h"
#include "tests/support/run_program.h"

namespace wp::quorvel {
namespace {

std::string Utf8(std::u32string_view cells) {
  std::string out;
  for (char32_t c : cells) AppendUtf8(out, c);
  return out;
}

// Opens `content` written to a file of `dir`.
bool OpenText(const wptest::TempDir& dir, const std::string& content, BrowseText& text) {
  const std::string name = dir / "file.txt";
  wptest::WriteFile(name, content);
  return text.Open(File(::open(name.c_str(), O_RDONLY)));
}

std::vector<std::string> AllLines(BrowseText& text) {
  std::vector<std::string> lines;
  EXPECT_TRUE(text.ReachEnd());
  std::u32string cells;
  for (std::size_t i = 0; i < text.line_count(); ++i) {
    EXPECT_TRUE(text.LineCells(i, cells));
    lines.push_back(Utf8(cells));
  }
  EXPECT_FALSE(text.LineCells(text.line_count(), cells));
  return lines;
}

TEST(BrowseText, LinesOfAFile) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"line ends", "a\nb\n", {"a", "b"}},
      {"no final line end", "a\nb", {"a", "b"}},
      {"an empty file", "", {}},
      {"one empty line", "\n", {""}},
      {"empty lines inside", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"carriage returns before line feeds", "a\r\nb\r\n", {"a", "b"}},
      {"a lone carriage return stays, as its glyph", "a\rb\n", {"a\u266Ab"}},
      {"a long line goes on in the next",
       std::string(2500, 'x') + "\n",
       {std::string(1024, 'x'), std::string(1024, 'x'), std::string(452, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wptest::TempDir dir;
    BrowseText text;
    ASSERT_TRUE(OpenText(dir, c.content, text));
    EXPECT_EQ(AllLines(text), c.lines);
    EXPECT_EQ(text.empty(), c.lines.empty());
  }
}

TEST(BrowseText, LinesAreFoundOnlyAsFarAsNeeded) {
  wptest::TempDir dir;
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\n";
  BrowseText text;
  ASSERT_TRUE(OpenText(dir, content, text));
  std::u32string cells;
  ASSERT_TRUE(text.LineCells(10, cells));
  EXPECT_EQ(Utf8(cells), "line 10");
  EXPECT_FALSE(text.at_end());
  EXPECT_LT(text.known_lines(), 20000u);
  ASSERT_TRUE(text.ReachEnd());
  EXPECT_EQ(text.line_count(), 20000u);
  ASSERT_TRUE(text.LineCells(19999, cells));
  EXPECT_EQ(Utf8(cells), "line 19999");
}

TEST(BrowseText, BytesBecomeCells) {
  struct Case {
    std::string bytes;
    std::u32string cells;
  };
  const Case cases[] = {
      {"a\tb", U"a       b"},
      {"abcdefgh\tz", U"abcdefgh        z"},
      {"\x01\x1b\x7f", U"\u263A\u2190\u2302"},
      {"caf\xC3\xA9", U"caf\u00e9"},          // UTF-8 text
      {"caf\xE9", U"caf\u0398"},              // code page 437 text
      {"\xC3", U"\u251C"},                    // a sequence cut short
      {"\xC2\x85", U"\u252C\u00e0"},          // a C1 control is two bytes of 437
      {"\xE2\x96\xBA", U"\u25BA"},
      {std::string("a\0b", 3), U"a b"},
  };
  for (const Case& c : cases) {
    std::u32string cells;
    LineToCells(c.bytes, cells);
    EXPECT_EQ(cells, c.cells) << c.bytes;
  }
}

TEST(BrowseText, FindIgnoresLetterCaseAndStartsWhereAsked) {
  wptest::TempDir dir;
  std::string content = "Alpha\nbeta alpha\ngamma\n";
  for (int i = 0; i < 3000; ++i) content += "filler line\n";
  content += "the LAST line\n";
  BrowseText text;
  ASSERT_TRUE(OpenText(dir, content, text));
  struct Case {
    std::u32string needle;
    std::size_t line, column;
    bool found;
    std::size_t found_line, found_column;
  };
  const Case cases[] = {
      {U"ALPHA", 0, 0, true, 0, 0},     {U"alpha", 0, 1, true, 1, 5},
      {U"alpha", 1, 6, false, 0, 0},    {U"last LINE", 0, 0, true, 3003, 4},
      {U"delta", 0, 0, false, 0, 0},    {U"", 0, 0, false, 0, 0},
      {U"gamma", 2, 99, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t line = 0, column = 0;
    bool failed = true;
    EXPECT_EQ(text.Find(c.needle, c.line, c.column, line, column, failed), c.found)
        << Utf8(c.needle);
    EXPECT_FALSE(failed);
    if (c.found) {
      EXPECT_EQ(line, c.found_line) << Utf8(c.needle);
      EXPECT_EQ(column, c.found_column) << Utf8(c.needle);
    }
  }
}

}  // namespace
}  // namespace wp::quorvel
