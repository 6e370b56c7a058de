// quorvel printing to a pipe, end to end: the built program is run as a
// user would run it, and its standard output and error are compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/text_codes.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wp_builder.h"

namespace {

using wptest::Bytes;
using wptest::RunOptions;
using wptest::RunProgram;
using wptest::RunResult;
using wptest::TempDir;
using wptest::ToBytes;
using wptest::WriteFile;

// Tests compare this as a prefix with rfind(kUsageFirstLine, 0) == 0, which looks at position 0
// only, so the rest of the usage text can change without breaking them.
const std::string kUsageFirstLine =
    "   USAGE: quorvel [FileSpec] .. [FileSpec] [/Option]..[/Option]\n";

// A 6.0 document whose text is `text` (spaces soft, "\n" hard returns).
Bytes Doc6(const std::string& text, std::uint16_t password = 0) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  // A password of 0 means none, so a document protected with the value 0 cannot be built here.
  if (password != 0) b.Password(password);
  b.Document(wptest::Wp6Text(text));
  return b.Build();
}

// A 6.0 document whose document area is `text`.
Bytes Doc6Bytes(const Bytes& text) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  b.Document(text);
  return b.Build();
}

// A 6.0 document with the usual header extension and a summary that holds
// only an abstract.
Bytes Doc6WithSummary(const std::string& abstract, const std::string& text) {
  wptest::Wp6Builder b;
  b.StandardExtension();
  // The program prints this record as a page of its own ahead of the text, on a line beginning
  // "ABSTRACT        : ".
  b.Add(0x12, wptest::SummaryRecord(1, "Abstract", wptest::SummaryText(abstract)));
  b.Document(wptest::Wp6Text(text));
  return b.Build();
}

