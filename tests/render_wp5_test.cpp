// 5.x codes as rendered: spaces, line ends and hyphens, tabs and indents,
// inserted text, page numbers, columns counting page ends, notes and boxes
// entered in place, markers that meet a full page, and damaged codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/note_box_builder.h"
#include "tests/support/render_checks.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::CentredRow;
using wptest::Concat;
using wptest::RenderOptions;
using wptest::Wp5Text;

RenderOptions Wp5(int line_width = 75, bool rewrap = true, int text_rows = 23) {
  RenderOptions options;
  options.generation = wp::Generation::kWp5;
  options.rewrap = rewrap;
  options.line_width = rewrap ? line_width : wp::kUnwrappedLineWidth;
  options.text_rows = text_rows;
  return options;
}

wptest::RenderedDocument Render(const Bytes& stream, const RenderOptions& options = Wp5()) {
  return wptest::RenderStream(stream, options);
}

std::vector<std::string> Rows(const Bytes& stream, const RenderOptions& options = Wp5()) {
  return Render(stream, options).AllRows();
}

// ---- Characters, spaces, line ends, hyphens, tabs ----

struct RowsCase {
  const char* name;
  Bytes stream;
  RenderOptions options;
  std::vector<std::string> rows;
};

TEST(Wp5CodesTest, ItemsProduceTheirRows) {
  const Bytes indent = wptest::Wp5Indent();
  const RowsCase cases[] = {
      {"0x99 between paragraphs gives one empty line",
       Concat({Wp5Text("one"), {0x99}, Wp5Text("two")}),
       Wp5(),
       {"one", "", "two"}},
      {"0x0C and 0x8C end lines",
       Concat({Wp5Text("a"), {0x0C}, Wp5Text("b"), {0x8C}, Wp5Text("c")}),
       Wp5(),
       {"a", "b", "c"}},
      {"soft return reflowed",
       Concat({Wp5Text("aa"), {0x0D}, Wp5Text("bb"), {0x0B, 0x90}, Wp5Text("c")}),
       Wp5(),
       {"aa bb  c"}},
      {"soft return kept as stored, indent kept",
       Concat({indent, Wp5Text("aa"), {0x0D}, Wp5Text("bb\ncc")}),
       Wp5(75, false),
       {"     aa", "     bb", "cc"}},
      {"soft return reflowed in an indented paragraph",
       Concat({indent, Wp5Text("aa"), {0x0D}, Wp5Text("bb\ncc")}),
       Wp5(),
       {"     aa bb", "cc"}},
      {"words wrap at spaces", Wp5Text("aaaa bbbb cccc"), Wp5(10), {"aaaa bbbb", "cccc"}},
      {"spaces that reach a full line end it and are passed",
       Concat({Wp5Text("abcdefghij   "), {0xA0, 0x20}, Wp5Text("klm")}),
       Wp5(10),
       {"abcdefghij", "klm"}},
      {"0xA9 shows a hyphen inside the word",
       Concat({Wp5Text("co"), {0xA9}, Wp5Text("op")}),
       Wp5(),
       {"co-op"}},
      {"0xAA hyphen when reflowing",
       Concat({Wp5Text("well"), {0xAA}, Wp5Text("known")}),
       Wp5(),
       {"well-known"}},
      {"0xAA hyphen as stored ends the line",
       Concat({Wp5Text("well"), {0xAB}, Wp5Text("known")}),
       Wp5(75, false),
       {"well-", "known"}},
      {"0xAA hyphen past the line width ends the line",
       Concat({Wp5Text("abcdefghij"), {0xAA}, Wp5Text("kl")}),
       Wp5(10),
       {"abcdefghij-", "kl"}},
      {"soft hyphen hidden when reflowing",
       Concat({Wp5Text("soft"), {0xAD}, Wp5Text("ware")}),
       Wp5(),
       {"software"}},
      {"soft hyphen as stored",
       Concat({Wp5Text("soft"), {0xAE}, Wp5Text("ware")}),
       Wp5(75, false),
       {"soft-", "ware"}},
      {"soft hyphen before a soft return joins the word",
       Concat({Wp5Text("polygo"), {0xAD, 0x0D}, Wp5Text("nen x")}),
       Wp5(),
       {"polygonen x"}},
      {"auto hyphen before a soft page joins the word",
       Concat({Wp5Text("sys"), {0xAE, 0x0B}, Wp5Text("tem")}),
       Wp5(),
       {"system"}},
      {"soft hyphen before a soft return as stored",
       Concat({Wp5Text("polygo"), {0xAD, 0x0D}, Wp5Text("nen")}),
       Wp5(75, false),
       {"polygo-", "", "nen"}},
      {"tab of kind 0x10", Concat({wptest::Wp5Tab(0x10), Wp5Text("x")}), Wp5(), {"     x"}},
      {"alignment of kind 0x40 is a space",
       Concat({Wp5Text("a"), wptest::Wp5Tab(0x40), Wp5Text("b")}),
       Wp5(),
       {"a b"}},
      {"kind 0xE8 centres the next line",
       Concat({wptest::Wp5Tab(0xE8), Wp5Text("title\nnext")}),
       Wp5(),
       {CentredRow("title"), "next"}},
      {"extended character",
       Concat({Wp5Text("caf"), wptest::Wp5Char(1, 41)}),
       Wp5(),
       {"caf\u00E9"}},
      {"unmapped character", wptest::Wp5Char(12, 1), Wp5(), {"\u00BF"}},
      {"an apostrophe stored as a stand-alone accent",
       Concat({Wp5Text("President"), wptest::Wp5Char(1, 9), Wp5Text("s")}),
       Wp5(),
       {"President\u02BCs"}},
      {"inserted date", Concat({Wp5Text("on "), wptest::Wp5InsertedText(0)}), Wp5(), {"on DATE"}},
      {"inserted number text",
       Concat({wptest::Wp5InsertedText(1, "1.2."), Wp5Text(" x")}),
       Wp5(),
       {"1.2. x"}},
      {"inserted number text past the width is written whole",
       Concat({Wp5Text("abcdefgh"), wptest::Wp5InsertedText(1, "(iv)"), Wp5Text("z")}),
       Wp5(10),
       {"abcdefgh(iv)", "z"}},
      {"inserted unknown character", wptest::Wp5InsertedText(2), Wp5(), {"\u00BF"}},
      {"other inserted text passed",
       Concat({Wp5Text("a"), wptest::Wp5InsertedText(3, "zz")}),
       Wp5(),
       {"a"}},
      {"delimited code passed",
       Concat({Wp5Text("a"), wptest::Wp5Delimited(0xC8, Wp5Text("xyz")), Wp5Text("b")}),
       Wp5(),
       {"ab"}},
      {"unclosed delimited code passes one byte",
       Concat({Wp5Text("a"), {0xCB}, Wp5Text("bc")}),
       Wp5(),
       {"abc"}},
      {"other codes passed",
       Concat({Wp5Text("a"),
               wptest::Wp5Variable(0xD0, 1, Wp5Text("hidden")),
               {0xE5, 0xFF, 0x00},
               wptest::Wp5Variable(0xFE, 0, Wp5Text("gone")),
               {0xC3, 0, 0xC3},
               Wp5Text("b")}),
       Wp5(),
       {"ab"}},
      {"merge code",
       Concat({Wp5Text("a"), wptest::Wp5Variable(0xDE, 1, Bytes(4, 0)), Wp5Text("b")}),
       Wp5(),
       {"a", "**Merge Command", "b"}},
      {"horizontal line",
       Concat({Wp5Text("a"), wptest::Wp5GraphicLine(5), Wp5Text("b")}),
       Wp5(),
       {"a", CentredRow("**  Horizontal Line  **"), "b"}},
      {"vertical line",
       Concat({wptest::Wp5GraphicLine(6), Wp5Text("b")}),
       Wp5(40),
       {CentredRow("**  Vertical Line  **", 40), "b"}},
      {"graphic line without a name is passed",
       Concat({Wp5Text("a"), wptest::Wp5GraphicLine(7), Wp5Text("b")}),
       Wp5(),
       {"ab"}},
  };
  for (const RowsCase& c : cases) {
    EXPECT_THAT(Rows(c.stream, c.options), ElementsAreArray(c.rows)) << c.name;
  }
}

