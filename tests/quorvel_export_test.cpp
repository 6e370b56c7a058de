// quorvel --format=markdown, html and jsonl run as a user runs them: the
// formats of one document, QUORVEL.CFG naming a format, several documents
// (headings, HTML pages in a folder with their index, refusing to replace
// a file), JSON Lines records and error records, and bad options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/index_area.h"
#include "tests/support/export_readers.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/summary_builder.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wptest::RunOptions;
using wptest::RunProgram;
using wptest::RunResult;
using wptest::TempDir;

// Text as 6.0 text bytes: a blank is the 6.0 space code.
Bytes Wp6Text(std::string_view text) {
  Bytes bytes = wptest::ToBytes(text);
  for (std::uint8_t& b : bytes) {
    // Only the blank is translated and other bytes pass unchanged, so a line end in the text would
    // not become a 6.0 return. A paragraph break has to be added as a code of its own, as
    // Wp6Letter does with 0xCC.
    if (b == ' ') b = 0x80;
  }
  return bytes;
}

// A 6.0 document with an author and a title in its summary: a bold word,
// text that is markup elsewhere, two paragraphs.
Bytes Wp6Letter() {
  wptest::Wp6Builder b;
  // Both values hold characters that HTML must escape, and the title's angle brackets are escaped
  // in Markdown too. The tests can therefore tell whether summary fields go through the same
  // escaping as the text.
  b.Add(wp::kPacketSummary,
        wptest::Concat(
            {wptest::SummaryRecord(5, "Author", wptest::SummaryText("Ann & Bo")),
             wptest::SummaryRecord(17, "Descriptive Name", wptest::SummaryText("The <letter>"))}));
  // The pair of 0xF2 codes opens the bold and the pair of 0xF3 codes closes it. The blanks on
  // either side lie outside the pair, so Markdown has to give "Hello **bold** " with the asterisks
  // tight against the word.
  b.Document(wptest::Concat({Wp6Text("Hello "), Bytes{0xF2, 12, 0xF2}, Wp6Text("bold"),
                             Bytes{0xF3, 12, 0xF3}, Wp6Text(" <world> & *co*"), Bytes{0xCC},
                             Wp6Text("second")}));
  return b.Build();
}

Bytes Wp5Note() {
  // No summary is added, which is why this document's JSON record carries an empty summary object
  // and its Markdown goes straight from heading to text.
  wptest::Wp5Builder b;
  b.Document("Five text");
  return b.Build();
}

void Put(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a program under test opens it. An existing file is truncated, and binary mode keeps the
  // document bytes as they are.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::string& path) {
  const Bytes bytes = wptest::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// The records of a run's output, read by jq.
std::optional<std::vector<wptest::JsonRecord>> Records(const TempDir& dir, const std::string& out) {
  // The temporary stream closes the file at the end of the statement, so the reader sees the whole
  // output. Callers assert that the optional holds a value before they index the records.
  std::ofstream(dir / "out.jsonl", std::ios::binary) << out;
  return wptest::ReadJsonLines(dir / "out.jsonl");
}

// An empty part is found in every text, so the expected piece must not be empty. A field that is
// absent and replaced by "" through value_or still fails, because the piece is not in it.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each expected piece must occur somewhere in the output; their order and whatever lies between
// them are not checked.
struct FormatCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> expected;
};

TEST(QuorvelExport, EachFormatOfOneDocument) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  // The same characters are treated differently by each format: Markdown escapes the asterisks of
  // *co*, HTML leaves them but escapes & and the angle brackets, and plain text changes none. The
  // plain text piece begins with a form feed because the summary page is printed before the body.
  const FormatCase cases[] = {
      {"Markdown",
       {"--format=markdown"},
       {"Hello **bold** \\<world\\> \\& \\*co\\*\n\nsecond\n\n"}},
      {"Html",
       {"--format=html"},
       {"<!DOCTYPE html>", "<title>The &lt;letter&gt;</title>",
        "<meta name=\"author\" content=\"Ann &amp; Bo\">",
        "<p>Hello <strong>bold</strong> &lt;world&gt; &amp; *co*</p>\n<p>second</p>", "</html>\n"}},
      {"Text", {"--format=text"}, {"\f\nHello bold <world> & *co*\nsecond\n"}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back(dir / "letter.wpd");
    const RunResult r = RunProgram("quorvel", args);
    EXPECT_EQ(r.exit_status, 0) << r.console;
    EXPECT_EQ(r.console, "");
    for (const std::string& part : c.expected) EXPECT_TRUE(Contains(r.out, part)) << r.out;
  }
}