// "word 1\nword 2\n...word n\n".
std::string NumberedLines(const std::string& word, int n) {
  std::string text;
  // Counting starts at 1 and each line ends with a line end, the last included. An n of 0 gives an
  // empty text.
  for (int i = 1; i <= n; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // A final line end does not produce an extra empty line, while empty lines within the text are
  // kept and can be indexed. A form feed stays part of its line.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The length is counted in bytes, which equals columns only for the plain ASCII words these tests
// use. An empty text gives 0, which shows that nothing was printed.
std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0;
  for (const std::string& line : Lines(text)) longest = std::max(longest, line.size());
  return longest;
}

TEST(QuorvelPrint, UsageAndOptionErrors) {
  TempDir dir;
  WriteFile(dir / "a.wpd", Doc6("text\n"));
  // Arguments are taken in order and the first decisive one settles the run: "/Z" before "/?" is
  // an error, while "/?" before "/Z" shows the usage with status 0. Options may start with a slash
  // or a hyphen, and the help letter may be of either case. A width needs a number and nothing
  // after it, so both "/W" and "-W6x" are refused.
  const struct {
    std::vector<std::string> args;
    int status;
    bool usage;
    std::string console;
  } cases[] = {
      {{"/H"}, 0, true, ""},
      {{"-?"}, 0, true, ""},
      {{"a.wpd", "/h"}, 0, true, ""},
      {{"/Z", "/?"}, 1, false, "Error in param: /Z\n"},
      {{"/?", "/Z"}, 0, true, ""},
      {{"a.wpd", "/W"}, 1, false, "Error in param: /W\n"},
      {{"-W6x", "a.wpd"}, 1, false, "Error in param: -W6x\n"},
      {{"-"}, 1, false, "Error in param: -\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.working_directory = dir.path();
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.console, c.console) << c.args[0];
    if (c.usage) {
      EXPECT_EQ(r.out.rfind(kUsageFirstLine, 0), 0u) << c.args[0];
      EXPECT_NE(r.out.find("      Find (ignore case):      F\n"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, "") << c.args[0];
    }
  }
}

TEST(QuorvelPrint, PagesFlowWithoutAnEmptyLineAtTheScreenSeams) {
  TempDir dir;
  WriteFile(dir / "long.wpd", Doc6(NumberedLines("line", 50)));
  const RunResult r = RunProgram("quorvel", {dir / "long.wpd"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.console, "");
  // Three screen pages of 23 rows, printed as one flow; the empty row the
  // document's end leaves behind line 50 is dropped.
  EXPECT_EQ(r.out, NumberedLines("line", 50));
}

// Each character is printed as its whole Unicode text: a mark alone after
// its letter, a letter with its mark, two letters of one character, a pair
// of wide kana, a right-to-left letter. The classic layout prints the
// one-column forms.
TEST(QuorvelPrint, EveryCharacterWhole) {
  using wptest::Wp5Char;
  using wptest::Wp5Text;
  TempDir dir;
  WriteFile(
      dir / "chars.wp",
      wptest::Wp5Builder()
          .Document(wptest::Concat({Wp5Text("x"), Wp5Char(1, 4), Wp5Text(" "), Wp5Char(1, 212),
                                    Wp5Text(" "), Wp5Char(1, 156), Wp5Text(" "), Wp5Char(11, 0),
                                    Wp5Char(11, 1), Wp5Text("|"), Wp5Char(9, 0), Wp5Text("\n")}))
          .Build());
  const RunResult r = RunProgram("quorvel", {dir / "chars.wp"});
  EXPECT_EQ(r.exit_status, 0);
  // The mark follows its x as U+0335, the next two characters become two code points each (D with
  // U+0304, U+02BC with N), the kana stay a pair, and the last is U+05D0.
  EXPECT_EQ(r.out, "x\u0335 D\u0304 \u02BCN \u3041\u3043|\u05D0\n");
  const RunResult classic = RunProgram("quorvel", {"--classic", dir / "chars.wp"});
  // Each character without a one-column form becomes one inverted question mark, so the two kana
  // give two of them. U+05D0 has such a form and is unchanged.
  EXPECT_EQ(classic.out, "x\u00BF \u00BF \u00BF \u00BF\u00BF|\u05D0\n");
}

// A file cut inside a code of its text says so and fails; one cut between
// characters cannot tell and prints what it holds.
TEST(QuorvelPrint, AFileCutInsideACodeOfItsTextSaysSo) {
  // The tab sits between two known texts, so the number of bytes dropped from the end decides
  // whether the cut falls in the last words or in the code before them.
  const Bytes tab6 = wptest::Wp6Variable(0xE0, 0x11, Bytes(6, 0));
  const Bytes doc6 = Doc6Bytes(
      wptest::Concat({wptest::Wp6Text("first words\n"), tab6, wptest::Wp6Text("last words")}));
  wptest::Wp5Builder b5;
  b5.Document(wptest::Concat(
      {ToBytes("first words\n"), wptest::Wp5Note(0, ToBytes("the note")), ToBytes("last words")}));
  const Bytes doc5 = b5.Build();
  // Bytes are dropped from the end of the built file, where the document text lies. The count must
  // not exceed the file's size.
  const auto cut = [](const Bytes& file, std::size_t dropped) {
    return Bytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(dropped));
  };
  struct Case {
    const char* name;
    Bytes file;
    bool inside_a_code;
  };
  // The last words are 10 bytes long. Dropping 10 + 3 removes them and the end of the tab code,
  // dropping 10 + tab6.size() - 2 leaves only the first two bytes of that code, and dropping 3
  // leaves "last wo", which looks like any complete text.
  const std::size_t last = std::string("last words").size();
  const Case cases[] = {
      {"6.0 inside a code", cut(doc6, last + 3), true},
      {"6.0 inside its size word", cut(doc6, last + tab6.size() - 2), true},
      {"6.0 between characters", cut(doc6, 3), false},
      {"5.x inside a note", cut(doc5, last + 4), true},
      {"5.x between characters", cut(doc5, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "cut.wpd", c.file);
    const RunResult r = RunProgram("quorvel", {dir / "cut.wpd"});
    // What comes before the cut has to be printed in every case, also when the run then fails.
    EXPECT_EQ(r.out.rfind("first words\n", 0), 0u) << r.out;
    if (c.inside_a_code) {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.console, dir / "cut.wpd" + ": the file ends inside its text\n");
    } else {
      EXPECT_EQ(r.exit_status, 0);
      EXPECT_EQ(r.console, "");
    }
  }
}

// A flush-right line of either generation is printed with its text ending
// at the line width (75); with --classic the code stands where it is, as a
// space (5.x) or a tab (6.0).
TEST(QuorvelPrint, FlushRightTextEndsAtTheLineWidthUnlessClassic) {
  constexpr std::uint8_t kFlushRight = 0x80;  // the 5.x kind byte, the 6.0 subgroup
  TempDir dir;
  WriteFile(dir / "right6.wpd",
            Doc6Bytes(wptest::Concat({wptest::Wp6Text("Title:"),
                                      wptest::Wp6Variable(0xE0, kFlushRight, Bytes(6, 0)),
                                      wptest::Wp6Text("Page 7\nnext\n")})));
  wptest::Wp5Builder b5;
  b5.Document(
      wptest::Concat({ToBytes("Title:"), wptest::Wp5Tab(kFlushRight), ToBytes("Page 7\nnext\n")}));
  WriteFile(dir / "right5.wpd", b5.Build());
  // 6 columns of "Title:", 63 spaces and 6 columns of "Page 7" make 75, the default line width.
  const std::string flush_right = "Title:" + std::string(63, ' ') + "Page 7\nnext\n";
  // Both generations must give the same flush-right line. They differ only with --classic, where
  // the 6.0 code leaves five spaces and the 5.x code leaves one.
  const struct {
    const char* file;
    bool classic;
    std::string out;
  } cases[] = {
      {"right6.wpd", false, flush_right},
      {"right5.wpd", false, flush_right},
      {"right6.wpd", true, "Title:     Page 7\nnext\n"},
      {"right5.wpd", true, "Title: Page 7\nnext\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.classic ? " --classic" : ""));
    std::vector<std::string> args;
    if (c.classic) args.push_back("--classic");
    args.push_back(dir / c.file);
    const RunResult r = RunProgram("quorvel", args);
    EXPECT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.out, c.out);
  }
}

// The line that heads each file's output when a run prints several.
std::string Heading(const std::string& name) {
  // The heading carries its own empty line after it, but not the one that separates it from the
  // document before. Expected outputs add that one themselves, as in "alpha\n\n" before the second
  // heading.
  return "==> " + name + " <==\n\n";
}

TEST(QuorvelPrint, HardPageBreaksBecomeFormFeedLines) {
  using wptest::Wp6Variable;
  // The codes in these cases share the first byte 0xD0 and are told apart by the second: 0x09 and
  // 0x1C break the page, 0x03 and 0x06 are page ends that must not print as breaks.
  const Bytes hard_page6 = Wp6Variable(0xD0, 0x09);
  std::string lines22;
  for (int i = 1; i <= 22; ++i) lines22 += "line " + std::to_string(i) + "\n";
  // A hard page ends the current line if there is one and adds a line holding only a form feed.
  // "one" gives the same output with or without a hard return before the break, and two breaks in
  // a row give two form feed lines. A soft page inside a line becomes a space, and a hard return
  // at a soft page is an ordinary line end.
  const struct {
    std::string name;
    Bytes bytes;
    std::string out;
  } cases[] = {
      {"6.0 hard page after a hard return",
       Doc6Bytes(wptest::Concat({wptest::Wp6Text("one\n"), hard_page6, wptest::Wp6Text("two\n")})),
       "one\n\f\ntwo\n"},
      {"6.0 hard page ending a line",
       Doc6Bytes(wptest::Concat(
           {wptest::Wp6Text("one"), Wp6Variable(0xD0, 0x1C), wptest::Wp6Text("two\n")})),
       "one\n\f\ntwo\n"},
      {"6.0 two hard pages: an empty page",
       Doc6Bytes(wptest::Concat(
           {wptest::Wp6Text("one"), hard_page6, hard_page6, wptest::Wp6Text("two\n")})),
       "one\n\f\n\f\ntwo\n"},
      // Page ends that WordPerfect's own pagination put there are no breaks.
      {"6.0 soft page",
       Doc6Bytes(wptest::Concat(
           {wptest::Wp6Text("one"), Wp6Variable(0xD0, 0x03), wptest::Wp6Text("two\n")})),
       "one two\n"},
      {"6.0 hard return at a soft page",
       Doc6Bytes(wptest::Concat(
           {wptest::Wp6Text("one"), Wp6Variable(0xD0, 0x06), wptest::Wp6Text("two\n")})),
       "one\ntwo\n"},
      // The break falls exactly at the end of a screen page.
      {"6.0 hard page at the seam",
       Doc6Bytes(wptest::Concat(
           {wptest::Wp6Text(lines22 + "line 23"), hard_page6, wptest::Wp6Text("next\n")})),
       lines22 + "line 23\n\f\nnext\n"},
      {"5.1 hard page", wptest::Wp5Builder().Document(std::string_view("one\x0ctwo\n")).Build(),
       "one\n\f\ntwo\n"},
      {"5.1 soft page", wptest::Wp5Builder().Document(std::string_view("one\x0btwo\n")).Build(),
       "one two\n"},
  };
  TempDir dir;
  // The same file is rewritten for each case, so a case must not depend on what an earlier one
  // left in it.
  for (const auto& c : cases) {
    WriteFile(dir / "paged.wpd", c.bytes);
    const RunResult r = RunProgram("quorvel", {dir / "paged.wpd"});
    EXPECT_EQ(r.exit_status, 0) << c.name;
    EXPECT_EQ(r.console, "") << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(QuorvelPrint, EachOfSeveralDocumentsBeginsWithItsName) {
  TempDir dir;
  WriteFile(dir / "a.wpd", Doc6("alpha\n"));
  WriteFile(dir / "b.wpd", Doc6("bravo\n"));
  const Bytes a = Doc6("alpha\n");
  const Bytes b = Doc6("bravo\n");
  // This header has the WordPerfect signature but a file type that is not a document. In front of
  // a real document it must not be counted, or the single document would wrongly get a heading.
  wptest::HeaderFields graphics;
  graphics.file_type = 0x16;
  const auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
  // Headings depend on how many documents there are, so the program has to know about a second one
  // before it prints the first. Named files are headed with their names, piped ones with a number
  // counted from 1, and a single document of either kind has no heading.
  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {"two names",
       {"a.wpd", "b.wpd"},
       "",
       Heading("a.wpd") + "alpha\n\n" + Heading("b.wpd") + "bravo\n"},
      {"a wildcard", {"?.wpd"}, "", Heading("a.wpd") + "alpha\n\n" + Heading("b.wpd") + "bravo\n"},
      {"one name", {"b.wpd"}, "", "bravo\n"},
      {"a piped stream",
       {},
       text(wptest::Concat({a, b})),
       Heading("(piped or redirected) #1") + "alpha\n\n" + Heading("(piped or redirected) #2") +
           "bravo\n"},
      // A signature that begins no document does not count.
      {"one piped document",
       {},
       text(wptest::Concat({wptest::MakeHeader(graphics), a})),
       "alpha\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.working_directory = dir.path();
    options.input = c.input;
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, 0) << c.name << r.console;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(QuorvelPrint, SummaryPageComesFirst) {
  TempDir dir;
  WriteFile(dir / "six.wpd", Doc6WithSummary("Plums and pears", "Body text\n"));
  wptest::Wp5Builder five;
  // The strings are told apart by position alone: the date comes out under "Creation date" and the
  // second string under "Document Name". No keywords are among them, so that label ends the page
  // with nothing after it.
  five.Add(1, wptest::Wp5SummaryStrings(
                  {"03-03-92", "Name", "Subject", "Author", "Typist", "The abstract"}));
  five.Document("Five text\n");
  WriteFile(dir / "five.wp", five.Build());

  const RunResult r = RunProgram("quorvel", {dir / "six.wpd", dir / "five.wp"});
  EXPECT_EQ(r.exit_status, 0);
  const std::vector<std::string> lines = Lines(r.out);
  // This has to stop the test when the output is short, because lines[0] to lines[9] are read
  // below without a further check.
  ASSERT_GE(lines.size(), 19u) << r.out;
  // Each summary page is followed by one form-feed line.
  EXPECT_EQ(lines[0], "==> " + dir / "six.wpd" + " <==");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "ABSTRACT        : Plums and pears");
  EXPECT_EQ(lines[3], "\f");
  EXPECT_EQ(lines[4], "Body text");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "==> " + dir / "five.wp" + " <==");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "Creation date :  03-03-92");
  EXPECT_EQ(lines[9], "Document Name :  Name");
  EXPECT_NE(r.out.find("\nThe abstract\n"), std::string::npos) << r.out;
  // The form feed line must come directly after the last summary label. The min in the comparison
  // keeps the start position from wrapping below zero when the output is shorter than this tail.
  const std::string tail = "\nKeywords      :\n\f\nFive text\n";
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
}

TEST(QuorvelPrint, LineWidthFromConfigurationAndCommandLine) {
  // One paragraph of 60 words of five letters, soft spaces between.
  std::string paragraph;
  // A line of n words is 6n - 1 characters long, five for each word and one for each space between
  // them. The whole paragraph is 359 characters, longer than any width tried here.
  for (int i = 0; i < 60; ++i) paragraph += (i ? " " : "") + std::string("abcde");
  // The expected lengths are the largest 6n - 1 that fits. Width 75 takes 12 words (71, as 13
  // would need 77), 40 takes 6 (35), 60 takes 10 (59), the 80-column limit takes 13 (77), and the
  // 250-column break of /RN takes 41 (245). In the last case /RY on the command line undoes the
  // /RN of the file, while the file's /W40 stays in force.
  const struct {
    std::string config;  // QUORVEL.CFG in the working folder; empty: none
    std::vector<std::string> args;
    std::size_t longest;
  } cases[] = {
      {"", {}, 71},              // 75 by default: 12 words
      {"  /W40  \r\n", {}, 35},  // from the file
      {"/W40\n", {"/W60"}, 59},  // the command line wins
      {"", {"/W200"}, 77},       // brought into the 80 columns
      {"/RN\n", {}, 245},        // lines as stored, broken after 250 columns
      {"/RN\n/W40\n", {"/RY"}, 35},
  };
  // Each case gets a new folder, so that a configuration file written for one case cannot change
  // the width in the next.
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "p.wpd", Doc6(paragraph + "\n"));
    // The name is written in lower case here and in capitals in other tests; the program has to
    // find both.
    if (!c.config.empty()) WriteFile(dir / "quorvel.cfg", c.config);
    RunOptions options;
    options.working_directory = dir.path();
    std::vector<std::string> args = c.args;
    args.push_back("p.wpd");
    const RunResult r = RunProgram("quorvel", args, options);
    EXPECT_EQ(r.exit_status, 0) << c.config << r.console;
    EXPECT_EQ(LongestLine(r.out), c.longest) << c.config << "\n" << r.out;
  }
}

