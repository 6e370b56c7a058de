// The viewing loop and the input driver over a scripted screen: which pages
// are shown for each key, the status lines, beeps for refused keys, search
// marks, dumps, line widths and the order in which files are viewed.
#include "viewer/shell/view_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "runtime/file_sets.h"
#include "runtime/file_system.h"
#include "tests/support/render_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/text_codes.h"
#include "tests/support/viewer_documents.h"
#include "tests/support/wp_builder.h"
#include "viewer/shell/input_driver.h"
#include "viewer/shell/search.h"

namespace wp::quorvel {
namespace {

using wptest::NumberedLinesDocument;
using wptest::TempDir;

constexpr std::string_view kFirst = "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr std::string_view kMiddle =
    "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr std::string_view kLast = "PgU, [Home], N(ext), Q(uit), h: help";
constexpr std::string_view kOnly = "N(ext), Q(uit), h: help";

std::string Trimmed(std::u32string_view row) {
  std::string out;
  AppendTrimmedUtf8(row, out);
  return out;
}

// A screen that takes its keys from a script and writes down what the
// viewer shows. When the script is used up the keyboard is gone.
class ScriptedSurface : public ViewSurface {
 public:
  std::deque<Key> keys;
  std::vector<std::string> log;
  ScreenGeometry size{25, 80};
  PickResult pick;
  BrowseOutcome browse = BrowseOutcome::kLeft;
  // The last page shown: its rows, which of them are marked, and the
  // attribute of each row's first cell.
  std::vector<std::string> rows;
  std::vector<bool> marked;
  std::vector<std::uint8_t> first_cells;
  bool mono = false;

  void Press(std::initializer_list<Key> more) { keys.insert(keys.end(), more); }
  void Press(KeyCode code, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(CodeKey(code));
  }
  // Types `text` into a prompt and presses Enter; with `clear`, the text
  // offered is removed first (Ctrl-Y).
  void Enter(std::string_view text, bool clear = true) {
    if (clear) keys.push_back(CtrlKey('Y'));
    for (char c : text) keys.push_back(CharKey(static_cast<unsigned char>(c)));
    keys.push_back(CodeKey(KeyCode::kEnter));
  }

  // The log entries that begin with one of `kinds`.
  std::vector<std::string> Only(std::initializer_list<std::string_view> kinds) const {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
      for (std::string_view kind : kinds) {
        if (entry.rfind(kind, 0) == 0) {
          out.push_back(entry);
          break;
        }
      }
    }
    return out;
  }
  int Count(std::string_view entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  Key ReadKey() override {
    if (keys.empty()) return CodeKey(KeyCode::kEndOfInput);
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void DrawPrompt(int, int, std::u32string_view, std::u32string_view, int, int, bool) override {}
  void EndPrompt() override {}
  void Beep() override { log.push_back("beep"); }
  ScreenGeometry geometry() const override { return size; }
  std::uint8_t Resolve(ColourPair pair) const override { return mono ? pair.mono : pair.colour; }
  void CreateWindows() override {}
  void ClearScreen() override {}
  void Write(int, int, std::string_view text) override {
    log.push_back("write " + std::string(text));
  }
  void ShowPage(const ScreenPage& page, int column) override {
    rows.clear();
    marked.clear();
    first_cells.clear();
    for (int r = 1; r <= page.rows(); ++r) {
      rows.push_back(Trimmed(ReadRow(page, r)));
      marked.push_back(page.Attribute(r, 1) == Resolve(kFoundLineColours));
      first_cells.push_back(page.Attribute(r, 1));
    }
    log.push_back("page " + rows[0] + (column == 1 ? "" : " @" + std::to_string(column)));
  }
  void ShowTitle(std::string_view title, std::string_view label) override {
    log.push_back("title " + std::string(title) + "|" + std::string(label));
  }
  void ShowStatus(std::string_view text) override { log.push_back("status " + std::string(text)); }
  void ClearStatus() override {}
  void WriteStatus(std::string_view text, std::uint8_t) override {
    log.push_back("ask " + std::string(text));
  }
  void ShowMessage(std::string_view text, bool) override {
    log.push_back("message " + std::string(text));
  }
  void Pause(int) override {}
  PickResult PickList(std::string_view spec) override {
    log.push_back("pick " + std::string(spec));
    return pick;
  }
  BrowseOutcome Browse(const std::string& name) override {
    log.push_back("browse " + name);
    return browse;
  }
  void SetRedraw(std::function<void()>) override {}
};

// The title of a file at `path`: its own name, then its folder.
std::string TitleOf(const std::string& path, std::string_view prefix = "File: ") {
  const std::size_t slash = path.rfind('/');
  return "title " + std::string(prefix) + path.substr(slash + 1) + "  in " +
         path.substr(0, slash + 1);
}

std::string Status(std::string_view text) {
  return "status " + std::string(text);
}
std::string PageOf(int first_line) {
  return "page " + wptest::NumberedLine(first_line);
}

class ViewDocumentTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_ / name;
    wptest::WriteFile(path, bytes);
    return path;
  }
  ViewOutcome View(const std::string& path) {
    Viewer viewer(surface_, HostFileSystem(), state_);
    return viewer.ViewFile(path);
  }