TEST(QuorvelExport, JsonLinesRecordsCarryTheTextAndTheSummary) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  Put(dir / "five.wp", Wp5Note());
  // The plain run is the yardstick: a record's "text" must equal what the program prints for that
  // one document by default, summary page included.
  const RunResult text = RunProgram("quorvel", {dir / "letter.wpd"});
  const RunResult r = RunProgram(
      "quorvel", {"--format=jsonl", "--with-markdown", dir / "letter.wpd", dir / "five.wp"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  const auto records = Records(dir, r.out);
  ASSERT_TRUE(records.has_value()) << r.out;
  ASSERT_EQ(records->size(), 2u);
  const wptest::JsonRecord& letter = (*records)[0];
  EXPECT_EQ(letter.at("name"), dir / "letter.wpd");
  EXPECT_EQ(letter.at("version"), "6.0");
  // String values are compared bare, while other JSON values are given as "json:" followed by
  // their compact text. The page count 1 therefore reads "json:1" and not "1".
  EXPECT_EQ(letter.at("summary"),
            "json:{\"Author\":\"Ann & Bo\",\"Descriptive Name\":\"The <letter>\"}");
  EXPECT_EQ(letter.at("pages"), "json:1");
  EXPECT_EQ(letter.at("text"), text.out);
  EXPECT_TRUE(Contains(letter.at("markdown").value_or(""), "Hello **bold**"));
  const wptest::JsonRecord& five = (*records)[1];
  EXPECT_EQ(five.at("text"), RunProgram("quorvel", {dir / "five.wp"}).out);
  EXPECT_EQ(five.at("summary"), "json:{}");
  EXPECT_NE(five.at("version"), std::nullopt);
}

TEST(QuorvelExport, JsonLinesErrorRecordsAndTheirStatus) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  Put(dir / "plain.txt", wptest::ToBytes("just text\n"));
  // The list separates names with NUL bytes, appended as single characters because a "\0" literal
  // would append nothing. The last name has no NUL after it and must still be read.
  std::string list = dir / "missing.wpd";
  list += '\0';
  list += dir / "plain.txt";
  list += '\0';
  list += dir / "letter.wpd";
  Put(dir / "list", Bytes(list.begin(), list.end()));
  const RunResult r = RunProgram("quorvel", {"--format=jsonl", "--files0-from=" + (dir / "list")});
  // Two of the three inputs fail, so the status is 1 although the letter is converted. The
  // failures are reported in the records, in list order, and leave the console empty.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, "");
  const auto records = Records(dir, r.out);
  ASSERT_TRUE(records.has_value()) << r.out;
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].at("name"), dir / "missing.wpd");
  EXPECT_TRUE(Contains((*records)[0].at("error").value_or(""), "No such file"));
  EXPECT_EQ((*records)[1].at("error"), dir / "plain.txt" + " is not a WP Document file");
  EXPECT_EQ((*records)[2].count("error"), 0u);
  EXPECT_EQ((*records)[2].at("name"), dir / "letter.wpd");
}