// A 2 x 3 table prints as two lines of three aligned cells between rules;
// --ascii (or its QUORVEL.CFG line) draws the rules with + - |; --classic
// keeps the list of cells.
TEST(QuorvelPrint, TablesPrintAsGrids) {
  // Table codes carry two zero bytes of data here. The table is recognised from the code and its
  // subgroup, so the expected column widths come from the cell texts.
  const auto code = [](std::uint8_t c, std::uint8_t g) {
    return wptest::Wp6Variable(c, g, Bytes(2, 0));
  };
  const Bytes row = code(0xD0, 0x0B);
  const Bytes cell = code(0xD0, 0x0A);
  const auto text = [](const std::string& t) { return wptest::Wp6Text(t); };
  // A row code also opens the first cell of its row, so two cell codes after it make three
  // columns. The text before the table and after its end code must stay outside the grid.
  const Bytes doc = Doc6Bytes(
      wptest::Concat({text("Prices\n"), code(0xD4, 0x2B), row, text("Item"), cell, text("Kind"),
                      cell, text("Price"), row, text("Tea"), cell, text("leaf"), cell, text("3.50"),
                      code(0xD0, 0x11), text("End\n")}));
  // A column is as wide as its longest cell plus a space on either side: 4 + 2 for Item and Kind,
  // 5 + 2 for Price. The amount 3.50 is set to the right of its column, which leaves two spaces
  // before it, while words are set to the left.
  const struct {
    std::string config;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"",
       {},
       "Prices\n"
       "┌──────┬──────┬───────┐\n"
       "│ Item │ Kind │ Price │\n"
       "├──────┼──────┼───────┤\n"
       "│ Tea  │ leaf │  3.50 │\n"
       "└──────┴──────┴───────┘\n"
       "End\n"},
      {"",
       {"--ascii"},
       "Prices\n+------+------+-------+\n| Item | Kind | Price |\n+------+------+-------+\n"
       "| Tea  | leaf |  3.50 |\n+------+------+-------+\nEnd\n"},
      {"--ascii\n",
       {},
       "Prices\n+------+------+-------+\n| Item | Kind | Price |\n+------+------+-------+\n"
       "| Tea  | leaf |  3.50 |\n+------+------+-------+\nEnd\n"},
      {"",
       {"--classic"},
       "Prices\n                         **  Table Starts Here  **\n[R:1, C:A]:  Item\n"
       "[R:1, C:B]:  Kind\n[R:1, C:C]:  Price\n[R:2, C:A]:  Tea\n[R:2, C:B]:  leaf\n"
       "[R:2, C:C]:  3.50\n                            ** End of Table **\nEnd\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "t.wpd", doc);
    if (!c.config.empty()) WriteFile(dir / "quorvel.cfg", c.config);
    RunOptions options;
    options.working_directory = dir.path();
    std::vector<std::string> args = c.args;
    args.push_back("t.wpd");
    const RunResult r = RunProgram("quorvel", args, options);
    EXPECT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.out, c.out) << c.config;
  }
}