TEST(Wp5CodesTest, AGraphicLineInAnIndentKeepsTheIndent) {
  const Bytes stream =
      Concat({wptest::Wp5Indent(), Wp5Text("a"), {0x0D}, wptest::Wp5GraphicLine(5), Wp5Text("b")});
  // The indent's own spaces make a line that is ended first; the marker is
  // centred in what the indent leaves of the 80 columns.
  EXPECT_THAT(
      Rows(stream, Wp5(75, false)),
      ElementsAre("     a", "", "     " + CentredRow("**  Horizontal Line  **", 75), "     b"));
}

// ---- Page numbers and page ends ----

struct LabelCase {
  const char* name;
  Bytes stream;
  std::string label;
};

void ExpectLabels(const LabelCase* begin, const LabelCase* end) {
  for (const LabelCase* c = begin; c != end; ++c) {
    const auto doc = Render(c->stream);
    ASSERT_EQ(doc.pages.size(), 1u) << c->name;
    EXPECT_EQ(doc.pages[0].label, c->label) << c->name;
  }
}

TEST(Wp5CodesTest, PageNumbersAndPageEndsMakeTheLabel) {
  const Bytes eop = wptest::Wp5EndOfPage();
  const Bytes x = Wp5Text("x");
  const LabelCase cases[] = {
      {"roman page number at the start", Concat({wptest::Wp5PageNumber(0x8005), x}), "P. v"},
      {"arabic page number", Concat({wptest::Wp5PageNumber(12), x}), "P. 12"},
      {"page number then a page end", Concat({wptest::Wp5PageNumber(7), x, eop, x}), "P. 7-8"},
      {"page number after a page end", Concat({x, eop, wptest::Wp5PageNumber(10), x}), "P. 1-10"},
      {"second page number on the page",
       Concat({wptest::Wp5PageNumber(5), wptest::Wp5PageNumber(9), x}), "P. 5-9"},
      {"style change alone", Concat({x, eop, wptest::Wp5PageNumber(0x8002), x}), "P. 1-ii"},
      {"other page-format subcodes", Concat({wptest::Wp5Variable(0xD3, 5, Bytes(4, 9)), x}),
       "P. 1"},
      {"page-number code too short", Concat({wptest::Wp5Variable(0xD3, 4, Bytes(1, 9)), x}),
       "P. 1"},
      {"end of page of another subcode", Concat({x, wptest::Wp5EndOfPage(1), x}), "P. 1"},
  };
  ExpectLabels(std::begin(cases), std::end(cases));
}

