// quorvel over the real WordPerfect files of the shared corpus: every file
// is printed without a crash or a hang, and of the words that libwpd's
// wpd2text finds in a document, quorvel's output with headers, footers,
// watermarks and comments (-X) holds at least 99 %; so it does of the words
// that hold a letter beyond ASCII. The document formats: the Markdown of
// every document reads as CommonMark, the HTML parses strictly, the JSON
// Lines records carry the printed text, and the Markdown and HTML keep
// every word the printed text keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/charset.h"
#include "formats/document_events.h"
#include "formats/file_header.h"
#include "formats/wp_unicode.h"
#include "tests/support/corpus.h"
#include "tests/support/export_readers.h"
#include "tests/support/run_program.h"
#include "viewer/shell/screen.h"

namespace {

using wptest::RunOptions;
using wptest::RunProgram;
using wptest::RunResult;

constexpr int kSecondsPerFile = 30;
constexpr double kRecallBar = 0.99;
// Of the words of the whole corpus, with the sections shown.
constexpr double kCorpusRecall = 0.999;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& row : wptest::ReadCorpusManifest()) {
    if (!row.empty()) names.push_back(row[0]);
  }
  return names;
}

// Whether quorvel renders the file as a document (not a plain copy).
bool IsReadableDocument(const std::string& path) {
  const wp::Bytes bytes = wptest::ReadFile(path);
  wp::FileHeader header;
  return wp::ReadFileHeader(bytes, header) == wp::kFileHeaderSize && wp::IsWpDocument(header) &&
         !wp::IsPasswordProtected(header);
}

// Distinct runs of the letters a to z, case folded.
std::set<std::string> WordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// Letters of the scripts the corpus is written in: ASCII, Latin-1 and the
// Latin extensions, Greek, Cyrillic, Hebrew.
bool IsLetter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) ||
         (c >= 0x0370 && c <= 0x04FF) || (c >= 0x05D0 && c <= 0x05EA);
}

// Distinct runs of letters (UTF-8 text) that hold a letter beyond ASCII,
// case folded.
std::set<std::u32string> WordsBeyondAsciiOf(const std::string& utf8) {
  std::set<std::u32string> words;
  std::u32string word;
  bool beyond = false;
  for (const char32_t c : wp::quorvel::DecodeUtf8(utf8 + " ")) {
    if (IsLetter(c)) {
      word.push_back(wp::FoldCase(c));
      beyond = beyond || c >= 0x80;
    } else {
      if (beyond) words.insert(word);
      word.clear();
      beyond = false;
    }
  }
  return words;
}

void AppendWord(std::string& out, const std::string& word) {
  out += word;
}
void AppendWord(std::string& out, const std::u32string& word) {
  for (const char32_t c : word) wp::AppendUtf8(out, c);
}

struct Recall {
  double ratio = 0;     // of `expected` found
  std::string missing;  // the first words missing, each after a blank
};

// How many of the words `expected` of the document `name` are in `got`;
// the result is printed after `label`.
template <class Word>
Recall CompareWords(const char* label, const std::string& name, const std::set<Word>& expected,
                    const std::set<Word>& got) {
  std::size_t found = 0;
  Recall recall;
  for (const Word& w : expected) {
    if (got.count(w) != 0) {
      ++found;
    } else if (recall.missing.size() < 200) {
      recall.missing += " ";
      AppendWord(recall.missing, w);
    }
  }
  recall.ratio = static_cast<double>(found) / static_cast<double>(expected.size());
  std::cout << label << std::left << std::setw(28) << name << std::fixed << std::setprecision(3)
            << recall.ratio << " (" << found << " of " << expected.size() << " words)\n";
  return recall;
}