TEST(QuorvelPrint, BadConfigurationLineStopsTheRun) {
  TempDir dir;
  WriteFile(dir / "p.wpd", Doc6("text\n"));
  // The second line lacks its slash or hyphen. It must be reported as a bad parameter, not taken
  // as the name of a file to print, and the valid line before it does not save the run.
  WriteFile(dir / "QUORVEL.CFG", "/M\nRN\n");
  RunOptions options;
  options.working_directory = dir.path();
  const RunResult r = RunProgram("quorvel", {"p.wpd"}, options);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, "Error in param: RN\n");
  EXPECT_EQ(r.out, "");
}

TEST(QuorvelPrint, WildcardsFoldersAndBadSpecifications) {
  TempDir dir;
  wptest::MakeDirectory(dir / "docs");
  // The files are created in another order than the one expected in the output, so the expected
  // order cannot come from creation.
  WriteFile(dir / "docs/b.wpd", Doc6("bravo\n"));
  WriteFile(dir / "docs/A.WPD", Doc6("alpha\n"));
  WriteFile(dir / "docs/c.txt", "charlie\r\n");
  RunOptions options;
  options.working_directory = dir.path();
  // Wildcards ignore case, so "*.wpd" finds A.WPD and "?.WPD" finds b.wpd. A file that is matched
  // and also named is printed twice. The text file is copied with a message and leaves the status
  // at 0, and so does a wildcard that matches nothing, but a plain name that does not exist makes
  // it 1. That missing name does not count as a document either, so the one file left has no
  // heading.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string console;
  } cases[] = {
      {{"docs/*.wpd"},
       0,
       Heading("docs/A.WPD") + "alpha\n\n" + Heading("docs/b.wpd") + "bravo\n",
       ""},
      {{"docs"},
       0,
       Heading("docs/A.WPD") + "alpha\n\n" + Heading("docs/b.wpd") + "bravo\n\n" +
           Heading("docs/c.txt") + "charlie\n",
       "docs/c.txt is not a WP Document file\n"},
      {{"docs/"},
       0,
       Heading("docs/A.WPD") + "alpha\n\n" + Heading("docs/b.wpd") + "bravo\n\n" +
           Heading("docs/c.txt") + "charlie\n",
       "docs/c.txt is not a WP Document file\n"},
      {{"docs/?.WPD", "docs/b.wpd"},
       0,
       Heading("docs/A.WPD") + "alpha\n\n" + Heading("docs/b.wpd") + "bravo\n\n" +
           Heading("docs/b.wpd") + "bravo\n",
       ""},
      {{"missing.wpd", "docs/A.WPD"},
       1,
       "alpha\n",
       "Error in input file specification missing.wpd\n"},
      {{"docs/*.none"}, 0, "", ""},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.console, c.console) << c.args[0];
  }
}