TEST(Wp5CodesTest, ColumnsCountPageEnds) {
  const Bytes eop = wptest::Wp5EndOfPage();
  const Bytes on = {0x87};
  const Bytes x = Wp5Text("x");
  const auto def = [](std::uint8_t type, std::uint8_t count) {
    return wptest::Wp5ColumnDefinition(type, count);
  };
  const LabelCase cases[] = {
      {"no columns: every page end", Concat({x, eop, x, eop, x}), "P. 1-3"},
      {"defined but not switched on", Concat({def(1, 2), x, eop, x}), "P. 1-2"},
      {"newspaper, three columns, three ends", Concat({def(1, 3), on, x, eop, x, eop, x, eop, x}),
       "P. 1-2"},
      {"newspaper, two columns, four ends",
       Concat({def(1, 2), on, x, eop, x, eop, x, eop, x, eop, x}), "P. 1-3"},
      {"newspaper, a soft return after the first end",
       Concat({def(1, 3), on, x, eop, {0x0B}, x, eop, x, eop, x}), "P. 1-3"},
      {"parallel columns count only before a soft return",
       Concat({def(2, 3), on, x, eop, x, eop, {0x0B}, x, eop, x}), "P. 1-2"},
      {"protected parallel columns", Concat({def(3, 2), on, x, eop, {0x0B}, x, eop, x}), "P. 1-2"},
      {"columns off again (0x88)", Concat({def(1, 3), on, x, eop, {0x88}, x, eop, x}), "P. 1-2"},
      {"columns off again (0xAF)", Concat({def(1, 3), on, x, eop, {0xAF}, x, eop, x}), "P. 1-2"},
      {"a new definition takes effect when switched on",
       Concat({def(2, 2), on, x, eop, def(1, 2), x, eop, on, x, eop, x, eop, x}), "P. 1-2"},
  };
  ExpectLabels(std::begin(cases), std::end(cases));
}