  TempDir dir_;
  ScriptedSurface surface_;
  ViewerState state_;
};

TEST_F(ViewDocumentTest, PagingKeysAndRefusedKeys) {
  // Pages begin with lines 1, 24 and 47.
  const std::string path = Write("three.wpd", NumberedLinesDocument(60));
  surface_.Press({CodeKey(KeyCode::kPageUp), CodeKey(KeyCode::kPageDown), CharKey(' '),
                  CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kEnd), CharKey('b'),
                  CodeKey(KeyCode::kHome), Key{KeyCode::kFunction, 2}, CharKey('q')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kQuit);
  const std::vector<std::string> expected = {
      PageOf(1),       Status(kFirst), "beep",         PageOf(24), Status(kMiddle),
      PageOf(47),      Status(kLast),  "beep",         "beep",     PageOf(24),
      Status(kMiddle), PageOf(1),      Status(kFirst), "beep"};
  EXPECT_EQ(surface_.Only({"page", "status", "beep"}), expected);
  EXPECT_EQ(surface_.log[0], TitleOf(path) + "|P. 1, 0%");
}

TEST_F(ViewDocumentTest, AFileCutInsideACodeOfItsTextSaysSoAtItsEnd) {
  Bytes text;
  for (int n = 1; n <= 60; ++n) {
    const Bytes line = wptest::Wp6Text(wptest::NumberedLine(n) + "\n");
    text.insert(text.end(), line.begin(), line.end());
  }
  const Bytes tab = wptest::Wp6Variable(0xE0, 0x11, Bytes(6, 0));
  text.insert(text.end(), tab.begin(), tab.end() - 3);
  wptest::Wp6Builder b;
  b.Document(text);
  const std::string path = Write("cut.wpd", b.Build());
  const std::string line = path + ": the file ends inside its text";
  surface_.Press({CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kEnd), CodeKey(KeyCode::kHome),
                  CodeKey(KeyCode::kEnd), CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Only({"status"}),
            (std::vector<std::string>{Status(kFirst), Status(kMiddle), Status(line), Status(kFirst),
                                      Status(kLast)}));
  EXPECT_EQ(state_.problems, std::vector<std::string>{line});
}

TEST_F(ViewDocumentTest, OneScreenDocumentRefusesPaging) {
  const std::string path = Write("one.wpd", NumberedLinesDocument(5));
  surface_.Press({CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kPageUp), CodeKey(KeyCode::kHome),
                  CodeKey(KeyCode::kEnd), CharKey('S'), CharKey('n')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kLeft);
  EXPECT_EQ(
      surface_.Only({"page", "status", "beep"}),
      (std::vector<std::string>{PageOf(1), Status(kOnly), "beep", "beep", "beep", "beep", "beep"}));
}

TEST_F(ViewDocumentTest, SummaryPageFirstAndAgainAfterHome) {
  const std::string path = Write("summary.wpd", NumberedLinesDocument(30, "Orchard ledger"));
  surface_.Press({CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kHome),
                  CharKey('q')});
  View(path);
  const std::vector<std::string> titles = surface_.Only({"title"});
  ASSERT_EQ(titles.size(), 4u);
  EXPECT_EQ(titles[0], TitleOf(path, "SUMMARY for ") + "|");
  EXPECT_EQ(titles[1].rfind("title File: ", 0), 0u);
  EXPECT_EQ(titles[3], titles[0]);
  const std::vector<std::string> pages = surface_.Only({"page"});
  EXPECT_NE(pages[0].find("Orchard ledger"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[1], PageOf(1));
  EXPECT_EQ(pages[2], PageOf(24));
  EXPECT_EQ(pages[3], pages[0]);
}

TEST_F(ViewDocumentTest, EndPassesThePagesBetweenUnseenAndPgUpReachesTheFirst) {
  // 13 pages: the last begins with line 277.
  const std::string path = Write("long.wpd", NumberedLinesDocument(290));
  surface_.Press(KeyCode::kEnd);
  surface_.Press(KeyCode::kPageUp, 13);
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> shown = surface_.Only({"page", "message", "status", "beep"});
  const std::vector<std::string> expected_start = {
      PageOf(1), Status(kFirst), "message Repositioning...", PageOf(277), Status(kLast)};
  ASSERT_GE(shown.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5), expected_start);
  // Back through every page to the first; one PgUp more beeps.
  std::vector<std::string> back;
  for (const std::string& entry : shown) {
    if (entry.rfind("page", 0) == 0) back.push_back(entry);
  }
  ASSERT_EQ(back.size(), 14u);
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(back[static_cast<std::size_t>(k + 2)], PageOf(277 - (k + 1) * 23));
  EXPECT_EQ(shown.back(), "beep");
  EXPECT_EQ(surface_.Only({"title"}).back(), TitleOf(path) + "|P. 1 of 13");
}