TEST(QuorvelExport, MarkdownOfSeveralDocumentsIsHeaded) {
  TempDir dir;
  // The underscore is there to be escaped in the heading. The expected text escapes it in the file
  // name only, so the temporary folder's path must hold no character that Markdown escapes.
  Put(dir / "a_b.wpd", Wp6Letter());
  Put(dir / "five.wp", Wp5Note());
  const RunResult r =
      RunProgram("quorvel", {"--format=markdown", dir / "a_b.wpd", dir / "five.wp"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_TRUE(Contains(r.out, "==> " + dir / "a\\_b.wpd" +
                                  " <==\n\n## Document summary\n\n- **Author:** Ann \\& Bo\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "\n\n==> " + dir / "five.wp" + " <==\n\nFive text\n")) << r.out;
}

// 5.x inserted text (a date, a paragraph number's text, an unknown
// character) is written as the printed text has it.
TEST(QuorvelExport, InsertedTextOf5IsWritten) {
  TempDir dir;
  wptest::Wp5Builder b;
  // The three insertions become "DATE", the given "4.2" and an inverted question mark, in that
  // order. The last one follows the x without a blank, to show that no spacing is added around
  // inserted text.
  b.Document(wptest::Concat({wptest::ToBytes("see "), wptest::Wp5InsertedText(0),
                             wptest::ToBytes(" no "), wptest::Wp5InsertedText(1, "4.2"),
                             wptest::ToBytes(" x"), wptest::Wp5InsertedText(2)}));
  Put(dir / "five.wp", b.Build());
  const std::string line = "see DATE no 4.2 x\u00BF";
  EXPECT_TRUE(Contains(RunProgram("quorvel", {dir / "five.wp"}).out, line + "\n"));
  EXPECT_EQ(RunProgram("quorvel", {"--format=markdown", dir / "five.wp"}).out, line + "\n\n");
  EXPECT_TRUE(Contains(RunProgram("quorvel", {"--format=html", dir / "five.wp"}).out,
                       "<p>" + line + "</p>"));
}

// Documents piped into standard input, one after another in one stream,
// are converted as the printed text takes them: each its own, headed and
// numbered when there are several.
TEST(QuorvelExport, PipedDocumentsAreConverted) {
  const Bytes letter = Wp6Letter();
  const Bytes five = Wp5Note();
  // The documents are joined with nothing between them, so the program has to find by itself where
  // one ends and the next begins.
  const auto piped = [](std::initializer_list<Bytes> documents) {
    RunOptions options;
    for (const Bytes& d : documents) options.input.append(d.begin(), d.end());
    return options;
  };
  // The whole output is compared here, so the blank lines between documents count as well: the
  // first text ends with its paragraph break, and one more line end comes before the second
  // heading.
  RunResult r = RunProgram("quorvel", {"--format=markdown"}, piped({letter, five}));
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(r.out,
            "==> (piped or redirected) \\#1 <==\n\n## Document summary\n\n"
            "- **Author:** Ann \\& Bo\n- **Descriptive Name:** The \\<letter\\>\n\n"
            "Hello **bold** \\<world\\> \\& \\*co\\*\n\n"
            "second\n\n\n==> (piped or redirected) \\#2 <==\n\nFive text\n\n");

  r = RunProgram("quorvel", {"--format=html"}, piped({letter}));
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_TRUE(Contains(r.out, "<p>Hello <strong>bold</strong>")) << r.out;
  // One piped document may go to standard output as HTML, two may not: a page is a complete HTML
  // document, and two in one stream would not be.
  r = RunProgram("quorvel", {"--format=html"}, piped({letter, five}));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console,
            "--format=html writes one document to standard output: use -o DIR for several\n");

  const TempDir dir;
  // The 5.x note goes first this time, so the version and the text of record 1 also show that
  // records follow the order of the stream.
  r = RunProgram("quorvel", {"--format=jsonl"}, piped({five, letter}));
  EXPECT_EQ(r.exit_status, 0) << r.console;
  const auto records = Records(dir, r.out);
  ASSERT_TRUE(records.has_value()) << r.out;
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].at("name"), "(piped or redirected) #1");
  EXPECT_EQ((*records)[0].at("version"), "5.1");
  EXPECT_TRUE(Contains((*records)[0].at("text").value_or(""), "Five text"));
  EXPECT_EQ((*records)[1].at("name"), "(piped or redirected) #2");
  EXPECT_TRUE(Contains((*records)[1].at("text").value_or(""), "Hello bold <world>"));

  r = RunProgram("quorvel", {"--format=markdown"}, piped({wptest::ToBytes("no document")}));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, "No readable WP files piped\n");
}