// The byte after an end-of-page code decides in parallel columns; when the
// code ends exactly at the end of the reading window, that byte is read
// from the file.
TEST(Wp5CodesTest, ColumnsReadTheByteAfterAPageEndAcrossTheWindowEnd) {
  // Single bytes move the window by 15000 at a time: the window that holds
  // stream offset 29999 at its position 15000 ends at offset 34999.
  const Bytes head = Concat({wptest::Wp5ColumnDefinition(2, 2), {0x87}});
  const Bytes fill(29999 - head.size(), 0x00);
  const Bytes eop = wptest::Wp5Variable(0xD4, 0, Bytes(4993, 0));  // 5001 bytes: 29999-34999
  const auto doc = Render(Concat({head, fill, eop, {0x0B}, Wp5Text("x")}));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre(" x"));  // the soft return is a space
  EXPECT_EQ(doc.pages[0].label, "P. 1-2");
}

// ---- Notes ----

TEST(Wp5NotesTest, NotesStandBetweenTheirMarkers) {
  const RowsCase cases[] = {
      {"footnote",
       Concat({Wp5Text("see"), wptest::Wp5Note(0, Wp5Text("the note")), Wp5Text("  after")}),
       Wp5(),
       {"see", "**FN:", "the note", "**EFN", "after"}},
      {"footnote with a longer header",
       Concat({wptest::Wp5Note(0, Wp5Text("three"), 3), Wp5Text("x")}),
       Wp5(),
       {"**FN:", "three", "**EFN", "x"}},
      {"endnote",
       Concat({Wp5Text("a "), wptest::Wp5Note(1, Wp5Text("end\nnote")), Wp5Text("b")}),
       Wp5(),
       {"a", "**FN:", "end", "note", "**EFN", "b"}},
      {"empty note",
       Concat({wptest::Wp5Note(2, {}), Wp5Text("b")}),
       Wp5(),
       {"**FN:", "**EFN", "b"}},
      {"two notes",
       Concat({wptest::Wp5Note(0, Wp5Text("one")), wptest::Wp5Note(0, Wp5Text("two"))}),
       Wp5(),
       {"**FN:", "one", "**EFN", "**FN:", "two", "**EFN"}},
  };
  for (const RowsCase& c : cases) {
    EXPECT_THAT(Rows(c.stream, c.options), ElementsAreArray(c.rows)) << c.name;
  }
}

TEST(Wp5NotesTest, PageEndsInsideANoteAreNotCounted) {
  const Bytes eop = wptest::Wp5EndOfPage();
  const auto doc = Render(
      Concat({wptest::Wp5Note(0, Concat({Wp5Text("a"), eop, Wp5Text("b")})), Wp5Text("c"), eop}));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**FN:", "ab", "**EFN", "c"));
  EXPECT_EQ(doc.pages[0].label, "P. 1-2");
}

