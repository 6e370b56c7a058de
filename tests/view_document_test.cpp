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

using wptest::FirstWord;
using wptest::NumberedLinesDocument;
using wptest::TempDir;

// The four status lines tell where the reader is by the keys they offer: the first screen lacks
// PgU, the last lacks PgD and both searches, and a document of one screen offers no movement at
// all. Tests use them as a check of the position, besides the top row.
constexpr std::string_view kFirst = "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr std::string_view kMiddle =
    "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr std::string_view kLast = "PgU, [Home], N(ext), Q(uit), h: help";
constexpr std::string_view kOnly = "N(ext), Q(uit), h: help";

// The text of a row without the blanks that fill it, so that expected rows can be written without
// padding.
std::string Trimmed(std::u32string_view row) {
  std::string out;
  AppendTrimmedUtf8(row, out);
  return out;
}

// A screen that takes its keys from a script and writes down what the
// viewer shows. When the script is used up the keyboard is gone.
class ScriptedSurface : public ViewSurface {
 public:
  // Keys not yet read. Prompts and questions take their keys from this same queue, so a script
  // must list the answers in the order in which they are asked for.
  std::deque<Key> keys;
  // One entry for each thing shown, in order, beginning with a word for its kind such as "page",
  // "status" or "ask". Only selects by that word, so a new kind should not begin with the name of
  // an old one.
  std::vector<std::string> log;
  ScreenGeometry size{25, 80};
  // The answers that each pick list and each browser call will give; a test sets them before it
  // runs the viewer.
  PickResult pick;
  BrowseOutcome browse = BrowseOutcome::kLeft;
  // The last page shown: its rows, which of them are marked, and the
  // attribute of each row's first cell.
  std::vector<std::string> rows;
  std::vector<bool> marked;
  std::vector<std::uint8_t> first_cells;
  bool mono = false;

  // Adds to the end of the script, so several calls before a run make one sequence.
  void Press(std::initializer_list<Key> more) { keys.insert(keys.end(), more); }
  void Press(KeyCode code, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(CodeKey(code));
  }
  // Types `text` into a prompt and presses Enter; with `clear`, the text
  // offered is removed first (Ctrl-Y).
  void Enter(std::string_view text, bool clear = true) {
    // The prompt may offer an earlier entry; without Ctrl-Y the new text would be joined to it.
    if (clear) keys.push_back(CtrlKey('Y'));
    for (char c : text) keys.push_back(CharKey(static_cast<unsigned char>(c)));
    keys.push_back(CodeKey(KeyCode::kEnter));
  }

  // The log entries that begin with one of `kinds`.
  std::vector<std::string> Only(std::initializer_list<std::string_view> kinds) const {
    // Keeps the order of the log. A kind is a prefix and may be longer than one word: "status No"
    // picks out only the notes that begin so. An entry that fits two kinds is taken once.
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
  // Compares whole entries, unlike Only, so the text must be complete.
  int Count(std::string_view entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  // Sizes the terminal takes, one at each scripted kResize.
  std::deque<ScreenGeometry> resizes;

  // A script without a closing q ends in end of input rather than in an endless wait. A scripted
  // resize takes the next size before the key is returned, so the viewer finds the new geometry as
  // soon as it handles the key.
  Key ReadKey() override {
    if (keys.empty()) return CodeKey(KeyCode::kEndOfInput);
    const Key key = keys.front();
    keys.pop_front();
    if (key.code == KeyCode::kResize && !resizes.empty()) {
      size = resizes.front();
      resizes.pop_front();
    }
    return key;
  }
  // A key pressed within the wait; a scripted kNone (or the end of the
  // script) is a wait that ran out.
  Key ReadKeyWithin(int) override {
    // An empty script is here a wait without a key and not the end of input as in ReadKey.
    if (keys.empty()) return {};
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }
  // Prompts leave no trace in the log; tests see only what the text entered in them leads to.
  void DrawPrompt(int, int, std::u32string_view, std::u32string_view, int, int, bool) override {}
  void EndPrompt() override {}
  void Beep() override { log.push_back("beep"); }
  ScreenGeometry geometry() const override { return size; }
  // Chooses one half of the pair just as a screen would, so a test can compare attributes in
  // colour and in monochrome.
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
      // A row counts as marked when its first cell has the colours of a found line; the cells
      // behind it are not looked at.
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
  // Logged as "ask", apart from the plain status lines, since the viewer uses this call for
  // questions and for refusals inside a prompt.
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
  // For "/tmp/d/a.wpd" the result is "title File: a.wpd  in /tmp/d/". The log entry goes on with a
  // bar and the page label, which a test adds when it compares the whole title.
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

// Each test gets a new directory, screen and state. Within a test these live on, so a second run
// sees the settings, the last wildcard and the log of the first.
class ViewDocumentTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_ / name;
    wptest::WriteFile(path, bytes);
    return path;
  }
  // Makes a new viewer for each call. Tests that look at the viewer afterwards, or need the input
  // driver, build their own.
  ViewOutcome View(const std::string& path) {
    Viewer viewer(surface_, HostFileSystem(), state_);
    return viewer.ViewFile(path);
  }

  TempDir dir_;
  ScriptedSurface surface_;
  ViewerState state_;
};

// Refused keys beep and leave the screen alone: PgUp on the first page, PgDn and End on the last,
// and a function key with no command. No page or status line follows a beep.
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
  // The printed page is named on every page, the first too.
  EXPECT_EQ(surface_.log[0], TitleOf(path) + "|P. 1, 0% (p. 1)");
}

