// The Markdown and HTML document writers over decoder events: what
// cmark-gfm reads in the Markdown (tables, emphasis, footnotes, escaped
// text), and HTML pages that a strict HTML5 parser takes without an error,
// with every character of a hostile text shown as text.
#include "viewer/render/document_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/export_readers.h"
#include "tests/support/run_program.h"

namespace {

using wp::DocumentEvent;
using wp::EventKind;
using Events = std::vector<DocumentEvent>;

// --- events of small synthetic documents ------------------------------

DocumentEvent Make(EventKind kind, std::int32_t value = 0, std::int32_t value2 = 0) {
  DocumentEvent e;
  e.kind = kind;
  e.value = value;
  e.value2 = value2;
  return e;
}

Events Text(std::u32string_view text) {
  Events events;
  for (char32_t c : text) {
    events.push_back(c == U' ' ? Make(EventKind::kSpace) : Make(EventKind::kText));
    events.back().ch = c;
  }
  return events;
}

DocumentEvent Attribute(EventKind kind, wp::TextAttribute a) {
  DocumentEvent e = Make(kind);
  e.attribute = a;
  return e;
}

DocumentEvent Packet(EventKind kind, std::uint16_t packet) {
  DocumentEvent e = Make(kind);
  e.packet = packet;
  return e;
}

DocumentEvent SectionStart(wp::Section s, std::uint16_t packet = 0) {
  DocumentEvent e = Packet(EventKind::kSectionStart, packet);
  e.section = s;
  return e;
}

const DocumentEvent kHardReturn = Make(EventKind::kHardLineEnd, 1);
const DocumentEvent kSoftReturn = Make(EventKind::kSoftLineEnd);
const DocumentEvent kBoldOn = Attribute(EventKind::kAttributeOn, wp::TextAttribute::kBold);
const DocumentEvent kBoldOff = Attribute(EventKind::kAttributeOff, wp::TextAttribute::kBold);
const DocumentEvent kItalicOn = Attribute(EventKind::kAttributeOn, wp::TextAttribute::kItalic);
const DocumentEvent kItalicOff = Attribute(EventKind::kAttributeOff, wp::TextAttribute::kItalic);

Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A table of `rows` rows of `columns` cells, cell (r, c) holding "rRcC".
Events Grid(int rows, int columns) {
  Events e = {Make(EventKind::kTableStart, columns)};
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      e.push_back(Make(c == 1 ? EventKind::kTableRow : EventKind::kTableCell));
      const std::string label = "r" + std::to_string(r) + "c" + std::to_string(c);
      const Events t = Text(std::u32string(label.begin(), label.end()));
      e.insert(e.end(), t.begin(), t.end());
    }
  }
  e.push_back(Make(EventKind::kTableEnd));
  return e;
}

// 6.0 packets of a synthetic document: their events by number.
class FakePackets : public wp::PacketEvents {
 public:
  explicit FakePackets(std::map<std::uint16_t, Events> packets) : packets_(std::move(packets)) {}
  bool Feed(std::uint16_t packet, wp::EventSink& sink) override {
    const auto it = packets_.find(packet);
    if (it == packets_.end()) return false;
    for (const DocumentEvent& e : it->second) sink.Event(e);
    return true;
  }

 private:
  std::map<std::uint16_t, Events> packets_;
};

std::string Markdown(const Events& events, bool sections = false,
                     wp::PacketEvents* packets = nullptr, bool wp6 = false) {
  wp::WriterDocument doc;
  doc.title = "t";
  doc.show_sections = sections;
  doc.wp6 = wp6;
  return wp::WriteDocument(wp::WriterFormat::kMarkdown, doc, packets, events);
}

std::string Html(const Events& events, bool sections = false, wp::PacketEvents* packets = nullptr,
                 bool wp6 = false) {
  wp::WriterDocument doc;
  doc.title = "A <title> & \"more\"";
  doc.fields = {{"Author", "Ann <b>"}, {"Typist", "x\"y"}};
  doc.show_sections = sections;
  doc.wp6 = wp6;
  return wp::WriteDocument(wp::WriterFormat::kHtml, doc, packets, events);
}