// A note code that begins near the end of the reading window is brought
// into it whole before its end marks are planted.
TEST(Wp5NotesTest, ANoteAcrossTheWindowEndIsShownWhole) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(59, static_cast<char>('a' + i % 26)) + "\n";
  const Bytes fill(29999, 0x00);  // the note begins at window position 15000
  const auto doc = Render(Concat({fill, wptest::Wp5Note(1, Wp5Text(text)), Wp5Text("after")}));
  const auto rows = doc.AllRows();
  ASSERT_EQ(rows.size(), 103u);
  EXPECT_EQ(rows.front(), "**FN:");
  std::string shown;
  for (std::size_t i = 1; i <= 100; ++i) shown += rows[i] + "\n";
  EXPECT_EQ(shown, text);
  EXPECT_EQ(rows[101], "**EFN");
  EXPECT_EQ(rows[102], "after");
}

// ---- Boxes ----

TEST(Wp5BoxesTest, BoxesStandBetweenTheirMarkers) {
  const RowsCase cases[] = {
      {"text box with caption and text",
       Concat({Wp5Text("a"), wptest::Wp5Box(2, "Cap", Wp5Text("Body")), Wp5Text("b")}),
       Wp5(),
       {"a", CentredRow("** TEXT BOX **"), "Caption: Cap", "Body",
        CentredRow("** End TEXT BOX  **"), "b"}},
      {"caption that fills the box",
       Concat({wptest::Wp5Box(0, "Cap", {}), Wp5Text("b")}),
       Wp5(),
       {CentredRow("** FIGURE **"), "Cap", CentredRow("** End FIGURE  **"), "b"}},
      {"text without caption",
       Concat({wptest::Wp5Box(3, "", Wp5Text("one\ntwo")), Wp5Text("b")}),
       Wp5(),
       {CentredRow("** USER DEF BOX **"), "one", "two", CentredRow("** End USER DEF BOX  **"),
        "b"}},
      {"box ends an indented paragraph",
       Concat({wptest::Wp5Indent(), Wp5Text("x"), wptest::Wp5Box(4, "", {}), Wp5Text("b")}),
       Wp5(),
       {"     x", CentredRow("** EQUATION **"), CentredRow("** End EQUATION  **"), "b"}},
  };
  for (const RowsCase& c : cases) {
    EXPECT_THAT(Rows(c.stream, c.options), ElementsAreArray(c.rows)) << c.name;
  }
}

TEST(Wp5BoxesTest, AnEmptyBoxOfEachKindShowsItsName) {
  const char* names[] = {"FIGURE", "TABLE", "TEXT BOX", "USER DEF BOX", "EQUATION"};
  for (std::uint8_t kind = 0; kind < 5; ++kind) {
    const std::string name = names[kind];
    EXPECT_THAT(Rows(wptest::Wp5Box(kind, "", {}), Wp5(60)),
                ElementsAre(CentredRow("** " + name + " **", 60),
                            CentredRow("** End " + name + "  **", 60)))
        << name;
  }
}

TEST(Wp5BoxesTest, ABoxAcrossTheWindowEndIsShownWhole) {
  const Bytes fill(29999, 0x00);
  const Bytes body(6000, 'q');  // the box ends past the window
  const auto rows = Rows(Concat({fill, wptest::Wp5Box(1, "Title", body), Wp5Text("after")}));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows.front(), CentredRow("** TABLE **"));
  EXPECT_EQ(rows[1], "Caption: Title");
  std::string shown;
  for (std::size_t i = 2; i + 2 < rows.size(); ++i) shown += rows[i];
  EXPECT_EQ(shown, std::string(6000, 'q'));
  EXPECT_EQ(rows[rows.size() - 2], CentredRow("** End TABLE  **"));
  EXPECT_EQ(rows.back(), "after");
}

// ---- Markers on a full page ----

