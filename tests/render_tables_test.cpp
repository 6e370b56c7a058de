// Tables as lines: the start and end markers, the cell labels with their
// row numbers and column letters, and how 6.0 and 5.x codes move the
// counters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"
#include "viewer/render/tables.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::Concat;
using wptest::RenderOptions;
using wptest::RenderStream;
using wptest::Wp6Text;
using wptest::Wp6Variable;

const Bytes kStart6 = Wp6Variable(0xD4, 0x2B, Bytes(6, 0));
const Bytes kRow6 = Wp6Variable(0xD0, 0x0B, Bytes(2, 0));
const Bytes kCell6 = Wp6Variable(0xD0, 0x0A, Bytes(2, 0));
const Bytes kEnd6 = Wp6Variable(0xD0, 0x11, Bytes(2, 0));

const std::string kStartLine = std::string(25, ' ') + "**  Table Starts Here  **";
const std::string kEndLine = std::string(28, ' ') + "** End of Table **";

// The list form is the classic layout's.
RenderOptions Rows(int text_rows, int line_width = 75) {
  RenderOptions options;
  options.classic = true;
  options.text_rows = text_rows;
  options.line_width = line_width;
  return options;
}

RenderOptions Classic() {
  return Rows(23);
}

TEST(ColumnLettersTest, OneAndTwoLetters) {
  const std::pair<int, const char*> cases[] = {{0, ""},    {-3, ""},    {1, "A"},   {2, "B"},
                                               {26, "Z"},  {27, "AA"},  {52, "AZ"}, {53, "BA"},
                                               {78, "BZ"}, {702, "ZZ"}, {703, "A"}, {729, "AA"}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(wp::ColumnLetters(n), letters) << n;
}

TEST(Wp6TableTest, TheSequenceOfStartRowsCellsAndEnd) {
  const Bytes text = Concat({Wp6Text("before"), kStart6, kRow6, Wp6Text("a"), kCell6, Wp6Text("b"),
                             kRow6, Wp6Text("c"), kCell6, Wp6Text("d"), kEnd6, Wp6Text("after")});
  EXPECT_THAT(RenderStream(text, Classic()).AllRows(),
              ElementsAre("before", kStartLine, "[R:1, C:A]:  a", "[R:1, C:B]:  b",
                          "[R:2, C:A]:  c", "[R:2, C:B]:  d", kEndLine, "after"));
}

TEST(Wp6TableTest, TextToSkipThatNothingClosesEndsWithItsCell) {
  const Bytes open = {0x8D};
  const Bytes close = {0x8E};
  struct Case {
    const char* name;
    Bytes text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"unclosed before a cell",
       Concat({kStart6, kRow6, Wp6Text("TAXA"), open, Wp6Text("old"), open, kCell6, Wp6Text("7%"),
               kRow6, Wp6Text("TOTAL"), kEnd6, Wp6Text("THANKS")}),
       {kStartLine, "[R:1, C:A]:  TAXA", "[R:1, C:B]:  7%", "[R:2, C:A]:  TOTAL", kEndLine,
        "THANKS"}},
      {"unclosed before a row",
       Concat({kStart6, kRow6, Wp6Text("a"), open, Wp6Text("x"), kRow6, Wp6Text("b"), kEnd6}),
       {kStartLine, "[R:1, C:A]:  a", "[R:2, C:A]:  b", kEndLine}},
      {"unclosed before the table's end",
       Concat({kStart6, kRow6, Wp6Text("a"), open, Wp6Text("x"), kEnd6, Wp6Text("after")}),
       {kStartLine, "[R:1, C:A]:  a", kEndLine, "after"}},
      {"closed inside the cell",
       Concat({kStart6, kRow6, Wp6Text("a"), open, Wp6Text("x"), close, Wp6Text("b"), kCell6,
               Wp6Text("c"), kEnd6}),
       {kStartLine, "[R:1, C:A]:  ab", "[R:1, C:B]:  c", kEndLine}},
      {"closed across hard returns outside a table",
       Concat({Wp6Text("a"), open, Wp6Text("x\ny\n"), close, Wp6Text("b")}),
       {"ab"}},
      {"hidden text of 0xF1 codes is not ended by a cell",
       Concat({kStart6, kRow6, Wp6Text("a"), wptest::Wp6Fixed(0xF1, 0x00), kCell6, Wp6Text("x"),
               wptest::Wp6Fixed(0xF1, 0x01), Wp6Text("b"), kEnd6}),
       {kStartLine, "[R:1, C:A]:  ab", kEndLine}},
  };
  for (const Case& c : cases)
    EXPECT_THAT(RenderStream(c.text, Classic()).AllRows(), ElementsAreArray(c.rows)) << c.name;
}

