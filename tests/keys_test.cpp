// The viewer's key list and the layout helpers that fit the status line
// and the help to the screen; the README and the man page list the same
// keys as the help.
#include "viewer/shell/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/shell/screen.h"

namespace wp::quorvel {
namespace {

// Counts one column for each decoded character, so a two-byte letter such as é counts once.
int Columns(const std::string& utf8) {
  return static_cast<int>(DecodeUtf8(utf8).size());
}

// The path is relative to the source directory. A file that cannot be opened gives an empty
// string, which the callers assert against before they search the text.
std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(WPUTILS_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StatusLine, FitsEveryWidthAndKeepsTheHelpKey) {
  for (const ViewMode mode :
       {ViewMode::kFirstPage, ViewMode::kMiddlePage, ViewMode::kLastPage, ViewMode::kOnlyPage}) {
    for (const bool sections : {false, true}) {
      for (int columns = 40; columns <= 132; ++columns) {
        const std::string line = StatusLine(mode, sections, columns);
        EXPECT_LE(Columns(line), columns) << line;
        // "h: help" is seven characters long, so a distance of 7 from its last occurrence to the
        // end means that it closes the line.
        EXPECT_EQ(line.size() - line.rfind("h: help"), 7u) << line;
        EXPECT_EQ(line.find("X: headers") != std::string::npos, sections) << line;
      }
    }
  }
  // At 80 columns all the keys fit. At 40 the later ones give way to the help key: with "Q(uit), "
  // the line would take 43 columns, without it 35.
  EXPECT_EQ(StatusLine(ViewMode::kFirstPage, false, 80),
            "PgD, [End], [Home], N(ext), Q(uit), S(earch), F(ind), h: help");
  EXPECT_EQ(StatusLine(ViewMode::kFirstPage, false, 40), "PgD, [End], [Home], N(ext), h: help");
}

TEST(WrapWords, BreaksAtBlanksAndCutsOnlyWordsLongerThanALine) {
  struct Case {
    const char* text;
    int width;
    int indent;
    std::vector<std::string> lines;
  };
  // The third row keeps its leading blanks on the first line and indents the following ones by 4.
  // "  keys a," would take 9 columns of 7, and "    a, b" would take 8, so each word gets its own
  // line. Empty text gives one empty line, not an empty list.
  const Case cases[] = {
      {"one two three", 7, 0, {"one two", "three"}},
      {"one two three", 80, 0, {"one two three"}},
      {"  keys a, b", 7, 4, {"  keys", "    a,", "    b"}},
      {"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},
      {"a \xC3\xA9t\xC3\xA9 b", 5, 0, {"a \xC3\xA9t\xC3\xA9", "b"}},  // characters, not bytes
      {"", 10, 0, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width, c.indent), c.lines) << c.text << " / " << c.width;
  }
}

// The help fits the screen at every width from 40 columns, broken only
// between words: each word of the key list is whole on some line.
TEST(HelpLines, FitEveryWidthWithWordsWhole) {
  for (const int columns : {40, 41, 59, 60, 79, 80, 132}) {
    SCOPED_TRACE(columns);
    const std::vector<std::string> lines = HelpLines(columns);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(Columns(line), columns) << line;
      // The added blanks let a word at either end of a line be found as " word " too. A word cut
      // across two lines would not be found that way.
      all += ' ' + line + ' ';
    }
    for (const KeyHelp& entry : KeyHelpEntries()) {
      std::istringstream words{std::string(entry.what) + " " + std::string(entry.keys)};
      for (std::string word; words >> word;) {
        EXPECT_NE(all.find(" " + word + " "), std::string::npos) << word;
      }
    }
  }
}

TEST(ParseColon, PagesPrintedPagesPerCentsAndFiles) {
  using Kind = ColonCommand::Kind;
  struct Case {
    const char* entry;
    Kind kind;
    long long number;
    const char* label;
  };
  // A lone "p" means the previous file, while "p" with a page number after it means a printed
  // page, whose label keeps its case. Page 0 is accepted at this stage, but a per cent above 100
  // is not, and the row of twenty nines is too large for a long long.
  const Case cases[] = {
      {"", Kind::kNothing, 0, ""},
      {"  ", Kind::kNothing, 0, ""},
      {"5", Kind::kScreenPage, 5, ""},
      {" 12 ", Kind::kScreenPage, 12, ""},
      {"0", Kind::kScreenPage, 0, ""},
      {"p5", Kind::kPrintedPage, 0, "5"},
      {"P xii", Kind::kPrintedPage, 0, "xii"},
      {"pIV", Kind::kPrintedPage, 0, "IV"},
      {"50%", Kind::kPercent, 50, ""},
      {"100%", Kind::kPercent, 100, ""},
      {"n", Kind::kNextFile, 0, ""},
      {"p", Kind::kPreviousFile, 0, ""},
      {"q", Kind::kQuit, 0, ""},
      {"101%", Kind::kBad, 0, ""},
      {"pq", Kind::kBad, 0, ""},
      {"x", Kind::kBad, 0, ""},
      {"5x", Kind::kBad, 0, ""},
      {"-3", Kind::kBad, 0, ""},
      {"99999999999999999999", Kind::kBad, 0, ""},
  };
  for (const Case& c : cases) {
    const ColonCommand colon = ParseColon(c.entry);
    EXPECT_EQ(colon.kind, c.kind) << c.entry;
    // Number and label are compared for the bad entries too, so a rejected entry must leave them
    // at 0 and empty.
    EXPECT_EQ(colon.number, c.number) << c.entry;
    EXPECT_EQ(colon.label, c.label) << c.entry;
  }
}

TEST(LabelHoldsPage, RangesInTheirStyles) {
  struct Case {
    const char* label;
    const char* page;
    bool held;
  };
  // Both ends of a range belong to it, and the numeral style matters: "iv" is not page 4, though
  // "IV" equals "iv". The range "ii-1" runs from roman ii onwards and then through arabic 1, so it
  // holds iii but neither i nor 2.
  const Case cases[] = {
      {"P. 3", "3", true},    {"P. 3-4", "4", true},   {"P. 3-4", "5", false},
      {"P. 3-4", "2", false}, {"P. iv", "iv", true},   {"P. iv", "IV", true},
      {"P. iv", "4", false},  {"P. 4", "iv", false},   {"P. ii-1", "iii", true},
      {"P. ii-1", "1", true}, {"P. ii-1", "2", false}, {"P. ii-1", "i", false},
      {"P. ", "1", false},    {"P. 7", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelHoldsPage(c.label, c.page), c.held) << c.label << " " << c.page;
  }
}

// The README's key tables are the help's key list, row for row.
TEST(KeyDocumentation, ReadmeTablesAreTheHelpsList) {
  const std::string readme = ReadSource("README.md");
  ASSERT_FALSE(readme.empty());
  std::vector<std::string> rows;
  std::istringstream lines(readme);
  bool in_keys = false;
  for (std::string line; std::getline(lines, line);) {
    // The heading must match exactly to open a table. The first line that does not start with "| "
    // closes it, so the rows of several tables gather in one list.
    if (line == "| key | what it does |") {
      in_keys = true;
      continue;
    }
    if (!in_keys) continue;
    if (line.rfind("|--", 0) == 0) continue;
    if (line.rfind("| ", 0) != 0) {
      in_keys = false;
      continue;
    }
    rows.push_back(line);
  }
  std::vector<std::string> expected;
  for (const KeyHelp& entry : KeyHelpEntries()) {
    // An entry without keys is a group title, looked for in the README with a colon after it and
    // not as a table row.
    if (entry.keys.empty()) {
      EXPECT_NE(readme.find(std::string(entry.what) + ":"), std::string::npos) << entry.what;
      continue;
    }
    expected.push_back("| " + std::string(entry.keys) + " | " + std::string(entry.what) + " |");
  }
  // Comparing whole lists also catches a row that is extra, missing or out of order.
  EXPECT_EQ(rows, expected);
}

// The man page lists every key of the help, in the help's words.
TEST(KeyDocumentation, ManPageListsEveryKey) {
  std::string man = ReadSource("man/quorvel.1");
  ASSERT_FALSE(man.empty());
  // The man page source writes a hyphen as "\-", while the key list has a plain one. The
  // replacement holds no backslash, so the search can go on from the same place.
  for (std::size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at)) {
    man.replace(at, 2, "-");
  }
  // A row's meaning stands in a text block, so that it wraps.
  for (const std::string_view mark : {"T{\n", "\nT}"}) {
    // Removing the marks with their newlines puts a row back on one line, as keys, tab and
    // meaning, which is the form searched for below.
    for (std::size_t at = man.find(mark); at != std::string::npos; at = man.find(mark, at)) {
      man.erase(at, mark.size());
    }
  }
  for (const KeyHelp& entry : KeyHelpEntries()) {
    const std::string row = entry.keys.empty()
                                ? std::string(entry.what)
                                : std::string(entry.keys) + "\t" + std::string(entry.what);
    // The newline makes the meaning end where the help's does. Order and additional rows are not
    // compared here, unlike in the README test.
    EXPECT_NE(man.find(row + "\n"), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace wp::quorvel