TEST_F(ViewDocumentTest, EndThenHomeThenAPageByNumber) {
  // 210 pages of 23 lines.
  const std::string path = Write("pages.wpd", NumberedLinesDocument(210 * 23));
  surface_.Press({CodeKey(KeyCode::kEnd), CharKey('g'), CharKey(':')});
  surface_.Enter("137");
  surface_.Press({CtrlKey('G')});
  surface_.Enter("999");
  surface_.Press({CharKey('q')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  viewer.ViewFile(path);
  const std::vector<std::string> pages = surface_.Only({"page"});
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[1], PageOf(209 * 23 + 1));
  EXPECT_EQ(pages[2], PageOf(1));
  EXPECT_EQ(pages[3], PageOf(136 * 23 + 1));
  EXPECT_EQ(pages[4], PageOf(209 * 23 + 1));  // beyond the end: the last page
  const std::vector<std::string> titles = surface_.Only({"title"});
  // The document's own page number follows where it differs.
  EXPECT_EQ(titles[3], TitleOf(path) + "|P. 137 of 210 (p. 1)");
  EXPECT_EQ(surface_.Only({"status"}).back(), "status The document has 210 pages");
  EXPECT_EQ(viewer.index().known(), 210);
  EXPECT_TRUE(viewer.index().complete());
}

TEST_F(ViewDocumentTest, LinesMoveOneRowAcrossPages) {
  const std::string path = Write("lines.wpd", NumberedLinesDocument(60));
  surface_.Press(KeyCode::kDown, 22);  // row 23: the last of page 1 at the top
  surface_.Press({CharKey('j'), CtrlKey('N'), CharKey('k'), CodeKey(KeyCode::kUp)});
  surface_.Press(KeyCode::kPageDown);
  surface_.Press(KeyCode::kDown, 3);  // stops with the last page at the top
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> pages = surface_.Only({"page"});
  ASSERT_EQ(pages.size(), 1u + 22 + 4 + 1 + 1);
  for (int k = 1; k <= 22; ++k) EXPECT_EQ(pages[static_cast<std::size_t>(k)], PageOf(k + 1));
  EXPECT_EQ(pages[23], PageOf(24));
  EXPECT_EQ(pages[24], PageOf(25));
  EXPECT_EQ(pages[25], PageOf(24));
  EXPECT_EQ(pages[26], PageOf(23));
  EXPECT_EQ(pages[27], PageOf(46));  // one screen further
  EXPECT_EQ(pages.back(), PageOf(47));
  // The rows below the line at the top come from the next page, joined.
  EXPECT_EQ(surface_.rows[0], wptest::NumberedLine(47));
  EXPECT_EQ(surface_.rows[13], wptest::NumberedLine(60));
  EXPECT_EQ(surface_.Only({"status"}).back(), Status(kLast));
  EXPECT_EQ(surface_.Count("beep"), 2);
}

TEST_F(ViewDocumentTest, LessSearchBothWaysAndNotFound) {
  auto text = [](int n) {
    if (n == 10 || n == 100 || n == 101) return "a garden path " + std::to_string(n);
    return wptest::NumberedLine(n);
  };
  const std::string path = Write("less.wpd", NumberedLinesDocument(200, {}, text));
  surface_.Press({CharKey('/')});
  surface_.Enter("GARDEN");
  surface_.Press({CharKey('n'), CharKey('n'), CharKey('n'), CharKey('N')});
  surface_.Press({CharKey('/')});
  surface_.Enter("nowhere");
  surface_.Press({CharKey('?')});
  surface_.Enter("garden");
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> shown = surface_.Only({"page", "status"});
  const std::vector<std::string> expected = {
      PageOf(1), Status(kFirst), "page a garden path 10", Status(kMiddle), "page a garden path 100",
      Status(kMiddle), "page a garden path 101", Status(kMiddle),
      // No match after it: the place is kept.
      "page a garden path 101", "status Pattern not found", "page a garden path 100",
      Status(kMiddle), "page a garden path 100", "status Pattern not found",
      "page a garden path 10", Status(kMiddle)};
  EXPECT_EQ(shown, expected);
}

TEST_F(ViewDocumentTest, SearchMarksRowsAndAsksToContinue) {
  // Lines 150 to 152 (page 7, from line 139) hold the word in three cases.
  auto text = [](int n) {
    if (n == 150) return std::string("an apple a day");
    if (n == 151) return std::string("APPLE pie");
    if (n == 152) return std::string("Apple tree");
    return wptest::NumberedLine(n);
  };
  const std::string path = Write("search.wpd", NumberedLinesDocument(200, {}, text));
  surface_.Press({CharKey('s')});
  surface_.Enter("apple");
  // Esc stops there.
  surface_.Press({CodeKey(KeyCode::kEscape)});
  surface_.Press({CharKey('f')});
  surface_.Enter("apple", /*clear=*/true);
  surface_.Press({CodeKey(KeyCode::kEnter)});  // go on: no further match
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> shown = surface_.Only({"page", "message", "status", "ask"});
  const std::vector<std::string> expected = {
      PageOf(1), Status(kFirst), "message Looking...", PageOf(139), "ask Continue looking? [Y]",
      PageOf(139), Status(kMiddle),
      // F searches the page on the screen first: shown again with its marks.
      PageOf(139), "ask Continue looking? [Y]", "message Looking...",
      // Nothing further: the page of the last match stays.
      PageOf(139), "status Not found"};
  EXPECT_EQ(shown, expected);
}

TEST_F(ViewDocumentTest, FindMarksEveryCaseSearchOnlyTheExact) {
  auto text = [](int n) {
    if (n == 5) return std::string("an apple a day");
    if (n == 6) return std::string("APPLE pie");
    if (n == 7) return std::string("Apple tree");
    return wptest::NumberedLine(n);
  };
  struct Case {
    char key;
    std::string pattern;
    std::vector<int> rows;  // rows marked, from 1
  };
  const Case cases[] = {
      {'s', "apple", {5}},
      {'f', "apple", {5, 6, 7}},
      {'f', " an", {5}},   // a leading blank matches at the row's start
      {'f', "day ", {5}},  // a trailing blank matches at its end
  };
  const std::string path = Write("find.wpd", NumberedLinesDocument(30, {}, text));
  for (const Case& c : cases) {
    ScriptedSurface surface;
    ViewerState state;
    surface.Press({CharKey(static_cast<unsigned char>(c.key))});
    surface.Enter(c.pattern);
    surface.Press({CharKey('n'), CharKey('q')});
    Viewer viewer(surface, HostFileSystem(), state);
    viewer.ViewFile(path);
    std::vector<int> marked;
    // After a match on the first page the marks are shown; without one the
    // search ends on the last page.
    if (surface.Count("ask Continue looking? [Y]") > 0) {
      for (std::size_t r = 0; r < surface.marked.size(); ++r) {
        if (surface.marked[r]) marked.push_back(static_cast<int>(r) + 1);
      }
    }
    EXPECT_EQ(marked, c.rows) << c.key << " " << c.pattern;
  }
}

TEST_F(ViewDocumentTest, PagesInTheColoursChosen) {
  const std::string path = Write("colours.wpd", NumberedLinesDocument(30));
  struct Case {
    bool mono;
    std::uint8_t text;   // yellow on blue; light grey on black
    std::uint8_t found;  // black on red; black on light grey
  };
  for (const Case& c : {Case{false, 0x1E, 0x40}, Case{true, 0x07, 0x70}}) {
    ScriptedSurface surface;
    surface.mono = c.mono;
    ViewerState state;
    surface.Press({CharKey('f')});
    surface.Enter("line 0003");
    surface.Press({CharKey('n'), CharKey('q')});
    Viewer viewer(surface, HostFileSystem(), state);
    viewer.ViewFile(path);
    ASSERT_GE(surface.first_cells.size(), 3u);
    EXPECT_EQ(surface.first_cells[0], c.text) << c.mono;
    EXPECT_EQ(surface.first_cells[2], c.found) << c.mono;
    EXPECT_EQ(surface.first_cells[22], c.text) << c.mono;
  }
}

TEST_F(ViewDocumentTest, EscapeOrEmptyCancelsTheSearch) {
  const std::string path = Write("cancel.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('s'), CodeKey(KeyCode::kEscape)});
  surface_.Press({CharKey('f')});
  surface_.Enter("");
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Only({"page", "status", "message"}),
            (std::vector<std::string>{PageOf(1), Status(kFirst), Status(kFirst), Status(kFirst)}));
}

TEST_F(ViewDocumentTest, DumpWritesReplacesAndAppends) {
  const std::string path = Write("dump.wpd", NumberedLinesDocument(60));
  const std::string dump = dir_ / "screen.txt";
  surface_.Press({CharKey('d')});
  surface_.Enter(dump);
  surface_.Press({CharKey('d'), CodeKey(KeyCode::kEnter), CharKey('y')});  // the name offered
  surface_.Press(
      {CodeKey(KeyCode::kPageDown), CharKey('d'), CodeKey(KeyCode::kEnter), CharKey('n')});
  surface_.Press({CharKey('d'), CodeKey(KeyCode::kEnter), CodeKey(KeyCode::kEscape)});
  surface_.Press({CharKey('q')});

  View(path);
  const std::string text = wptest::ReadText(dump);
  // The last dump (page 2, replacing) stands; the Esc wrote nothing.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], wptest::NumberedLine(24));
  EXPECT_EQ(lines[22], wptest::NumberedLine(46));
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "");
}

