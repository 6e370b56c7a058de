// The page model, the line builder and page layout of the renderer: wrapping,
// carried text, centring, indents, line ends, page labels and the end of the
// document, through synthetic 6.0 text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"
#include "viewer/render/renderer.h"
#include "viewer/render/screen_page.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::Concat;
using wptest::RenderOptions;
using wptest::RenderStream;
using wptest::Wp6Text;
using wptest::Wp6Variable;

// The default of 23 text rows is a 25-row screen less the two rows that the settings test below
// finds between text_rows and screen_rows.
RenderOptions Width(int line_width, int text_rows = 23) {
  RenderOptions options;
  options.line_width = line_width;
  options.text_rows = text_rows;
  return options;
}

// Trailing blanks go, so a row of blanks read at full page width compares equal to "".
std::string Utf8(std::u32string_view text) {
  std::string out;
  wp::AppendTrimmedUtf8(text, out);
  return out;
}

// ---- Page model ----

TEST(ScreenPageTest, WriteRowCutsAtTheRightEdgeAndMovesToTheNextRow) {
  wp::ScreenPage page(25, 10);
  wp::ClearPage(page, 0x1E);
  int row = 1;
  // The page has 10 columns, so of these 16 letters "klmnop" is dropped, not continued on row 2.
  // The row variable is passed by reference and moves on by one whatever the length of the text.
  wp::WriteRow(page, U"abcdefghijklmnop", row);
  EXPECT_EQ(row, 2);
  wp::WriteRow(page, U"xy", row);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(wp::ReadRow(page, 1), U"abcdefghij");
  EXPECT_EQ(wp::ReadRow(page, 2), U"xy        ");  // full width, blanks included
  EXPECT_EQ(wp::ReadRow(page, 3), U"          ");
}

TEST(ScreenPageTest, RowsOutsideThePageAreNotWritten) {
  wp::ScreenPage page(25, 8);
  int row = 26;
  wp::WriteRow(page, U"lost", row);
  // Rows count from 1 to 25. Writing at 26 changes no cell but still advances the counter, so a
  // caller can keep writing past the bottom without testing for it.
  EXPECT_EQ(row, 27);
  row = 0;
  wp::WriteRow(page, U"lost", row);
  // A row outside the page reads as an empty string, whereas a blank row inside it reads as a full
  // width of spaces. The two cases can therefore be told apart before trimming.
  EXPECT_TRUE(wp::ReadRow(page, 0).empty());
  EXPECT_TRUE(wp::ReadRow(page, 26).empty());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Utf8(wp::ReadRow(page, r)), "") << r;
}

TEST(ScreenPageTest, WriteRowKeepsAttributesAndMarkRowSetsThem) {
  wp::ScreenPage page(25, 6);
  wp::ClearPage(page, 0x1E);
  int row = 1;
  wp::WriteRow(page, U"ab", row);
  EXPECT_EQ(page.Attribute(1, 1), 0x1E);
  // The length of the text sets how many cells are marked: "ab" changes columns 1 and 2 and leaves
  // column 3 with the attribute from ClearPage.
  wp::MarkRow(page, 1, U"ab", 0x40);
  EXPECT_EQ(page.Attribute(1, 1), 0x40);
  EXPECT_EQ(page.Attribute(1, 2), 0x40);
  EXPECT_EQ(page.Attribute(1, 3), 0x1E);
  // Clearing resets both halves of a cell: the attribute takes the new value and the character
  // goes back to a space.
  wp::ClearPage(page, 0x07);
  EXPECT_EQ(page.Attribute(1, 1), 0x07);
  EXPECT_EQ(page.Char(1, 1), U' ');
}

TEST(ScreenPageTest, Cp437RowsShowGlyphsOfControlBytes) {
  wp::ScreenPage page(25, 10);
  int row = 1;
  // In code page 437 the byte 0x10 has a glyph of its own, the right-pointing triangle, so it has
  // to appear as a character and not act as a control code. 0xE1 and 0xA8 are the sharp s and the
  // inverted question mark.
  wp::WriteRowCp437(page, std::string("a\x10\xE1\xA8", 4), row);
  EXPECT_EQ(page.Char(1, 1), U'a');
  EXPECT_EQ(page.Char(1, 2), U'\u25BA');
  EXPECT_EQ(Utf8(wp::ReadRow(page, 1)), "a\u25BA\u00DF\u00BF");
}

