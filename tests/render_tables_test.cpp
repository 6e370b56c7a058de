// Tables as lines: the start and end markers, the cell labels with their
// row numbers and column letters, and how 6.0 and 5.x codes move the
// counters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"
#include "viewer/render/table_grid.h"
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

// ---- Grids: the default layout ----

RenderOptions Grid(int text_rows = 23, int line_width = 75) {
  RenderOptions options;
  options.text_rows = text_rows;
  options.line_width = line_width;
  options.ascii_rules = true;
  return options;
}

// A 6.0 table of `rows`, each row's cells' texts; a row or cell code
// before each, spans not given.
Bytes Table6(const std::vector<std::vector<std::string>>& rows) {
  Bytes out = kStart6;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      out = Concat({out, c == 0 ? kRow6 : kCell6, Wp6Text(row[c])});
    }
  }
  return Concat({out, kEnd6});
}

TEST(GridTest, RowsOfCellsInAlignedColumns) {
  struct Case {
    const char* name;
    Bytes table;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"two rows of three",
       Table6({{"a", "bb", "ccc"}, {"d", "e", "f"}}),
       {"+---+----+-----+", "| a | bb | ccc |", "+---+----+-----+", "| d | e  | f   |",
        "+---+----+-----+"}},
      {"a joined cell spans the columns it covers",
       Concat({kStart6, wptest::Wp6TableCell(0x0B, 2, 1), Wp6Text("wide"), kCell6, Wp6Text("x"),
               kRow6, Wp6Text("a"), kCell6, Wp6Text("b"), kCell6, Wp6Text("y"), kEnd6}),
       {"+-------+---+", "| wide  | x |", "+---+---+---+", "| a | b | y |", "+---+---+---+"}},
      {"a cell over two rows",
       Concat({kStart6, wptest::Wp6TableCell(0x0B, 1, 2), Wp6Text("tall"), kCell6, Wp6Text("x"),
               kRow6, Wp6Text("y"), kEnd6}),
       {"+------+---+", "| tall | x |", "|      +---+", "|      | y |", "+------+---+"}},
      {"an empty cell keeps its place",
       Table6({{"", "b"}, {"c", "d"}}),
       {"+---+---+", "|   | b |", "+---+---+", "| c | d |", "+---+---+"}},
      {"an empty row is left out",
       Table6({{"a", "b"}, {"", " "}, {"c", "d"}}),
       {"+---+---+", "| a | b |", "+---+---+", "| c | d |", "+---+---+"}},
      {"numbers are right-aligned",
       Table6({{"Item", "Price"}, {"tea", "3.50"}, {"jam", "12,00"}}),
       {"+------+-------+", "| Item | Price |", "+------+-------+", "| tea  |  3.50 |",
        "+------+-------+", "| jam  | 12,00 |", "+------+-------+"}},
      {"a cell's lines, the row as tall as its tallest cell",
       Table6({{"one\ntwo", "x"}}),
       {"+-----+---+", "| one | x |", "| two |   |", "+-----+---+"}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(
        RenderStream(Concat({Wp6Text("before"), c.table, Wp6Text("after")}), Grid()).AllRows(),
        ElementsAreArray([&] {
          std::vector<std::string> rows = {"before"};
          rows.insert(rows.end(), c.rows.begin(), c.rows.end());
          rows.push_back("after");
          return rows;
        }()))
        << c.name;
  }
}

TEST(GridTest, BoxDrawingUnlessAsciiIsAsked) {
  RenderOptions options = Grid();
  options.ascii_rules = false;
  EXPECT_THAT(RenderStream(Table6({{"a", "b"}, {"c", "d"}}), options).AllRows(),
              ElementsAre("┌───┬───┐", "│ a │ b │", "├───┼───┤", "│ c │ d │", "└───┴───┘"));
}