TEST_F(ViewDocumentTest, DumpAppendsWhenAsked) {
  const std::string path = Write("dump2.wpd", NumberedLinesDocument(60));
  const std::string dump = dir_ / "twice.txt";
  surface_.Press({CharKey('d')});
  surface_.Enter(dump);
  surface_.Press({CodeKey(KeyCode::kPageDown), CharKey('d'), CodeKey(KeyCode::kEnter),
                  CodeKey(KeyCode::kEnter), CharKey('q')});
  View(path);
  const std::string text = wptest::ReadText(dump);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  EXPECT_EQ(text.rfind("Line 0001\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\n\r\nLine 0024\r\n"), std::string::npos);
}

TEST_F(ViewDocumentTest, DumpToAFolderFailsWithAMessage) {
  const std::string path = Write("dump3.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('d')});
  surface_.Enter(dir_.path());
  surface_.Press({CharKey('q')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Count("beep"), 2);
  EXPECT_EQ(surface_.Count("message Error opening file " + dir_.path()), 1);
}

TEST_F(ViewDocumentTest, DumpWriteFailureIsAMessageAndTheReaderStays) {
  const std::string path = Write("dump4.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('d')});
  surface_.Enter("/dev/full");
  surface_.Press({CharKey('y'), CharKey('q')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Count("beep"), 2);
  EXPECT_EQ(surface_.Count("status Error writing file /dev/full: No space left on device"), 1);
}

TEST_F(ViewDocumentTest, WidthRewrapsAndKeepsTheFirstLine) {
  auto text = [](int n) {
    return wptest::NumberedLine(n) + " with words enough to pass forty columns of text";
  };
  const std::string path = Write("width.wpd", NumberedLinesDocument(40, {}, text));
  surface_.Press({CodeKey(KeyCode::kPageDown), CharKey('w')});
  surface_.Enter("40");
  surface_.Press({CharKey('w')});
  surface_.Enter("40");  // the same width: nothing changes
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(state_.settings.line_width, 40);
  const std::vector<std::string> pages = surface_.Only({"page"});
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2], "page Line 0024 with words enough to pass");
  for (const std::string& row : surface_.rows) EXPECT_LE(row.size(), 41u) << row;
}

TEST_F(ViewDocumentTest, WidthOutOfRangeIsRefusedWithAMessage) {
  const std::string path = Write("range.wpd", NumberedLinesDocument(40));
  surface_.Press({CharKey('w')});
  surface_.Enter("9");
  surface_.Enter("81");
  surface_.Enter("80");
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("ask The width must be from 10 to 80"), 2);
  EXPECT_EQ(state_.settings.line_width, 80);
}

TEST_F(ViewDocumentTest, WidthWithoutRewrapWarns) {
  const std::string path = Write("norewrap.wpd", NumberedLinesDocument(40));
  state_.settings.rewrap = false;
  surface_.Press({CharKey('w'), CharKey('x'), CodeKey(KeyCode::kRight), CodeKey(KeyCode::kRight),
                  CodeKey(KeyCode::kLeft), CodeKey(KeyCode::kCtrlLeft), CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Only({"beep", "ask", "page"}),
            (std::vector<std::string>{
                PageOf(1), "beep",
                "ask  W option used only with WrapLines -Press any key to continue ...",
                PageOf(1) + " @21", PageOf(1) + " @41", PageOf(1) + " @21", PageOf(1)}));
}

TEST_F(ViewDocumentTest, ScrollKeysBeepWhenRewrapping) {
  const std::string path = Write("scroll.wpd", NumberedLinesDocument(40));
  surface_.Press({CodeKey(KeyCode::kRight), CodeKey(KeyCode::kLeft), CodeKey(KeyCode::kCtrlLeft),
                  CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("beep"), 3);
}

TEST_F(ViewDocumentTest, FilesThatAreNotDocuments) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<std::string> seen;
  };
  Bytes protected_doc = wptest::Wp6Builder().Password(0x1234).Document("x").Build();
  const Case cases[] = {
      {"notes.txt", wptest::ToBytes("plain text\n"), {" is not a WP Document file", "browse"}},
      {"short.bin", wptest::ToBytes("\xFFWPC"), {" is not a WP Document file", "browse"}},
      {"locked.wpd", protected_doc, {" is password protected"}},
  };
  for (const Case& c : cases) {
    ScriptedSurface surface;
    ViewerState state;
    const std::string path = Write(c.name, c.bytes);
    Viewer viewer(surface, HostFileSystem(), state);
    EXPECT_EQ(viewer.ViewFile(path).kind, ViewOutcome::Kind::kLeft) << c.name;
    std::vector<std::string> seen;
    for (const std::string& entry : surface.log) {
      if (entry.rfind("message ", 0) == 0) seen.push_back(entry.substr(8 + path.size()));
      if (entry.rfind("browse ", 0) == 0) seen.push_back("browse");
    }
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

TEST_F(ViewDocumentTest, QuitFromTheBrowserAndPickListAfterIt) {
  const std::string path = Write("plain.txt", wptest::ToBytes("just text\n"));
  surface_.browse = BrowseOutcome::kQuit;
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);

  ScriptedSurface surface;
  surface.pick = {PickStatus::kPicked, dir_ / "other.wpd"};
  state_.settings.pick_lists = true;
  state_.last_wildcard = dir_ / "*.*";
  Viewer viewer(surface, HostFileSystem(), state_);
  EXPECT_EQ(viewer.ViewFile(path).kind, ViewOutcome::Kind::kLeft);
  EXPECT_EQ(surface.Only({"browse", "pick"}),
            (std::vector<std::string>{"browse " + path, "pick " + state_.last_wildcard}));
  EXPECT_EQ(state_.next_spec, dir_ / "other.wpd");
}

TEST_F(ViewDocumentTest, PickListKeyNeedsAWildcard) {
  const std::string path = Write("p.wpd", NumberedLinesDocument(5));
  surface_.Press({CharKey('p'), CodeKey(KeyCode::kF5), CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("beep"), 2);

  // With pick lists on, N becomes the pick list of the last wildcard.
  ScriptedSurface surface;
  surface.pick = {PickStatus::kFailed, {}};
  state_.settings.pick_lists = true;
  state_.last_wildcard = dir_ / "*.wpd";
  surface.Press({CharKey('n'), CharKey('q')});
  Viewer viewer(surface, HostFileSystem(), state_);
  viewer.ViewFile(path);
  EXPECT_EQ(surface.Only({"pick", "message", "status"}),
            (std::vector<std::string>{
                "status F5,  " + std::string(kOnly), "pick " + state_.last_wildcard,
                "message Unable to do pick list", "status F5,  " + std::string(kOnly)}));
}

// ---- the input driver ----

class InputDriverTest : public ViewDocumentTest {
 protected:
  // The names of the documents shown, in order.
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const std::string& entry : surface_.Only({"title File: "})) {
      // The file's own name comes first, before "  in " and its folder.
      const std::string name = entry.substr(std::string("title File: ").size());
      out.push_back(name.substr(0, std::min(name.find("  in "), name.find('|'))));
    }
    return out;
  }
};

TEST_F(InputDriverTest, AltFNestsAndReturnsToTheFirstSpecification) {
  wptest::MakeDirectory(dir_ / "a");
  wptest::MakeDirectory(dir_ / "b");
  for (const char* name : {"a/1.wpd", "a/2.wpd", "a/3.wpd", "b/x.wpd", "b/y.wpd"}) {
    Write(name, NumberedLinesDocument(3));
  }
  // On a/1: N. On a/2: Alt-F to b/*.wpd, view all. On b/x: Alt-F to a/3.wpd
  // (one file). Then N on every document.
  surface_.Press({CharKey('n'), CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "b/*.wpd");
  surface_.Press({CharKey('y'), CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "a/3.wpd");
  surface_.Press({CharKey('n'), CharKey('n'), CharKey('n'), CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "a/*.wpd"};
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"1.wpd", "2.wpd", "x.wpd", "3.wpd", "y.wpd", "3.wpd"}));
  EXPECT_EQ(state_.last_wildcard, dir_ / "b/*.wpd");
}

TEST_F(InputDriverTest, AfterAPickComeTheFilesAfterIt) {
  wptest::MakeDirectory(dir_ / "a");
  for (const char* name : {"a/1.wpd", "a/2.wpd", "a/3.wpd", "a/4.wpd"}) {
    Write(name, NumberedLinesDocument(3));
  }
  // On 1.wpd, P picks 3.wpd; N then goes to 4.wpd, not back to 2.wpd.
  surface_.pick = {PickStatus::kPicked, dir_ / "a/3.wpd"};
  surface_.Press(
      {CharKey('p'), CharKey('n'), CharKey('n'), CharKey('n'), CharKey('n'), CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "a/*.wpd"};
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"1.wpd", "3.wpd", "4.wpd", "2.wpd", "3.wpd", "4.wpd"}));
}