TEST(ScreenPageTest, TitleAndLabelAreCutInCharacters) {
  wp::ScreenPage page(25, 80);
  // Titles hold 40 characters: the six of "File: " leave room for 34 of the 40 x's.
  page.SetTitle("File: " + std::string(40, 'x'));
  EXPECT_EQ(page.title(), "File: " + std::string(34, 'x'));
  // Cutting at 40 bytes would split the first two-byte letter. Counting characters keeps 39 a's
  // and one whole accented letter, which is 41 bytes.
  page.SetTitle(std::string(39, 'a') + "\u00E9\u00E9");  // 41 characters, two of 2 bytes
  EXPECT_EQ(page.title(), std::string(39, 'a') + "\u00E9");
  // Labels hold 10 characters, so "P. " leaves room for seven digits.
  page.SetLabel("P. 12345678901");
  EXPECT_EQ(page.label(), "P. 1234567");
  wp::ClearPage(page);
  EXPECT_EQ(page.title(), "");
}

// ---- Settings ----

struct SettingsCase {
  // The first four fields are the arguments of MakeRenderSettings; the three on the last line are
  // the geometry expected back.
  int rows, columns;
  bool rewrap;
  int width;
  int text_rows, page_width, line_width;
};

TEST(RenderSettingsTest, GeometryFollowsScreenAndRewrap) {
  // Worked limits: 25 rows leave 23 for text, and a 10-row screen is treated as 25. With rewrap
  // the page is as wide as the screen up to 254 and the line width is held between 10 and the page
  // width, so 5 becomes 10 and 100 on 80 columns becomes 80. Without rewrap the asked width is
  // ignored and 254 and 250 are used.
  const SettingsCase cases[] = {
      {25, 80, true, 75, 23, 80, 75},     {25, 80, false, 40, 23, 254, 250},
      {70, 300, true, 300, 68, 254, 254}, {10, 80, true, 5, 23, 80, 10},
      {50, 132, true, 132, 48, 132, 132}, {25, 80, true, 100, 23, 80, 80},
  };
  for (const SettingsCase& c : cases) {
    const wp::RenderSettings s = wp::MakeRenderSettings(c.rows, c.columns, c.rewrap, c.width);
    EXPECT_EQ(s.text_rows, c.text_rows) << c.rows;
    // Checked against the resulting text_rows and not the input row count, because the input may
    // have been raised: 10 rows in gives 23 + 2 = 25 here.
    EXPECT_EQ(s.screen_rows, s.text_rows + 2);
    EXPECT_EQ(s.page_width, c.page_width) << c.columns;
    EXPECT_EQ(s.line_width, c.line_width) << c.width;
  }
}

// ---- Wrapping ----

TEST(LineBuilderTest, WrapsAtTheLastSpaceAndDropsIt) {
  // "aaaa bbbb" takes nine cells and the space the tenth. The break falls on that space, which
  // shows up neither at the end of row one nor at the start of row two.
  const auto doc = RenderStream(Wp6Text("aaaa bbbb cccc"), Width(10));
  EXPECT_THAT(doc.AllRows(), ElementsAre("aaaa bbbb", "cccc"));
}

TEST(LineBuilderTest, AWordLongerThanTheLineIsCutHard) {
  // The first ten letters hold no space to break at, so the word is split at the width. Its
  // remaining five letters then share a row with " pq", as any other text would.
  const auto doc = RenderStream(Wp6Text("abcdefghijklmno pq"), Width(10));
  EXPECT_THAT(doc.AllRows(), ElementsAre("abcdefghij", "klmno pq"));
}