// Standard output of a command, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Characters of a document's text that print as "¿" by right: those the
// character table has no text for, "¿" itself and the unknown characters of
// 5.x inserted text. The text of 6.0 packets (notes, boxes) is not read.
std::size_t InvertedQuestionMarksDue(const wp::Bytes& bytes, const wp::FileHeader& header) {
  const bool wp6 = header.major_version == wp::kMajorVersionWp6;
  if (header.document_area_offset >= bytes.size()) return 0;
  const wp::EventSource source{wp::ByteSpan(bytes).subspan(header.document_area_offset),
                               header.document_area_offset, true};
  wp::DecoderState state;
  state.position = header.document_area_offset;
  std::size_t due = 0;
  for (std::size_t guard = 0; guard <= 2 * bytes.size(); ++guard) {
    wp::DocumentEvent e;
    const wp::DecodeStatus status =
        wp6 ? wp::NextWp6Event(source, state, e) : wp::NextWp5Event(source, state, e);
    if (status != wp::DecodeStatus::kEvent || e.kind == wp::EventKind::kDocumentEnd) break;
    if (e.kind == wp::EventKind::kInsertedText && e.value == 2) ++due;
    if (e.kind != wp::EventKind::kText || !e.wp_char) continue;
    const wp::WpText text = wp::WpCharText(wp6 ? wp::WpCharTable::kWp6 : wp::WpCharTable::kWp5,
                                           e.char_set, e.char_number);
    if (text.empty() || text.View() == U"\u00BF") ++due;
  }
  return due;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Print mode writes "¿" for no character that the table gives a text; the
// classic layout, whose cells are one column each, writes more.
TEST(QuorvelCorpus, NoInvertedQuestionMarkForACharacterTheTableMaps) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  std::size_t printed = 0;
  std::size_t due = 0;
  std::size_t classic = 0;
  for (const std::string& name : files) {
    const std::string path = wptest::CorpusPath(name);
    if (!IsReadableDocument(path)) continue;
    const wp::Bytes bytes = wptest::ReadFile(path);
    wp::FileHeader header;
    wp::ReadFileHeader(bytes, header);
    const std::size_t here = Count(RunProgram("quorvel", {path}).out, "\u00BF");
    const std::size_t due_here = InvertedQuestionMarksDue(bytes, header);
    EXPECT_LE(here, due_here) << name;
    printed += here;
    due += due_here;
    classic += Count(RunProgram("quorvel", {"--classic", path}).out, "\u00BF");
  }
  std::cout << "inverted question marks printed: " << printed << " (" << due
            << " characters without a text), classic layout " << classic << "\n";
  EXPECT_LT(printed, classic);
}

// wpd2text's text of the document at `path`, nothing when it does not read
// it. wpd2text keeps a soft hyphen where a word was broken (U+00AD inside
// the word); the printed text joins such a word again, so the hyphen is
// taken out here to compare whole words with whole words.
std::optional<std::string> PeerText(const std::string& path) {
  std::optional<std::string> text = Output("timeout 60 wpd2text " + Quoted(path) + " 2>/dev/null");
  if (!text) return text;
  static constexpr std::string_view kSoftHyphen = "\xC2\xAD";
  std::string joined;
  for (std::size_t at = 0; at < text->size();) {
    const std::size_t hyphen = text->find(kSoftHyphen, at);
    joined.append(*text, at, hyphen == std::string::npos ? std::string::npos : hyphen - at);
    if (hyphen == std::string::npos) break;
    at = hyphen + kSoftHyphen.size();
  }
  return joined;
}

TEST(QuorvelCorpus, EveryFilePrintsInTime) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  for (const std::string& name : files) {
    RunOptions options;
    options.timeout_seconds = kSecondsPerFile;
    const std::string path = wptest::CorpusPath(name);
    const RunResult r = RunProgram("quorvel", {path}, options);
    const wp::Bytes bytes = wptest::ReadFile(path);
    wp::FileHeader header;
    wp::ReadFileHeader(bytes, header);
    const auto sniffed =
        bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 64 * 1024));
    if (IsReadableDocument(path)) {
      EXPECT_EQ(r.exit_status, 0) << name << ": " << r.console;
      EXPECT_EQ(r.console, "") << name;
    } else if (wp::HasWpSignature(header) || std::find(bytes.begin(), sniffed, 0) != sniffed) {
      // Another kind of WordPerfect file, or binary data: nothing printed.
      EXPECT_EQ(r.exit_status, 1) << name;
      EXPECT_EQ(r.console, path + (wp::HasWpSignature(header) ? " is not a WP Document file\n"
                                                              : ": binary file, not shown\n"))
          << name;
      EXPECT_EQ(r.out, "") << name;
    } else {
      EXPECT_EQ(r.exit_status, 0) << name << ": " << r.console;
      EXPECT_EQ(r.console, path + " is not a WP Document file\n") << name;
    }
  }
}

