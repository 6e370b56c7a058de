// Headers, footers, watermarks and comments of 5.x and 6.0 documents: shown
// as marked sections where their codes stand when asked for, nothing
// otherwise; their markers alone when their text cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats/index_area.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_checks.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::Concat;
using wptest::RenderOptions;
using wptest::Wp5Section;
using wptest::Wp5Text;
using wptest::Wp6Section;
using wptest::Wp6Text;
using wptest::Wp6TextPacketData;

constexpr std::uint8_t kText = wp::kPacketEmbeddedText;

RenderOptions Shown(bool show, int text_rows = 23) {
  RenderOptions options;
  options.show_sections = show;
  options.text_rows = text_rows;
  return options;
}

std::uint16_t Number(int packet) {
  return static_cast<std::uint16_t>(packet);
}

// ---- 6.0 ----

// A 6.0 document built by `make`, and its rows with and without sections.
struct Wp6Case {
  const char* name;
  std::function<void(wptest::Wp6Builder&)> make;
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

// Renders each case with sections shown and without.
template <std::size_t N>
void ExpectBothWays(const Wp6Case (&cases)[N]) {
  for (const Wp6Case& c : cases) {
    wptest::Wp6Builder b;
    c.make(b);
    const Bytes file = b.Build();
    for (const bool show : {true, false}) {
      const auto doc = wptest::RenderFile(file, Shown(show));
      EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c.name;
      EXPECT_THAT(doc.AllRows(), ElementsAreArray(show ? c.shown : c.hidden))
          << c.name << (show ? " shown" : " hidden");
      EXPECT_TRUE(doc.messages.empty()) << c.name;
    }
  }
}

// Each kind of section: its code and subgroup, and its marker lines.
struct Kind {
  std::uint8_t code;
  std::uint8_t subgroup;
  const char* start;
  const char* end;
};
constexpr Kind kKinds6[] = {
    {0xD6, 0, "**Header A", "**HeaderEnd"},       {0xD6, 1, "**Header B", "**HeaderEnd"},
    {0xD6, 2, "**Footer A", "**FooterEnd"},       {0xD6, 3, "**Footer B", "**FooterEnd"},
    {0xD6, 4, "**Watermark A", "**WatermarkEnd"}, {0xD6, 5, "**Watermark B", "**WatermarkEnd"},
    {0xD4, 0x1D, "**Comment", "**CommentEnd"},
};

TEST(Wp6SectionsTest, EachKindBetweenItsMarkersOnlyWhenAskedFor) {
  for (const Kind& k : kKinds6) {
    wptest::Wp6Builder b;
    const int packet = b.Add(kText, Wp6TextPacketData(Wp6Text("Cite as 12 F.3d 4\nPage 2")));
    b.Document(Concat(
        {Wp6Text("before\n"), Wp6Section(k.code, k.subgroup, Number(packet)), Wp6Text("after")}));
    const Bytes file = b.Build();
    EXPECT_THAT(wptest::RenderFile(file, Shown(true)).AllRows(),
                ElementsAre("before", k.start, "Cite as 12 F.3d 4", "Page 2", k.end, "after"))
        << k.start;
    EXPECT_THAT(wptest::RenderFile(file, Shown(false)).AllRows(), ElementsAre("before", "after"))
        << k.start;
  }
}

TEST(Wp6SectionsTest, WhereTheTextComesFrom) {
  const Wp6Case cases[] = {
      {"text found through a reference packet",
       [](wptest::Wp6Builder& b) {
         const int text = b.Add(kText, Wp6TextPacketData(Wp6Text("Page 4")));
         const int reference =
             b.Add(wp::kPacketTextReference, wptest::Wp6TextReferenceData(Number(text)));
         b.Document(Concat({Wp6Section(0xD6, 2, Number(reference)), Wp6Text("x")}));
       },
       {"**Footer A", "Page 4", "**FooterEnd", "x"},
       {"x"}},
      {"a code that names no packet shows nothing",
       [](wptest::Wp6Builder& b) {
         b.Document(Concat({Wp6Text("a"), Wp6Section(0xD6, 3, 0), Wp6Text("b")}));
       },
       {"ab"},
       {"ab"}},
      {"a header code inside a note's text shows nothing",
       [](wptest::Wp6Builder& b) {
         const int header = b.Add(kText, Wp6TextPacketData(Wp6Text("H")));
         const int note = b.Add(
             kText, Wp6TextPacketData(Concat({Wp6Text("n"), Wp6Section(0xD6, 0, Number(header))})));
         b.Document(
             Concat({wptest::Wp6NoteStart(0, Number(note)), Wp6Text("1"), wptest::Wp6NoteEnd(1)}));
       },
       {"**Footnote 1", "n", "**NoteEnd"},
       {"**Footnote 1", "n", "**NoteEnd"}},
      {"a note inside a header's text is not opened",
       [](wptest::Wp6Builder& b) {
         const int note = b.Add(kText, Wp6TextPacketData(Wp6Text("never")));
         const int header = b.Add(
             kText, Wp6TextPacketData(Concat({Wp6Text("h"), wptest::Wp6NoteStart(0, Number(note)),
                                              Wp6Text("1"), wptest::Wp6NoteEnd(1)})));
         b.Document(Concat({Wp6Section(0xD6, 0, Number(header)), Wp6Text("x")}));
       },
       {"**Header A", "h", "**Footnote 1 Not Shown", "**HeaderEnd", "x"},
       {"x"}},
  };
  ExpectBothWays(cases);
}

TEST(Wp6SectionsTest, APacketThatCannotBeReadShowsTheMarkersAlone) {
  const Wp6Case cases[] = {
      {"no such packet",
       [](wptest::Wp6Builder& b) {
         b.Document(Concat({Wp6Section(0xD6, 0, 9), Wp6Text("x")}));
       },
       {"**Header A", "**HeaderEnd", "x"},
       {"x"}},
      {"packet past the end of the file",
       [](wptest::Wp6Builder& b) {
         const int packet = b.Add(wptest::MakePacket(kText, Wp6TextPacketData(Wp6Text("lost")),
                                                     std::nullopt, 0x7FFFFF00u));
         b.Document(Concat({Wp6Section(0xD6, 2, Number(packet)), Wp6Text("x")}));
       },
       {"**Footer A", "**FooterEnd", "x"},
       {"x"}},
      {"packet shorter than its head",
       [](wptest::Wp6Builder& b) {
         const int packet = b.Add(kText, Bytes{1, 0, 6});
         b.Document(Concat({Wp6Section(0xD4, 0x1D, Number(packet)), Wp6Text("x")}));
       },
       {"**Comment", "**CommentEnd", "x"},
       {"x"}},
      {"packet of another kind",
       [](wptest::Wp6Builder& b) {
         const int packet = b.Add(wp::kPacketSummary, Wp6TextPacketData(Wp6Text("summary")));
         b.Document(Concat({Wp6Section(0xD6, 4, Number(packet)), Wp6Text("x")}));
       },
       {"**Watermark A", "**WatermarkEnd", "x"},
       {"x"}},
  };
  ExpectBothWays(cases);
}

TEST(Wp6SectionsTest, MarkersThatMeetAFullPageLandOnceOnTheNext) {
  for (const int filler : {2, 3}) {
    SCOPED_TRACE(filler);
    wptest::Wp6Builder b;
    const int packet = b.Add(kText, Wp6TextPacketData(Wp6Text("head")));
    std::string lines;
    for (int i = 0; i < filler; ++i) lines += "line\n";
    b.Document(Concat({Wp6Text(lines), Wp6Section(0xD6, 0, Number(packet)), Wp6Text("after")}));
    const auto doc = wptest::RenderFile(b.Build(), Shown(true, 3));
    std::vector<std::string> expected(static_cast<std::size_t>(filler), "line");
    for (const char* row : {"**Header A", "head", "**HeaderEnd", "after"}) expected.push_back(row);
    EXPECT_THAT(doc.AllRows(), ElementsAreArray(expected));
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  }
}

TEST(Wp6SectionsTest, PageEndsInAHeaderAreNotCounted) {
  wptest::Wp6Builder b;
  const Bytes page_end = wptest::Wp6Variable(0xD0, 0x06, Bytes(2, 0));
  const int packet =
      b.Add(kText, Wp6TextPacketData(Concat({Wp6Text("a"), page_end, Wp6Text("b")})));
  b.Document(Concat({Wp6Section(0xD6, 0, Number(packet)), Wp6Text("c")}));
  const auto doc = wptest::RenderFile(b.Build(), Shown(true));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**Header A", "a", "b", "**HeaderEnd", "c"));
  EXPECT_EQ(doc.pages[0].label, "P. 1");
}

// ---- 5.x ----

TEST(Wp5SectionsTest, EachKindBetweenItsMarkersOnlyWhenAskedFor) {
  struct Case {
    const char* name;
    Bytes text;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  const Case cases[] = {
      {"header A",
       Concat({Wp5Text("before\n"), Wp5Section(0, 3, Wp5Text("Cite as 4 P.2d 9  Page")),
               Wp5Text("after")}),
       {"before", "**Header A", "Cite as 4 P.2d 9  Page", "**HeaderEnd", "after"},
       {"before", "after"}},
      {"header B",
       Concat({Wp5Section(1, 1, Wp5Text("Odd")), Wp5Text("x")}),
       {"**Header B", "Odd", "**HeaderEnd", "x"},
       {"x"}},
      {"footer A over two lines",
       Concat({Wp5Section(2, 3, Wp5Text("Ref 7\nPage")), Wp5Text("x")}),
       {"**Footer A", "Ref 7", "Page", "**FooterEnd", "x"},
       {"x"}},
      {"footer B",
       Concat({Wp5Section(3, 2, Wp5Text("Even")), Wp5Text("x")}),
       {"**Footer B", "Even", "**FooterEnd", "x"},
       {"x"}},
      {"watermark A",
       Concat({Wp5Section(4, 3, Wp5Text("DRAFT")), Wp5Text("x")}),
       {"**Watermark A", "DRAFT", "**WatermarkEnd", "x"},
       {"x"}},
      {"a code that ends a header shows nothing",
       Concat({Wp5Text("a"), Wp5Section(0, 0, {}), Wp5Text("b")}),
       {"ab"},
       {"ab"}},
      {"a box inside the header",
       Concat({Wp5Section(0, 3, Concat({Wp5Text("h"), wptest::Wp5Box(2, "", Wp5Text("in box"))})),
               Wp5Text("x")}),
       {"**Header A", "h", wptest::CentredRow("** TEXT BOX **"), "in box",
        wptest::CentredRow("** End TEXT BOX  **"), "**HeaderEnd", "x"},
       {"x"}},
      {"a code too short for its text shows the markers alone",
       Concat({wptest::Wp5Variable(0xD5, 2, Bytes{0, 0, 0, 0, 0, 0, 0, 3, 0}), Wp5Text("x")}),
       {"**Footer A", "**FooterEnd", "x"},
       {"x"}},
      {"a code longer than the reading window shows the markers alone",
       Concat({Wp5Section(0, 3, Bytes(30000, 'h')), Wp5Text("x")}),
       {"**Header A", "**HeaderEnd", "x"},
       {"x"}},
  };
  for (const Case& c : cases) {
    for (const bool show : {true, false}) {
      RenderOptions options = Shown(show);
      options.generation = wp::Generation::kWp5;
      const auto doc = wptest::RenderStream(c.text, options);
      EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c.name;
      EXPECT_THAT(doc.AllRows(), ElementsAreArray(show ? c.shown : c.hidden))
          << c.name << (show ? " shown" : " hidden");
    }
  }
}

TEST(Wp5SectionsTest, ALongHeaderAcrossTheWindowEndIsShownWhole) {
  // 14,000 bytes of text, then a header of 6,000 letters in words of ten:
  // the code reaches past the first window and must be brought in whole.
  Bytes words;
  for (int i = 0; i < 600; ++i) words = Concat({words, Wp5Text("hhhhhhhhh ")});
  RenderOptions options = Shown(true);
  options.generation = wp::Generation::kWp5;
  options.max_pages = 1000;
  const auto doc = wptest::RenderStream(
      Concat({wptest::PlainText(14000), Wp5Section(0, 3, words), Wp5Text("after")}), options);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  const auto rows = doc.AllRows();
  const auto start = std::find(rows.begin(), rows.end(), "**Header A");
  const auto end = std::find(rows.begin(), rows.end(), "**HeaderEnd");
  ASSERT_NE(start, rows.end());
  ASSERT_NE(end, rows.end());
  std::size_t letters = 0;
  for (auto row = start + 1; row != end; ++row)
    letters += std::count(row->begin(), row->end(), 'h');
  EXPECT_EQ(letters, 5400u);
  EXPECT_EQ(rows.back(), "after");
}

TEST(Wp5SectionsTest, TheEndMarkerThatMeetsAFullPageLandsOnceOnTheNext) {
  RenderOptions options = Shown(true, 2);
  options.generation = wp::Generation::kWp5;
  const auto doc =
      wptest::RenderStream(Concat({Wp5Section(0, 3, Wp5Text("head")), Wp5Text("after")}), options);
  EXPECT_THAT(doc.AllRows(), ElementsAre("**Header A", "head", "**HeaderEnd", "after"));
  wptest::ExpectOnceAtTopOfNextPage(doc, "**HeaderEnd", 2, "5.x header end");
}

}  // namespace