TEST(LineBuilderTest, RowsNeverExceedTheLineWidth) {
  // Word lengths are 1 + (7i mod 13). Since 7 and 13 have no common factor, each length from 1 to
  // 13 occurs, so widths 10 and 11 meet words that must be cut as well as words that wrap.
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += std::string(1 + (i * 7) % 13, static_cast<char>('a' + i % 26)) + " ";
  for (const int width : {10, 11, 23, 75, 80}) {
    RenderOptions options = Width(width);
    options.screen_columns = std::max(width, 10);
    const auto doc = RenderStream(Wp6Text(text), options);
    std::string joined;
    for (const std::string& row : doc.AllRows()) {
      EXPECT_LE(row.size(), static_cast<std::size_t>(width)) << row;
      joined += row;
    }
    // No character lost or repeated (words longer than a line are cut).
    std::erase(joined, ' ');
    std::string letters = text;
    // Wrapping drops the spaces at line breaks, so both sides are compared without spaces. The
    // order of the letters still shows up a lost, repeated or moved piece.
    std::erase(letters, ' ');
    EXPECT_EQ(joined, letters) << width;
  }
}

TEST(LineBuilderTest, CarriedTextStartsTheNextPage) {
  // Two rows fill the first page while "eeee" has already been read from the input. It has to be
  // kept in the builder and come out first on page two.
  const auto doc = RenderStream(Wp6Text("aaaa bbbb cccc dddd eeee"), Width(10, 2));
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("aaaa bbbb", "cccc dddd"));
  EXPECT_EQ(doc.pages[0].status, wp::RenderStatus::kPage);
  EXPECT_THAT(doc.pages[1].rows, ElementsAre("eeee"));
  EXPECT_EQ(doc.pages[1].status, wp::RenderStatus::kDocumentEnded);
}

TEST(LineBuilderTest, CarriedTextKeepsTheHangingIndentOnTheNextPage) {
  // 0xE0 with subgroup 0x30 is an indent: five spaces and a hanging indent.
  const Bytes text = Concat({Wp6Variable(0xE0, 0x30, Bytes(4, 0)), Wp6Text("aaaa bbbb cccc dddd")});
  // The indent takes 5 of the 12 cells. Two words need nine cells and only seven are left, so each
  // row holds one word, and with one row per page the indent must survive three page changes.
  const auto doc = RenderStream(text, Width(12, 1));
  ASSERT_EQ(doc.pages.size(), 4u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("     aaaa"));
  EXPECT_THAT(doc.pages[1].rows, ElementsAre("     bbbb"));
  EXPECT_THAT(doc.pages[2].rows, ElementsAre("     cccc"));
  EXPECT_THAT(doc.pages[3].rows, ElementsAre("     dddd"));
}

TEST(LineBuilderTest, ALongWordInAnIndentedParagraphIsCutNotSpreadOverBlankLines) {
  const Bytes text =
      Concat({Wp6Variable(0xE0, 0x30, Bytes(4, 0)), Wp6Text("abcdefghijklmnopqrstuvwxyz")});
  // Five cells remain after the indent, so 26 letters make five full rows and a final "z". The
  // only spaces in such a row are those of the indent; breaking there would give a blank row and
  // leave the word as long as before.
  const auto doc = RenderStream(text, Width(10));
  EXPECT_THAT(doc.AllRows(), ElementsAre("     abcde", "     fghij", "     klmno", "     pqrst",
                                         "     uvwxy", "     z"));
}

TEST(LineBuilderTest, HardLineEndClearsTheHangingIndentSoftLineEndKeepsIt) {
  // 0xCF is a soft line end: a line end when lines are kept as stored.
  const Bytes text =
      Concat({Wp6Variable(0xE0, 0x30, Bytes(4, 0)), Wp6Text("aa"), Bytes{0xCF}, Wp6Text("bb\ncc")});
  RenderOptions kept;
  kept.rewrap = false;
  // With rewrap off, 0xCF ends the row but the paragraph goes on, so "bb" is indented too. The
  // hard end before "cc" closes the paragraph and the indent with it.
  EXPECT_THAT(RenderStream(text, kept).AllRows(), ElementsAre("     aa", "     bb", "cc"));
  // With rewrap on, the same 0xCF turns into a space and both words share one row.
  EXPECT_THAT(RenderStream(text).AllRows(), ElementsAre("     aa bb", "cc"));
}

struct CentreCase {
  int line_width, screen_columns, lead;
};