TEST(GridTest, LongTextWrapsWithinItsColumnAndTheLine) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  const auto rows = RenderStream(Table6({{words, words}}), Grid(23, 40)).AllRows();
  ASSERT_GE(rows.size(), 4u);
  for (const std::string& row : rows) {
    EXPECT_LE(row.size(), 40u) << row;
    EXPECT_TRUE(row.front() == '+' || row.front() == '|') << row;
  }
  // Both columns hold every word.
  std::string left;
  for (const std::string& row : rows) {
    if (row[0] == '|') left += row.substr(2, row.find('|', 1) - 3) + " ";
  }
  for (const char* w : {"alpha", "epsilon", "kappa"}) EXPECT_NE(left.find(w), std::string::npos);
}

TEST(GridTest, WidthsFromTheTablesDefinitionScaledToTheLine) {
  // 6.0 column codes before the start, 5.x widths in the definition: a
  // third and two thirds of a full line of 75 (68 columns of text).
  const Bytes six =
      Concat({wptest::Wp6TableColumn(2600), wptest::Wp6TableColumn(5200), Table6({{"a", "b"}})});
  const Bytes five = Concat({wptest::Wp5TableDefinition({2600, 5200}), wptest::Wp5Variable(0xDC, 1),
                             wptest::Wp5TableCell(), wptest::ToBytes("a"), wptest::Wp5TableCell(),
                             wptest::ToBytes("b"), wptest::Wp5Variable(0xDD, 2)});
  const std::string rule = "+" + std::string(25, '-') + "+" + std::string(47, '-') + "+";
  const std::string text = "| a" + std::string(23, ' ') + "| b" + std::string(45, ' ') + "|";
  RenderOptions options5 = Grid();
  options5.generation = wp::Generation::kWp5;
  EXPECT_THAT(RenderStream(six, Grid()).AllRows(), ElementsAre(rule, text, rule));
  EXPECT_THAT(RenderStream(five, options5).AllRows(), ElementsAre(rule, text, rule));
}

TEST(GridTest, ATableWiderThanTheLineIsAListWithANote) {
  const Bytes table = Table6({{"a", "b", "c", "d", "e", "f", "g", "h"}});
  const auto rows = RenderStream(table, Grid(23, 30)).AllRows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], wp::kGridTooWideNote);
  EXPECT_EQ(rows[1], "  **  Table Starts Here  **");
  EXPECT_EQ(rows[2], "[R:1, C:A]:  a");
  EXPECT_EQ(rows.back(), "      ** End of Table **");
}

// A note in a cell keeps its text: such a table is shown as a list.
TEST(GridTest, ATableWithANoteInACellIsAList) {
  const Bytes table = Concat(
      {wptest::Wp5TableDefinition({1200, 1200}), wptest::Wp5Variable(0xDC, 1),
       wptest::Wp5TableCell(), wptest::ToBytes("a"), wptest::Wp5Note(0, wptest::ToBytes("noted")),
       wptest::Wp5TableCell(), wptest::ToBytes("b"), wptest::Wp5Variable(0xDD, 2)});
  RenderOptions options = Grid();
  options.generation = wp::Generation::kWp5;
  const auto rows = RenderStream(table, options).AllRows();
  EXPECT_THAT(rows, ::testing::Contains("noted"));
  EXPECT_THAT(rows, ::testing::Contains("**FN:"));
  EXPECT_THAT(rows, ::testing::Contains(kStartLine));
}

// A grid that meets the end of a page goes on at the top of the next with
// its next line: the pages together hold the grid once.
TEST(GridTest, AGridGoesOnAcrossPages) {
  const Bytes text =
      Concat({Wp6Text("one\ntwo\nthree"), Table6({{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}),
              Wp6Text("after")});
  const auto whole = RenderStream(text, Grid()).AllRows();
  ASSERT_EQ(whole.size(), 13u);
  for (const int rows : {1, 2, 4, 5}) {
    const auto doc = RenderStream(text, Grid(rows));
    EXPECT_EQ(doc.AllRows(), whole) << rows;
    for (const auto& page : doc.pages) EXPECT_LE(page.rows.size(), static_cast<std::size_t>(rows));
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
