// An off-screen page of the viewer: a grid of cells, each a character and
// a text attribute byte, with the title and the page-number label shown
// above it. A cell holds one column: a Unicode scalar value; the second
// column of a wide character (kWideTail); or, for a character of several
// code points (a letter and its marks), a reference to it in the page's
// list of graphemes. Plain text, by far the most of every page, is one
// value per cell either way. The renderer and the summary page write
// into pages only through these services; the shell copies finished pages to
// the screen, and the printing path reads their rows back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/page_number.h"

namespace wp {

inline constexpr int kMinScreenRows = 25;
// Pages follow the terminal's height up to this many rows.
inline constexpr int kMaxScreenRows = 250;
inline constexpr int kMaxPageWidth = 254;
// Characters of a slot's title and label.
inline constexpr std::size_t kPageTitleLength = 40;
inline constexpr std::size_t kPageLabelLength = 10;
// The text colour of every page on a colour display (yellow on blue).
inline constexpr std::uint8_t kDefaultTextAttribute = 0x1E;

// Cell values past the last Unicode scalar value: the column a wide
// character takes after its own, and from kFirstGraphemeCell on the
// graphemes of a Graphemes list (the first, the second, ...).
inline constexpr char32_t kWideTail = 0x110000;
inline constexpr char32_t kFirstGraphemeCell = 0x110001;
// Code points a grapheme keeps; marks beyond them are dropped.
inline constexpr std::size_t kGraphemeMax = 16;

inline bool IsGraphemeCell(char32_t cell) {
  return cell >= kFirstGraphemeCell;
}

// The characters of several code points that the cells of a page (or of a
// line being built) refer to. Clearing keeps the memory for reuse.
class Graphemes {
 public:
  Graphemes();
  // An empty list, for cells that refer to none.
  static const Graphemes& None();
  bool empty() const { return starts_.size() <= 1; }
  void Clear();
  // The cell value that names `text` (two code points or more; a single
  // one is its own cell value).
  char32_t Add(std::u32string_view text);
  // The value of cell `cell` with `mark` added after its code points.
  char32_t Extend(char32_t cell, char32_t mark);
  // The code points of a grapheme cell; empty for a value this list did
  // not give.
  std::u32string_view Text(char32_t cell) const;

 private:
  std::vector<char32_t> points_;
  std::vector<std::uint32_t> starts_;  // grapheme k: points_[starts_[k], starts_[k + 1])
};

// Copies `count` cells from `from` to `to`; a grapheme cell is added to
// `to_list` from `from_list` (the cell values change, the text does not).
void CopyCells(const char32_t* from, std::size_t count, const Graphemes& from_list, char32_t* to,
               Graphemes& to_list);

// Appends the code points of `cell` to `out`: none for kWideTail, the
// grapheme's for a grapheme cell of `list`, else the value itself.
void AppendCellText(char32_t cell, const Graphemes& list, std::u32string& out);

// Emphasis of a cell, drawn over its colours: bits of these values.
namespace emphasis {
inline constexpr std::uint8_t kBold = 0x01;
inline constexpr std::uint8_t kUnderline = 0x02;
inline constexpr std::uint8_t kItalic = 0x04;
inline constexpr std::uint8_t kReverse = 0x08;  // redline and strikeout
}  // namespace emphasis

class ScreenPage {
 public:
  // A page of `rows` rows by `width` columns, cleared to blanks. Rows are
  // kept within 1..250 and columns within 1..254.
  ScreenPage(int rows, int width, std::uint8_t attribute = kDefaultTextAttribute);

  int rows() const { return rows_; }
  int width() const { return width_; }

  // Cells of row `row` (from 1). The row must lie within the page.
  char32_t Char(int row, int column) const { return chars_[Index(row, column)]; }
  // The graphemes the page's cells refer to.
  const Graphemes& graphemes() const { return graphemes_; }
  std::uint8_t Attribute(int row, int column) const { return attributes_[Index(row, column)]; }
  // The cell's emphasis bits (emphasis::kBold ...), 0 for plain text.
  std::uint8_t Emphasis(int row, int column) const { return emphasis_[Index(row, column)]; }

  // Shown at column 1 of the title line: "File: " and the document name, or
  // "SUMMARY for " and the name; at most 40 characters.
  const std::string& title() const { return title_; }
  // Shown at column 70 of the title line: the page-number text; at most 10
  // characters.
  const std::string& label() const { return label_; }
  // Both cut to their length in characters (UTF-8 sequences are kept whole).
  void SetTitle(std::string_view title);
  void SetLabel(std::string_view label);
  // The document's own numbers of its first and last page on this page,
  // whole (the label may cut them).
  const PageNumber& first_number() const { return first_number_; }
  const PageNumber& last_number() const { return last_number_; }
  void SetNumbers(PageNumber first, PageNumber last) {
    first_number_ = first;
    last_number_ = last;
  }