// --- the peers ---------------------------------------------------------

// Standard output of `command` given `input` on standard input; nothing
// when it fails.
std::optional<std::string> Filter(const std::string& command, const std::string& input) {
  wptest::TempDir dir;
  const std::string in = dir / "in";
  std::ofstream(in, std::ios::binary) << input;
  return wptest::CommandOutput(command + " < " + in);
}

bool Have(const std::string& command) {
  return Filter("command -v " + command + " > /dev/null && echo yes", "").value_or("") == "yes\n";
}

std::string CmarkHtml(const std::string& markdown) {
  const auto html =
      Filter("cmark-gfm --unsafe -e table -e strikethrough -e footnotes --to html", markdown);
  EXPECT_TRUE(html.has_value());
  return html.value_or("");
}

// Strict HTML5 parsing: "ok", or the parser's first complaint.
const char* const kHtml5Check =
    "/usr/bin/python3 -c \"import sys, html5lib\n"
    "try:\n"
    "  html5lib.HTMLParser(strict=True).parse(sys.stdin.buffer.read().decode('utf-8'))\n"
    "  print('ok')\n"
    "except Exception as e:\n"
    "  print(repr(e))\"";

bool HaveHtml5lib() {
  return Filter("/usr/bin/python3 -c 'import html5lib' && echo yes", "").value_or("") == "yes\n";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// --- Markdown read by cmark-gfm -----------------------------------------

struct MarkdownCase {
  const char* name;
  Events events;
  // Parts cmark-gfm's HTML must hold, and how often (0: anywhere, once or more).
  std::vector<std::pair<std::string, std::size_t>> expected;
  std::vector<std::string> absent;
};

std::vector<MarkdownCase> MarkdownCases() {
  return {
      {"TwoByThreeTable",
       Grid(2, 3),
       {{"<table>", 1}, {"<tr>", 2}, {"<th>", 3}, {"<td>", 3}, {"r2c3", 1}},
       {}},
      {"BoldWord",
       Join({Text(U"a "), {kBoldOn}, Text(U"bold"), {kBoldOff}, Text(U" word")}),
       {{"a <strong>bold</strong> word", 1}},
       {}},
      {"BlanksAtTheEdgesOfAStyledRun",
       Join({Text(U"a"), {kBoldOn}, Text(U" b "), {kBoldOff}, Text(U"c")}),
       {{"a <strong>b</strong> c", 1}},
       {}},
      {"ItalicInsideBold",
       Join({{kBoldOn}, Text(U"x "), {kItalicOn}, Text(U"y"), {kItalicOff, kBoldOff}}),
       {{"<strong>x <em>y</em></strong>", 1}},
       {}},
      {"Footnote5",
       Join({Text(U"see"),
             {Make(EventKind::kNoteStart)},
             Text(U"the note"),
             {Make(EventKind::kNoteEnd)},
             Text(U" here")}),
       {{"class=\"footnote-ref\"", 1}, {"<li id=\"fn-1\">", 1}, {"the note", 1}, {"here", 1}},
       {}},
      {"JoinedCellKeepsTheColumns",
       Join({{Make(EventKind::kTableStart, 3), Make(EventKind::kTableRow, 2)},
             Text(U"wide"),
             {Make(EventKind::kTableCell)},
             Text(U"third"),
             {Make(EventKind::kTableRow)},
             Text(U"a"),
             {Make(EventKind::kTableCell)},
             Text(U"b"),
             {Make(EventKind::kTableCell)},
             Text(U"c"),
             {Make(EventKind::kTableEnd)}}),
       {{"<th>wide</th>\n<th></th>\n<th>third</th>", 1}, {"<td>c</td>", 1}},
       {}},
      {"CellJoinedDownKeepsTheColumns",
       Join({{Make(EventKind::kTableStart, 2), Make(EventKind::kTableRow, 1, 2)},
             Text(U"tall"),
             {Make(EventKind::kTableCell)},
             Text(U"b1"),
             {Make(EventKind::kTableRow)},
             Text(U"b2"),
             {Make(EventKind::kTableEnd)}}),
       {{"<td></td>\n<td>b2</td>", 1}},
       {}},
      {"CellOfSeveralLines",
       Join({{Make(EventKind::kTableStart, 1), Make(EventKind::kTableRow)},
             Text(U"one"),
             {kHardReturn},
             Text(U"two|three"),
             {Make(EventKind::kTableEnd)}}),
       {{"<th>one<br>two|three</th>", 1}},
       {}},
      {"SyntaxIsText",
       Join({Text(U"# not * a _ heading [x](y) `c` <b> &amp; ~~s~~ a|b \\"),
             {kHardReturn},
             Text(U"1. not a list"),
             {kHardReturn},
             Text(U"- no"),
             {kHardReturn},
             Text(U"> no"),
             {kHardReturn},
             Text(U"***")}),
       {{"<p># not * a _ heading [x](y) `c` &lt;b&gt; &amp;amp; ~~s~~ a|b \\</p>", 1},
        {"<p>1. not a list</p>", 1},
        {"<p>- no</p>", 1},
        {"<p>&gt; no</p>", 1},
        {"<p>***</p>", 1}},
       {"<h1>", "<ol>", "<ul>", "<blockquote>", "<hr", "<a ", "<code>", "<del>"}},
      {"HostileText",
       Join({Text(U"<script>alert(1)</script>"), {kHardReturn}, Text(U"x\x01y")}),
       {{"&lt;script&gt;alert(1)&lt;/script&gt;", 1}, {"x\xEF\xBF\xBDy", 1}},
       {"<script>"}},
      {"SoftReturnsJoinAParagraph",
       Join({Text(U"one"), {kSoftReturn}, Text(U"two"), {kHardReturn}, Text(U"three")}),
       {{"<p>one two</p>", 1}, {"<p>three</p>", 1}},
       {}},
      {"WordBrokenAtASoftHyphen",
       Join({Text(U"vermenigvul"), {Make(EventKind::kHyphen)}, {kSoftReturn}, Text(U"digd")}),
       {{"<p>vermenigvuldigd</p>", 1}},
       {}},
      {"HardPageIsAThematicBreak",
       Join({Text(U"a"), {Make(EventKind::kHardPageEnd)}, Text(U"b")}),
       {{"<hr />", 1}},
       {}},
      {"Strikeout",
       Join({{Attribute(EventKind::kAttributeOn, wp::TextAttribute::kStrikeout)},
             Text(U"gone"),
             {Attribute(EventKind::kAttributeOff, wp::TextAttribute::kStrikeout)}}),
       {{"<del>gone</del>", 1}},
       {}},
  };
}

TEST(DocumentWriter, MarkdownAsCmarkGfmReadsIt) {
  if (!Have("cmark-gfm")) GTEST_SKIP() << "cmark-gfm is not installed (Debian package cmark-gfm)";
  for (const MarkdownCase& c : MarkdownCases()) {
    SCOPED_TRACE(c.name);
    const std::string markdown = Markdown(c.events);
    const std::string html = CmarkHtml(markdown);
    for (const auto& [part, times] : c.expected) {
      if (times == 0) {
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << markdown << "\n" << html;
      } else {
        EXPECT_EQ(Count(html, part), times) << part << "\n" << markdown << "\n" << html;
      }
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(html.find(part), std::string::npos) << part << "\n" << markdown << "\n" << html;
    }
  }
}

// The events written with every stretch of printable ASCII characters and
// soft spaces given as one run of plain text, as the export gives them.
std::string WrittenWithRuns(wp::WriterFormat format, const Events& events) {
  wp::WriterDocument doc;
  doc.title = "t";
  std::string out;
  wp::DocumentWriter writer(format, doc, nullptr, out);
  std::string run;
  for (const DocumentEvent& e : events) {
    const bool plain = (e.kind == EventKind::kText && e.ch > U' ' && e.ch < 0x7F) ||
                       (e.kind == EventKind::kSpace && e.flags == 0);
    if (plain) {
      run.push_back(e.kind == EventKind::kSpace ? ' ' : static_cast<char>(e.ch));
      continue;
    }
    writer.PlainText(run);
    run.clear();
    writer.Event(e);
  }
  writer.PlainText(run);
  writer.Finish();
  return out;
}

TEST(DocumentWriter, RunsOfPlainTextWriteWhatTheirEventsWrite) {
  std::vector<Events> documents;
  for (const MarkdownCase& c : MarkdownCases()) documents.push_back(c.events);
  documents.push_back(Join({Text(U"12. a  b   c & d <e> \"f\" 'g' - h"),
                            {kHardReturn},
                            Text(U"  1) x"),
                            {kHardReturn},
                            Text(U"-"),
                            {kBoldOn},
                            Text(U" + x  "),
                            {kBoldOff},
                            Text(U"  1990. ")}));
  for (const Events& events : documents) {
    for (const auto format : {wp::WriterFormat::kMarkdown, wp::WriterFormat::kHtml}) {
      wp::WriterDocument doc;
      doc.title = "t";
      EXPECT_EQ(WrittenWithRuns(format, events), wp::WriteDocument(format, doc, nullptr, events));
    }
  }
}

// --- notes and sections --------------------------------------------------

TEST(DocumentWriter, NoteOf6InItsPacketFollowsTheBody) {
  FakePackets packets({{7, Text(U"packet words")}});
  const Events events = Join({Text(U"body"),
                              {Packet(EventKind::kNoteStart, 7)},
                              Text(U"1"),
                              {Make(EventKind::kNoteNumberEnd)},
                              Text(U" after")});
  const std::string md = Markdown(events, false, &packets, true);
  EXPECT_EQ(md, "body[^1] after\n\n[^1]: packet words\n\n");
  const std::string html = Html(events, false, &packets, true);
  EXPECT_NE(html.find("<a href=\"#note-1\" id=\"ref-1\">1</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<li id=\"note-1\">\n<p>packet words</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"#ref-1\""), std::string::npos) << html;
}

TEST(DocumentWriter, SectionsShownOnceWhereTheyStartOnlyWhenAsked) {
  FakePackets packets({{4, Text(U"head text")}, {6, Text(U"remark")}});
  const Events events = Join({{SectionStart(wp::Section::kHeaderA, 4)},
                              Text(U"body"),
                              {kHardReturn},
                              {SectionStart(wp::Section::kHeaderA, 4)},
                              {Packet(EventKind::kComment, 6)},
                              Text(U"more")});
  EXPECT_EQ(Markdown(events, false, &packets, true), "body\n\nmore\n\n");
  EXPECT_EQ(Markdown(events, true, &packets, true),
            "\\*\\*Header A\n\nhead text\n\n\\*\\*HeaderEnd\n\nbody\n\n\\*\\*Comment\n\n"
            "remark\n\n\\*\\*CommentEnd\n\nmore\n\n");
  const std::string html = Html(events, true, &packets, true);
  EXPECT_NE(html.find("<header class=\"header-a\">\n<p>head text</p>\n</header>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<aside class=\"comment\">\n<p>remark</p>\n</aside>"), std::string::npos)
      << html;
  EXPECT_EQ(Count(html, "head text"), 1u);
}

TEST(DocumentWriter, Header5EnteredInPlace) {
  const Events events = Join({{SectionStart(wp::Section::kFooterB)},
                              Text(U"foot"),
                              {Make(EventKind::kSectionEnd)},
                              Text(U"body")});
  EXPECT_EQ(Markdown(events), "body\n\n");
  EXPECT_EQ(Markdown(events, true), "\\*\\*Footer B\n\nfoot\n\n\\*\\*FooterEnd\n\nbody\n\n");
  EXPECT_NE(Html(events, true).find("<footer class=\"footer-b\">\n<p>foot</p>\n</footer>"),
            std::string::npos);
}

TEST(DocumentWriter, HiddenAndSkippedTextIsNotWritten) {
  const Events events = Join({Text(U"a"),
                              {Make(EventKind::kHiddenStart)},
                              Text(U"hid"),
                              {Make(EventKind::kHiddenEnd)},
                              {Make(EventKind::kSkipStart)},
                              Text(U"skip"),
                              {Make(EventKind::kSkipEnd)},
                              Text(U"b")});
  EXPECT_EQ(Markdown(events), "ab\n\n");
}

TEST(DocumentWriter, AnUnendedDocumentStillClosesItsTableAndNote) {
  const Events events = Join({{Make(EventKind::kTableStart, 2), Make(EventKind::kTableRow)},
                              Text(U"x"),
                              {Make(EventKind::kNoteStart)},
                              Text(U"n")});
  EXPECT_EQ(Markdown(events), "| x[^1] |  |\n| --- | --- |\n\n[^1]: n\n\n");
}

// A cell's spans come with its event (kTableCell: value columns, value2
// rows); the cells after it, in its row and in the rows it covers, keep
// their columns.
TEST(DocumentWriter, CellSpansFromTheCellEvent) {
  const Events events = Join({{Make(EventKind::kTableStart, 3), Make(EventKind::kTableRow)},
                              Text(U"a"),
                              {Make(EventKind::kTableCell, 2, 2)},
                              Text(U"b"),
                              {Make(EventKind::kTableRow)},
                              Text(U"c"),
                              {Make(EventKind::kTableRow)},
                              Text(U"d"),
                              {Make(EventKind::kTableCell)},
                              Text(U"e"),
                              {Make(EventKind::kTableCell, 0, 0)},
                              Text(U"f"),
                              {Make(EventKind::kTableEnd)}});
  const std::string html = Html(events);
  EXPECT_NE(html.find("<table>\n<tr><td>a</td><td colspan=\"2\" rowspan=\"2\">b</td></tr>\n"
                      "<tr><td>c</td></tr>\n<tr><td>d</td><td>e</td><td>f</td></tr>\n</table>"),
            std::string::npos)
      << html;
  EXPECT_EQ(Markdown(events), "| a | b |  |\n| --- | --- | --- |\n| c |  |  |\n| d | e | f |\n\n");
}

TEST(DocumentWriter, MergeCodesByName) {
  const struct {
    bool wp6;
    std::uint8_t subcode;
    const char* markdown;
  } cases[] = {
      {true, 0x0A, "a{END FIELD}\n\n"},        {true, 0x0D, "a{END RECORD}\n\n"},
      {false, 0x31, "a{END FIELD}\n\n"},       {false, 0x34, "a{END RECORD}\n\n"},
      {true, 0x31, "a{MERGE COMMAND 49}\n\n"}, {false, 0x0A, "a{MERGE COMMAND 10}\n\n"},
  };
  for (const auto& c : cases) {
    DocumentEvent merge = Make(EventKind::kMerge);
    merge.subcode = c.subcode;
    const Events events = Join({Text(U"a"), {merge}});
    EXPECT_EQ(Markdown(events, false, nullptr, c.wp6), c.markdown);
  }
  DocumentEvent end_field = Make(EventKind::kMerge);
  end_field.subcode = 0x0A;
  EXPECT_NE(
      Html({end_field}, false, nullptr, true).find("<span class=\"merge\">{END FIELD}</span>"),
      std::string::npos);
}

TEST(DocumentWriter, MarkdownBeginsWithTheSummary) {
  wp::WriterDocument doc;
  doc.title = "t";
  doc.fields = {{"Author", "Ann <b>"}, {"Typist", ""}, {"Abstract", "two\nlines *x*"}};
  const std::string markdown =
      wp::WriteDocument(wp::WriterFormat::kMarkdown, doc, nullptr, Text(U"body"));
  EXPECT_EQ(markdown,
            "## Document summary\n\n- **Author:** Ann \\<b\\>\n"
            "- **Abstract:** two lines \\*x\\*\n\nbody\n\n");
  if (Have("cmark-gfm")) {
    EXPECT_NE(
        CmarkHtml(markdown).find("<h2>Document summary</h2>\n<ul>\n<li><strong>Author:</strong> "
                                 "Ann &lt;b&gt;</li>"),
        std::string::npos);
  }
  // Nothing is said of a summary whose fields are all empty.
  doc.fields = {{"Typist", ""}};
  EXPECT_EQ(wp::WriteDocument(wp::WriterFormat::kMarkdown, doc, nullptr, Text(U"body")),
            "body\n\n");
  EXPECT_EQ(wp::WriteDocument(wp::WriterFormat::kHtml, doc, nullptr, {}).find("Typist"),
            std::string::npos);
}

// --- HTML ---------------------------------------------------------------------

TEST(DocumentWriter, HtmlPagesAreWellFormedAndShowHostileTextAsText) {
  if (!HaveHtml5lib()) GTEST_SKIP() << "html5lib is not installed (python3-html5lib)";
  const Events hostile =
      Join({Text(U"<script>alert(1)</script> & \" ' </table> </p> \x01\x7f\x85\uFFFE"),
            {Make(EventKind::kTableStart, 2), Make(EventKind::kTableRow, 2, 2)},
            Text(U"</td></tr></table><b>"),
            {Make(EventKind::kTableCell)},
            {Make(EventKind::kNoteStart)},
            Text(U"</li></ol>&amp;"),
            {Make(EventKind::kNoteEnd)},
            {Make(EventKind::kTableEnd)},
            {Make(EventKind::kHardPageEnd)},
            {SectionStart(wp::Section::kWatermarkA)},
            Text(U"<!--"),
            {Make(EventKind::kSectionEnd)},
            {kBoldOn},
            Text(U"b"),
            {kItalicOn},
            Text(U"i"),
            {kBoldOff},
            Text(U"j"),
            {kItalicOff}});
  const std::string html = Html(hostile, true);
  EXPECT_EQ(Filter(kHtml5Check, html).value_or(""), "ok\n") << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot; &#39; &lt;/table&gt;"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td colspan=\"2\" rowspan=\"2\">&lt;/td&gt;"), std::string::npos) << html;
  EXPECT_NE(html.find("<title>A &lt;title&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"author\" content=\"Ann &lt;b&gt;\">"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"wp:Typist\" content=\"x&quot;y\">"), std::string::npos);
  // The text a browser shows keeps every character, control characters as U+FFFD.
  const auto shown = Filter(
      "/usr/bin/python3 -c \"import sys, html5lib; d = html5lib.parse(sys.stdin.buffer.read()"
      ".decode('utf-8'), namespaceHTMLElements=False); print(''.join(d.find('body').itertext()))\"",
      html);
  ASSERT_TRUE(shown.has_value());
  EXPECT_NE(shown->find("<script>alert(1)</script> & \" ' </table> </p> \uFFFD\uFFFD\uFFFD\uFFFD"),
            std::string::npos)
      << *shown;
  EXPECT_NE(shown->find("</td></tr></table><b>"), std::string::npos);
  EXPECT_NE(shown->find("</li></ol>&amp;"), std::string::npos);
}

TEST(DocumentWriter, HtmlAlignmentAndStyles) {
  DocumentEvent centre = Make(EventKind::kAlign);
  centre.align = wp::Align::kCentre;
  DocumentEvent right = Make(EventKind::kAlign);
  right.align = wp::Align::kFlushRight;
  const Events events =
      Join({{centre},
            Text(U"mid"),
            {kHardReturn},
            {right},
            Text(U"end"),
            {kHardReturn},
            {Attribute(EventKind::kAttributeOn, wp::TextAttribute::kUnderline)},
            Text(U"u"),
            {Attribute(EventKind::kAttributeOff, wp::TextAttribute::kUnderline)}});
  const std::string html = Html(events);
  EXPECT_NE(html.find("<p class=\"center\">mid</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("<p class=\"right\">end</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("<p><u>u</u></p>"), std::string::npos) << html;
  // Underline has no Markdown form: the text stays plain.
  EXPECT_EQ(Markdown(events), "mid\n\nend\n\nu\n\n");
}

TEST(DocumentWriter, MarkdownEscapedNames) {
  EXPECT_EQ(wp::MarkdownEscaped("a*b_[c].wpd"), "a\\*b\\_\\[c\\].wpd");
  EXPECT_EQ(wp::MarkdownEscaped("x\x1b[31m"), "x\xEF\xBF\xBD\\[31m");
  EXPECT_EQ(wp::HtmlEscaped("<\xff>"), "&lt;\xEF\xBF\xBD&gt;");
}

}  // namespace