// The note about the cut takes the place of the keys the first time the end is shown. Going Home
// and to the end again gives the usual status line, and the problem is recorded once.
TEST_F(ViewDocumentTest, AFileCutInsideACodeOfItsTextSaysSoAtItsEnd) {
  Bytes text;
  for (int n = 1; n <= 60; ++n) {
    const Bytes line = wptest::Wp6Text(wptest::NumberedLine(n) + "\n");
    text.insert(text.end(), line.begin(), line.end());
  }
  const Bytes tab = wptest::Wp6Variable(0xE0, 0x11, Bytes(6, 0));
  // The last three bytes of the tab code are left out, so the text stops inside a code and not
  // between two characters.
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

// One row for each page puts 23 pages on a screen, and 100000 / 23 rounds up to 4348 screens. The
// last starts at 4347 * 23 + 1 = 99982, and page 100001 is the empty one behind the final hard
// page.
TEST_F(ViewDocumentTest, PagesOfAHundredThousandPageDocumentCountIn64Bits) {
  // One line a page, each ended by a hard page.
  Bytes text;
  const Bytes hard_page = wptest::Wp6Variable(0xD0, 0x09);
  for (int n = 1; n <= 100000; ++n) {
    const Bytes line = wptest::Wp6Text("Page " + std::to_string(n));
    text.insert(text.end(), line.begin(), line.end());
    text.insert(text.end(), hard_page.begin(), hard_page.end());
  }
  wptest::Wp6Builder b;
  b.Document(text);
  const std::string path = Write("pages.wpd", b.Build());
  // The jump to 3000 comes after End, when all screens are counted, so its label can name the
  // total. Screen 3000 starts at page 2999 * 23 + 1 = 68978.
  surface_.Press({CodeKey(KeyCode::kEnd), CharKey(':')});
  surface_.Enter("3000");
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> titles = surface_.Only({"title"});
  ASSERT_EQ(titles.size(), 3u);
  // 23 pages of the document on each screen.
  EXPECT_EQ(titles[1], "title File: pages.wpd  in " + path.substr(0, path.rfind('/') + 1) +
                           "|P. 4348 of 4348 (p. 99982-100001)");
  EXPECT_NE(titles[2].find("|P. 3000 of 4348 (p. 68978-69001)"), std::string::npos) << titles[2];
}

// The five refused keys are the four paging keys and S, since there is nothing beyond the screen
// to search. A small n belongs to the search and does not leave the file; a capital N does.
TEST_F(ViewDocumentTest, OneScreenDocumentRefusesPaging) {
  const std::string path = Write("one.wpd", NumberedLinesDocument(5));
  surface_.Press({CodeKey(KeyCode::kPageDown), CodeKey(KeyCode::kPageUp), CodeKey(KeyCode::kHome),
                  CodeKey(KeyCode::kEnd), CharKey('S'), CharKey('n'), CharKey('N')});
  const ViewOutcome outcome = View(path);
  // n with no search says so and the viewer stays; N goes on.
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kLeft);
  EXPECT_EQ(surface_.Only({"page", "status", "beep"}),
            (std::vector<std::string>{PageOf(1), Status(kOnly), "beep", "beep", "beep", "beep",
                                      "beep", Status(kNoPreviousSearch)}));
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

// With 290 lines, twelve full pages take 276 and the thirteenth starts at 277. End must not show
// the pages between, but must remember where they start, or PgUp could not go back through them
// one by one.
TEST_F(ViewDocumentTest, EndPassesThePagesBetweenUnseenAndPgUpReachesTheFirst) {
  // 13 pages: the last begins with line 277.
  const std::string path = Write("long.wpd", NumberedLinesDocument(290));
  surface_.Press(KeyCode::kEnd);
  // Twelve steps lead from page 13 to page 1; the thirteenth finds no page before it and beeps.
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
  // The first page, the last one after End, and the twelve pages on the way back.
  ASSERT_EQ(back.size(), 14u);
  // The entries after the first two go down by 23 lines each: 254 for k = 0, and 277 - 276 = 1 for
  // k = 11.
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(back[static_cast<std::size_t>(k + 2)], PageOf(277 - (k + 1) * 23));
  EXPECT_EQ(shown.back(), "beep");
  EXPECT_EQ(surface_.Only({"title"}).back(), TitleOf(path) + "|P. 1 of 13 (p. 1)");
}

TEST_F(ViewDocumentTest, EndThenHomeThenAPageByNumber) {
  // 210 pages of 23 lines.
  const std::string path = Write("pages.wpd", NumberedLinesDocument(210 * 23));
  surface_.Press({CodeKey(KeyCode::kEnd), CharKey('g'), CharKey(':')});
  surface_.Enter("137");
  surface_.Press({CtrlKey('G')});
  surface_.Enter("999");
  surface_.Press({CharKey('q')});
  // Built here and not through View, because the index is looked at after the run.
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

// Lines move the top of the screen freely, so it need not be where a page starts; PgDn then goes
// on from there, 23 lines from 23 to 46. Downward movement stops once the last page is at the top.
TEST_F(ViewDocumentTest, LinesMoveOneRowAcrossPages) {
  const std::string path = Write("lines.wpd", NumberedLinesDocument(60));
  surface_.Press(KeyCode::kDown, 22);  // row 23: the last of page 1 at the top
  surface_.Press({CharKey('j'), CtrlKey('N'), CharKey('k'), CodeKey(KeyCode::kUp)});
  surface_.Press(KeyCode::kPageDown);
  surface_.Press(KeyCode::kDown, 3);  // stops with the last page at the top
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> pages = surface_.Only({"page"});
  // The first page, 22 steps down, four single steps, the page down and one last step: 29 screens.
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

// Searches with / and ? ignore case and put the line found on the top row, unlike S and F, which
// show the whole page. When nothing is found the same screen is drawn again with a note, so the
// next search starts from the same place.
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
  surface_.Press({CharKey('S')});
  surface_.Enter("apple");
  // Esc stops there.
  surface_.Press({CodeKey(KeyCode::kEscape)});
  // F begins with the page already on the screen, so it stops there at once, with no "Looking..."
  // before it. Going on with Enter then finds nothing, and the page is shown again.
  surface_.Press({CharKey('F')});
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

// S marks rows with the exact letters, F those with the letters in any case. Rows are matched as
// if a blank stood before and after them, so a pattern with an outer blank can find a word at the
// edge of a row.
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
      {'S', "apple", {5}},
      {'F', "apple", {5, 6, 7}},
      {'F', " an", {5}},   // a leading blank matches at the row's start
      {'F', "day ", {5}},  // a trailing blank matches at its end
  };
  const std::string path = Write("find.wpd", NumberedLinesDocument(30, {}, text));
  for (const Case& c : cases) {
    // A new screen and state for each case, so that no pattern from the case before is offered or
    // still marked.
    ScriptedSurface surface;
    ViewerState state;
    surface.Press({CharKey(static_cast<unsigned char>(c.key))});
    surface.Enter(c.pattern);
    // The n answers the question about going on, which leaves the marks of the first page on the
    // screen.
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

// Looks at the first cell of three rows: the first and the last keep the text colours, and the
// third, which F finds, gets the colours of a match. The same run is made in colour and in
// monochrome.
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
    surface.Press({CharKey('F')});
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

// Esc and an empty entry end the prompt alike: the status line of the keys returns and neither a
// page nor a message is shown. That gives three status lines, one at the start and one for each
// cancelled search.
TEST_F(ViewDocumentTest, EscapeOrEmptyCancelsTheSearch) {
  const std::string path = Write("cancel.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('S'), CodeKey(KeyCode::kEscape)});
  surface_.Press({CharKey('F')});
  surface_.Enter("");
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Only({"page", "status", "message"}),
            (std::vector<std::string>{PageOf(1), Status(kFirst), Status(kFirst), Status(kFirst)}));
}

// A dump to a file that exists asks what to do. The answer n starts the file anew, so whatever the
// first two dumps left is gone, and Esc at the same question leaves the file untouched.
TEST_F(ViewDocumentTest, DumpWritesReplacesAndAppends) {
  const std::string path = Write("dump.wpd", NumberedLinesDocument(60));
  const std::string dump = dir_ / "screen.txt";
  surface_.Press({CharKey('D')});
  surface_.Enter(dump);
  surface_.Press({CharKey('D'), CodeKey(KeyCode::kEnter), CharKey('y')});  // the name offered
  surface_.Press(
      {CodeKey(KeyCode::kPageDown), CharKey('D'), CodeKey(KeyCode::kEnter), CharKey('n')});
  surface_.Press({CharKey('D'), CodeKey(KeyCode::kEnter), CodeKey(KeyCode::kEscape)});
  surface_.Press({CharKey('q')});

  View(path);
  const std::string text = wptest::ReadText(dump);
  // The last dump (page 2, replacing) stands; the Esc wrote nothing.
  std::vector<std::string> lines;
  // Splits the file at CR LF. A last line without this ending fails the test, so the loop also
  // checks that each line of the dump is ended in full.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // A dump is the 23 rows of the screen and two empty lines.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], wptest::NumberedLine(24));
  EXPECT_EQ(lines[22], wptest::NumberedLine(46));
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "");
}

TEST_F(ViewDocumentTest, DumpAppendsWhenAsked) {
  const std::string path = Write("dump2.wpd", NumberedLinesDocument(60));
  const std::string dump = dir_ / "twice.txt";
  surface_.Press({CharKey('D')});
  surface_.Enter(dump);
  // The first Enter takes the file name offered and the second takes the default answer of the
  // question, which is to append.
  surface_.Press({CodeKey(KeyCode::kPageDown), CharKey('D'), CodeKey(KeyCode::kEnter),
                  CodeKey(KeyCode::kEnter), CharKey('q')});
  View(path);
  const std::string text = wptest::ReadText(dump);
  // Two dumps of 25 lines each.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  EXPECT_EQ(text.rfind("Line 0001\r\n", 0), 0u);
  // The empty lines at the end of the first dump keep the second apart from it.
  EXPECT_NE(text.find("\r\n\r\nLine 0024\r\n"), std::string::npos);
}

// The name of a folder cannot be opened for writing. The viewer reports it and stays, and the run
// ends only with the q that follows.
TEST_F(ViewDocumentTest, DumpToAFolderFailsWithAMessage) {
  const std::string path = Write("dump3.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('D')});
  surface_.Enter(dir_.path());
  surface_.Press({CharKey('q')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Count("beep"), 2);
  EXPECT_EQ(surface_.Count("message Error opening file " + dir_.path()), 1);
}

TEST_F(ViewDocumentTest, DumpWriteFailureIsAMessageAndTheReaderStays) {
  const std::string path = Write("dump4.wpd", NumberedLinesDocument(60));
  surface_.Press({CharKey('D')});
  // On Linux this device can be opened but each write to it fails for lack of space, so the error
  // comes from writing and not from opening. It exists already, hence the y for the question about
  // an existing file.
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
  surface_.Press({CodeKey(KeyCode::kPageDown), CharKey('W')});
  surface_.Enter("40");
  surface_.Press({CharKey('W')});
  surface_.Enter("40");  // the same width: nothing changes
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(state_.settings.line_width, 40);
  const std::vector<std::string> pages = surface_.Only({"page"});
  // The first page, the second, and the second at the new width. Entering the same width again
  // draws nothing.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2], "page Line 0024 with words enough to pass");
  for (const std::string& row : surface_.rows) EXPECT_LE(row.size(), 41u) << row;
}

// A refused number keeps the prompt open, so the next entry goes into the same prompt without
// another W. The limit itself, 80, is accepted.
TEST_F(ViewDocumentTest, WidthOutOfRangeIsRefusedWithAMessage) {
  const std::string path = Write("range.wpd", NumberedLinesDocument(40));
  surface_.Press({CharKey('W')});
  surface_.Enter("9");
  surface_.Enter("81");
  surface_.Enter("80");
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("ask The width must be from 10 to 80"), 2);
  EXPECT_EQ(state_.settings.line_width, 80);
}

// Without rewrapping W has no effect, so it beeps and waits for a key; the x answers that and is
// not taken as a command. The arrows scroll by 20 columns, and Ctrl-Left goes back to column 1 at
// once.
TEST_F(ViewDocumentTest, WidthWithoutRewrapWarns) {
  const std::string path = Write("norewrap.wpd", NumberedLinesDocument(40));
  state_.settings.rewrap = false;
  surface_.Press({CharKey('W'), CharKey('x'), CodeKey(KeyCode::kRight), CodeKey(KeyCode::kRight),
                  CodeKey(KeyCode::kLeft), CodeKey(KeyCode::kCtrlLeft), CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Only({"beep", "ask", "page"}),
            (std::vector<std::string>{
                PageOf(1), "beep",
                "ask  W option used only with WrapLines -Press any key to continue ...",
                PageOf(1) + " @21", PageOf(1) + " @41", PageOf(1) + " @21", PageOf(1)}));
}

// The state starts with rewrapping on, where no text lies to the side of the screen, so all three
// scroll keys are refused.
TEST_F(ViewDocumentTest, ScrollKeysBeepWhenRewrapping) {
  const std::string path = Write("scroll.wpd", NumberedLinesDocument(40));
  surface_.Press({CodeKey(KeyCode::kRight), CodeKey(KeyCode::kLeft), CodeKey(KeyCode::kCtrlLeft),
                  CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("beep"), 3);
}

// A file of another kind gets a message and is then shown in the plain browser. A document with a
// password gets the message alone and is not browsed. In each case the viewer counts as left, so
// the next file can follow.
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
      // Cuts "message ", which is 8 characters, and the path, leaving only the words that follow
      // the name.
      if (entry.rfind("message ", 0) == 0) seen.push_back(entry.substr(8 + path.size()));
      if (entry.rfind("browse ", 0) == 0) seen.push_back("browse");
    }
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

// Quitting the browser quits the whole run. When it is merely left and pick lists are on, the list
// of the last wildcard comes up, and the name picked is put into next_spec for the caller to open.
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

// Without a wildcard there is nothing to list, so both pick keys beep.
TEST_F(ViewDocumentTest, PickListKeyNeedsAWildcard) {
  const std::string path = Write("p.wpd", NumberedLinesDocument(5));
  surface_.Press({CharKey('P'), CodeKey(KeyCode::kF5), CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count("beep"), 2);

  // With pick lists on, N becomes the pick list of the last wildcard.
  ScriptedSurface surface;
  // A pick list that fails gives a message and returns to the document with its status line, so
  // the q is still needed to leave. With pick lists on and a wildcard known, the status line also
  // offers F5.
  surface.pick = {PickStatus::kFailed, {}};
  state_.settings.pick_lists = true;
  state_.last_wildcard = dir_ / "*.wpd";
  surface.Press({CharKey('N'), CharKey('q')});
  Viewer viewer(surface, HostFileSystem(), state_);
  viewer.ViewFile(path);
  EXPECT_EQ(surface.Only({"pick", "message", "status"}),
            (std::vector<std::string>{
                "status F5,  " + std::string(kOnly), "pick " + state_.last_wildcard,
                "message Unable to do pick list", "status F5,  " + std::string(kOnly)}));
}

// ---- the input driver ----

// The keys of less move by screens, half screens and lines, and the wheel
// by three lines; each from the place the key before left.
TEST_F(ViewDocumentTest, LessKeysMoveByScreensHalvesAndLines) {
  const std::string path = Write("less.wpd", NumberedLinesDocument(200));
  const struct {
    Key key;
    int first_line;  // shown on the top row afterwards
  } steps[] = {
      {CharKey('f'), 24},
      {CharKey('b'), 1},
      {CharKey('d'), 12},
      {CharKey('u'), 1},
      {CharKey('e'), 2},
      {CharKey('y'), 1},
      {CtrlKey('F'), 24},
      {CtrlKey('B'), 1},
      {CtrlKey('D'), 12},
      {CtrlKey('U'), 1},
      {CtrlKey('E'), 2},
      {CtrlKey('Y'), 1},
      {CtrlKey('V'), 24},
      {CharKey('w'), 1},
      {CharKey('z'), 24},
      {CharKey('j'), 25},
      {CharKey('k'), 24},
      {CharKey('G'), 185},
      {CharKey('p'), 1},
      {CharKey('>'), 185},
      {CharKey('<'), 1},
      {CodeKey(KeyCode::kWheelDown), 4},
      {CodeKey(KeyCode::kWheelUp), 1},
  };
  // The keys are pressed in one run, so a wrong move in one step shifts the steps that follow
  // until a key goes to the start or the end.
  for (const auto& step : steps) surface_.Press({step.key});
  surface_.Press({CharKey('q')});
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);
  std::vector<std::string> expected{PageOf(1)};
  for (const auto& step : steps) expected.push_back(PageOf(step.first_line));
  EXPECT_EQ(surface_.Only({"page"}), expected);
  EXPECT_EQ(surface_.Count("beep"), 0);
}

// n and N after / and ?; / with an empty entry ends the search, after
// which N is the next file again and n says there is no search.
TEST_F(ViewDocumentTest, NextMatchPreviousMatchAndLeavingAfterASearch) {
  auto text = [](int n) {
    if (n == 50 || n == 100) return "a garden path " + std::to_string(n);
    return wptest::NumberedLine(n);
  };
  const std::string path = Write("search.wpd", NumberedLinesDocument(200, {}, text));
  surface_.Press({CharKey('/')});
  surface_.Enter("garden");
  // The empty entry draws the page again where it is. From then on no search is active, which
  // changes N back from the previous match to the next file.
  surface_.Press({CharKey('n'), CharKey('N'), CharKey('/'), CodeKey(KeyCode::kEnter), CharKey('n'),
                  CharKey('N')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kLeft);
  // The filter "status No" leaves out the status lines of the keys and keeps the note about the
  // missing search.
  EXPECT_EQ(surface_.Only({"page", "status No"}),
            (std::vector<std::string>{PageOf(1), "page a garden path 50", "page a garden path 100",
                                      "page a garden path 50", "page a garden path 50",
                                      Status(kNoPreviousSearch)}));
}

// Esc alone quits; Esc with a key after it (however slowly) is Alt and
// that key: Esc f is Alt-F. Over a message Esc closes the message only.
TEST_F(ViewDocumentTest, EscapeAloneQuitsEscapeThenFIsAltF) {
  const std::string path = Write("esc.wpd", NumberedLinesDocument(60));
  const std::string missing = dir_ / "nothing*.none";
  struct Case {
    const char* name;
    std::vector<Key> keys;
    ViewOutcome::Kind outcome;
    std::vector<std::string> shown;  // page and status lines
  };
  const Case cases[] = {
      {"Esc alone",
       {CodeKey(KeyCode::kEscape), CodeKey(KeyCode::kNone)},
       ViewOutcome::Kind::kQuit,
       {PageOf(1), Status(kFirst)}},
      {"Esc f opens the file specification prompt",
       {CodeKey(KeyCode::kEscape), CharKey('f'), CtrlKey('Y'), CharKey('x'), CharKey('*'),
        CodeKey(KeyCode::kEnter), CharKey('j')},
       ViewOutcome::Kind::kQuit,
       {PageOf(1), Status(kFirst), PageOf(1), "status x*: no file matches", PageOf(2),
        Status(kMiddle)}},
      {"Esc and another key: that key is refused",
       {CodeKey(KeyCode::kEscape), CharKey('j'), CharKey('j')},
       ViewOutcome::Kind::kQuit,
       {PageOf(1), Status(kFirst), PageOf(2), Status(kMiddle)}},
      {"Esc closes a note and the viewer stays",
       {CharKey('n'), CodeKey(KeyCode::kEscape), CharKey('j')},
       ViewOutcome::Kind::kQuit,
       {PageOf(1), Status(kFirst), Status(kNoPreviousSearch), PageOf(1), Status(kFirst), PageOf(2),
        Status(kMiddle)}},
  };
  // The scripts have no q: those that do not quit by Esc run out of keys, and the end of input
  // counts as quitting too. The pages shown, and not the outcome alone, tell the cases apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSurface surface;
    ViewerState state;
    surface.keys.assign(c.keys.begin(), c.keys.end());
    Viewer viewer(surface, HostFileSystem(), state);
    EXPECT_EQ(viewer.ViewFile(path).kind, c.outcome);
    EXPECT_EQ(surface.Only({"page", "status"}), c.shown);
  }
}

// A dump says where it went.
TEST_F(ViewDocumentTest, DumpSaysWhereTheScreenWent) {
  const std::string path = Write("dump.wpd", NumberedLinesDocument(60));
  const std::string name = dir_ / "screen.txt";
  surface_.Press({CharKey('D')});
  surface_.Enter(name);
  surface_.Press({CharKey('q')});
  View(path);
  EXPECT_EQ(surface_.Count(Status(std::string(kScreenWritten) + name)), 1)
      << ::testing::PrintToString(surface_.log);
}

// X shows the headers where their codes stand and hides them again, the
// reader staying on the same line; the status line offers it only when the
// document has any.
TEST_F(ViewDocumentTest, XShowsAndHidesHeadersInPlace) {
  const std::string with = Write("header.wpd", wptest::HeaderDocument(60, "Letterhead"));
  const std::string without = Write("plain.wpd", NumberedLinesDocument(60));
  // The second X is pressed with the header on the top row. That row goes away, so the first line
  // of text takes its place.
  surface_.Press(
      {CharKey('j'), CharKey('j'), CharKey('X'), CharKey('g'), CharKey('X'), CharKey('q')});
  View(with);
  const std::string first_x =
      "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), X: headers, h: help";
  EXPECT_EQ(surface_.Only({"page", "status"}),
            (std::vector<std::string>{PageOf(1), Status(first_x), PageOf(2),
                                      "status PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), "
                                      "F(ind), X: headers, h: help",
                                      PageOf(3),
                                      "status PgD, [End], PgU, [Home], N(ext), Q(uit), "
                                      "S(earch), F(ind), X: headers, h: help",
                                      PageOf(3), Status(kSectionsShown), "page **Header A",
                                      Status(first_x), "page Line 0001", Status(kSectionsHidden)}));
  // Hiding must also turn the setting off again, since the state lives on for the next file.
  EXPECT_FALSE(state_.settings.show_sections);
  // The second document has no headers and uses its own state, so its status line must be the
  // plain one without X.
  ScriptedSurface plain;
  ViewerState state;
  plain.Press({CharKey('q')});
  Viewer viewer(plain, HostFileSystem(), state);
  viewer.ViewFile(without);
  EXPECT_EQ(plain.Only({"status"}), (std::vector<std::string>{Status(kFirst)}));
}

// ":" takes a screen page, a printed page as the document numbers it
// (roman numbers too), a per cent, :n and :q; anything else is refused.
TEST_F(ViewDocumentTest, ColonGoesToScreenPrintedAndPerCentPages) {
  // Printed pages i to iii, then 1 to 5, of 12 lines each and the empty
  // line a hard page ends: screen page 2 begins on printed page ii and
  // ends on 1, screen page 3 holds printed pages 1 to 3.
  const std::string path = Write("printed.wpd", wptest::PrintedPagesDocument(3, 5, 12));
  struct Case {
    const char* entry;
    std::string top;  // the first row shown afterwards
    std::string note;
  };
  const Case cases[] = {
      {"3", "Printed 1 line 8", ""},
      {"p3", "Printed 1 line 8", ""},
      {"pii", "Printed i line 1", ""},
      {"p  iii", "Printed ii line 11", ""},
      {"p9", "Printed i line 1", "No printed page 9"},
      {"50%", "Printed 2 line 6", ""},
      {"100%", "Printed 5 line 2", ""},
      {"0", "Printed i line 1", ""},
      {"zz", "Printed i line 1", "Not a page: zz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ScriptedSurface surface;
    ViewerState state;
    // A new viewer for each entry, so the jump starts on the first screen with nothing counted
    // beforehand.
    surface.Press({CharKey(':')});
    surface.Enter(c.entry);
    surface.Press({CharKey('q')});
    Viewer viewer(surface, HostFileSystem(), state);
    EXPECT_EQ(viewer.ViewFile(path).kind, ViewOutcome::Kind::kQuit);
    EXPECT_EQ(surface.Only({"page"}).back(), "page " + c.top);
    if (!c.note.empty()) {
      EXPECT_EQ(surface.Only({"status"}).back(), Status(c.note));
    }
  }
  // These entries leave the document from the prompt, so no second page may be drawn.
  for (const auto& [entry, outcome] :
       {std::pair{"n", ViewOutcome::Kind::kLeft}, std::pair{"q", ViewOutcome::Kind::kQuit}}) {
    ScriptedSurface surface;
    ViewerState state;
    surface.Press({CharKey(':')});
    surface.Enter(entry);
    Viewer viewer(surface, HostFileSystem(), state);
    EXPECT_EQ(viewer.ViewFile(path).kind, outcome) << entry;
    EXPECT_EQ(surface.Only({"page"}).size(), 1u) << entry;
  }
}

// A new size keeps the first word of the top line on the top line, and
// sizes tried one after another come back to the same line.
TEST_F(ViewDocumentTest, ResizingKeepsTheFirstWordOnTheTopLine) {
  const std::string path = Write("words.wpd", wptest::ParagraphsDocument(30, 70));
  state_.settings.line_width = 0;  // lines as wide as the terminal
  // One page and three lines down, so the top line is not where a page started at the first size.
  surface_.Press({CharKey('f'), CharKey('j'), CharKey('j'), CharKey('j')});
  // Each of these keys takes one of the four sizes below, in order.
  surface_.Press(KeyCode::kResize, 4);
  surface_.resizes = {{50, 132}, {10, 40}, {25, 80}, {24, 100}};
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> pages = surface_.Only({"page"});
  // The first page, four movements and four resizes.
  ASSERT_EQ(pages.size(), 9u);
  const std::string before = FirstWord(pages[4]);
  ASSERT_FALSE(before.empty());
  // Each size shows the word on its top line; 80 x 25 again gives the
  // same top line as before.
  for (std::size_t i = 5; i < pages.size(); ++i) {
    EXPECT_NE(pages[i].find(before), std::string::npos) << i << ": " << pages[i];
  }
  // Entry 7 is the third resize, back to 25 by 80, and must equal the last screen before the first
  // resize.
  EXPECT_EQ(pages[7], pages[4]);
}

// Adds the driver, which takes specifications and decides which file comes next, to the single
// viewer of the tests above. Driver and viewer share the screen and the state, and the driver is
// told of a picked or newly entered name through them.
class InputDriverTest : public ViewDocumentTest {
 protected:
  // The names of the documents shown, in order.
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const std::string& entry : surface_.Only({"title File: "})) {
      // The file's own name comes first, before "  in " and its folder.
      const std::string name = entry.substr(std::string("title File: ").size());
      // A title of piped input has no folder, so the name ends at whichever comes first, "  in "
      // or the bar. A mark that is absent gives the largest position and loses the comparison.
      out.push_back(name.substr(0, std::min(name.find("  in "), name.find('|'))));
    }
    return out;
  }
};

// :p goes back to the file before; on the first file it says so and shows
// that file again.
TEST_F(InputDriverTest, ColonPGoesBackAFile) {
  for (const char* name : {"1.wpd", "2.wpd", "3.wpd"}) Write(name, NumberedLinesDocument(3));
  // On the first file :p has nowhere to go. After N and a second :p the order is 1, 2, 1; from
  // there N and :n both go forward, to 2 and 3, so going back does not lose the files after it.
  surface_.Press({CharKey(':')});
  surface_.Enter("p");
  surface_.Press({CharKey('N'), CharKey(':')});
  surface_.Enter("p");
  surface_.Press({CharKey('N'), CharKey(':')});
  surface_.Enter("n");
  surface_.Press({CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "*.wpd"};
  // True means that the files were gone through to the end; a quit gives false, as the pick list
  // test below shows.
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"1.wpd", "1.wpd", "2.wpd", "1.wpd", "2.wpd", "3.wpd"}));
  EXPECT_EQ(surface_.Count(Status(kNoPreviousFile)), 1);
}

TEST_F(InputDriverTest, AltFNestsAndReturnsToTheFirstSpecification) {
  wptest::MakeDirectory(dir_ / "a");
  wptest::MakeDirectory(dir_ / "b");
  for (const char* name : {"a/1.wpd", "a/2.wpd", "a/3.wpd", "b/x.wpd", "b/y.wpd"}) {
    Write(name, NumberedLinesDocument(3));
  }
  // On a/1: N. On a/2: Alt-F to b/*.wpd, view all. On b/x: Alt-F to a/3.wpd
  // (one file). Then N on every document.
  surface_.Press({CharKey('N'), CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "b/*.wpd");
  surface_.Press({CharKey('y'), CodeKey(KeyCode::kAltF)});
  surface_.Enter(dir_ / "a/3.wpd");
  // From a/3 the first N returns to the inner list for b/y. That list is then used up, and the
  // next N goes on with the command line's list where it stopped, at a/3.
  surface_.Press({CharKey('N'), CharKey('N'), CharKey('N'), CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "a/*.wpd"};
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"1.wpd", "2.wpd", "x.wpd", "3.wpd", "y.wpd", "3.wpd"}));
  // The last specification with a wildcard counts: a single name entered after it does not replace
  // it, and neither does returning to the outer list.
  EXPECT_EQ(state_.last_wildcard, dir_ / "b/*.wpd");
}