TEST_F(InputDriverTest, AltFToNothingStaysWithAMessage) {
  const std::string path = Write("stay.wpd", NumberedLinesDocument(60));
  surface_.Press({CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "absent.wpd");
  surface_.Press({CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "none*.wpd");
  surface_.Press({CharKey('q')});
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(
      surface_.Only({"page", "status"}),
      (std::vector<std::string>{PageOf(1), Status(kFirst), PageOf(24), Status(kMiddle), PageOf(24),
                                "status " + dir_ / "absent.wpd" + ": no such file", PageOf(24),
                                "status " + dir_ / "none*.wpd" + ": no file matches"}));
}

TEST_F(InputDriverTest, AltFEscapeStaysOnThePage) {
  const std::string path = Write("stay.wpd", NumberedLinesDocument(60));
  surface_.Press({CodeKey(KeyCode::kAltF), CodeKey(KeyCode::kEscape), CharKey('q')});
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Only({"page", "status"}),
            (std::vector<std::string>{PageOf(1), Status(kFirst), PageOf(1), Status(kFirst)}));
}

TEST_F(InputDriverTest, CommandLineSpecificationsInOrder) {
  for (const char* name : {"b.wpd", "a.wpd", "c.doc"}) Write(name, NumberedLinesDocument(3));
  surface_.Press({CharKey('n'), CharKey('n'), CharKey('n'), CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "*.wpd", dir_ / "missing.wpd", dir_ / "c.doc"};
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a.wpd", "b.wpd", "c.doc"}));
  EXPECT_EQ(surface_.Count("message Error in input file specification " + dir_ / "missing.wpd"), 1);
  EXPECT_EQ(driver.missing(),
            (std::vector<std::string>{dir_ / "missing.wpd" + ": No such file or directory"}));
  EXPECT_EQ(state_.last_wildcard, dir_ / "*.wpd");
}

TEST_F(InputDriverTest, PickListForAWildcardOnTheCommandLine) {
  for (const char* name : {"a.wpd", "b.wpd"}) Write(name, NumberedLinesDocument(3));
  state_.settings.pick_lists = true;
  surface_.pick = {PickStatus::kPicked, dir_ / "b.wpd"};
  surface_.Press({CharKey('q')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "*.wpd"};
  EXPECT_FALSE(driver.ViewFiles("", specs));
  EXPECT_EQ(driver.end().kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"b.wpd"}));
}

TEST_F(InputDriverTest, PipedDocumentsInStreamOrder) {
  Bytes stream = wptest::ToBytes("leading bytes");
  for (int lines : {3, 30, 4}) {
    const Bytes doc = NumberedLinesDocument(lines, {}, [lines](int n) {
      return "Doc " + std::to_string(lines) + " " + wptest::NumberedLine(n);
    });
    stream.insert(stream.end(), doc.begin(), doc.end());
  }
  state_.piped = true;
  // The second document is left after its first page; P and Alt-F beep.
  surface_.Press({CharKey('n'), CharKey('p'), CodeKey(KeyCode::kAltF), CharKey('n'), CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  MemoryReader reader(stream);
  EXPECT_TRUE(driver.ViewStream(reader, stream.size(), {}));
  EXPECT_EQ(surface_.Only({"page", "beep"}),
            (std::vector<std::string>{"page Doc 3 Line 0001", "page Doc 30 Line 0001", "beep",
                                      "beep", "page Doc 4 Line 0001"}));
  EXPECT_EQ(surface_.Only({"title"}),
            (std::vector<std::string>{"title File: (piped or redirected)|P. 1 of 1",
                                      "title File: (piped or redirected)|P. 1 of 2",
                                      "title File: (piped or redirected)|P. 1 of 1"}));
}

TEST_F(InputDriverTest, NewWidthInPipedInputKeepsTheDocument) {
  Bytes stream;
  for (const char* name : {"first", "second"}) {
    const Bytes doc = NumberedLinesDocument(
        3, {}, [name](int n) { return std::string(name) + " " + wptest::NumberedLine(n); });
    stream.insert(stream.end(), doc.begin(), doc.end());
  }
  state_.piped = true;
  surface_.Press({CharKey('n'), CharKey('w')});
  surface_.Enter("40");
  surface_.Press({CharKey('n'), CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  MemoryReader reader(stream);
  EXPECT_TRUE(driver.ViewStream(reader, stream.size(), {}));
  EXPECT_EQ(surface_.Only({"page"}),
            (std::vector<std::string>{"page first Line 0001", "page second Line 0001",
                                      "page second Line 0001"}));
  EXPECT_EQ(state_.settings.line_width, 40);
}

TEST_F(InputDriverTest, AFileGoneBeforeItIsOpenedIsSkipped) {
  Write("here.wpd", NumberedLinesDocument(3));
  surface_.Press({CharKey('n')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  EXPECT_TRUE(driver.ViewNames({dir_ / "gone.wpd", dir_ / "here.wpd"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"here.wpd"}));
  EXPECT_EQ(surface_.Only({"message"}), std::vector<std::string>{});
}

TEST_F(ViewDocumentTest, ArrowsScrollWhileTheQuestionWaits) {
  const std::string path = Write("question.wpd", NumberedLinesDocument(60));
  state_.settings.rewrap = false;
  surface_.Press({CharKey('s')});
  surface_.Enter("Line 0002");
  surface_.Press({CodeKey(KeyCode::kRight), CodeKey(KeyCode::kLeft), CharKey('n'), CharKey('q')});
  View(path);
  EXPECT_EQ(
      surface_.Only({"page", "ask", "status"}),
      (std::vector<std::string>{PageOf(1), Status(kFirst), PageOf(1), "ask Continue looking? [Y]",
                                PageOf(1) + " @21", "ask Continue looking? [Y]", PageOf(1),
                                "ask Continue looking? [Y]", PageOf(1), Status(kFirst)}));
}

TEST(PageSearch, FindFoldsLettersOfEverySetSearchIsExact) {
  ScreenPage page(25, 80);
  int row = 1;
  WriteRow(page, U"caf\u00E9 au lait", row);
  WriteRow(page, U"CAF\u00C9 AU LAIT", row);
  WriteRow(page, U"Caf\u00E9", row);
  WriteRow(page, U"S\u00E3o Jo\u00E3o", row);  // São João
  WriteRow(page, U"S\u00C3O JO\u00C3O", row);  // SÃO JOÃO
  // Жук Σοφία; then sharp s, times and one half, which have no other case.
  WriteRow(page, U"\u0416\u0443\u043A \u03A3\u03BF\u03C6\u03AF\u03B1", row);
  WriteRow(page, U"STRA\u00DFE \u00D7 \u00BD", row);
  struct Case {
    std::u32string text;
    bool ignore_case;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {U"caf\u00E9", false, {1}},  // exact: the letters' case must match
      {U"CAF\u00C9", false, {2}},
      {U"caf\u00E9", true, {1, 2, 3}},  // a find folds accented letters too
      {U"caf\u00C9", true, {1, 2, 3}},
      {U"s\u00E3o", false, {}},
      {U"s\u00E3o", true, {4, 5}},
      {U"JO\u00C3O", true, {4, 5}},
      {U"JO\u00C3O", false, {5}},
      {U"\u0436\u0423\u041A", true, {6}},  // жУК
      {U"\u03C3\u039F\u03A6", true, {6}},  // σΟΦ
      {U"\u0436\u0423\u041A", false, {}},
      {U"stra\u00DFe \u00D7 \u00BD", true, {7}},  // no case of their own: as they are
      {U"joao", true, {}},                        // accents are not dropped
      {U"lait ", true, {1, 2}},                   // the blank after the row
      {U"", true, {}},
  };
  for (const Case& c : cases) {
    PageSearcher searcher;
    const std::u32string pattern = MakeSearchPattern(c.text, c.ignore_case);
    std::vector<int> matched;
    for (int r = 1; r <= 23; ++r) {
      if (searcher.RowMatches(ReadRow(page, r), pattern, c.ignore_case)) matched.push_back(r);
    }
    EXPECT_EQ(matched, c.rows);
  }
}

TEST(PageSearch, EveryMatchOfARowFoldedAndApart) {
  struct Case {
    std::u32string row;
    std::u32string text;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
  };
  const Case cases[] = {
      {U"the cat and The hat", U"the", {{0, 3}, {12, 15}}},
      {U"aaaa", U"aa", {{0, 2}, {2, 4}}},  // not overlapping
      {U"CAF\u00C9 caf\u00E9", U"caf\u00E9", {{0, 4}, {5, 9}}},
      {U"nothing here", U"cat", {}},
      {U"anything", U"", {}},
  };
  for (const Case& c : cases) {
    PageSearcher searcher;
    EXPECT_EQ(searcher.Matches(c.row, MakeSearchPattern(c.text, true)), c.matches);
  }
}

TEST(ViewerKeys, CommandOfEachKey) {
  struct Case {
    Key key;
    Command command;
  };
  const Case cases[] = {
      {CharKey(' '), Command::kForward},
      {CodeKey(KeyCode::kEnter), Command::kForward},
      {CodeKey(KeyCode::kPageDown), Command::kForward},
      {CharKey('b'), Command::kBack},
      {CodeKey(KeyCode::kPageUp), Command::kBack},
      {CharKey('N'), Command::kRepeatSearchReverse},  // N(ext) while no / or ? search
      {CharKey('n'), Command::kRepeatSearch},
      {CharKey('/'), Command::kSearchForward},
      {CharKey('?'), Command::kSearchBackward},
      {CharKey('j'), Command::kLineDown},
      {CodeKey(KeyCode::kDown), Command::kLineDown},
      {CtrlKey('N'), Command::kLineDown},
      {CharKey('k'), Command::kLineUp},
      {CodeKey(KeyCode::kUp), Command::kLineUp},
      {CtrlKey('P'), Command::kLineUp},
      {CharKey('g'), Command::kRestart},
      {CharKey('G'), Command::kToEnd},
      {CharKey(':'), Command::kGoToPage},
      {CtrlKey('G'), Command::kGoToPage},
      {CharKey('h'), Command::kHelp},
      {Key{KeyCode::kFunction, 1}, Command::kHelp},
      {CharKey('p'), Command::kPickList},
      {CodeKey(KeyCode::kF5), Command::kPickList},
      {CharKey('q'), Command::kQuit},
      {CodeKey(KeyCode::kEscape), Command::kQuit},
      {CodeKey(KeyCode::kF7), Command::kQuit},
      {CharKey('d'), Command::kDump},
      {CharKey('S'), Command::kSearch},
      {CharKey('f'), Command::kFind},
      {CharKey('w'), Command::kWidth},
      {CodeKey(KeyCode::kAltF), Command::kNewSpec},
      {CodeKey(KeyCode::kHome), Command::kRestart},
      {CodeKey(KeyCode::kEnd), Command::kToEnd},
      {CodeKey(KeyCode::kLeft), Command::kScrollLeft},
      {CodeKey(KeyCode::kRight), Command::kScrollRight},
      {CodeKey(KeyCode::kCtrlLeft), Command::kScrollHome},
      {Key{KeyCode::kFunction, 2}, Command::kNone},
      {CharKey('x'), Command::kNone},
      {CharKey(U'\u00E9'), Command::kNone},
      {CtrlKey('X'), Command::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForKey(c.key), c.command)
        << static_cast<int>(c.key.code) << " " << static_cast<unsigned>(c.key.ch);
  }
}

}  // namespace
}  // namespace wp::quorvel