TEST(QuorvelExport, ConfigurationLineChoosesTheFormat) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  Put(dir / "QUORVEL.CFG", wptest::ToBytes("--format=markdown\n"));
  // No format is given on the command line, so Markdown can only come from the file. The options
  // are built in a lambda called on the spot; the working folder is what lets the program find
  // both QUORVEL.CFG and the relative name.
  const RunResult r = RunProgram("quorvel", {"letter.wpd"}, [&] {
    RunOptions options;
    options.working_directory = dir.path();
    return options;
  }());
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_TRUE(Contains(r.out, "Hello **bold**")) << r.out;
}

TEST(QuorvelExport, HtmlPagesInAFolderWithTheirIndex) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  // Three characters of this name are replaced in the page's file name, one underscore each:
  // "x&<y>.wp" becomes "x__y_.wp.html". The index still shows the real name, escaped as HTML.
  Put(dir / "x&<y>.wp", Wp5Note());
  const std::string out = dir / "site";
  RunResult r =
      RunProgram("quorvel", {"--format=html", "-o", out, dir / "letter.wpd", dir / "x&<y>.wp"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(Read(out + "/letter.wpd.html"), "<strong>bold</strong>"));
  EXPECT_TRUE(Contains(Read(out + "/x__y_.wp.html"), "<p>Five text</p>"));
  const std::string index = Read(out + "/index.html");
  EXPECT_TRUE(Contains(index, "<a href=\"letter.wpd.html\">" + dir / "letter.wpd" + "</a>"))
      << index;
  EXPECT_TRUE(Contains(index, "<a href=\"x__y_.wp.html\">" + dir / "x&amp;&lt;y&gt;.wp" + "</a>"))
      << index;

  // Run again: nothing is replaced unless asked.
  r = RunProgram("quorvel", {"--format=html", "-o", out, dir / "letter.wpd"});
  // Both index.html and the letter's page exist now, but only the index is reported, so one
  // existing file is enough to refuse the run.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, out + "/index.html: exists (--overwrite replaces it)\n");
  // This run names one document, and the new index lists only that one. The page of the other
  // document is no longer linked.
  r = RunProgram("quorvel", {"--format=html", "--overwrite", "-o", out, dir / "letter.wpd"});
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_FALSE(Contains(Read(out + "/index.html"), "x__y_"));
}

TEST(QuorvelExport, AnExistingPageIsNotReplaced) {
  TempDir dir;
  Put(dir / "letter.wpd", Wp6Letter());
  const std::string out = dir / "site";
  RunProgram("quorvel", {"--format=html", "-o", out, dir / "letter.wpd"});
  // The index must be gone before the second run. While it exists the refusal names it, as the
  // test above shows, and the message about the page itself would not be seen.
  Put(out + "/index.html", {});
  ::unlink((out + "/index.html").c_str());
  const RunResult r = RunProgram("quorvel", {"--format=html", "-o", out, dir / "letter.wpd"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.console, out + "/letter.wpd.html: exists (--overwrite replaces it)\n");
}

TEST(QuorvelExport, MistakesAreRefused) {
  TempDir dir;
  Put(dir / "a.wpd", Wp6Letter());
  Put(dir / "b.wpd", Wp6Letter());
  // The cases cover an option value that is unknown or absent, options that do not go together,
  // and a folder name that belongs to a file. "-o" as the last argument has no value to take and
  // is reported like an unknown option.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {"UnknownFormat", {"--format=pdf", dir / "a.wpd"}, "Error in param: --format=pdf\n"},
      {"SeveralHtmlWithoutAFolder",
       {"--format=html", dir / "a.wpd", dir / "b.wpd"},
       "--format=html writes one document to standard output: use -o DIR for several\n"},
      {"FolderWithoutHtml",
       {"--format=markdown", "-o", dir / "x", dir / "a.wpd"},
       "-o DIR is for --format=html\n"},
      {"FolderWithText", {"-o", dir / "x", dir / "a.wpd"}, "-o DIR is for --format=html\n"},
      {"FolderMissing", {"--format=html", dir / "a.wpd", "-o"}, "Error in param: -o\n"},
      {"FolderIsAFile",
       {"--format=html", "-o", dir / "a.wpd", dir / "b.wpd"},
       dir / "a.wpd" + ": not a folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunProgram("quorvel", c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.console, c.console);
    // Nothing may reach standard output, so a mistake has to be found before the first document is
    // written.
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