TEST(LineBuilderTest, CentredLineIsPaddedWithinTheCentreWidth) {
  const Bytes text = Concat({Wp6Variable(0xE0, 0x40, Bytes(4, 0)), Wp6Text("0123456789\nnext")});
  // The lead is half of what the ten characters leave of the smaller of line width and screen
  // columns, rounded down: (75 - 10) / 2 = 32, (60 - 10) / 2 = 25 on the narrower screen, and 0
  // when the text fills the line. "next" shows that centring ends with its line.
  const CentreCase cases[] = {{75, 80, 32}, {40, 80, 15}, {75, 60, 25}, {10, 80, 0}};
  for (const CentreCase& c : cases) {
    RenderOptions options = Width(c.line_width);
    options.screen_columns = c.screen_columns;
    const auto doc = RenderStream(text, options);
    EXPECT_THAT(doc.AllRows(), ElementsAre(std::string(c.lead, ' ') + "0123456789", "next"))
        << c.line_width << " " << c.screen_columns;
  }
}

TEST(LineBuilderTest, CentredLineFillsTheWholeCentreWidth) {
  // 32 spaces, the text and 33 spaces: the cells after the text are blanks
  // written by the line, up to column 75.
  wptest::RenderOptions options;
  const Bytes text = Concat({Wp6Variable(0xE0, 0x40, Bytes(4, 0)), Wp6Text("0123456789")});
  // The renderer is driven directly here because the cells after the text matter, and ReadRow
  // returns them where the harness rows come without trailing blanks.
  wp::ScreenPage page(25, 80);
  class NoMessages : public wp::MessageSink {
    void Message(std::string_view, bool) override {}
  } sink;
  wp::Renderer renderer(sink);
  renderer.Configure(wptest::HarnessSettings(options));
  wp::MemoryReader reader(text);
  wp::DocumentSource source;
  // The source holds just a pointer, so the reader is declared in this scope to outlive the
  // RenderPage call.
  source.reader = &reader;
  ASSERT_TRUE(renderer.StartDocument(source));
  // Mark the row first: a written line replaces the characters of its cells.
  wp::MarkRow(page, 1, std::u32string(80, U'#'), 0x1E);
  EXPECT_EQ(renderer.RenderPage(page, "X"), wp::RenderStatus::kDocumentEnded);
  // 32 + 10 + 38 = 80, the full page width: 33 blanks up to column 75 and five more cells beyond
  // the line width.
  EXPECT_EQ(wp::ReadRow(page, 1),
            std::u32string(32, U' ') + U"0123456789" + std::u32string(38, U' '));
}

// ---- Page labels and titles ----

Bytes PageNumberCode(std::int16_t value) {
  // The number follows eight zero bytes, low byte first: 300 is stored as 0x2C 0x01.
  Bytes data(8, 0);
  wp::AppendLe16(data, static_cast<std::uint16_t>(value));
  return Wp6Variable(0xD8, 2, data);
}

// The style sits at offset 4 of six data bytes. The label cases below use 1 and 2 for lower and
// upper letters, 3 and 4 for lower and upper roman.
Bytes StyleCode(std::uint8_t style) {
  Bytes data(4, 0);
  data.push_back(style);
  data.push_back(0);
  return Wp6Variable(0xD9, 2, data);
}

// Each of these codes raises the document page number by one, which is separate from the screen
// pages that rows are divided into.
const Bytes kHardPage = Wp6Variable(0xD0, 0x06, Bytes(2, 0));

struct LabelCase {
  const char* name;
  Bytes text;
  const char* label;
};