struct FullPageCase {
  const char* name;
  Bytes stream;
  int text_rows;
  std::string marker;
};

TEST(Wp5MarkersTest, AMarkerThatMeetsAFullPageLandsOnceAtTheTopOfTheNext) {
  const Bytes lines = Wp5Text("one\ntwo");
  const FullPageCase cases[] = {
      {"note start", Concat({lines, wptest::Wp5Note(1, Wp5Text("n")), Wp5Text("after")}), 2,
       "**FN:"},
      {"note end", Concat({wptest::Wp5Note(1, Wp5Text("n1\nn2")), Wp5Text("after")}), 3, "**EFN"},
      {"box start", Concat({lines, wptest::Wp5Box(0, "", Wp5Text("t")), Wp5Text("after")}), 2,
       CentredRow("** FIGURE **")},
      {"box end", Concat({wptest::Wp5Box(0, "", Wp5Text("b1\nb2")), Wp5Text("after")}), 3,
       CentredRow("** End FIGURE  **")},
      {"graphic line", Concat({lines, wptest::Wp5GraphicLine(5), Wp5Text("after")}), 2,
       CentredRow("**  Horizontal Line  **")},
      {"merge code", Concat({lines, wptest::Wp5Variable(0xDE, 0, Bytes(2, 0)), Wp5Text("after")}),
       2, "**Merge Command"},
      {"table start", Concat({lines, wptest::Wp5Variable(0xD2, 11, Bytes(2, 0)), Wp5Text("after")}),
       2, CentredRow("**  Table Starts Here  **")},
      {"table cell",
       Concat({wptest::Wp5Variable(0xD2, 11, Bytes(2, 0)), Wp5Text("t"),
               wptest::Wp5Variable(0xDC, 0, Bytes(2, 0)), Wp5Text("after")}),
       2, "[R:1, C:A]:  after"},
      {"table end", Concat({lines, wptest::Wp5Variable(0xDD, 2, Bytes(2, 0)), Wp5Text("after")}), 2,
       CentredRow("** End of Table **")},
  };
  for (const FullPageCase& c : cases) {
    wptest::ExpectOnceAtTopOfNextPage(Render(c.stream, Wp5(75, true, c.text_rows)), c.marker,
                                      c.text_rows, c.name);
  }
}

// A page of one row that begins with the hanging indent: the merge code,
// which needs a line of its own, must still come out, and the document must
// end instead of giving blank pages forever.
TEST(Wp5MarkersTest, OneRowPagesAfterAHangingIndentStillEnd) {
  const Bytes stream = Concat({Wp5Text("one"), wptest::Wp5Indent(),
                               wptest::Wp5Variable(0xDE, 0, Bytes(2, 0)), Wp5Text("after")});
  const wptest::RenderedDocument doc = Render(stream, Wp5(75, true, 1));
  ASSERT_LT(doc.pages.size(), 10u);
  EXPECT_THAT(doc.AllRows(), ElementsAre("one", "**Merge Command", "     after"));
}

// ---- Damaged codes ----