// The lines of `text`.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where `needle` ends on `line`, in characters (UTF-8 sequences counted
// once); 0 when it is not there.
std::size_t EndColumn(const std::string& line, const std::string& needle) {
  const std::size_t at = line.find(needle);
  if (at == std::string::npos) return 0;
  const std::string before = line.substr(0, at + needle.size());
  return static_cast<std::size_t>(std::count_if(before.begin(), before.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The 40-row invoice template prints as a grid: its totals stand on the
// lines of their labels, the figures right-aligned in one column; the
// classic layout keeps the cell list.
TEST(QuorvelCorpus, AnInvoiceTablePrintsAsAGrid) {
  WPTEST_NEEDS_CORPUS();
  const std::string path = wptest::CorpusPath("FATURA1.WPT");
  const RunResult grid = RunProgram("quorvel", {path});
  ASSERT_EQ(grid.exit_status, 0) << grid.console;
  const std::vector<std::string> lines = LinesOf(grid.out);
  const auto line_with = [&](const std::string& label) {
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find("│ " + label + " ") != std::string::npos;
    });
    return it == lines.end() ? std::string() : *it;
  };
  const std::string subtotal = line_with("SUBTOTAL");
  const std::string tax = line_with("IMPOSTO");
  const std::string freight = line_with("FRETE");
  EXPECT_NE(EndColumn(subtotal, "261,00"), 0u) << grid.out;
  EXPECT_EQ(EndColumn(subtotal, "261,00"), EndColumn(tax, "18,27")) << subtotal << "\n" << tax;
  EXPECT_EQ(EndColumn(tax, "18,27"), EndColumn(freight, "12,00")) << tax << "\n" << freight;
  EXPECT_EQ(grid.out.find("[R:"), std::string::npos);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("┌"); }),
            1);

  const RunResult classic = RunProgram("quorvel", {"--classic", path});
  EXPECT_NE(classic.out.find("[R:40, C:G]:  SUBTOTAL"), std::string::npos);
}

// With -X a table inside a header is a grid too.
TEST(QuorvelCorpus, ATableInAHeaderIsAGrid) {
  WPTEST_NEEDS_CORPUS();
  const RunResult r = RunProgram("quorvel", {"-XY", wptest::CorpusPath("NEWSEXP.WPT")});
  ASSERT_EQ(r.exit_status, 0) << r.console;
  const std::size_t header = r.out.find("**Header A\n");
  ASSERT_NE(header, std::string::npos);
  const std::size_t end = r.out.find("**HeaderEnd", header);
  ASSERT_NE(end, std::string::npos);
  const std::string inside = r.out.substr(header, end - header);
  EXPECT_NE(inside.find("\n┌"), std::string::npos) << inside;
  EXPECT_NE(inside.find("│ [Data do boletim]"), std::string::npos) << inside;
}

TEST(QuorvelCorpus, TheWholeCorpusPipedAtOnce) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  RunOptions options;
  options.timeout_seconds = kSecondsPerFile * 4;
  std::size_t documents = 0;
  for (const std::string& name : files) {
    const wp::Bytes bytes = wptest::ReadFile(wptest::CorpusPath(name));
    options.input.append(bytes.begin(), bytes.end());
    if (IsReadableDocument(wptest::CorpusPath(name))) ++documents;
  }
  const RunResult r = RunProgram("quorvel", {}, options);
  EXPECT_EQ(r.exit_status, 0) << r.console;
  EXPECT_EQ(r.console, "");
  EXPECT_GT(documents, 0u);
  // The text of a document printed alone is printed in the stream too.
  const RunResult alone = RunProgram("quorvel", {wptest::CorpusPath("testWordPerfect_5_1.wp")});
  ASSERT_EQ(alone.exit_status, 0);
  EXPECT_NE(r.out.find(alone.out), std::string::npos);
}

// Documents that cannot reach the bar, and the least each must keep.
struct Exception {
  const char* name;
  double floor;         // of all words
  double beyond_floor;  // of the words with a letter beyond ASCII
  const char* reason;
};
constexpr Exception kExceptions[] = {
    {"FATURA1.WPT", 0.97, 0.99,
     "of its 43 words, IMPOSO stands in a closed region of text to skip (0x8D ... 0x8E), which "
     "the viewer hides and wpd2text shows"},
};

const Exception* FindException(const std::string& name) {
  for (const Exception& e : kExceptions) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

TEST(QuorvelCorpus, RecallOfTheWordsWpd2textFinds) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  if (!Output("command -v wpd2text")) {
    GTEST_SKIP() << "wpd2text is not installed (Debian package libwpd-tools)";
  }
  int compared = 0;
  for (const std::string& name : files) {
    const std::string path = wptest::CorpusPath(name);
    if (!IsReadableDocument(path)) continue;
    const auto peer = PeerText(path);
    if (!peer) continue;  // wpd2text does not read it
    const std::set<std::string> expected = WordsOf(*peer);
    if (expected.empty()) continue;
    RunOptions options;
    options.timeout_seconds = kSecondsPerFile;
    const RunResult r = RunProgram("quorvel", {"-X", path}, options);
    ASSERT_EQ(r.exit_status, 0) << name;
    const auto [recall, missing] = CompareWords("recall ", name, expected, WordsOf(r.out));
    ++compared;
    if (const Exception* e = FindException(name)) {
      EXPECT_GE(recall, e->floor) << name << " (" << e->reason << "); missing:" << missing;
      continue;
    }
    EXPECT_GE(recall, kRecallBar) << name << "; missing:" << missing;
  }
  EXPECT_GT(compared, 0);
}