TEST(Wp6TableTest, EveryRowSubgroupStartsANewRowAndEveryEndSubgroupEnds) {
  for (std::uint8_t row = 0x0B; row <= 0x10; ++row) {
    for (std::uint8_t end = 0x11; end <= 0x13; ++end) {
      const Bytes text = Concat({kStart6, Wp6Variable(0xD0, row), Wp6Text("x"),
                                 Wp6Variable(0xD0, row), Wp6Text("y"), Wp6Variable(0xD0, end)});
      EXPECT_THAT(RenderStream(text, Classic()).AllRows(),
                  ElementsAre(kStartLine, "[R:1, C:A]:  x", "[R:2, C:A]:  y", kEndLine))
          << int(row) << " " << int(end);
    }
  }
}

TEST(Wp6TableTest, ColumnTwentySevenIsLabelledAA) {
  Bytes text = Concat({kStart6, kRow6});
  for (int i = 0; i < 26; ++i) text = Concat({text, kCell6});
  text = Concat({text, Wp6Text("z")});
  const auto rows = RenderStream(text, Classic()).AllRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[2], "[R:1, C:B]:");
  EXPECT_EQ(rows.back(), "[R:1, C:AA]:  z");
}

TEST(Wp6TableTest, ASecondTableCountsFromTheStartAgain) {
  const Bytes table = Concat({kStart6, kRow6, Wp6Text("a"), kCell6, Wp6Text("b"), kEnd6});
  const auto rows =
      RenderStream(Concat({table, kRow6, Wp6Text("stray"), table}), Classic()).AllRows();
  EXPECT_THAT(rows, ElementsAre(kStartLine, "[R:1, C:A]:  a", "[R:1, C:B]:  b", kEndLine,
                                "[R:2, C:A]:  stray", kStartLine, "[R:1, C:A]:  a",
                                "[R:1, C:B]:  b", kEndLine));
}

TEST(Wp6TableTest, ALongCellWrapsLikeAnyLine) {
  const Bytes text = Concat({kStart6, kRow6, Wp6Text("aaaa bbbb cccc dddd")});
  const auto rows = RenderStream(text, Rows(23, 20)).AllRows();
  EXPECT_THAT(rows,
              ElementsAre("**  Table Starts Here  **", "[R:1, C:A]:  aaaa", "bbbb cccc dddd"));
}

TEST(Wp6TableTest, MarkersBesideAHangingIndentAreCentredInTheRest) {
  const Bytes text = Concat({Wp6Variable(0xE0, 0x30, Bytes(4, 0)), Wp6Text("x"), kStart6});
  EXPECT_THAT(RenderStream(text, Classic()).AllRows(),
              ElementsAre("     x", std::string(27, ' ') + "**  Table Starts Here  **"));
}

TEST(Wp6TableTest, MarkersAndLabelsThatMeetAFullPageLandOnceOnTheNextPage) {
  struct Case {
    const char* name;
    Bytes before;  // fills exactly two rows, the second still open
    Bytes code;
    std::vector<std::string> next_page;
  };
  const Case cases[] = {
      {"start", Wp6Text("one\ntwo"), kStart6, {kStartLine, "tail"}},
      {"cell", Concat({kStart6, kRow6, Wp6Text("a")}), kCell6, {"[R:1, C:B]:  tail"}},
      {"row", Concat({kStart6, kRow6, Wp6Text("a")}), kRow6, {"[R:2, C:A]:  tail"}},
      {"end", Concat({kStart6, kRow6, Wp6Text("a")}), kEnd6, {kEndLine, "tail"}},
  };
  for (const Case& c : cases) {
    const auto doc = RenderStream(Concat({c.before, c.code, Wp6Text("tail")}), Rows(2));
    ASSERT_EQ(doc.pages.size(), 2u) << c.name;
    EXPECT_EQ(doc.pages[0].rows.size(), 2u) << c.name;
    EXPECT_THAT(doc.pages[1].rows, ElementsAreArray(c.next_page)) << c.name;
  }
}

// 5.x: counting starts at row 1 column A; the first row code shows no
// label; a cell code labels the current cell and moves to the next column;
// a later row code labels the current cell and moves to the next row.
TEST(Wp5TableTest, CountersMoveAfterTheLabel) {
  const Bytes start = wptest::Wp5Variable(0xD2, 11, Bytes(8, 0));
  const Bytes row = wptest::Wp5Variable(0xDC, 1, Bytes(4, 0));
  const Bytes cell = wptest::Wp5Variable(0xDC, 0, Bytes(4, 0));
  const Bytes end = wptest::Wp5Variable(0xDD, 2, Bytes(4, 0));
  const Bytes text =
      Concat({start, row, wptest::ToBytes("a"), cell, wptest::ToBytes("b"), row,
              wptest::ToBytes("c"), cell, wptest::ToBytes("d"), end, wptest::ToBytes("after")});
  RenderOptions options = Classic();
  options.generation = wp::Generation::kWp5;
  EXPECT_THAT(RenderStream(text, options).AllRows(),
              ElementsAre(kStartLine, "a", "[R:1, C:A]:  b", "[R:1, C:B]:  c", "[R:2, C:A]:  d",
                          kEndLine, "after"));
}

}  // namespace