TEST(PageLabelTest, LabelShowsFirstAndLastDocumentPageInTheirStyles) {
  // A number set before any page end replaces the first number; after one it changes the last,
  // giving "1-40". Letters repeat past 26: 28 = 26 + 2 is "bb", and 300 = 11 * 26 + 14 is twelve
  // n's, of which seven fit. 32000-32001 is likewise cut after ten characters. Roman has no zero,
  // so nothing follows "P. ".
  const LabelCase cases[] = {
      {"plain", Wp6Text("a"), "P. 1"},
      {"one page end", Concat({Wp6Text("a"), kHardPage, Wp6Text("b")}), "P. 1-2"},
      {"two page ends", Concat({kHardPage, kHardPage}), "P. 1-3"},
      {"lower roman", Concat({StyleCode(3), PageNumberCode(5)}), "P. v"},
      {"upper roman", Concat({StyleCode(4), PageNumberCode(14)}), "P. XIV"},
      {"lower letters", Concat({StyleCode(1), PageNumberCode(28)}), "P. bb"},
      {"upper letters", Concat({StyleCode(2), PageNumberCode(3)}), "P. C"},
      {"style byte above 4", Concat({StyleCode(7), PageNumberCode(9)}), "P. 9"},
      {"style alone after a page end", Concat({kHardPage, StyleCode(3), PageNumberCode(1)}),
       "P. 1-i"},
      {"number after a page end", Concat({kHardPage, PageNumberCode(40)}), "P. 1-40"},
      {"page up", Wp6Variable(0xDB, 2, Bytes(2, 0)), "P. 1-2"},
      {"page down", Wp6Variable(0xDC, 2, Bytes(2, 0)), "P. 1-0"},
      {"other subgroups change nothing",
       Concat({Wp6Variable(0xDB, 1, Bytes(2, 0)), Wp6Variable(0xD8, 1, Bytes(12, 9)),
               Wp6Variable(0xD9, 3, Bytes(6, 3))}),
       "P. 1"},
      {"roman zero", Concat({StyleCode(3), PageNumberCode(0)}), "P. "},
      {"cut to ten", Concat({StyleCode(1), PageNumberCode(300)}), "P. nnnnnnn"},
      {"cut after the dash", Concat({PageNumberCode(32000), kHardPage}), "P. 32000-3"},
  };
  for (const LabelCase& c : cases) {
    // Each sample fits on one screen page, so the label of the first page covers every code in it.
    const auto doc = RenderStream(c.text);
    ASSERT_FALSE(doc.pages.empty()) << c.name;
    EXPECT_EQ(doc.pages[0].label, c.label) << c.name;
    EXPECT_EQ(doc.pages[0].title, "File: TEST.WPD") << c.name;
  }
}

TEST(PageLabelTest, NextScreenPageStartsAtTheDocumentPageReached) {
  Bytes text;
  for (int i = 0; i < 3; ++i) text = Concat({text, Wp6Text("line\n"), kHardPage});
  text = Concat({text, Wp6Text("end")});
  // "line" takes one row and the line ended by the hard page takes the other, so each screen page
  // stops just after a page code. The page number reached there, 2 after the first, is where the
  // next label begins.
  const auto doc = RenderStream(text, Width(75, 2));
  std::vector<std::string> labels;
  for (const auto& page : doc.pages) labels.push_back(page.label);
  // Each hard page also ends a (here empty) line.
  EXPECT_THAT(labels, ElementsAre("P. 1-2", "P. 2-3", "P. 3-4", "P. 4"));
}

// ---- End of the document ----

TEST(DocumentEndTest, EndsMidLineOnThePageItEndsOn) {
  // No line end follows "two", so the unfinished row has to be written out when the input stops.
  const auto doc = RenderStream(Wp6Text("one\ntwo"));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("one", "two"));
}

TEST(DocumentEndTest, APageFilledByTheLastLineEndsTheDocument) {
  // The last line end fills the page at the moment the input runs out. The end must be noticed
  // there, or a blank second page would follow.
  const auto doc = RenderStream(Wp6Text("one\ntwo\n"), Width(75, 2));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
}

TEST(DocumentEndTest, CarriedTextAfterAFullLastPageGetsAPageOfItsOwn) {
  // The single row takes "aaaa bbbb" when all the input has been read. The end of the input is
  // thus not the end of the document while "cc" is still being carried.
  const auto doc = RenderStream(Wp6Text("aaaa bbbb cc"), Width(10, 1));
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_THAT(doc.pages[1].rows, ElementsAre("cc"));
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
}

TEST(DocumentEndTest, EmptyDocumentIsOneEmptyPage) {
  // Even without text there is one page, with no rows, so a caller has something to show and gets
  // the ended status from it.
  const auto doc = RenderStream(Bytes{});
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_TRUE(doc.pages[0].rows.empty());
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
}

// ---- Long documents and bad input ----