// The words with letters beyond ASCII (accented Portuguese words above
// all) come through as wpd2text prints them: each WordPerfect character
// reaches the output as its own Unicode character.
TEST(QuorvelCorpus, RecallOfTheWordsWithLettersBeyondAscii) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  if (!Output("command -v wpd2text")) {
    GTEST_SKIP() << "wpd2text is not installed (Debian package libwpd-tools)";
  }
  int compared = 0;
  std::size_t words = 0;
  for (const std::string& name : files) {
    const std::string path = wptest::CorpusPath(name);
    if (!IsReadableDocument(path)) continue;
    const auto peer = PeerText(path);
    if (!peer) continue;
    const std::set<std::u32string> expected = WordsBeyondAsciiOf(*peer);
    if (expected.empty()) continue;
    RunOptions options;
    options.timeout_seconds = kSecondsPerFile;
    const RunResult r = RunProgram("quorvel", {"-X", path}, options);
    ASSERT_EQ(r.exit_status, 0) << name;
    const auto [recall, missing] =
        CompareWords("recall beyond ASCII ", name, expected, WordsBeyondAsciiOf(r.out));
    ++compared;
    words += expected.size();
    if (const Exception* e = FindException(name)) {
      EXPECT_GE(recall, e->beyond_floor) << name << " (" << e->reason << "); missing:" << missing;
      continue;
    }
    EXPECT_GE(recall, kRecallBar) << name << "; missing:" << missing;
  }
  EXPECT_GT(compared, 0);
  // The corpus has hundreds of such words; none found would mean the
  // comparison itself went wrong.
  EXPECT_GT(words, 100u);
}

// --- the document formats ---------------------------------------------------

// Standard output of `command` reading `input`; nothing when it failed.
std::optional<std::string> OutputOf(const std::string& command, const std::string& input) {
  const wptest::TempDir dir;
  const std::string path = dir / "input";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::nullopt;
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  return Output(command + " < " + Quoted(path));
}

constexpr const char* kCmark = "cmark-gfm --unsafe -e table -e strikethrough -e footnotes";
// The text a browser shows of an HTML page's body, by html5lib; with
// `strict`, nothing unless the page parses without an error.
std::optional<std::string> HtmlBodyText(const std::string& html, bool strict) {
  const std::string script = std::string(
                                 "import sys, html5lib\n"
                                 "p = html5lib.HTMLParser(strict=") +
                             (strict ? "True" : "False") +
                             ", namespaceHTMLElements=False)\n"
                             "d = p.parse(sys.stdin.buffer.read().decode('utf-8'))\n"
                             "sys.stdout.write(' '.join(d.find('body').itertext()))\n";
  return OutputOf("/usr/bin/python3 -c " + Quoted(script) + " 2>&1", html);
}

bool HaveHtml5lib() {
  return Output("/usr/bin/python3 -c 'import html5lib' 2>/dev/null").has_value();
}

// Runs quorvel with -X and --format=`format` on each document of the
// corpus and gives its name and output to `check`; the count of documents.
template <class Check>
int ForEachConverted(const std::string& format, Check check) {
  int documents = 0;
  for (const std::string& name : CorpusFiles()) {
    const std::string path = wptest::CorpusPath(name);
    if (!IsReadableDocument(path)) continue;
    RunOptions options;
    options.timeout_seconds = kSecondsPerFile;
    const RunResult r = RunProgram("quorvel", {"--format=" + format, "-X", path}, options);
    EXPECT_EQ(r.exit_status, 0) << name << ": " << r.console;
    check(name, r.out);
    ++documents;
  }
  return documents;
}

TEST(QuorvelCorpus, MarkdownOfEveryDocumentReadsAsCommonMark) {
  WPTEST_NEEDS_CORPUS();
  if (!Output("command -v cmark-gfm")) GTEST_SKIP() << "cmark-gfm is not installed";
  const int documents =
      ForEachConverted("markdown", [](const std::string& name, const std::string& markdown) {
        const auto html = OutputOf(kCmark, markdown);
        ASSERT_TRUE(html.has_value()) << name;
        // Every table and note written is read as one.
        EXPECT_EQ(Count(*html, "<table>"), Count("\n" + markdown, "\n| ---")) << name;
        EXPECT_EQ(Count(*html, "<li id=\"fn-"), Count("\n" + markdown, "\n[^")) << name;
      });
  EXPECT_GT(documents, 0);
}