TEST_F(InputDriverTest, AfterAPickComeTheFilesAfterIt) {
  wptest::MakeDirectory(dir_ / "a");
  for (const char* name : {"a/1.wpd", "a/2.wpd", "a/3.wpd", "a/4.wpd"}) {
    Write(name, NumberedLinesDocument(3));
  }
  // On 1.wpd, P picks 3.wpd; N then goes to 4.wpd, not back to 2.wpd.
  surface_.pick = {PickStatus::kPicked, dir_ / "a/3.wpd"};
  // The picked file opens the list from 3.wpd on. When that is used up, the interrupted list goes
  // on after 1.wpd, so 2, 3 and 4 follow and two files are shown twice.
  surface_.Press(
      {CharKey('P'), CharKey('N'), CharKey('N'), CharKey('N'), CharKey('N'), CharKey('N')});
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

// Esc inside the prompt closes only the prompt; the page and the status line come back and the run
// goes on until q.
TEST_F(InputDriverTest, AltFEscapeStaysOnThePage) {
  const std::string path = Write("stay.wpd", NumberedLinesDocument(60));
  surface_.Press({CodeKey(KeyCode::kAltF), CodeKey(KeyCode::kEscape), CharKey('q')});
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Only({"page", "status"}),
            (std::vector<std::string>{PageOf(1), Status(kFirst), PageOf(1), Status(kFirst)}));
}

