// The plain browser's view of a file: lines found as they are needed, bytes
// turned into cells, and its search.
#include "viewer/shell/browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "formats/charset.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_widget_surface.h"
#include "tests/support/viewer_documents.h"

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
      {"caf\xC3\xA9", U"caf\u00e9"},  // UTF-8 text
      {"caf\xE9", U"caf\u0398"},      // code page 437 text
      {"\xC3", U"\u251C"},            // a sequence cut short
      {"\xC2\x85", U"\u252C\u00e0"},  // a C1 control is two bytes of 437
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
      {U"ALPHA", 0, 0, true, 0, 0},   {U"alpha", 0, 1, true, 1, 5},
      {U"alpha", 1, 6, false, 0, 0},  {U"last LINE", 0, 0, true, 3003, 4},
      {U"delta", 0, 0, false, 0, 0},  {U"", 0, 0, false, 0, 0},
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

// ---- the browser on a scripted surface (80 x 25: the text on rows 3 to
// 24 from column 2, the status on row 1) ----

Key K(KeyCode code) {
  return CodeKey(code);
}

std::vector<Key> Typed(std::u32string_view text) {
  std::vector<Key> keys;
  for (char32_t c : text) keys.push_back(CharKey(c));
  return keys;
}

class BrowserOnSurface : public ::testing::Test {
 protected:
  // Browses `content` with `keys`; the outcome.
  BrowseOutcome Browse(const std::string& content, std::vector<Key> keys, bool mono = false,
                       const std::string& name = "notes.txt") {
    wptest::WriteFile(dir_ / name, content);
    surface_ = std::make_unique<wptest::ScriptedWidgetSurface>(25, 80, std::move(keys), mono);
    return BrowsePlain(*surface_, dir_ / name);
  }
  // The screen before key `index` was read (after the keys before it).
  const wptest::ScriptedWidgetSurface::Snapshot& Before(std::size_t index) const {
    return surface_->snapshots().at(index);
  }

  wptest::TempDir dir_;
  std::unique_ptr<wptest::ScriptedWidgetSurface> surface_;
};

TEST_F(BrowserOnSurface, KeysScrollBothWays) {
  std::string text = wptest::NumberedTextLines(100);
  text.insert(text.find("line 002"), std::string(120, 'w') + "END\n");
  const struct {
    Key key;
    const char* position;  // on the status line afterwards
    int row;               // a screen row and how it begins from column 2
    const char* begins;
  } steps[] = {
      {K(KeyCode::kDown), "Line 2  Col 1", 3, "wwww"},
      {K(KeyCode::kPageDown), "Line 24  Col 1", 3, "line 023"},
      {CtrlKey('C'), "Line 46  Col 1", 3, "line 045"},
      {K(KeyCode::kPageUp), "Line 24  Col 1", 3, "line 023"},
      {CharKey('b'), "Line 2  Col 1", 3, "wwww"},
      {K(KeyCode::kEnd), "Line 80  Col 1", 24, "line 100"},
      {K(KeyCode::kDown), "Line 80  Col 1", 24, "line 100"},
      {K(KeyCode::kCtrlHome), "Line 1  Col 1", 3, "line 001"},
      {K(KeyCode::kCtrlEnd), "Line 80  Col 1", 24, "line 100"},
      {K(KeyCode::kHome), "Line 1  Col 1", 3, "line 001"},
      {K(KeyCode::kUp), "Line 1  Col 1", 3, "line 001"},
      {K(KeyCode::kRight), "Line 1  Col 2", 3, "ine 001"},
      {K(KeyCode::kRight), "Line 1  Col 3", 3, "ne 001"},
      {CtrlKey('S'), "Line 1  Col 2", 3, "ine 001"},
      {K(KeyCode::kCtrlRight), "Line 1  Col 12", 4, "wwww"},
      {K(KeyCode::kCtrlLeft), "Line 1  Col 2", 3, "ine 001"},
      {K(KeyCode::kLeft), "Line 1  Col 1", 3, "line 001"},
      {K(KeyCode::kLeft), "Line 1  Col 1", 3, "line 001"},
      {CtrlKey('X'), "Line 2  Col 1", 3, "wwww"},
      {CharKey('k'), "Line 1  Col 1", 3, "line 001"},
      // The viewer's keys, as in less.
      {CharKey('f'), "Line 23  Col 1", 3, "line 022"},
      {CharKey('u'), "Line 12  Col 1", 3, "line 011"},
      {CtrlKey('D'), "Line 23  Col 1", 3, "line 022"},
      {CharKey('e'), "Line 24  Col 1", 3, "line 023"},
      {CharKey('y'), "Line 23  Col 1", 3, "line 022"},
      {K(KeyCode::kWheelDown), "Line 24  Col 1", 3, "line 023"},
      {CharKey('G'), "Line 80  Col 1", 24, "line 100"},
      {CharKey('g'), "Line 1  Col 1", 3, "line 001"},
  };
  std::vector<Key> keys;
  for (const auto& step : steps) keys.push_back(step.key);
  keys.push_back(CharKey(U'q'));
  EXPECT_EQ(Browse(text, keys), BrowseOutcome::kLeft);
  EXPECT_EQ(surface_->beeps(), 0);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const auto& screen = Before(i + 1);
    EXPECT_NE(screen.Text(1, 1, 80).find(steps[i].position), std::string::npos)
        << screen.Text(1, 1, 80);
    EXPECT_EQ(screen.Text(steps[i].row, 2, 78).rfind(steps[i].begins, 0), 0u)
        << screen.Text(steps[i].row, 2, 78);
  }
}