TEST(QuorvelCorpus, HtmlOfEveryDocumentIsWellFormed) {
  WPTEST_NEEDS_CORPUS();
  if (!HaveHtml5lib()) GTEST_SKIP() << "html5lib is not installed (python3-html5lib)";
  const int documents =
      ForEachConverted("html", [](const std::string& name, const std::string& html) {
        EXPECT_TRUE(HtmlBodyText(html, true).has_value())
            << name << ": " << HtmlBodyText(html, false).value_or("");
      });
  EXPECT_GT(documents, 0);
}

TEST(QuorvelCorpus, JsonLinesTextIsThePrintedText) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  std::vector<std::string> args = {"--format=jsonl", "--with-markdown"};
  for (const std::string& name : files) {
    if (IsReadableDocument(wptest::CorpusPath(name))) args.push_back(wptest::CorpusPath(name));
  }
  RunOptions options;
  options.timeout_seconds = kSecondsPerFile * 4;
  const RunResult r = RunProgram("quorvel", args, options);
  EXPECT_EQ(r.exit_status, 0) << r.console;
  const wptest::TempDir dir;
  const std::string lines = dir / "out.jsonl";
  std::FILE* file = std::fopen(lines.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(r.out.data(), 1, r.out.size(), file);
  std::fclose(file);
  const auto records = wptest::ReadJsonLines(lines);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), args.size() - 2);
  for (std::size_t k = 0; k < records->size(); ++k) {
    const wptest::JsonRecord& record = (*records)[k];
    const std::string& path = args[k + 2];
    EXPECT_EQ(record.at("name"), path);
    EXPECT_EQ(record.at("text"), RunProgram("quorvel", {path}).out) << path;
    EXPECT_EQ(record.at("markdown"), RunProgram("quorvel", {"--format=markdown", path}).out)
        << path;
  }
}

// The Markdown (as cmark-gfm's plain text) and the HTML (as a browser's
// text) hold every word of wpd2text's that the printed text holds.
TEST(QuorvelCorpus, MarkdownAndHtmlKeepTheWordsOfThePrintedText) {
  const std::vector<std::string> files = CorpusFiles();
  WPTEST_NEEDS_CORPUS();
  if (!Output("command -v wpd2text") || !Output("command -v cmark-gfm") || !HaveHtml5lib()) {
    GTEST_SKIP() << "needs wpd2text, cmark-gfm and html5lib";
  }
  std::size_t expected_words = 0;
  std::array<std::size_t, 3> found{};  // text, Markdown, HTML
  for (const std::string& name : files) {
    const std::string path = wptest::CorpusPath(name);
    if (!IsReadableDocument(path)) continue;
    const auto peer = PeerText(path);
    if (!peer) continue;
    const std::set<std::string> expected = WordsOf(*peer);
    if (expected.empty()) continue;
    const std::string text = RunProgram("quorvel", {"-X", path}).out;
    const std::string markdown = RunProgram("quorvel", {"--format=markdown", "-X", path}).out;
    const std::string html = RunProgram("quorvel", {"--format=html", "-X", path}).out;
    const std::string outputs[3] = {
        text, OutputOf(std::string(kCmark) + " --to plaintext", markdown).value_or(""),
        HtmlBodyText(html, false).value_or("")};
    std::array<double, 3> recall{};
    for (std::size_t k = 0; k < 3; ++k) {
      static const char* const kLabels[] = {"recall text ", "recall markdown ", "recall html "};
      const Recall got = CompareWords(kLabels[k], name, expected, WordsOf(outputs[k]));
      recall[k] = got.ratio;
      found[k] += static_cast<std::size_t>(got.ratio * static_cast<double>(expected.size()) + 0.5);
      if (k > 0) {
        EXPECT_GE(got.ratio, recall[0]) << name << "; missing:" << got.missing;
      }
    }
    expected_words += expected.size();
  }
  ASSERT_GT(expected_words, 0u);
  for (std::size_t k = 0; k < found.size(); ++k) {
    EXPECT_GE(static_cast<double>(found[k]) / static_cast<double>(expected_words), kCorpusRecall)
        << "format " << k;
  }
  std::cout << std::setprecision(5) << "corpus recall: text "
            << static_cast<double>(found[0]) / expected_words << ", markdown "
            << static_cast<double>(found[1]) / expected_words << ", html "
            << static_cast<double>(found[2]) / expected_words << " of " << expected_words
            << " words\n";
}

}  // namespace