TEST(QuorvelPrint, PasswordProtectedFileIsNamedAndTheOthersPrinted) {
  TempDir dir;
  WriteFile(dir / "a.wpd", Doc6("secret\n", 0x1234));
  WriteFile(dir / "b.wpd", Doc6("open\n"));
  const RunResult r = RunProgram("quorvel", {dir / "a.wpd", dir / "b.wpd"});
  EXPECT_EQ(r.exit_status, 1);
  // The remaining document keeps its heading, because two files were found even though only one
  // could be printed.
  EXPECT_EQ(r.out, Heading(dir / "b.wpd") + "open\n");
  EXPECT_EQ(r.console, dir / "a.wpd" + " is password protected\n");
}

TEST(QuorvelPrint, OtherFilesAreCopiedWithControlsAsGlyphs) {
  TempDir dir;
  // The text mixes two encodings on purpose: the bytes C3 A9 form one valid UTF-8 character, while
  // each 0x82 alone is not valid UTF-8. There is no line end after the last line.
  WriteFile(dir / "notes.txt", "tab\there\r\nbell\x07 esc\x1b[1m caf\xc3\xa9 \x82t\x82");
  const RunResult r = RunProgram("quorvel", {dir / "notes.txt"});
  EXPECT_EQ(r.exit_status, 0);
  // The tab is kept, CR LF becomes a single line end, and the bell and escape bytes become visible
  // glyphs, so they cannot act on a terminal. The valid UTF-8 character passes through, each 0x82
  // is read as the same letter as in code page 437, and a line end is added at the end.
  EXPECT_EQ(r.out, "tab\there\nbell\u2022 esc\u2190[1m caf\u00e9 \u00e9t\u00e9\n");
  EXPECT_EQ(r.console, dir / "notes.txt" + " is not a WP Document file\n");
}

TEST(QuorvelPrint, DamagedDocumentsAreNamedWithTheirReasonAndTheNextPrinted) {
  TempDir dir;
  wptest::Wp6Builder past_end;
  // The text is said to begin at 1 GiB, far past the end of this small file, while the packet
  // index is still readable. The two builders below damage the index instead.
  past_end.DocumentAreaOverride(1u << 30).Document(wptest::Wp6Text("unreachable\n"));
  wptest::Wp6Builder no_index;
  no_index.CountOverride(0xFFFF).Document(wptest::Wp6Text("unreachable\n"));
  wptest::Wp6Builder bad_marker;
  bad_marker.IndexMarker(7).Document(wptest::Wp6Text("unreachable\n"));
  // The two headers differ only in the second field, where the text begins. At 16 the document is
  // just empty, which is no error; 4000 lies past the end of a file that holds nothing but its
  // header.
  const wptest::HeaderFields wp51{true, 16, 1, 10, 0, 1, 0, 0};
  const wptest::HeaderFields wp51_cut{true, 4000, 1, 10, 0, 1, 0, 0};
  // This document is the one that must still print after each damaged one. Its first 20 bytes also
  // serve as a file cut off inside its index.
  const Bytes good = Doc6("after\n");
  const std::string index = ": damaged document, its packet index cannot be read\n";
  const std::string cut = ": damaged document, the file ends before its text begins\n";
  // When the index cannot be read the document fails before its heading is printed. When only the
  // text is out of reach the heading is already there, followed by an empty body.
  const struct {
    std::string name;
    Bytes bytes;
    int status;
    std::string reason;  // after the file's name; empty: none
    bool headed;         // its heading is printed
  } cases[] = {
      {"5.1 header only", wptest::MakeHeader(wp51), 0, "", true},
      {"5.1 text past the end", wptest::MakeHeader(wp51_cut), 1, cut, true},
      {"6.0 text past the end", past_end.Build(), 1, cut, true},
      {"6.0 header only", wptest::MakeHeader({}), 1, index, false},
      {"index count beyond the file", no_index.Build(), 1, index, false},
      {"wrong index marker", bad_marker.Build(), 1, index, false},
      {"cut inside the index", Bytes(good.begin(), good.begin() + 20), 1, index, false},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "bad.wpd", c.bytes);
    WriteFile(dir / "good.wpd", good);
    const RunResult named = RunProgram("quorvel", {dir / "bad.wpd", dir / "good.wpd"});
    EXPECT_EQ(named.exit_status, c.status) << c.name;
    EXPECT_EQ(named.out, (c.headed ? Heading(dir / "bad.wpd") + "\n" : "") +
                             Heading(dir / "good.wpd") + "after\n")
        << c.name;
    EXPECT_EQ(named.console, c.reason.empty() ? "" : dir / "bad.wpd" + c.reason) << c.name;
    RunOptions piped;
    // The same pair is sent as one stream, to check that damage in the first document does not
    // hide the start of the second.
    const Bytes stream = wptest::Concat({c.bytes, good});
    piped.input.assign(stream.begin(), stream.end());
    const RunResult r = RunProgram("quorvel", {}, piped);
    EXPECT_EQ(r.exit_status, c.status) << c.name << " piped";
    // The damaged document uses up number 1 even when it gets no heading, so the good one is #2 in
    // every case.
    EXPECT_EQ(r.out, (c.headed ? Heading("(piped or redirected) #1") + "\n" : "") +
                         Heading("(piped or redirected) #2") + "after\n")
        << c.name << " piped";
    EXPECT_EQ(r.console, c.reason.empty() ? "" : "(piped or redirected) #1" + c.reason)
        << c.name << " piped";
  }
}