TEST(Wp5DamageTest, NotesAndBoxesThatCannotBeEnteredShowTheirMarkersOnly) {
  const RowsCase cases[] = {
      {"note longer than the window",
       Concat({Wp5Text("a"), wptest::Wp5NoteOfLength(1, 30000), Wp5Text("after")}),
       Wp5(),
       {"a", "**FN:", "**EFN", "after"}},
      {"note shorter than its header",
       Concat({Wp5Text("a"), wptest::Wp5NoteOfLength(0, 12), Wp5Text("after")}),
       Wp5(),
       {"a", "**FN:", "**EFN", "after"}},
      {"box longer than the window",
       Concat({Wp5Text("a"), wptest::Wp5BoxOfLength(2, 40000), Wp5Text("after")}),
       Wp5(),
       {"a", CentredRow("** TEXT BOX **"), CentredRow("** End TEXT BOX  **"), "after"}},
      {"box shorter than its header",
       Concat({wptest::Wp5BoxOfLength(0, 60), Wp5Text("after")}),
       Wp5(),
       {CentredRow("** FIGURE **"), CentredRow("** End FIGURE  **"), "after"}},
      {"box caption length beyond the box",
       Concat({[] {
                 Bytes box = wptest::Wp5Box(2, "Cap", Wp5Text("Body"));
                 wp::PutLe16(box, 119, 0xFFF0);
                 return box;
               }(),
               Wp5Text("after")}),
       Wp5(),
       {CentredRow("** TEXT BOX **"), "CapBody", CentredRow("** End TEXT BOX  **"), "after"}},
  };
  for (const RowsCase& c : cases) {
    const auto doc = Render(c.stream, c.options);
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c.name;
    EXPECT_THAT(doc.AllRows(), ElementsAreArray(c.rows)) << c.name;
  }
}

TEST(Wp5DamageTest, ANoteHeaderCountBeyondTheNoteShowsMarkersOnly) {
  // n = 200 puts the text 419 bytes into a note code of 30 bytes.
  Bytes note = wptest::Wp5Note(0, Wp5Text("text"));
  note[7] = 200;
  EXPECT_THAT(Rows(Concat({note, Wp5Text("after")})), ElementsAre("**FN:", "**EFN", "after"));
}

TEST(Wp5DamageTest, CodesRunningPastTheEndOfTheDocumentEndIt) {
  const Bytes note = wptest::Wp5Note(1, Wp5Text("the text of a note cut short"));
  const Bytes box = wptest::Wp5Box(0, "Cap", Wp5Text("the text of a box cut short"));
  const RowsCase cases[] = {
      {"variable code longer than the rest",
       Concat({Wp5Text("a"), {0xD0, 0, 0x88, 0x13}, Wp5Text("bc")}),
       Wp5(),
       {"a"}},
      {"length word cut", Concat({Wp5Text("a"), {0xD0, 0, 0x05}}), Wp5(), {"a"}},
      {"fixed-length code cut", Concat({Wp5Text("a"), {0xC2, 0}}), Wp5(), {"a"}},
      {"note cut",
       Concat({Wp5Text("a"), Bytes(note.begin(), note.begin() + 20)}),
       Wp5(),
       {"a", "**FN:"}},
      {"box cut",
       Concat({Wp5Text("a"), Bytes(box.begin(), box.begin() + 130)}),
       Wp5(),
       {"a", CentredRow("** FIGURE **")}},
      {"end of page cut", Concat({Wp5Text("a"), {0xD4, 0, 0x30, 0}}), Wp5(), {"a"}},
  };
  for (const RowsCase& c : cases) {
    const auto doc = Render(c.stream, c.options);
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c.name;
    EXPECT_THAT(doc.AllRows(), ElementsAreArray(c.rows)) << c.name;
  }
}

// Byte soup of note, box and line codes, cut at every length: rendering
// always ends, without reading past what is there.
TEST(Wp5DamageTest, CutAnywhereRenderingEnds) {
  const Bytes doc =
      Concat({Wp5Text("start "),
              wptest::Wp5Note(0, Wp5Text("n1"), 2),
              wptest::Wp5Box(2, "Cap", Concat({Wp5Text("in"), wptest::Wp5Note(1, Wp5Text("n2"))})),
              wptest::Wp5ColumnDefinition(1, 2),
              {0x87},
              wptest::Wp5EndOfPage(),
              wptest::Wp5GraphicLine(6),
              wptest::Wp5PageNumber(3),
              Wp5Text("end")});
  for (std::size_t n = 0; n <= doc.size(); ++n) {
    const auto rendered = Render(Bytes(doc.begin(), doc.begin() + n), Wp5(75, true, 5));
    EXPECT_EQ(rendered.status, wp::RenderStatus::kDocumentEnded) << n;
  }
}

}  // namespace
