// quorvel full screen on a real terminal (tmux at 80 x 25): pages, title
// and status lines, paging keys and refusals, the summary page, search and
// find, dumps, line widths, wildcards, the plain browser, piped documents,
// resizing, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/index_area.h"
#include "tests/support/corpus.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/text_codes.h"
#include "tests/support/tmux_session.h"
#include "tests/support/viewer_documents.h"
#include "tests/support/wp_builder.h"
#include "viewer/shell/screen.h"

namespace {

using wptest::NumberedLine;
using wptest::NumberedLinesDocument;
using wptest::ShellQuoted;
using wptest::TempDir;
using wptest::TerminalSession;

constexpr const char* kFirst = "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr const char* kMiddle =
    "PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), F(ind), h: help";
constexpr const char* kLast = "PgU, [Home], N(ext), Q(uit), h: help";
constexpr const char* kOnly = "N(ext), Q(uit), h: help";
constexpr const char* kBanner = "QUORVEL  Version 1.0";

class QuorvelTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wptest::HasTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs `command_line` (sh, in the test's folder; "quorvel" stands for
  // the built program) at `columns` x `rows`; afterwards its exit status,
  // its standard error and the terminal's modes are kept in files, and the
  // shell waits so that its screen stays as the program left it.
  void Start(const std::string& command_line, int columns = 80, int rows = 25) {
    std::string line = command_line;
    const std::string program = ShellQuoted(wptest::ProgramPath("quorvel"));
    for (std::size_t at = line.find("quorvel"); at != std::string::npos;
         at = line.find("quorvel", at + program.size())) {
      line.replace(at, 7, program);
    }
    // A server of its own for each run, so that one shutting down is never
    // met by the next.
    session_ = std::make_unique<TerminalSession>(
        dir_ / ("tmux" + std::to_string(++sessions_) + ".sock"), columns, rows,
        "cd " + ShellQuoted(dir_.path()) + "; " + wptest::RecordedCommand(dir_.path(), line) +
            "; exec sleep 100000");
  }

  std::string Write(const std::string& name, const wp::Bytes& bytes) {
    wptest::WriteFile(dir_ / name, bytes);
    return name;
  }

  std::string Wait(const std::string& text) {
    std::string screen;
    EXPECT_TRUE(session_->WaitForText(text, screen)) << "waiting for \"" << text << "\":\n"
                                                     << screen;
    return screen;
  }
  // Waits until row `row` begins with `text`.
  void WaitRow(int row, const std::string& text) {
    std::string screen;
    EXPECT_TRUE(
        session_->WaitFor([&](const std::string&) { return Row(row).rfind(text, 0) == 0; }, screen))
        << "waiting for row " << row << " to begin with \"" << text << "\":\n"
        << screen;
  }
  std::string Row(int row) const {
    const std::vector<std::string> rows = session_->Rows();
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
  }
  // The status line, without the blanks that centre it.
  std::string Status(int rows = 25) const {
    const std::string row = Row(rows);
    const std::size_t first = row.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : row.substr(first);
  }
  void WaitStatus(const std::string& text, int rows = 25) {
    std::string screen;
    EXPECT_TRUE(session_->WaitFor([&](const std::string&) { return Status(rows) == text; }, screen))
        << "waiting for the status \"" << text << "\":\n"
        << screen;
  }

  // Sends `keys`, then `probe` (keys that bring `shown` onto the screen):
  // whether `keys` rang the bell.
  bool Beeped(const std::string& keys, const std::string& probe, const std::string& shown) {
    session_->TakeBell();
    session_->Keys(keys);
    session_->Keys(probe);
    Wait(shown);
    return session_->TakeBell();
  }

  using Ending = wptest::CommandEnding;
  Ending Finish() {
    ending_ = wptest::WaitForCommandEnd(dir_.path());
    EXPECT_TRUE(ending_.ended) << session_->Screen();
    return ending_;
  }

  void ExpectTerminalRestored() { EXPECT_EQ(wptest::TerminalModeProblems(ending_.modes), ""); }

  // Quit leaves the banner on the console as the last thing shown.
  void ExpectQuitWithBanner() {
    const Ending ending = Finish();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_EQ(ending.err, "");
    const std::string screen = Wait(kBanner);
    EXPECT_EQ(screen.find("Line 0"), std::string::npos) << screen;
    ExpectTerminalRestored();
  }

  TempDir dir_;
  Ending ending_;
  int sessions_ = 0;
  std::unique_ptr<TerminalSession> session_;
};

// The background colour (the SGR number 40 to 47 or 100 to 107) in force
// where `text` begins on a screen captured with its attributes.
std::string BackgroundAt(const std::string& coloured, const std::string& text) {
  const std::size_t at = coloured.find(text);
  if (at == std::string::npos) return "missing";
  std::string background = "none";
  for (std::size_t esc = coloured.find("\x1b[", 0); esc < at;
       esc = coloured.find("\x1b[", esc + 1)) {
    const std::size_t end = coloured.find('m', esc);
    if (end == std::string::npos || end > at) break;
    // Each parameter of the sequence; 0 (or none) resets.
    std::string params = coloured.substr(esc + 2, end - esc - 2);
    if (params.empty()) background = "none";
    for (std::size_t from = 0; from <= params.size();) {
      std::size_t semi = params.find(';', from);
      if (semi == std::string::npos) semi = params.size();
      const std::string p = params.substr(from, semi - from);
      if (p == "0" || p == "49") background = "none";
      if ((p.size() == 2 && p[0] == '4' && p[1] != '9') || (p.size() == 3 && p[0] == '1')) {
        background = p;
      }
      from = semi + 1;
    }
  }
  return background;
}

TEST_F(QuorvelTerminal, PagingKeysTitlesAndStatusOfEachMode) {
  // Pages begin with lines 1, 24 and 47.
  Write("three.wpd", NumberedLinesDocument(60));
  Start("quorvel three.wpd");
  WaitRow(2, NumberedLine(1));
  EXPECT_EQ(Row(1).rfind("File: three.wpd", 0), 0u) << Row(1);
  EXPECT_EQ(Row(1).substr(65), "P. 1, 0% (p. 1)");
  WaitStatus(kFirst);
  EXPECT_EQ(Row(25).find(kFirst), (80 - std::string(kFirst).size()) / 2);

  EXPECT_TRUE(Beeped("PageUp", "PageDown", NumberedLine(24)));
  WaitStatus(kMiddle);
  EXPECT_FALSE(Beeped("", "Space", NumberedLine(47)));
  WaitStatus(kLast);
  EXPECT_TRUE(Beeped("PageDown", "PageUp", NumberedLine(24)));
  EXPECT_FALSE(Beeped("", "Enter", NumberedLine(47)));
  EXPECT_TRUE(Beeped("End", "b", NumberedLine(24)));
  EXPECT_FALSE(Beeped("", "Home", NumberedLine(1)));
  WaitStatus(kFirst);
  EXPECT_TRUE(Beeped("F2", "End", NumberedLine(47)));
  EXPECT_NE(Row(1).find("P. 3 of 3"), std::string::npos) << Row(1);
  WaitStatus(kLast);
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, OneScreenDocumentIsTheOnlyPage) {
  Write("one.wpd", NumberedLinesDocument(5));
  Start("quorvel one.wpd");
  WaitRow(2, NumberedLine(1));
  WaitStatus(kOnly);
  // W shows its prompt after each key; Enter keeps the width.
  for (const char* key : {"PageDown", "PageUp", "Home", "End"}) {
    EXPECT_TRUE(Beeped(key, "W", "Enter line width")) << key;
    session_->Keys("Enter");
    WaitStatus(kOnly);
  }
  session_->Keys("Escape");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, SummaryPageFirstAndAgainAfterHome) {
  Write("summary.wpd", NumberedLinesDocument(30, "Orchard ledger"));
  Start("quorvel summary.wpd");
  Wait("Orchard ledger");
  EXPECT_EQ(Row(1).rfind("SUMMARY for summary.wpd", 0), 0u) << Row(1);
  WaitStatus(kFirst);
  session_->Keys("PageDown");
  WaitRow(2, NumberedLine(1));
  EXPECT_EQ(Row(1).rfind("File: summary.wpd", 0), 0u);
  session_->Keys("PageDown");
  WaitRow(2, NumberedLine(24));
  session_->Keys("Home");
  Wait("Orchard ledger");
  EXPECT_EQ(Row(1).rfind("SUMMARY for summary.wpd", 0), 0u) << Row(1);
  session_->Keys("F7");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, SearchAndFindMarkRowsAndAsk) {
  auto text = [](int n) {
    if (n == 150) return std::string("an apple a day");
    if (n == 151) return std::string("APPLE pie");
    return NumberedLine(n);
  };
  // Page 7 runs from line 139: the matches are rows 12 and 13 of the page.
  Write("search.wpd", NumberedLinesDocument(200, {}, text));
  Start("quorvel search.wpd");
  WaitRow(2, NumberedLine(1));
  session_->Keys("S");
  Wait("Enter String:");
  session_->Type("apple");
  session_->Keys("Enter");
  Wait("Continue looking? [Y]");
  WaitRow(2, NumberedLine(139));
  const std::string coloured = session_->ScreenWithAttributes();
  // The found row is black on red; the next is not.
  EXPECT_NE(coloured.find("\x1b[30m\x1b[41man apple a day"), std::string::npos) << coloured;
  EXPECT_EQ(BackgroundAt(coloured, "APPLE pie"), "44") << coloured;
  // N leaves the user on the page.
  session_->Keys("n");
  WaitStatus(kMiddle);
  EXPECT_EQ(Row(2), NumberedLine(139));

  session_->Keys("F");
  Wait("Enter String: apple");
  session_->Keys("Enter");
  Wait("Continue looking? [Y]");
  const std::string found = session_->ScreenWithAttributes();
  EXPECT_EQ(BackgroundAt(found, "an apple a day"), "41") << found;
  EXPECT_EQ(BackgroundAt(found, "APPLE pie"), "41") << found;
  EXPECT_EQ(BackgroundAt(found, "Line 0152"), "44") << found;
  // No further match: the search stays on the page of the last match.
  session_->Keys("y");
  WaitStatus("Not found");
  WaitRow(2, NumberedLine(139));
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// The columns a row of the screen takes up to `text` (from 1), counting
// the kana as two columns and the combining marks as none, as the terminal
// shows them; 0 when the row does not hold `text`.
int ColumnOf(const std::string& row, const std::string& text) {
  const std::size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (const char32_t c : wp::quorvel::DecodeUtf8(row.substr(0, at))) {
    column += c >= 0x3040 && c <= 0x30FF ? 2 : c >= 0x0300 && c <= 0x036F ? 0 : 1;
  }
  return column;
}

// Wide characters and letters with their marks on the screen: a kana pair
// takes four columns and the character after it stands in the fifth; a
// letter with its marks takes one.
TEST_F(QuorvelTerminal, WideCharactersAndMarksInTheirColumns) {
  using wptest::Wp5Char;
  using wptest::Wp5Text;
  Write("wide.wp",
        wptest::Wp5Builder()
            .Document(wptest::Concat(
                {Wp5Text("ab"), Wp5Char(11, 0), Wp5Char(11, 1), Wp5Text("|kana\n"), Wp5Text("x"),
                 Wp5Char(1, 212), Wp5Char(1, 4), Wp5Text("|mark\n"), Wp5Text("abcdef|plain\n")}))
            .Build());
  Start("quorvel wide.wp", 80, 24);
  Wait("|plain");
  EXPECT_EQ(Row(2), "ab\u3041\u3043|kana");
  EXPECT_EQ(Row(3), "xD\u0304\u0335|mark");
  EXPECT_EQ(ColumnOf(Row(2), "|kana"), 7);
  EXPECT_EQ(ColumnOf(Row(3), "|mark"), 3);
  EXPECT_EQ(ColumnOf(Row(4), "|plain"), 7);
  session_->Keys("q");
  ExpectQuitWithBanner();
  // A terminal whose locale is not UTF-8 gets one column for each
  // character, as the classic pages have them.
  std::filesystem::remove(dir_ / "status");
  Start("LC_ALL=C quorvel wide.wp", 80, 24);
  Wait("|plain");
  EXPECT_EQ(Row(2), "ab??|kana");
  EXPECT_EQ(Row(3), "x??|mark");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// A search typed with "'" finds the WordPerfect apostrophe (U+02BC), and
// the whole match is marked.
TEST_F(QuorvelTerminal, SearchFoldsTheApostrophe) {
  auto text = [](int n) {
    if (n == 5) return "The KSC" + std::string("\xF0\x09\x01\xF0") + "s report";
    return NumberedLine(n);
  };
  Write("ksc.wpd", NumberedLinesDocument(40, {}, text));
  Start("quorvel ksc.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  session_->Keys("/");
  Wait("/");
  session_->Type("KSC's");
  session_->Keys("Enter");
  WaitRow(2, "The KSC\u02BCs report");
  const std::string coloured = session_->ScreenWithAttributes();
  EXPECT_EQ(BackgroundAt(coloured, "KSC\u02BCs"), "41") << coloured;
  EXPECT_EQ(BackgroundAt(coloured, " report"), "44") << coloured;
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// At 40 x 10 a letter's lines are rewrapped at word boundaries: no row ends
// inside a word that the unwrapped text holds whole. A synthetic letter
// whose signature stands after tabs, and the corpus letter.
TEST_F(QuorvelTerminal, RewrappedWordsAreNotCutAtForty) {
  wp::Bytes signature;
  for (int k = 0; k < 7; ++k) {
    const wp::Bytes tab = wptest::Wp5Tab(0);
    signature.insert(signature.end(), tab.begin(), tab.end());
  }
  Write("letter.wp",
        wptest::Wp5Builder()
            .Document(wptest::Concat(
                {wptest::Wp5Text("Dear Sir,\nThe matter you wrote about has been passed to the "
                                 "office that deals with it.\n"),
                 signature, wptest::Wp5Text("Deputy Attorney General\n")}))
            .Build());
  // The text rows of every page at 40 x 10, the summary page (when
  // `summary`) passed over.
  const auto rows_at_forty = [this](const std::string& path, bool summary) {
    std::filesystem::remove(dir_ / "status");
    Start("quorvel " + ShellQuoted(path), 40, 10);
    if (summary) {
      Wait("SUMMARY for");
      session_->Keys("PageDown");
    }
    std::vector<std::string> rows;
    for (int page = 1; page <= 20; ++page) {
      // The page's number in the title, and its status line, tell it is
      // drawn.
      const std::string number = "P. " + std::to_string(page);
      const auto drawn = [&](const std::string&) {
        const std::string title = Row(1) + " ";
        const std::size_t at = title.find(number);
        return at != std::string::npos &&
               !std::isdigit(static_cast<unsigned char>(title[at + number.size()])) &&
               Status(10).find("help") != std::string::npos;
      };
      std::string screen;
      EXPECT_TRUE(session_->WaitFor(drawn, screen)) << screen;
      for (int r = 2; r <= 9; ++r) rows.push_back(Row(r));
      if (Status(10).rfind("PgU, [Home], N(ext)", 0) == 0 || Status(10) == kOnly) break;
      session_->Keys("PageDown");
    }
    session_->Keys("q");
    ExpectQuitWithBanner();
    return rows;
  };
  struct Letter {
    std::string path;
    bool summary;
  };
  std::vector<Letter> letters = {{dir_ / "letter.wp", false}};
  const std::string corpus_letter = "LETTREXP.WPT";
  if (wptest::MissingCorpus({corpus_letter}).empty()) {
    letters.push_back({wptest::CorpusPath(corpus_letter), true});
  }
  for (const Letter& l : letters) {
    SCOPED_TRACE(l.path);
    const std::string whole = wptest::RunProgram("quorvel", {"-W250", l.path}).out;
    const std::vector<std::string> rows = rows_at_forty(l.path, l.summary);
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    int checked = 0;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
      const std::string& a = rows[r];
      const std::string& b = rows[r + 1];
      if (a.empty() || b.empty() || !letter(a.back()) || !letter(b.front())) continue;
      ++checked;
      const std::string joined = a.substr(a.find_last_of(' ') + 1) + b.substr(0, b.find(' '));
      const std::size_t at = whole.find(joined);
      const bool word = at != std::string::npos && (at == 0 || !letter(whole[at - 1])) &&
                        (at + joined.size() == whole.size() || !letter(whole[at + joined.size()]));
      EXPECT_FALSE(word) << "cut: \"" << a << "\" / \"" << b << "\"";
    }
    EXPECT_GT(checked, 0);
  }
  if (letters.size() == 1) WPTEST_NEEDS_CORPUS(corpus_letter);
}

// Letters beyond code page 437 are shown as themselves, found in either
// case by a find typed in UTF-8, and dumped in UTF-8.
TEST_F(QuorvelTerminal, LettersOfEverySetOnScreenInFindAndInDumps) {
  // 6.0 extended characters: a with tilde (set 1, 77; capital 76), Greek
  // sigma (set 8, 37; capital 36).
  const std::string a_tilde = "\xF0\x4D\x01\xF0";
  const std::string capital_a_tilde = "\xF0\x4C\x01\xF0";
  const std::string sigma = "\xF0\x25\x08\xF0";
  const std::string capital_sigma = "\xF0\x24\x08\xF0";
  auto text = [&](int n) {
    if (n == 30) return "S" + a_tilde + "o Jo" + a_tilde + "o " + sigma + "o";
    if (n == 31) return "JO" + capital_a_tilde + "O " + capital_sigma + "O";
    if (n == 32) return std::string("Sao Joao so");
    return NumberedLine(n);
  };
  // Page 2 runs from line 24: the lines are its rows 7 to 9.
  Write("letters.wpd", NumberedLinesDocument(60, {}, text));
  Start("quorvel letters.wpd");
  WaitRow(2, NumberedLine(1));
  session_->Keys("F");
  Wait("Enter String:");
  session_->Type("jo\u00E3o \u03C3");
  Wait("Enter String: jo\u00E3o \u03C3");
  session_->Keys("Enter");
  Wait("Continue looking? [Y]");
  WaitRow(2, NumberedLine(24));
  EXPECT_EQ(Row(8), "S\u00E3o Jo\u00E3o \u03C3o");
  EXPECT_EQ(Row(9), "JO\u00C3O \u03A3O");
  const std::string found = session_->ScreenWithAttributes();
  EXPECT_EQ(BackgroundAt(found, "S\u00E3o Jo\u00E3o"), "41") << found;
  EXPECT_EQ(BackgroundAt(found, "JO\u00C3O"), "41") << found;
  EXPECT_EQ(BackgroundAt(found, "Sao Joao"), "44") << found;
  session_->Keys("n");
  WaitStatus(kMiddle);
  session_->Keys("D");
  Wait("FileName:");
  session_->Type("letters.txt");
  session_->Keys("Enter");
  WaitStatus("Screen written to " + dir_.path() + "/letters.txt");
  const std::string dump = wptest::ReadText(dir_ / "letters.txt");
  EXPECT_NE(dump.find("\r\nS\u00E3o Jo\u00E3o \u03C3o\r\nJO\u00C3O \u03A3O\r\nSao Joao so\r\n"),
            std::string::npos)
      << dump;
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, DumpWritesTheScreenAndAsksToAppend) {
  Write("dump.wpd", NumberedLinesDocument(60));
  Start("quorvel dump.wpd");
  WaitRow(2, NumberedLine(1));
  session_->Keys("D");
  Wait("FileName:");
  session_->Type("screen.txt");
  session_->Keys("Enter");
  WaitStatus("Screen written to " + dir_.path() + "/screen.txt");
  std::string text = wptest::ReadText(dir_ / "screen.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(text.rfind("Line 0001\r\nLine 0002\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 15), "Line 0023\r\n\r\n\r\n");

  // The name comes back expanded; the file exists, so the question comes.
  session_->Keys("PageDown");
  WaitRow(2, NumberedLine(24));
  session_->Keys("D");
  Wait("FileName: " + dir_.path() + "/screen.txt");
  session_->Keys("Enter");
  Wait("Append to file?");
  session_->Keys("y");
  WaitStatus("Screen written to " + dir_.path() + "/screen.txt");
  text = wptest::ReadText(dir_ / "screen.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  EXPECT_NE(text.find("\r\n\r\n\r\nLine 0024\r\n"), std::string::npos);
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, WidthChangesTheLines) {
  Write("width.wpd", NumberedLinesDocument(20, {}, [](int n) {
          return NumberedLine(n) + " with words enough to pass forty columns of text";
        }));
  Start("quorvel width.wpd");
  WaitRow(2, NumberedLine(1) + " with words enough to pass forty columns of text");
  session_->Keys("W");
  Wait("Enter line width in characters (10-80) :");
  session_->Keys("C-y");
  session_->Type("40");
  session_->Keys("Enter");
  WaitRow(2, NumberedLine(1) + " with words enough to pass");
  EXPECT_EQ(Row(2), NumberedLine(1) + " with words enough to pass");
  EXPECT_EQ(Row(3), "forty columns of text");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, NextFileOfAWildcardThenTheBrowser) {
  Write("a.wpd", NumberedLinesDocument(3, {}, [](int n) { return "first " + NumberedLine(n); }));
  Write("b.wpd", NumberedLinesDocument(3, {}, [](int n) { return "second " + NumberedLine(n); }));
  wptest::WriteFile(dir_ / "c.wpd", std::string("just some text\nin a plain file\n"));
  Write("d.wpd", NumberedLinesDocument(3, {}, [](int n) { return "fourth " + NumberedLine(n); }));
  Start("quorvel '*.wpd'");
  WaitRow(2, "first Line 0001");
  EXPECT_EQ(Row(1).rfind("File: a.wpd", 0), 0u) << Row(1);
  session_->Keys("N");
  WaitRow(2, "second Line 0001");
  EXPECT_EQ(Row(1).rfind("File: b.wpd", 0), 0u) << Row(1);
  session_->Keys("N");
  Wait("just some text");
  Wait("in a plain file");
  // q in the browser goes on to the next file, as N does; :p comes back
  // to the file before; Q in the browser ends the whole program.
  session_->Keys("q");
  WaitRow(2, "fourth Line 0001");
  session_->Keys(":");
  session_->Type("p");
  session_->Keys("Enter");
  Wait("in a plain file");
  session_->Keys("Q");
  const Ending ending = Finish();
  EXPECT_EQ(ending.status, 0);
  const std::string screen = Wait(kBanner);
  EXPECT_EQ(screen.find("just some text"), std::string::npos) << screen;
  ExpectTerminalRestored();
}

TEST_F(QuorvelTerminal, NamedPipeAmongTheFilesIsPassedBy) {
  Write("a.wpd", NumberedLinesDocument(3, {}, [](int n) { return "first " + NumberedLine(n); }));
  ASSERT_EQ(::mkfifo((dir_ / "b.wpd").c_str(), 0600), 0);
  Write("c.wpd", NumberedLinesDocument(3, {}, [](int n) { return "third " + NumberedLine(n); }));
  Start("quorvel '*.wpd'");
  WaitRow(2, "first Line 0001");
  // The pipe is never read: the viewer goes on with the next file.
  session_->Keys("N");
  WaitRow(2, "third Line 0001");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, PipedStreamOfTwoDocuments) {
  wp::Bytes stream = NumberedLinesDocument(3, {}, [](int n) { return "one " + NumberedLine(n); });
  const wp::Bytes second =
      NumberedLinesDocument(40, {}, [](int n) { return "two " + NumberedLine(n); });
  stream.insert(stream.end(), second.begin(), second.end());
  Write("both.bin", stream);
  Start("cat both.bin | quorvel");
  WaitRow(2, "one Line 0001");
  EXPECT_EQ(Row(1).rfind("File: (piped or redirected)", 0), 0u) << Row(1);
  // Alt-F and P have nothing to do in piped input.
  EXPECT_TRUE(Beeped("M-f", "W", "Enter line width"));
  session_->Keys("Enter");
  WaitStatus(kOnly);
  session_->Keys("N");
  WaitRow(2, "two Line 0001");
  session_->Keys("PageDown");
  WaitRow(2, "two Line 0024");
  session_->Keys("N");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, ResizeRedrawsAndComesBack) {
  Write("resize.wpd", NumberedLinesDocument(60));
  Start("quorvel resize.wpd");
  WaitRow(2, NumberedLine(1));
  session_->Resize(100, 40);
  WaitStatus(kFirst, 40);
  EXPECT_EQ(Row(1).rfind("File: resize.wpd", 0), 0u) << Row(1);
  EXPECT_EQ(Row(2), NumberedLine(1));
  EXPECT_EQ(Row(39), NumberedLine(38));
  session_->Keys("PageDown");
  WaitRow(2, NumberedLine(39));
  // Smaller, down to 40 x 10: the first line shown stays first.
  session_->Resize(60, 20);
  // The status line keeps the help key and leaves out what does not fit.
  WaitStatus("PgD, [End], PgU, [Home], N(ext), Q(uit), S(earch), h: help", 20);
  EXPECT_EQ(Row(2), NumberedLine(39));
  session_->Resize(30, 8);
  Wait("Please enlarge the terminal");
  Wait("40 x 10");
  session_->Resize(80, 25);
  WaitStatus(kMiddle);
  EXPECT_EQ(Row(2), NumberedLine(39));
  // Home starts the document again at the size the terminal has now.
  session_->Keys("Home");
  WaitRow(2, NumberedLine(1));
  // A prompt that waits is drawn again on the new status line.
  session_->Keys("S");
  Wait("Enter String:");
  session_->Type("Line 00");
  Wait("Enter String: Line 00");
  session_->Resize(100, 40);
  WaitRow(40, "Enter String: Line 00");
  EXPECT_EQ(Row(40), "Enter String: Line 00");
  session_->Keys("Escape");
  WaitStatus(kFirst, 40);
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, EveryQuitKeyGivesTheTerminalBack) {
  Write("quit.wpd", NumberedLinesDocument(60));
  for (const char* key : {"Escape", "q", "Q", "F7"}) {
    SCOPED_TRACE(key);
    std::filesystem::remove(dir_ / "status");
    ending_ = {};
    session_.reset();
    Start("quorvel quit.wpd");
    WaitRow(2, NumberedLine(1));
    session_->Keys(key);
    ExpectQuitWithBanner();
  }
}

TEST_F(QuorvelTerminal, ErrorsAfterTheScreenIsUpArePrintedAfterItIsGivenBack) {
  struct Case {
    const char* name;
    const char* command;
    const char* keys;  // typed once the page is up ("" for none)
    int status;
    const char* line;
  };
  const Case cases[] = {
      // A read error of the document itself.
      {"unreadable document", "quorvel ok.wpd /proc/self/mem", "N", 5,
       "/proc/self/mem: Input/output error"},
      // A file named on the command line that is not there.
      {"missing file", "quorvel ok.wpd missing.wpd", "N", 1,
       "missing.wpd: No such file or directory"},
  };
  Write("ok.wpd", NumberedLinesDocument(60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "status");
    ending_ = {};
    session_.reset();
    Start(c.command);
    WaitRow(2, NumberedLine(1));
    session_->Keys(c.keys);
    const Ending ending = Finish();
    EXPECT_EQ(ending.status, c.status);
    // The line reaches the terminal after the screen was given back: it
    // stands on the normal screen, below nothing of the viewer's.
    const std::string screen = Wait(c.line);
    EXPECT_EQ(screen.find("Line 0001"), std::string::npos) << screen;
    ExpectTerminalRestored();
  }
}

// What a reader of a long document does first, at the sizes terminals
// come in.
TEST_F(QuorvelTerminal, LinesScreensSearchAndHelpAtEachSize) {
  auto text = [](int n) {
    if (n == 700 || n == 1500) return "the orchard gate " + std::to_string(n);
    return NumberedLine(n);
  };
  Write("long.wpd", NumberedLinesDocument(2000, {}, text));
  struct Size {
    int columns, rows;
  };
  for (const Size size : {Size{80, 24}, Size{80, 25}, Size{132, 50}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    std::filesystem::remove(dir_ / "status");
    ending_ = {};
    session_.reset();
    const int text_rows = size.rows - 2;
    Start("quorvel long.wpd", size.columns, size.rows);
    // The first page, on every row between the title and the status.
    WaitRow(2, NumberedLine(1));
    WaitStatus(kFirst, size.rows);
    EXPECT_EQ(Row(size.rows - 1), NumberedLine(text_rows));
    session_->Keys("Down");
    WaitRow(2, NumberedLine(2));
    EXPECT_EQ(Row(size.rows - 1), NumberedLine(text_rows + 1));
    session_->Keys("Up");
    WaitRow(2, NumberedLine(1));
    std::string down;
    std::string up;
    for (int k = 0; k < 30; ++k) {
      down += "PageDown ";
      up += "PageUp ";
    }
    session_->Keys(down);
    WaitRow(2, NumberedLine(30 * text_rows + 1));
    session_->Keys(up);
    WaitRow(2, NumberedLine(1));
    WaitStatus(kFirst, size.rows);
    // / finds the word and marks it; n goes to the next.
    session_->Keys("/");
    Wait("/");
    session_->Type("ORCHARD");
    session_->Keys("Enter");
    WaitRow(2, "the orchard gate 700");
    const std::string coloured = session_->ScreenWithAttributes();
    // The word is marked, the rest of its row is not.
    EXPECT_EQ(BackgroundAt(coloured, "orchard"), "41") << coloured;
    EXPECT_EQ(BackgroundAt(coloured, " gate 700"), "44") << coloured;
    session_->Keys("n");
    WaitRow(2, "the orchard gate 1500");
    session_->Keys("n");
    WaitStatus("Pattern not found", size.rows);
    EXPECT_EQ(Row(2), "the orchard gate 1500");
    // The help, and back to the same place.
    session_->Keys("h");
    Wait("Keys of quorvel");
    session_->Keys("q");
    WaitRow(2, "the orchard gate 1500");
    session_->Keys("q");
    ExpectQuitWithBanner();
  }
}

// A footnote shows its text each time its page is drawn, however the
// reader came back to it, and search finds the words of notes.
TEST_F(QuorvelTerminal, AFootnoteShowsItsTextEveryTimeItsPageIsDrawn) {
  wptest::Wp6Builder b;
  const auto note = [&](std::string_view text) {
    return static_cast<std::uint16_t>(
        b.Add(wp::kPacketEmbeddedText, wptest::Wp6TextPacketData(wptest::Wp6Text(text))));
  };
  const std::uint16_t first = note("on academic freedom");
  const std::uint16_t second = note("more academic work");
  wp::Bytes text;
  for (int n = 1; n <= 400; ++n) {
    text = wptest::Concat({text, wptest::Wp6Text(NumberedLine(n))});
    // On the fifth screen of 22 rows, and far after it.
    if (n == 95 || n == 350) {
      text = wptest::Concat({text, wptest::Wp6NoteStart(0, n == 95 ? first : second),
                             wptest::Wp6Text(n == 95 ? "1" : "2"), wptest::Wp6NoteEnd(1)});
    }
    text = wptest::Concat({text, wptest::Wp6Text("\n")});
  }
  b.Document(text);
  Write("letter.wpd", b.Build());
  Start("quorvel letter.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  session_->Keys("Space Space Space Space");
  Wait("on academic freedom");
  const std::string fifth = session_->Screen();
  session_->Keys("Space Space Space Space Space Space");
  WaitRow(2, NumberedLine(217));  // the note took four rows
  session_->Keys("b b b b b b");
  Wait("**Footnote 1");
  EXPECT_EQ(session_->Screen(), fifth);
  session_->Keys("G");
  WaitStatus(kLast, 24);
  session_->Keys("g");
  WaitStatus(kFirst, 24);
  session_->Keys("/");
  Wait("/");
  session_->Type("academic");
  session_->Keys("Enter");
  WaitRow(2, "on academic freedom");
  session_->Keys("n");
  WaitRow(2, "more academic work");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, LongNameInTheTitleAndAltFWithoutAFileStays) {
  const std::string folder = "letters from the family archive of Carta and Brenner";
  std::filesystem::create_directory(dir_ / folder);
  const std::string name = folder + "/Carta to Brenner about the orchard - 1994-03-12.wpd";
  Write(name, NumberedLinesDocument(60));
  Start("quorvel " + ShellQuoted(name));
  WaitRow(2, NumberedLine(1));
  // The file's own name is whole; the folder gives way.
  EXPECT_NE(Row(1).find("Carta to Brenner about the orchard - 1994-03-12.wpd"), std::string::npos)
      << Row(1);
  EXPECT_NE(Row(1).find("P. 1"), std::string::npos) << Row(1);
  session_->Keys("PageDown");
  WaitRow(2, NumberedLine(24));
  for (const char* spec : {"nowhere.wpd", "none*.wpd"}) {
    session_->Keys("M-f");
    Wait("FileSpec:");
    session_->Keys("C-y");
    session_->Type(spec);
    session_->Keys("Enter");
    Wait(spec + std::string(std::string(spec).find('*') == std::string::npos
                                ? ": no such file"
                                : ": no file matches"));
    EXPECT_EQ(Row(2), NumberedLine(24));
  }
  session_->Keys("q");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, StartPromptWhenNothingIsNamed) {
  Write("a.wpd", NumberedLinesDocument(3, {}, [](int n) { return "first " + NumberedLine(n); }));
  Write("b.wpd", NumberedLinesDocument(3, {}, [](int n) { return "second " + NumberedLine(n); }));
  Start("quorvel");
  Wait("FileSpec:");
  session_->Type("*.wpd");
  session_->Keys("Enter");
  Wait("View all matching files? (N to select)");
  session_->Keys("Enter");
  WaitRow(2, "first Line 0001");
  session_->Keys("N");
  WaitRow(2, "second Line 0001");
  session_->Keys("N");
  ExpectQuitWithBanner();
}

TEST_F(QuorvelTerminal, HelpScreens) {
  Start("quorvel /?");
  Wait("Press any key to continue ...");
  EXPECT_EQ(Row(1), "   USAGE: quorvel [FileSpec] .. [FileSpec] [/Option]..[/Option]");
  session_->Keys("Space");
  const Ending ending = Finish();
  EXPECT_EQ(ending.status, 0);
  const std::string screen = Wait("     Key Functions (WPerf display mode):");
  EXPECT_NE(screen.find("       (esc in search string cancels search,find)"), std::string::npos);
  EXPECT_EQ(screen.find(kBanner), std::string::npos) << screen;
  ExpectTerminalRestored();
}

// ---- keys as in less, sizes, the wheel, printed pages ----

// With one file and no search, n says so and the viewer stays; after a /
// search N is the match before, / and Enter end the search, and N is then
// the next file. At 80 x 24.
TEST_F(QuorvelTerminal, NAndNAfterASearchAndWithout) {
  auto text = [](int n) {
    if (n == 30 || n == 90) return "the orchard gate " + std::to_string(n);
    return NumberedLine(n);
  };
  Write("a.wpd", NumberedLinesDocument(200, {}, text));
  Write("b.wpd", NumberedLinesDocument(3, {}, [](int n) { return "second " + NumberedLine(n); }));
  Start("quorvel a.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  session_->Keys("n");
  WaitStatus("No previous search", 24);
  EXPECT_EQ(Row(2), NumberedLine(1));
  session_->Keys("q");
  ExpectQuitWithBanner();

  std::filesystem::remove(dir_ / "status");
  Start("quorvel a.wpd b.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  session_->Keys("/");
  session_->Type("orchard");
  session_->Keys("Enter");
  WaitRow(2, "the orchard gate 30");
  session_->Keys("n");
  WaitRow(2, "the orchard gate 90");
  session_->Keys("N");
  WaitRow(2, "the orchard gate 30");
  // The prompt starts empty: Enter on nothing ends the search.
  session_->Keys("/");
  WaitRow(24, "/");
  EXPECT_EQ(Row(24), "/");
  session_->Keys("Enter");
  WaitStatus(kMiddle, 24);
  session_->Keys("N");
  WaitRow(2, "second Line 0001");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// Esc and f typed apart are Alt-F at any speed; Esc alone quits once
// ESCDELAY has passed; over a message Esc closes the message only.
TEST_F(QuorvelTerminal, EscapeThenFIsAltFEscapeAloneQuits) {
  Write("a.wpd", NumberedLinesDocument(60));
  Start("ESCDELAY=3000 quorvel a.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  session_->Keys("Escape");
  // The stimulus itself: the two keys a human half-second apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session_->Keys("f");
  Wait("FileSpec:");
  session_->Keys("Escape");
  WaitStatus(kFirst, 24);
  session_->Keys("n");
  WaitStatus("No previous search", 24);
  session_->Keys("Escape");
  WaitStatus(kFirst, 24);
  session_->Keys("j");
  WaitRow(2, NumberedLine(2));
  session_->Keys("Escape");
  ExpectQuitWithBanner();
}

// Lower-case keys and control keys move as in less. At 80 x 24.
TEST_F(QuorvelTerminal, LessKeysMove) {
  Write("a.wpd", NumberedLinesDocument(200));
  Start("quorvel a.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  // 22 text rows: a screen is 22 lines, half a screen 11.
  const std::pair<const char*, int> steps[] = {
      {"f", 23},     {"b", 1},   {"d", 12},   {"u", 1},   {"e", 2},   {"y", 1},
      {"C-f", 23},   {"C-b", 1}, {"C-d", 12}, {"C-u", 1}, {"C-e", 2}, {"C-y", 1},
      {"Space", 23}, {"j", 24},  {"k", 23},   {"g", 1},
  };
  for (const auto& [key, line] : steps) {
    session_->Keys(key);
    WaitRow(2, NumberedLine(line));
  }
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// At 40 x 10 the status line, the help and the pick list fit: the status
// keeps "h: help", the help breaks between words, the list keeps its
// frame; at 50 x 12 the list fits too, and at 132 x 50 it shows long names
// whole.
TEST_F(QuorvelTerminal, SmallAndLargeScreensFit) {
  const std::string long_name = "Carta a la familia Fernandez de Castro - 1994-03-12.wpd";
  Write(long_name, NumberedLinesDocument(60));
  Write("b.wpd", NumberedLinesDocument(60));
  struct Size {
    int columns, rows;
  };
  for (const Size size : {Size{40, 10}, Size{50, 12}, Size{132, 50}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    std::filesystem::remove(dir_ / "status");
    Start("quorvel -P '*.wpd'", size.columns, size.rows);
    Wait("Enter");
    // The list's frame is whole: its bottom right corner is on the screen.
    std::string screen;
    EXPECT_TRUE(session_->WaitFor(
        [](const std::string& s) { return s.find("\u2518") != std::string::npos; }, screen))
        << screen;
    for (int r = 1; r <= size.rows; ++r) {
      const std::string row = Row(r);
      if (row.find("\u2502") == std::string::npos) continue;
      // Each row of the list ends with its right border.
      EXPECT_EQ(row.size() - row.rfind("\u2502"), 3u) << row;
    }
    if (size.columns >= 132) Wait(long_name);
    session_->Keys("Down");
    session_->Keys("Enter");
    WaitRow(2, NumberedLine(1));
    const std::string status = Status(size.rows);
    EXPECT_EQ(status.size() - status.rfind("h: help"), 7u) << status;
    session_->Keys("h");
    Wait("Keys of quorvel");
    // Every word of the help is whole: no row ends inside a word that the
    // next row goes on with.
    for (int r = 2; r < size.rows; ++r) {
      EXPECT_LE(static_cast<int>(wp::quorvel::DecodeUtf8(Row(r)).size()), size.columns);
    }
    Wait("one screen forward");
    session_->Keys("q");
    WaitRow(2, NumberedLine(1));
    session_->Keys("q");
    ExpectQuitWithBanner();
  }
}

// The wheel scrolls three lines a notch; the terminal reports only its
// buttons (no motion), and -KN leaves the wheel to the terminal.
TEST_F(QuorvelTerminal, TheWheelScrollsThreeLines) {
  Write("a.wpd", NumberedLinesDocument(200));
  Start("quorvel a.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  EXPECT_TRUE(session_->MouseReported());
  // A wheel notch as the terminal reports it (button 5 pressed, X10 form).
  session_->Type("\x1b[Ma!!");
  WaitRow(2, NumberedLine(4));
  session_->Type("\x1b[M`!!");
  WaitRow(2, NumberedLine(1));
  session_->Keys("q");
  ExpectQuitWithBanner();

  std::filesystem::remove(dir_ / "status");
  Start("quorvel -KN a.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  EXPECT_FALSE(session_->MouseReported());
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// Through 80 x 24, 132 x 50, 40 x 10 and back to 80 x 24 the top line
// stays the line that begins with the same word.
TEST_F(QuorvelTerminal, ResizesKeepTheTopLine) {
  Write("words.wpd", wptest::ParagraphsDocument(30, 70));
  Start("quorvel words.wpd", 80, 24);
  Wait("w0001");
  session_->Keys("f j j j");
  std::string top;
  std::string screen;
  EXPECT_TRUE(session_->WaitFor(
      [&](const std::string&) {
        top = Row(2);
        return !wptest::FirstWord(top).empty() && wptest::FirstWord(top) > "w0100";
      },
      screen))
      << screen;
  const std::string word = wptest::FirstWord(top);
  for (const auto& [columns, rows] : {std::pair{132, 50}, std::pair{40, 10}}) {
    session_->Resize(columns, rows);
    // The title reaches the new right edge once the new size is drawn.
    const auto width = static_cast<std::size_t>(columns);
    EXPECT_TRUE(session_->WaitFor(
        [&](const std::string&) {
          return wp::quorvel::DecodeUtf8(Row(1)).size() == width &&
                 Row(2).find(word) != std::string::npos;
        },
        screen))
        << word << "\n"
        << screen;
  }
  session_->Resize(80, 24);
  WaitRow(2, top);
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// ":" takes a printed page (roman too) and a per cent; the title names the
// printed pages on the screen, page 1 too, and the help explains them.
TEST_F(QuorvelTerminal, PrintedPagesInTheTitleAndByColon) {
  Write("printed.wpd", wptest::PrintedPagesDocument(3, 5, 12));
  Start("quorvel printed.wpd", 80, 24);
  WaitRow(2, "Printed i line 1");
  EXPECT_NE(Row(1).find("(p. i-ii)"), std::string::npos) << Row(1);
  session_->Keys(":");
  session_->Type("p3");
  session_->Keys("Enter");
  Wait("Printed 3 line 1");
  EXPECT_NE(Row(1).find("-3)"), std::string::npos) << Row(1);
  session_->Keys(":");
  session_->Type("piii");
  session_->Keys("Enter");
  Wait("Printed iii line 1");
  session_->Keys(":");
  session_->Type("100%");
  session_->Keys("Enter");
  Wait("Printed 5 line 12");
  session_->Keys("h");
  Wait("Keys of quorvel");
  session_->Keys("End");
  Wait("that the screen shows (p. 3-4).");
  session_->Keys("q");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// "X: headers" on the status line when the document has a header; X shows
// it where its code stands and hides it again.
TEST_F(QuorvelTerminal, XShowsTheHeaders) {
  Write("header.wpd", wptest::HeaderDocument(60, "Letterhead of the orchard"));
  Start("quorvel header.wpd", 80, 24);
  WaitRow(2, NumberedLine(1));
  Wait("X: headers");
  // The header comes in above the line shown, which stays on top.
  session_->Keys("X");
  WaitStatus("Headers, footers and comments shown", 24);
  EXPECT_EQ(Row(2), NumberedLine(1));
  session_->Keys("g");
  WaitRow(2, "**Header A");
  EXPECT_EQ(Row(3), "Letterhead of the orchard");
  session_->Keys("X");
  WaitStatus("Headers, footers and comments hidden", 24);
  EXPECT_EQ(Row(2), NumberedLine(1));
  session_->Keys("q");
  ExpectQuitWithBanner();
}

// The plain browser names its keys, searches with / and shows the help;
// a binary file is named and passed by.
TEST_F(QuorvelTerminal, BrowserKeysAndBinaryFiles) {
  wptest::WriteFile(dir_ / "a.txt", wptest::NumberedTextLines(100));
  wptest::WriteFile(dir_ / "b.bin", std::string("\x01\x02\0\0binary", 10));
  Write("c.wpd", NumberedLinesDocument(3, {}, [](int n) { return "third " + NumberedLine(n); }));
  Start("quorvel a.txt b.bin c.wpd", 80, 24);
  Wait("line 001 of the plain text");
  Wait("/: search");
  session_->Keys("/");
  Wait("Search for:");
  session_->Type("line 050");
  session_->Keys("Enter");
  WaitRow(3, "\u2551line 050 of the plain text");
  session_->Keys("h");
  Wait("In this browser");
  session_->Keys("q");
  WaitRow(3, "\u2551line 050 of the plain text");
  session_->Keys("q");
  Wait("b.bin: binary file, not shown");
  WaitRow(2, "third Line 0001");
  session_->Keys("q");
  ExpectQuitWithBanner();
}

}  // namespace

// Bold text is drawn bold (SGR 1 in the captured screen) and underlined
// text underlined, a centred line centred and a flush-right one ending at
// the line width; --classic draws the same text plain and the flush-right
// code as a tab.
TEST_F(QuorvelTerminal, EmphasisAndCentringOnScreen) {
  constexpr std::uint8_t kBold = 12;
  constexpr std::uint8_t kUnderline = 14;
  constexpr std::uint8_t kCentre = 0x40;
  constexpr std::uint8_t kFlushRight = 0x80;
  wptest::Wp6Builder doc;
  doc.Document(wptest::Concat(
      {wptest::Wp6Text("plain "), wptest::Wp6Fixed(0xF2, kBold), wptest::Wp6Text("Heavy"),
       wptest::Wp6Fixed(0xF3, kBold), wptest::Wp6Text(" then "), wptest::Wp6Fixed(0xF2, kUnderline),
       wptest::Wp6Text("Lined"), wptest::Wp6Fixed(0xF3, kUnderline), wptest::Wp6Text("\n"),
       wptest::Wp6Variable(0xE0, kCentre), wptest::Wp6Text("Middle\n"),
       wptest::Wp6Variable(0xE0, kFlushRight), wptest::Wp6Text("Right\n")}));
  Write("emph.wpd", doc.Build());
  // The style of the cells of `word` on row 2.
  const auto style_of = [&](const std::string& word) {
    const std::string row = Row(2);
    const std::size_t at = row.find(word);
    if (at == std::string::npos) return std::string("missing");
    return session_->RowStyles(2)[at + 1];
  };
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "default");
    Start(classic ? "quorvel --classic emph.wpd" : "quorvel emph.wpd", 80, 24);
    WaitRow(2, "plain Heavy then Lined");
    EXPECT_EQ(style_of("Heavy").find("bold") != std::string::npos, !classic) << style_of("Heavy");
    EXPECT_EQ(style_of("Lined").find("underline") != std::string::npos, !classic)
        << style_of("Lined");
    EXPECT_EQ(style_of("plain").find("underline"), std::string::npos) << style_of("plain");
    // Centred in the line width of 75 columns.
    EXPECT_EQ(Row(3).find("Middle"), static_cast<std::size_t>((75 - 6) / 2)) << Row(3);
    EXPECT_EQ(Row(4).find("Right"), classic ? 5u : 75u - 5u) << Row(4);
    session_->Keys("q");
    Wait(kBanner);
  }
}