TEST(QuorvelPrint, FilesWithoutTextAreRefusedWithNothingOnStandardOutput) {
  // Both headers carry the WordPerfect signature with file types that are not documents. Such
  // files are refused, not copied as text like files without a signature.
  wptest::HeaderFields graphics;
  graphics.file_type = 0x16;
  wptest::HeaderFields printer;
  printer.file_type = 0x1B;
  // Text whose first NUL byte lies at `at`.
  const auto nul_at = [](std::size_t at) {
    // The text goes on for 99 bytes after the NUL, so the NUL is never the last byte of the file.
    // Line ends at every 80th byte keep the lines at 79 characters.
    std::string text(at + 100, 'x');
    for (std::size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
    // The NUL is set after the line ends, so that none of them can overwrite it.
    text[at] = '\0';
    return text;
  };
  // The search for a NUL covers the first 65536 bytes, positions 0 to 65535. A NUL at 65535 is the
  // last one that marks the file as binary; at 65536 it goes unnoticed and the file is copied as
  // text.
  const struct {
    std::string name;
    Bytes bytes;
    std::string reason;  // after the name; empty: copied as text
  } cases[] = {
      {"graphics file", wptest::Concat({wptest::MakeHeader(graphics), Bytes(500, 0)}),
       " is not a WP Document file"},
      {"printer resource", wptest::Concat({wptest::MakeHeader(printer), wptest::ToBytes("text")}),
       " is not a WP Document file"},
      {"header cut short", wptest::ToBytes("\xffWPC\x10\x00"), " is not a WP Document file"},
      {"binary", Bytes{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0}, ": binary file, not shown"},
      {"NUL at the last byte looked at", wptest::ToBytes(nul_at(65535)),
       ": binary file, not shown"},
      {"NUL beyond what is looked at", wptest::ToBytes(nul_at(65536)), ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteFile(dir / "file", c.bytes);
    const RunResult r = RunProgram("quorvel", {dir / "file"});
    if (c.reason.empty()) {
      EXPECT_EQ(r.exit_status, 0) << c.name;
      EXPECT_EQ(r.console, dir / "file" + " is not a WP Document file\n") << c.name;
      EXPECT_EQ(r.out.substr(0, 10), "xxxxxxxxxx") << c.name;
    } else {
      EXPECT_EQ(r.exit_status, 1) << c.name;
      EXPECT_EQ(r.console, dir / "file" + c.reason + "\n") << c.name;
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

TEST(QuorvelPrint, InputThatIsStandardOutputItselfIsSkipped) {
  // The output file has to be recognised as a file, not by its name: in the link cases standard
  // output is opened under one name while the wildcard also finds the same file under another.
  const struct {
    std::string name;
    std::string output;  // what standard output is opened as, in the folder
    std::function<void(const TempDir&)> make;
  } cases[] = {
      {"the file", "out.txt", [](const TempDir&) {}},
      {"a symbolic link to it", "link.txt",
       [](const TempDir& dir) {
         std::filesystem::create_symlink(dir / "out.txt", dir / "link.txt");
       }},
      {"a hard link to it", "link.txt",
       [](const TempDir& dir) {
         std::filesystem::create_hard_link(dir / "out.txt", dir / "link.txt");
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "a.wpd", Doc6("alpha\n"));
    // The file has to exist before make runs, because a hard link cannot be made to a missing
    // file.
    WriteFile(dir / "out.txt", "");
    c.make(dir);
    RunOptions options;
    options.working_directory = dir.path();
    options.output_path = dir / c.output;
    // A program that read its own output would keep adding to what it still has to read. The limit
    // turns such a run into a failure instead of a hang.
    options.timeout_seconds = 20;
    const RunResult r = RunProgram("quorvel", {"*.*"}, options);
    EXPECT_EQ(r.exit_status, 1) << c.name;
    // Every name of the output file is refused, nothing else.
    std::string refused = "out.txt: input file is output file\n";
    // link.txt sorts before out.txt, so its refusal comes first.
    if (c.output == "link.txt") refused = "link.txt: input file is output file\n" + refused;
    EXPECT_EQ(r.console, refused) << c.name;
    // The result is read through out.txt whichever name was opened, since all names lead to the
    // same content. The heading is there although only one document is printed, because the
    // wildcard matched several files.
    EXPECT_EQ(wptest::ReadText(dir / "out.txt"), Heading("a.wpd") + "alpha\n") << c.name;
  }
}

TEST(QuorvelPrint, NamedPipeIsOneFailedFileAndTheRunGoesOn) {
  // Opening a pipe for reading normally waits for a writer, and reading one with a silent writer
  // waits for data. The cases cover both waits, so the program has to find out that the file is
  // not a regular one without being caught in either.
  const struct {
    std::string name;
    std::vector<std::string> args;
    bool held_open;  // a writer holds the pipe open, writing nothing
    std::string out;
  } cases[] = {
      {"among wildcard matches",
       {"*.wpd"},
       false,
       Heading("a.wpd") + "alpha\n\n" + Heading("c.wpd") + "charlie\n"},
      {"with a writer that never writes",
       {"*.wpd"},
       true,
       Heading("a.wpd") + "alpha\n\n" + Heading("c.wpd") + "charlie\n"},
      {"named alone", {"b.wpd"}, true, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "a.wpd", Doc6("alpha\n"));
    ASSERT_EQ(::mkfifo((dir / "b.wpd").c_str(), 0600), 0);
    WriteFile(dir / "c.wpd", Doc6("charlie\n"));
    // Read and write at once: the pipe is held open without waiting.
    const int holder = c.held_open ? ::open((dir / "b.wpd").c_str(), O_RDWR | O_CLOEXEC) : -1;
    RunOptions options;
    options.working_directory = dir.path();
    options.timeout_seconds = 20;
    const RunResult r = RunProgram("quorvel", c.args, options);
    // The pipe is released only after the run, so it has a writer the whole time. The value is -1
    // when the case wants no writer.
    if (holder >= 0) ::close(holder);
    EXPECT_EQ(r.exit_status, 1) << c.name;
    // The pipe gives one message and status 1, and the files sorted before and after it are still
    // printed.
    EXPECT_EQ(r.console, "b.wpd is not a regular file\n") << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(QuorvelPrint, ConfigurationFileIsReadToSixtyFourKibibytesAtMost) {
  std::string paragraph;
  for (int i = 0; i < 30; ++i) paragraph += (i ? " " : "") + std::string("abcde");
  // Blank lines up to `size` bytes in all, the last line "/W40".
  const auto padded = [](std::size_t size) { return std::string(size - 5, '\n') + "/W40\n"; };
  // padded needs a size of at least 5, the length of "/W40\n". For 65536 it gives 65531 empty
  // lines and then the option, so the width takes effect only if the file is read to its very last
  // byte and empty lines are passed over.
  const struct {
    std::string name;
    std::string config;  // empty: a link to /dev/zero
    int status;
    std::string console;
  } cases[] = {
      {"a file that never ends", "", 1, "QUORVEL.CFG: configuration file too long\n"},
      {"64 KiB", padded(65536), 0, ""},
      {"one byte more", padded(65537), 1, "QUORVEL.CFG: configuration file too long\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "p.wpd", Doc6(paragraph + "\n"));
    if (c.config.empty()) {
      // /dev/zero can be read without end, so the program has to stop at its own limit; waiting
      // for the end of the file would run into the timeout.
      std::filesystem::create_symlink("/dev/zero", dir / "QUORVEL.CFG");
    } else {
      WriteFile(dir / "QUORVEL.CFG", c.config);
    }
    RunOptions options;
    options.working_directory = dir.path();
    options.timeout_seconds = 20;
    const RunResult r = RunProgram("quorvel", {"p.wpd"}, options);
    EXPECT_EQ(r.exit_status, c.status) << c.name;
    EXPECT_EQ(r.console, c.console) << c.name;
    // The width of the file applies only when it was read.
    EXPECT_EQ(LongestLine(r.out), c.status == 0 ? 35u : 0u) << c.name;
  }
}

// Text of about `bytes` bytes made of distinct numbered words.
std::string Words(const std::string& stem, std::size_t bytes) {
  // The loop stops at the first word that reaches the size, so the text can be longer than asked
  // by part of a word and the final line end. Every tenth word ends a line.
  std::string text;
  for (int i = 1; text.size() < bytes; ++i)
    text += stem + std::to_string(i) + (i % 10 ? " " : "\n");
  return text + "\n";
}

TEST(QuorvelPrint, PipedDocumentsPrintedInStreamOrder) {
  // Bytes before the first document; a short document; one longer than the
  // reading window, so that the next signature is met in a refill; a
  // password-protected one; and a last one.
  const Bytes stream = wptest::Concat({ToBytes("leading junk\n"), Doc6(Words("alpha", 300)),
                                       Doc6(Words("bravo", 45000)), Doc6("hidden\n", 0x4321),
                                       Doc6(Words("charlie", 15000))});
  RunOptions options;
  options.input.assign(stream.begin(), stream.end());
  const RunResult r = RunProgram("quorvel", {}, options);
  EXPECT_EQ(r.exit_status, 1);  // the protected one was not printed
  EXPECT_EQ(r.console, "Password protected file in piped input\n");
  // The blank after the number keeps "alpha1 " from matching alpha10 and later words, so the
  // position found is that of the first word.
  const std::size_t a = r.out.find("alpha1 ");
  const std::size_t b = r.out.find("bravo1 ");
  const std::size_t c = r.out.find("charlie1 ");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // Each document whole, and nothing of one inside another.
  for (const char* last : {"alpha30", "bravo4000", "charlie1000"}) {
    EXPECT_NE(r.out.find(last), std::string::npos) << last;
  }
  // Neither the text of the protected document nor the letters of a file signature may turn up,
  // which would mean that raw bytes were printed.
  EXPECT_EQ(r.out.find("hidden"), std::string::npos);
  EXPECT_EQ(r.out.find("WPC"), std::string::npos);
}

TEST(QuorvelPrint, PipedInputWithoutDocumentsAndNamedFilesWinning) {
  TempDir dir;
  WriteFile(dir / "named.wpd", Doc6("named\n"));
  // Standard input counts only when no file is named: an option such as /RN does not count as a
  // name, and a named file wins even when a complete document is piped. A bare signature is
  // treated like input that holds no document.
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string console;
  } cases[] = {
      {"just text\n", {}, 1, "", "No readable WP files piped\n"},
      {"\xffWPC", {}, 1, "", "No readable WP files piped\n"},  // a signature, no document
      {"", {}, 1, "", "No readable WP files piped\n"},
      {"", {"/RN"}, 1, "", "No readable WP files piped\n"},
      {[] {
         // The document is built once and kept in a variable, because both iterators of the string
         // must come from the same object.
         const Bytes b = Doc6("piped\n");
         return std::string(b.begin(), b.end());
       }(),
       {dir / "named.wpd"},
       0,
       "named\n",
       ""},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.input = c.input;
    const RunResult r = RunProgram("quorvel", c.args, options);
    EXPECT_EQ(r.exit_status, c.status) << c.input;
    EXPECT_EQ(r.out, c.out) << c.input;
    EXPECT_EQ(r.console, c.console) << c.input;
  }
}

// ---- on a terminal, through tmux ----

bool HasProgram(const std::string& name) {
  // "command -v" is built into the shell and fails for an unknown name. The name goes in unquoted,
  // so callers pass plain program names only.
  return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // Within single quotes the shell treats nothing but the quote itself as special. Each one closes
  // the string, adds an escaped quote and opens the string again, so it's becomes 'it'\''s'.
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The LESSOPEN line of the README, as a user would copy it.
std::string ReadmeLessopenLine() {
  // The path goes from this source file up out of its folder to the README beside it, so the path
  // the file was compiled under must still lead to the sources when the test runs.
  const auto readme = std::filesystem::path(__FILE__).parent_path().parent_path() / "README.md";
  for (const std::string& line : Lines(wptest::ReadText(readme.string()))) {
    const std::size_t at = line.find("export LESSOPEN=");
    // Whatever stands before the export, such as an indent, is dropped, and the rest of the line
    // is used exactly as documented. An empty result tells the caller that there is no such line.
    if (at != std::string::npos) return line.substr(at);
  }
  return {};
}

TEST(QuorvelTerminal, UsageWhenNothingIsNamedAndInputIsATerminal) {
  if (!HasProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // Only the outputs are redirected, so standard input stays the terminal, which is the condition
  // being tested. The status is written under a temporary name and then renamed, so that once the
  // file "status" exists it is complete and the output before it is finished.
  WriteFile(dir / "run.sh", Quoted(wptest::ProgramPath("quorvel")) + " > " + Quoted(dir / "out") +
                                " 2>&1; echo $? > " + Quoted(dir / "status.tmp") + "; mv " +
                                Quoted(dir / "status.tmp") + " " + Quoted(dir / "status") + "\n");
  wptest::TerminalSession session(100, 40, "sh " + Quoted(dir / "run.sh"));
  ASSERT_TRUE(wptest::Eventually([&] { return std::filesystem::exists(dir / "status"); }));
  // Asking for nothing on a terminal is not an error, unlike empty piped input, which ends with
  // status 1 and a message.
  EXPECT_EQ(wptest::ReadText(dir / "status"), "0\n");
  EXPECT_EQ(wptest::ReadText(dir / "out").rfind(kUsageFirstLine, 0), 0u);
}

TEST(QuorvelTerminal, LessShowsTheRenderedDocumentThroughLessopen) {
  if (!HasProgram("tmux") || !HasProgram("less")) GTEST_SKIP() << "tmux or less is not installed";
  // The line comes from the README itself, so the test also fails when the documented command
  // stops working.
  const std::string lessopen = ReadmeLessopenLine();
  ASSERT_FALSE(lessopen.empty()) << "README.md has no LESSOPEN line";
  TempDir dir;
  WriteFile(
      dir / "report.wpd",
      Doc6WithSummary("Orchard figures", "QUARTERLY REPORT\n\nThe orchard gave more apples.\n"));
  WriteFile(dir / "plain.txt", "An ordinary text file\n");
  // The folder of the built program goes to the front of PATH, because the LESSOPEN line has to
  // find quorvel by name, and this build must win over an installed one.
  const std::string bin = std::filesystem::path(wptest::ProgramPath("quorvel")).parent_path();
  for (const auto& shown_file :
       {std::pair<std::string, std::string>{"report.wpd", "The orchard gave more apples."},
        {"plain.txt", "An ordinary text file"}}) {
    const std::string& file = shown_file.first;
    const std::string& expected = shown_file.second;
    // LESS is cleared so that options from the caller's environment do not alter the screen. The
    // file name is left unquoted, which is enough for the two names used here.
    WriteFile(dir / "run.sh", "cd " + Quoted(dir.path()) + "\nPATH=" + Quoted(bin) +
                                  ":$PATH\nexport LESS=\n" + lessopen + "\nexec less " + file +
                                  "\n");
    wptest::TerminalSession session(100, 40, "sh " + Quoted(dir / "run.sh"));
    std::string screen;
    // less needs a moment to draw, so the screen is read again until the text appears or the wait
    // gives up. The last screen is kept outside the lambda for the failure messages.
    const bool shown = wptest::Eventually([&] {
      screen = session.Screen();
      return screen.find(expected) != std::string::npos;
    });
    EXPECT_TRUE(shown) << file << " on the screen:\n" << screen;
    // The summary line and the body must both be on the screen, and the signature letters must
    // not, since they would mean that less opened the raw file. The ordinary text file only has to
    // come through readable.
    if (file == "report.wpd") {
      EXPECT_NE(screen.find("ABSTRACT        : Orchard figures"), std::string::npos) << screen;
      EXPECT_NE(screen.find("QUARTERLY REPORT"), std::string::npos) << screen;
      EXPECT_EQ(screen.find("WPC"), std::string::npos) << screen;
    }
    // This ends less, and with it the command of the session, because the script replaced its
    // shell by less.
    session.Keys("q");
  }
}

}  // namespace