TEST(LongDocumentTest, EveryLineOfAManyWindowDocumentArrivesOnce) {
  Bytes text;
  const int lines = 9000;  // about 100 KB: several refills of the window
  for (int i = 0; i < lines; ++i) {
    const Bytes line = Wp6Text("line " + std::to_string(i) + " of the text\n");
    text.insert(text.end(), line.begin(), line.end());
  }
  RenderOptions options = Width(75, 23);
  // 9000 lines at 23 a page need 392 pages, well under this limit, so the document is not stopped
  // early.
  options.max_pages = 1000;
  const auto doc = RenderStream(text, options);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  const auto rows = doc.AllRows();
  // More rows than lines are accepted, but fewer would make the indexing below run past the end.
  ASSERT_GE(rows.size(), static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    // Each line carries its own number, so a line dropped or doubled at a refill shifts all that
    // follow. ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(rows[i], "line " + std::to_string(i) + " of the text") << i;
  }
}

TEST(LongDocumentTest, ACodeReachingPastTheWindowIsPassedAndTextGoesOn) {
  Bytes text = Wp6Text(std::string(14990, 'a'));
  // A code of 10000 bytes starting near the refill mark: it reaches beyond
  // the 20000 bytes of the window.
  const Bytes big = wptest::Wp6VariableOfSize(0xD4, 0x01, 10000, 0x41);
  // The code ends at byte 24990 (14990 + 10000), so skipping it takes further reads. The line end
  // after it closes the row of a's, which leaves TAIL on a row of its own.
  text = Concat({text, big, Wp6Text("\nTAIL")});
  const auto doc = RenderStream(text);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  const auto rows = doc.AllRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "TAIL");
  // Counting over all rows shows that the text before the code came out exactly once, even though
  // the window was refilled while the code was being passed.
  std::size_t letters = 0;
  for (const auto& row : rows) letters += std::count(row.begin(), row.end(), 'a');
  EXPECT_EQ(letters, 14990u);
}

// A reader that serves its bytes normally until `fail_after` bytes have been
// read, then refuses.
class FailingReader : public wp::ByteReader {
 public:
  FailingReader(const Bytes& bytes, std::size_t fail_after) : inner_(bytes), left_(fail_after) {}
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
    if (left_ == 0) return -1;
    // The request is cut to what is left, so the failure comes at exactly the chosen byte count:
    // the last good read may be short, and the next one returns -1.
    const std::size_t ask = std::min(buffer.size(), left_);
    const std::ptrdiff_t got = inner_.Read(buffer.first(ask));
    // The end of the data (0) or an error (negative) must not be subtracted, since left_ is
    // unsigned and a negative count would wrap to a huge value.
    if (got > 0) left_ -= static_cast<std::size_t>(got);
    return got;
  }
  // Seeking does not give back any of the allowance: left_ counts bytes delivered, not a position,
  // so bytes read twice count twice.
  bool Seek(std::uint64_t offset) override { return inner_.Seek(offset); }
  int last_error() const override { return 5; }

 private:
  wp::MemoryReader inner_;
  std::size_t left_;
};

TEST(BadInputTest, AReadFailureIsReportedAndRenderingStops) {
  const Bytes text = Wp6Text(std::string(60000, 'x'));
  FailingReader reader(text, 20000);
  wp::DocumentSource source;
  const auto doc = wptest::RenderSource(reader, source);
  ASSERT_TRUE(doc.started);
  EXPECT_EQ(doc.status, wp::RenderStatus::kReadFailed);
  // The 20000 readable letters make 267 rows of 75, or 12 pages of 23 rows. The bound catches a
  // renderer that goes on producing pages after the failure.
  EXPECT_LT(doc.pages.size(), 40u);
}

TEST(BadInputTest, AFirstReadFailureMeansNoDocument) {
  // An allowance of zero makes the very first Read fail, so the document is refused at the start
  // and there is no page to carry a status.
  FailingReader reader(Wp6Text("abc"), 0);
  wp::DocumentSource source;
  const auto doc = wptest::RenderSource(reader, source);
  EXPECT_FALSE(doc.started);
}

}  // namespace