TEST_F(InputDriverTest, CommandLineSpecificationsInOrder) {
  // Written out of order on purpose of the check: files of one wildcard are shown sorted, a before
  // b, while the specifications keep the order of the command line.
  for (const char* name : {"b.wpd", "a.wpd", "c.doc"}) Write(name, NumberedLinesDocument(3));
  surface_.Press({CharKey('N'), CharKey('N'), CharKey('N'), CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  const std::vector<std::string> specs = {dir_ / "*.wpd", dir_ / "missing.wpd", dir_ / "c.doc"};
  EXPECT_TRUE(driver.ViewFiles("", specs));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a.wpd", "b.wpd", "c.doc"}));
  // A name that does not exist is reported on the screen and kept in missing(), and the files
  // after it are still shown.
  EXPECT_EQ(surface_.Count("message Error in input file specification " + dir_ / "missing.wpd"), 1);
  EXPECT_EQ(driver.missing(),
            (std::vector<std::string>{dir_ / "missing.wpd" + ": No such file or directory"}));
  EXPECT_EQ(state_.last_wildcard, dir_ / "*.wpd");
}

// With pick lists on, a wildcard opens the list instead of its first file, so a.wpd is never
// shown. Quitting makes ViewFiles return false, and end() tells how the run ended.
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
  // Each line carries the line count of its document, so the log shows which document of the
  // stream a page belongs to.
  for (int lines : {3, 30, 4}) {
    const Bytes doc = NumberedLinesDocument(lines, {}, [lines](int n) {
      return "Doc " + std::to_string(lines) + " " + wptest::NumberedLine(n);
    });
    stream.insert(stream.end(), doc.begin(), doc.end());
  }
  state_.piped = true;
  // The second document is left after its first page; P and Alt-F beep.
  surface_.Press({CharKey('N'), CharKey('P'), CodeKey(KeyCode::kAltF), CharKey('N'), CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  MemoryReader reader(stream);
  // The bytes in front of the first document belong to none and are passed over.
  EXPECT_TRUE(driver.ViewStream(reader, stream.size(), {}));
  EXPECT_EQ(surface_.Only({"page", "beep"}),
            (std::vector<std::string>{"page Doc 3 Line 0001", "page Doc 30 Line 0001", "beep",
                                      "beep", "page Doc 4 Line 0001"}));
  EXPECT_EQ(surface_.Only({"title"}),
            (std::vector<std::string>{"title File: (piped or redirected)|P. 1 of 1 (p. 1)",
                                      "title File: (piped or redirected)|P. 1 of 2 (p. 1)",
                                      "title File: (piped or redirected)|P. 1 of 1 (p. 1)"}));
}

TEST_F(InputDriverTest, NewWidthInPipedInputKeepsTheDocument) {
  Bytes stream;
  for (const char* name : {"first", "second"}) {
    const Bytes doc = NumberedLinesDocument(
        3, {}, [name](int n) { return std::string(name) + " " + wptest::NumberedLine(n); });
    stream.insert(stream.end(), doc.begin(), doc.end());
  }
  state_.piped = true;
  // The width changes on the second document. It must be laid out anew from its own start, not
  // taken for done and followed by the next one in the stream.
  surface_.Press({CharKey('N'), CharKey('W')});
  surface_.Enter("40");
  surface_.Press({CharKey('N'), CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  MemoryReader reader(stream);
  EXPECT_TRUE(driver.ViewStream(reader, stream.size(), {}));
  EXPECT_EQ(surface_.Only({"page"}),
            (std::vector<std::string>{"page first Line 0001", "page second Line 0001",
                                      "page second Line 0001"}));
  EXPECT_EQ(state_.settings.line_width, 40);
}

// Names given to ViewNames may have gone since they were collected. Such a file is passed over
// without a word, unlike a missing name on the command line, which gets a message.
TEST_F(InputDriverTest, AFileGoneBeforeItIsOpenedIsSkipped) {
  Write("here.wpd", NumberedLinesDocument(3));
  surface_.Press({CharKey('N')});
  Viewer viewer(surface_, HostFileSystem(), state_);
  InputDriver driver(surface_, HostFileSystem(), state_, viewer);
  EXPECT_TRUE(driver.ViewNames({dir_ / "gone.wpd", dir_ / "here.wpd"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"here.wpd"}));
  EXPECT_EQ(surface_.Only({"message"}), std::vector<std::string>{});
}

TEST_F(ViewDocumentTest, ArrowsScrollWhileTheQuestionWaits) {
  const std::string path = Write("question.wpd", NumberedLinesDocument(60));
  // Without rewrapping the arrows can scroll, and they do so here while the question is open.
  state_.settings.rewrap = false;
  surface_.Press({CharKey('S')});
  surface_.Enter("Line 0002");
  // Each arrow draws the page at its new column and asks again, without counting as an answer.
  // Only the n ends the search, and the usual status line returns.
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
  // WriteRow moves this on, so the texts fill rows 1 to 7 in the order of the calls.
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
    // The pattern is prepared for one way of comparing, so RowMatches must get the same flag as
    // MakeSearchPattern.
    const std::u32string pattern = MakeSearchPattern(c.text, c.ignore_case);
    std::vector<int> matched;
    // Goes over all 23 text rows, so a pattern that wrongly matches an empty row is found as well.
    for (int r = 1; r <= 23; ++r) {
      if (searcher.RowMatches(ReadRow(page, r), pattern, c.ignore_case)) matched.push_back(r);
    }
    EXPECT_EQ(matched, c.rows);
  }
}

// Matches are given as the first cell and the cell behind the last: "the" at the start of a row is
// 0 to 3. The search goes on behind each match, so "aa" in "aaaa" is found at 0 and 2 but not at
// 1.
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
      // What a reader cannot tell apart is one character.
      {U"KSC\u02BCs KSC\u2019s", U"ksc's", {{0, 5}, {6, 11}}},
      {U"\u2018q\u2019 \u201Cq\u201D", U"'q' \"q\"", {{0, 7}}},
      {U"co\u2010op co\u2011op co\u00ADop co\u2012op co\u2212op",
       U"co-op",
       {{0, 5}, {6, 11}, {12, 17}, {18, 23}, {24, 29}}},
      {U"co\u2013op co-op", U"co-op", {{6, 11}}},  // a dash is not a hyphen
      {U"it's", U"it\u2019s", {{0, 4}}},
  };
  for (const Case& c : cases) {
    PageSearcher searcher;
    EXPECT_EQ(searcher.Matches(c.row, MakeSearchPattern(c.text, true)), c.matches);
  }
}

// A match covers the cells of its characters: both columns of a wide
// character, the one cell of a letter with its marks.
TEST(PageSearch, MatchesCoverTheCellsOfTheirCharacters) {
  wp::Graphemes graphemes;
  // The letter and its mark become one value that fills a single cell; the search needs the same
  // table to turn it back into its characters.
  const char32_t d_macron = graphemes.Add(U"D\u0304");
  // Seven cells: a in 0, a wide character in 1 and 2, the marked D in 3, b in 4 and the wide
  // character again in 5 and 6. A match from the wide character to b therefore runs from 1 to 5,
  // though it has fewer characters than cells.
  const std::u32string row = {U'a', U'\u3041', wp::kWideTail, d_macron,
                              U'b', U'\u3041', wp::kWideTail};
  const struct {
    std::u32string text;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
  } cases[] = {
      {U"a", {{0, 1}}},
      {U"\u3041", {{1, 3}, {5, 7}}},
      {U"\u3041D\u0304b", {{1, 5}}},
      {U"d\u0304", {{3, 4}}},
      {U"D", {{3, 4}}},  // a letter alone, its mark not asked for
  };
  for (const auto& c : cases) {
    PageSearcher searcher;
    EXPECT_EQ(searcher.Matches(row, graphemes, MakeSearchPattern(c.text, true)), c.matches);
  }
}

// The table works on the key alone, without the state of the viewer: N is always the reverse
// search here, and the viewer makes it the next file when no search is active.
TEST(ViewerKeys, CommandOfEachKey) {
  struct Case {
    Key key;
    Command command;
  };
  // Case matters for many letters: d moves half a screen and D writes a dump, f moves and F finds,
  // p goes to the start and P opens the pick list. Small s and x have no command, though their
  // capitals do.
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
      {CharKey('P'), Command::kPickList},
      {CodeKey(KeyCode::kF5), Command::kPickList},
      {CharKey('q'), Command::kQuit},
      {CharKey('Q'), Command::kQuit},
      {CodeKey(KeyCode::kEscape), Command::kQuit},
      {CodeKey(KeyCode::kF7), Command::kQuit},
      {CharKey('D'), Command::kDump},
      {CharKey('S'), Command::kSearch},
      {CharKey('F'), Command::kFind},
      {CharKey('W'), Command::kWidth},
      {CharKey('X'), Command::kToggleSections},
      {CharKey('B'), Command::kBack},
      // Lower-case letters and control keys as in less.
      {CharKey('f'), Command::kForward},
      {CtrlKey('F'), Command::kForward},
      {CtrlKey('V'), Command::kForward},
      {CtrlKey('B'), Command::kBack},
      {CharKey('d'), Command::kHalfForward},
      {CtrlKey('D'), Command::kHalfForward},
      {CharKey('u'), Command::kHalfBack},
      {CtrlKey('U'), Command::kHalfBack},
      {CharKey('e'), Command::kLineDown},
      {CtrlKey('E'), Command::kLineDown},
      {CharKey('y'), Command::kLineUp},
      {CtrlKey('Y'), Command::kLineUp},
      {CharKey('p'), Command::kRestart},
      {CharKey('w'), Command::kBack},
      {CharKey('r'), Command::kRepaint},
      {CtrlKey('L'), Command::kRepaint},
      {CharKey('s'), Command::kNone},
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
  // On a failure the code and the character of the key are printed, as the table entries have no
  // names.
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForKey(c.key), c.command)
        << static_cast<int>(c.key.code) << " " << static_cast<unsigned>(c.key.ch);
  }
}

}  // namespace
}  // namespace wp::quorvel
