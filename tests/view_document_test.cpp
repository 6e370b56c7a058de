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
#include "tests/support/run_program.h"
#include "tests/support/viewer_documents.h"
#include "tests/support/wp_builder.h"
#include "viewer/shell/input_driver.h"
#include "viewer/shell/search.h"

namespace wp::quorvel {
namespace {

using wptest::NumberedLinesDocument;
using wptest::TempDir;

constexpr std::string_view kFirst = "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind)";
constexpr std::string_view kMiddle = "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind)";
constexpr std::string_view kLast = "PgU, [Home], N(ext), Q(uit)";
constexpr std::string_view kOnly = "N(ext), Q(uit)";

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
  // The last page shown: its rows and which of them are marked.
  std::vector<std::string> rows;
  std::vector<bool> marked;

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
  std::uint8_t Resolve(ColourPair pair) const override { return pair.colour; }
  void CreateWindows() override {}
  void ClearScreen() override {}
  void Write(int, int, std::string_view text) override {
    log.push_back("write " + std::string(text));
  }
  void ShowPage(const ScreenPage& page, int column) override {
    rows.clear();
    marked.clear();
    for (int r = 1; r <= page.rows(); ++r) {
      rows.push_back(Trimmed(ReadRow(page, r)));
      marked.push_back(page.Attribute(r, 1) == kFoundLineColours.colour);
    }
    log.push_back("page " + rows[0] + (column == 1 ? "" : " @" + std::to_string(column)));
  }
  void ShowTitle(const ScreenPage& page) override {
    log.push_back("title " + page.title() + "|" + page.label());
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
                  CodeKey(KeyCode::kHome), Key{KeyCode::kFunction, 1}, CharKey('q')});
  const ViewOutcome outcome = View(path);
  EXPECT_EQ(outcome.kind, ViewOutcome::Kind::kQuit);
  const std::vector<std::string> expected = {
      PageOf(1),       Status(kFirst), "beep",         PageOf(24), Status(kMiddle),
      PageOf(47),      Status(kLast),  "beep",         "beep",     PageOf(24),
      Status(kMiddle), PageOf(1),      Status(kFirst), "beep"};
  EXPECT_EQ(surface_.Only({"page", "status", "beep"}), expected);
  EXPECT_EQ(surface_.log[0], "title File: " + path + "|P. 1");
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
  EXPECT_EQ(titles[0], "title SUMMARY for " + path.substr(0, 28) + "|");
  EXPECT_EQ(titles[1].rfind("title File: ", 0), 0u);
  EXPECT_EQ(titles[3], titles[0]);
  const std::vector<std::string> pages = surface_.Only({"page"});
  EXPECT_NE(pages[0].find("Orchard ledger"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[1], PageOf(1));
  EXPECT_EQ(pages[2], PageOf(24));
  EXPECT_EQ(pages[3], pages[0]);
}

TEST_F(ViewDocumentTest, EndPassesThePagesBetweenUnseen) {
  // 13 pages: the last begins with line 277.
  const std::string path = Write("long.wpd", NumberedLinesDocument(290));
  surface_.Press(KeyCode::kEnd);
  surface_.Press(KeyCode::kPageUp, 9);
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> shown = surface_.Only({"page", "message", "status", "beep"});
  const std::vector<std::string> expected_start = {
      PageOf(1), Status(kFirst), "message Repositioning...", PageOf(277), Status(kLast)};
  ASSERT_GE(shown.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5), expected_start);
  // Back through the eight older pages still held; the ninth PgUp beeps.
  std::vector<std::string> back;
  for (const std::string& entry : shown) {
    if (entry.rfind("page", 0) == 0) back.push_back(entry);
  }
  ASSERT_EQ(back.size(), 10u);
  EXPECT_EQ(back[9], PageOf(277 - 8 * 23));
  EXPECT_EQ(shown.back(), "beep");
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
  // Esc does not answer; N stays on the match.
  surface_.Press({CodeKey(KeyCode::kEscape), CharKey('n')});
  surface_.Press({CharKey('f')});
  surface_.Enter("apple", /*clear=*/true);
  surface_.Press({CodeKey(KeyCode::kEnter)});  // go on: no further match
  surface_.Press({CharKey('q')});
  View(path);
  const std::vector<std::string> shown = surface_.Only({"page", "message", "status", "ask"});
  const std::vector<std::string> expected = {
      PageOf(1), Status(kFirst), "message Looking...", PageOf(139), "ask Continue looking? [Y]",
      "ask Continue looking? [Y]", Status(kMiddle),
      // F searches the page on the screen first: shown again with its marks.
      PageOf(139), "ask Continue looking? [Y]", "message Looking...", PageOf(185), Status(kLast)};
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

TEST_F(ViewDocumentTest, WidthRewrapsFromTheFirstPage) {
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
  EXPECT_EQ(pages[2], "page Line 0001 with words enough to pass");
  for (const std::string& row : surface_.rows) EXPECT_LE(row.size(), 41u) << row;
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
      const std::string name = entry.substr(std::string("title File: ").size());
      out.push_back(name.substr(name.rfind('/') + 1, name.find('|') - name.rfind('/') - 1));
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

TEST_F(InputDriverTest, AltFEscapeStaysOnThePage) {
  const std::string path = Write("stay.wpd", NumberedLinesDocument(60));
  surface_.Press({CodeKey(KeyCode::kAltF), CodeKey(KeyCode::kEscape), CharKey('q')});
  EXPECT_EQ(View(path).kind, ViewOutcome::Kind::kQuit);
  EXPECT_EQ(surface_.Only({"page", "status"}),
            (std::vector<std::string>{PageOf(1), Status(kFirst), Status(kFirst)}));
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
  EXPECT_EQ(surface_.Count("title File: (piped or redirected)|P. 1"), 3);
}

TEST_F(InputDriverTest, NewWidthInPipedInputShowsTheStreamAgain) {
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
                                      "page first Line 0001", "page second Line 0001"}));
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
                                "ask Continue looking? [Y]", Status(kFirst)}));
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
    ScreenPage copy = page;
    PageSearcher searcher;
    const bool found = searcher.SearchPage(copy, 23, MakeSearchPattern(c.text, c.ignore_case),
                                           c.ignore_case, 0x40);
    std::vector<int> marked;
    for (int r = 1; r <= 23; ++r) {
      if (copy.Attribute(r, 1) == 0x40) {
        marked.push_back(r);
        EXPECT_EQ(copy.Attribute(r, 80), 0x40) << "the whole row is marked";
        EXPECT_EQ(ReadRow(copy, r), ReadRow(page, r)) << "the characters stay";
      }
    }
    EXPECT_EQ(marked, c.rows);
    EXPECT_EQ(found, !c.rows.empty());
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
      {CharKey('N'), Command::kNextFile},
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
      {Key{KeyCode::kFunction, 1}, Command::kNone},
      {CharKey('x'), Command::kNone},
      {CharKey(U'\u00E9'), Command::kNone},
      {CodeKey(KeyCode::kUp), Command::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForKey(c.key), c.command)
        << static_cast<int>(c.key.code) << " " << static_cast<unsigned>(c.key.ch);
  }
}

}  // namespace
}  // namespace wp::quorvel