 private:
  friend void ClearPage(ScreenPage& page, std::uint8_t attribute);
  friend void WriteRow(ScreenPage& page, std::u32string_view text, int& row);
  friend void WriteRow(ScreenPage& page, std::u32string_view text,
                       std::basic_string_view<std::uint8_t> marks, int& row);
  friend void WriteRow(ScreenPage& page, std::u32string_view text,
                       std::basic_string_view<std::uint8_t> marks, const Graphemes& graphemes,
                       int& row);
  friend void CopyRow(const ScreenPage& from, int from_row, ScreenPage& to, int& to_row);
  friend std::u32string_view ReadRow(const ScreenPage& page, int row);
  friend std::basic_string_view<std::uint8_t> ReadMarks(const ScreenPage& page, int row);
  friend void MarkRow(ScreenPage& page, int row, std::u32string_view text, std::uint8_t attribute);
  friend void MarkCells(ScreenPage& page, int row, std::size_t begin, std::size_t end,
                        std::uint8_t attribute);

  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column - 1);
  }

  int rows_;
  int width_;
  std::vector<char32_t> chars_;
  std::vector<std::uint8_t> attributes_;
  std::vector<std::uint8_t> emphasis_;
  Graphemes graphemes_;
  std::string title_;
  std::string label_;
  PageNumber first_number_;
  PageNumber last_number_;
};

// Fills every cell with a blank in `attribute` and empties the title and
// label: the page is ready to be written.
void ClearPage(ScreenPage& page, std::uint8_t attribute = kDefaultTextAttribute);

// Writes the characters of `text` into row `row` from column 1 on, leaving
// the attributes as they are; a text longer than the page is cut at its
// right edge. Then adds 1 to `row`. A row outside the page receives nothing
// (the row number still moves on).
void WriteRow(ScreenPage& page, std::u32string_view text, int& row);

// The same, with the emphasis of each character from `marks` (as long as
// `text`); the other rows' cells keep none.
void WriteRow(ScreenPage& page, std::u32string_view text,
              std::basic_string_view<std::uint8_t> marks, int& row);

// The same for cells that may refer to `graphemes`: the graphemes are
// added to the page's.
void WriteRow(ScreenPage& page, std::u32string_view text,
              std::basic_string_view<std::uint8_t> marks, const Graphemes& graphemes, int& row);

// Copies row `from_row` of `from` (cells, emphasis and graphemes) into
// row `to_row` of `to`, as wide as `to` allows; then adds 1 to `to_row`.
void CopyRow(const ScreenPage& from, int from_row, ScreenPage& to, int& to_row);

// The text of row `row` as code points, one or more per cell (none for the
// second column of a wide character), trailing blanks included.
std::u32string RowCodePoints(const ScreenPage& page, int row);

// The same for cells referring to `graphemes`, into `text`; `columns`
// gets, for each code point, the column (from 0) of its cell. Both are
// cleared first.
void CellsText(std::u32string_view cells, const Graphemes& graphemes, std::u32string& text,
               std::vector<std::uint16_t>& columns);

// The same for a text of code page 437 bytes, each shown as its glyph.
void WriteRowCp437(ScreenPage& page, std::string_view text, int& row);

// The page's cells of `row`, all columns, trailing blanks included (grapheme
// cells refer to page.graphemes()). An empty view for a row outside the
// page. Valid until the page is written.
std::u32string_view ReadRow(const ScreenPage& page, int row);

// The emphasis bits of the cells of `row`, all columns; empty for a row
// outside the page.
std::basic_string_view<std::uint8_t> ReadMarks(const ScreenPage& page, int row);

// Gives cells [begin, end) (columns from 0) of `row` `attribute` (a match
// of a search).
void MarkCells(ScreenPage& page, int row, std::size_t begin, std::size_t end,
               std::uint8_t attribute);

// Writes `text` into `row` from column 1 with every written cell given
// `attribute` (found lines of a search).
void MarkRow(ScreenPage& page, int row, std::u32string_view text, std::uint8_t attribute);

// Appends `text` to `out` as UTF-8, without its trailing blanks. A value
// that is not a Unicode scalar value is written as U+FFFD.
void AppendTrimmedUtf8(std::u32string_view text, std::string& out);

// The same for cells referring to `graphemes`: a grapheme is written whole,
// the second column of a wide character not at all.
void AppendTrimmedUtf8(std::u32string_view cells, const Graphemes& graphemes, std::string& out);

// Row `row` of `page` so.
void AppendRowUtf8(const ScreenPage& page, int row, std::string& out);

}  // namespace wp