// Emphasis: bold, underline, italic, redline and strikeout mark the cells
// of their text (not with the classic layout), follow a centred line and a
// wrapped word, and leave markers plain.
namespace {

// In 5.x the code byte stands on both sides of the attribute number: bold on is C3 0C C3 and bold
// off is C4 0C C4.
wp::Bytes Wp5Attribute(bool on, std::uint8_t attribute) {
  const std::uint8_t code = on ? 0xC3 : 0xC4;
  return wp::Bytes{code, attribute, code};
}
wp::Bytes Wp6Attribute(bool on, std::uint8_t attribute) {
  return wptest::Wp6Fixed(on ? 0xF2 : 0xF3, attribute);
}

struct EmphasisCase {
  const char* name;
  wp::Generation generation;
  bool classic;
  int line_width;
  std::vector<std::string> rows;
  // One string for each row, one digit for each cell. A row without any marked cell has an empty
  // string, not a run of zeros.
  std::vector<std::string> marks;
};

wp::Bytes EmphasisText(wp::Generation generation) {
  const bool wp5 = generation == wp::Generation::kWp5;
  // The two lambdas hide the encoding, so both generations get the same words and attribute
  // numbers and can be held to the same rows and marks.
  const auto attribute = [&](bool on, std::uint8_t a) {
    return wp5 ? Wp5Attribute(on, a) : Wp6Attribute(on, a);
  };
  const auto text = [&](const std::string& s) {
    return wp5 ? wptest::Wp5Text(s) : wptest::Wp6Text(s);
  };
  constexpr std::uint8_t kBold = 12;
  constexpr std::uint8_t kUnderline = 14;
  constexpr std::uint8_t kItalic = 8;
  constexpr std::uint8_t kRedline = 10;
  // The spaces lie outside the on and off pairs and so stay unmarked. "d" and "e" touch, which
  // makes the mark change from one cell to the next with no plain cell between.
  return wptest::Concat({text("a "), attribute(true, kBold), text("bb"), attribute(false, kBold),
                         text(" "), attribute(true, kUnderline), text("cc"),
                         attribute(false, kUnderline), text(" "), attribute(true, kItalic),
                         text("d"), attribute(false, kItalic), attribute(true, kRedline), text("e"),
                         attribute(false, kRedline), text(" "), attribute(true, kBold),
                         text("ffffffffff"), attribute(false, kBold)});
}

TEST(RenderEmphasisTest, AttributesMarkTheirCellsUnlessClassic) {
  // Read the marks against the row: bold is 1, underline 2, italic 4 and redline 8, so "bb" gives
  // 11, "cc" 22 and "de" 48. At width 12 the ten f's do not fit after "a bb cc de" and move down
  // with their 1s.
  const EmphasisCase cases[] = {
      {"5.x",
       wp::Generation::kWp5,
       false,
       75,
       {"a bb cc de ffffffffff"},
       {"001102204801111111111"}},
      {"6.0",
       wp::Generation::kWp6,
       false,
       75,
       {"a bb cc de ffffffffff"},
       {"001102204801111111111"}},
      {"5.x classic", wp::Generation::kWp5, true, 75, {"a bb cc de ffffffffff"}, {""}},
      {"6.0 classic", wp::Generation::kWp6, true, 75, {"a bb cc de ffffffffff"}, {""}},
      // The bold word wrapped onto the next line keeps its marks.
      {"6.0 wrapped",
       wp::Generation::kWp6,
       false,
       12,
       {"a bb cc de", "ffffffffff"},
       {"0011022048", "1111111111"}},
  };
  for (const EmphasisCase& c : cases) {
    wptest::RenderOptions options;
    options.generation = c.generation;
    options.line_width = c.line_width;
    options.classic = c.classic;
    const auto doc = wptest::RenderStream(EmphasisText(c.generation), options);
    ASSERT_FALSE(doc.pages.empty()) << c.name;
    EXPECT_EQ(doc.pages[0].rows, c.rows) << c.name;
    EXPECT_EQ(doc.pages[0].marks, c.marks) << c.name;
  }
}

}  // namespace