TEST_F(BrowserOnSurface, KeysLeaveQuitOrBeep) {
  const struct {
    std::vector<Key> keys;
    BrowseOutcome outcome;
    int beeps;
  } cases[] = {
      // n looks for the last text again: with none it beeps and stays.
      {Typed(U"nN"), BrowseOutcome::kLeft, 1},
      {Typed(U"pP"), BrowseOutcome::kLeft, 0},
      {{K(KeyCode::kF5)}, BrowseOutcome::kLeft, 0},
      // q goes on to the next file (or the pick list), as after N.
      {Typed(U"q"), BrowseOutcome::kLeft, 0},
      {Typed(U"Q"), BrowseOutcome::kQuit, 0},
      {{K(KeyCode::kEscape)}, BrowseOutcome::kQuit, 0},
      {{K(KeyCode::kF7)}, BrowseOutcome::kQuit, 0},
      {{}, BrowseOutcome::kQuit, 0},  // the keyboard is gone
      {{CharKey(U'x'), CtrlKey('Z'), K(KeyCode::kTab), K(KeyCode::kF5)}, BrowseOutcome::kLeft, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Browse("tiny\n", c.keys), c.outcome);
    EXPECT_EQ(surface_->beeps(), c.beeps);
    EXPECT_EQ(surface_->keys_left(), 0u);
  }
}

// A match is set apart from the text around it in colour and in mono; the
// prompt offers the last text selected; a missing text says so.
TEST_F(BrowserOnSurface, SearchHighlightsTheMatch) {
  for (const bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    std::vector<Key> keys = Typed(U"s");
    for (const Key& key : Typed(U"LINE 050")) keys.push_back(key);
    keys.push_back(K(KeyCode::kEnter));
    keys.push_back(CharKey(U'F'));  // the prompt again, "LINE 050" offered
    keys.push_back(K(KeyCode::kEscape));
    keys.push_back(CharKey(U's'));
    for (const Key& key : Typed(U"absent")) keys.push_back(key);  // replaces the offer
    keys.push_back(K(KeyCode::kEnter));
    keys.push_back(K(KeyCode::kF5));
    EXPECT_EQ(Browse(wptest::NumberedTextLines(100), keys, mono), BrowseOutcome::kLeft);
    // After Enter: line 50 on top, its first eight cells marked.
    const auto& found = Before(10);
    EXPECT_EQ(found.Text(3, 2, 78), "line 050 of the plain text");
    for (int column = 2; column < 10; ++column) {
      EXPECT_EQ(found.Style(3, column), surface_->Resolve(kHighlightColours));
    }
    EXPECT_NE(found.Style(3, 10), found.Style(3, 9));
    EXPECT_NE(found.Style(4, 2), found.Style(3, 2));
    // At the prompt again: the last text offered, selected.
    const auto& prompt = Before(11);
    EXPECT_EQ(prompt.Text(24, 2, 78), "Search for: LINE 050");
    EXPECT_EQ(prompt.Style(24, 14), surface_->Resolve(kSelectedTextColours));
    // A text that is nowhere: the place stays, the status says so.
    const auto& missing = Before(20);
    EXPECT_EQ(missing.Text(3, 2, 78), "line 050 of the plain text");
    EXPECT_NE(missing.Text(1, 1, 80).find("Search string not found"), std::string::npos)
        << missing.Text(1, 1, 80);
    EXPECT_EQ(surface_->beeps(), 1);
  }
}

// The viewer's search and help keys work in the browser too: h shows the
// keys, / searches and n looks again; the frame's last line names them.
TEST_F(BrowserOnSurface, HelpSlashAndNAsInTheViewer) {
  std::vector<Key> keys = Typed(U"h");
  keys.push_back(CharKey(U'q'));  // leaves the help only
  keys.push_back(CharKey(U'/'));
  for (const Key& key : Typed(U"of the plain text")) keys.push_back(key);
  keys.push_back(K(KeyCode::kEnter));
  keys.push_back(CharKey(U'n'));
  keys.push_back(K(KeyCode::kF5));
  EXPECT_EQ(Browse(wptest::NumberedTextLines(100), keys), BrowseOutcome::kLeft);
  EXPECT_EQ(surface_->keys_left(), 0u);
  EXPECT_NE(Before(0).Text(25, 1, 80).find("q: next file  Q: quit  /: search"), std::string::npos)
      << Before(0).Text(25, 1, 80);
  EXPECT_EQ(Before(1).Text(3, 2, 78).rfind("In this browser:", 0), 0u) << Before(1).Text(3, 2, 78);
  EXPECT_EQ(Before(2).Text(3, 2, 78), "line 001 of the plain text");
  // The first match is on the first line; n goes on to the second.
  EXPECT_EQ(Before(keys.size() - 2).Text(3, 2, 78), "line 001 of the plain text");
  EXPECT_EQ(Before(keys.size() - 1).Text(3, 2, 78), "line 002 of the plain text");
  EXPECT_EQ(surface_->beeps(), 0);
}

// A long name on the status line loses its middle, not the position.
TEST_F(BrowserOnSurface, LongNameIsShortenedInTheMiddle) {
  const std::string name = "Carta a la familia " + std::string(60, 'x') + " - 1994-03-12.txt";
  EXPECT_EQ(Browse("tiny\n", {K(KeyCode::kF5)}, false, name), BrowseOutcome::kLeft);
  const std::string status = Before(0).Text(1, 1, 80);
  EXPECT_NE(status.find("\xE2\x80\xA6"), std::string::npos) << status;
  EXPECT_NE(status.find("1994-03-12.txt"), std::string::npos) << status;
  EXPECT_NE(status.find("Line 1  Col 1"), std::string::npos) << status;
}

}  // namespace
}  // namespace wp::quorvel