// Flush right: the text from the code to the end of its line ends at the
// line width (the text before the code stays where it is), emphasis and
// all; the classic layout shows the code as 5.x and 6.0 showed it, a space
// or a tab.
namespace {

struct FlushRightCase {
  const char* name;
  wp::Generation generation;
  bool classic;
  int line_width;
  std::string before;  // text before the code
  std::string after;   // text after the flush-right text, before the line end
  std::vector<std::string> rows;
  std::vector<std::string> marks;
};

// `before`, the code, "Page 7" with a bold 7, `after`, a hard line end and
// "next".
wp::Bytes FlushRightText(wp::Generation generation, const std::string& before,
                         const std::string& after) {
  constexpr std::uint8_t kBold = 12;
  constexpr std::uint8_t kFlushRight = 0x80;  // the kind byte (5.x), the subgroup (6.0)
  if (generation == wp::Generation::kWp5) {
    // Concat and Wp5Attribute need no prefix because each unnamed namespace block in one
    // translation unit reopens the same namespace. Bold is switched off before the trailing text,
    // so blanks placed there carry no mark.
    return Concat({wptest::Wp5Text(before), wptest::Wp5Tab(kFlushRight), wptest::Wp5Text("Page "),
                   Wp5Attribute(true, kBold), wptest::Wp5Text("7"), Wp5Attribute(false, kBold),
                   wptest::Wp5Text(after + "\nnext")});
  }
  return Concat({Wp6Text(before), Wp6Variable(0xE0, kFlushRight, Bytes(6, 0)), Wp6Text("Page "),
                 Wp6Attribute(true, kBold), Wp6Text("7"), Wp6Attribute(false, kBold),
                 Wp6Text(after + "\nnext")});
}

TEST(RenderAlignmentTest, FlushRightTextEndsAtTheLineWidthUnlessClassic) {
  // "Page 7" has six characters: 75 - 6 = 69 blanks on an empty line, and 40 - 6 - 6 = 28 once
  // "Title:" stands before it.
  const std::string pad69(69, ' ');
  const std::string pad28(28, ' ');
  // The bold 7 lands in the last column, hence 74 or 39 zeros and a 1. "abcd" and "Page 7" fill
  // ten cells exactly, so no padding is left to add. Classic puts one space for 5.x and five for
  // 6.0, and shows no marks although the 7 is still bold in the input.
  const FlushRightCase cases[] = {
      // Blanks after the text do not push it off the width.
      {"5.x",
       wp::Generation::kWp5,
       false,
       75,
       "",
       "  ",
       {pad69 + "Page 7", "next"},
       {std::string(74, '0') + "1", ""}},
      {"6.0",
       wp::Generation::kWp6,
       false,
       75,
       "",
       "  ",
       {pad69 + "Page 7", "next"},
       {std::string(74, '0') + "1", ""}},
      {"5.x after text",
       wp::Generation::kWp5,
       false,
       40,
       "Title:",
       "",
       {"Title:" + pad28 + "Page 7", "next"},
       {std::string(39, '0') + "1", ""}},
      {"6.0 after text",
       wp::Generation::kWp6,
       false,
       40,
       "Title:",
       "",
       {"Title:" + pad28 + "Page 7", "next"},
       {std::string(39, '0') + "1", ""}},
      // A line that fills the width keeps its text where it stands.
      {"6.0 full line",
       wp::Generation::kWp6,
       false,
       10,
       "abcd",
       "",
       {"abcdPage 7", "next"},
       {"0000000001", ""}},
      {"5.x classic",
       wp::Generation::kWp5,
       true,
       75,
       "Title:",
       "",
       {"Title: Page 7", "next"},
       {"", ""}},
      {"6.0 classic",
       wp::Generation::kWp6,
       true,
       75,
       "Title:",
       "",
       {"Title:     Page 7", "next"},
       {"", ""}},
  };
  for (const FlushRightCase& c : cases) {
    RenderOptions options = Width(c.line_width);
    options.generation = c.generation;
    options.classic = c.classic;
    const auto doc = RenderStream(FlushRightText(c.generation, c.before, c.after), options);
    ASSERT_FALSE(doc.pages.empty()) << c.name;
    // The whole row list is compared, so "next" at the left edge also proves that the alignment
    // ends with the hard line end.
    EXPECT_EQ(doc.pages[0].rows, c.rows) << c.name;
    EXPECT_EQ(doc.pages[0].marks, c.marks) << c.name;
  }
}

}  // namespace
