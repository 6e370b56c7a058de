// Tables as grids: the rows of a table on lines of their own, the cells in
// aligned columns between rules, each cell's text wrapped within its
// column. The grid is built at the table's start from the table's events
// read ahead (within a bounded stretch of bytes), then written line by
// line; a page that fills inside the grid leaves the table's start to be
// met again, with the next line to write kept in the table state, so that
// the grid is built again the same way and goes on where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/document_events.h"

namespace wp {

class Renderer;

// A table is laid out as a grid only when its end lies within this many
// bytes of its start, and it has no more cells than this. A table that
// reaches past the reading window is read from the input apart.
inline constexpr std::size_t kGridMaxBytes = 256 * 1024;
inline constexpr std::size_t kGridMaxCells = 2000;

inline constexpr std::string_view kGridTooWideNote = "[Table wider than the line]";

// What the layout of a table made of it.
enum class GridOutcome : std::uint8_t {
  kGrid,      // `lines` hold the grid
  kTooWide,   // the columns do not fit the line: the list form, with a note
  kList,      // the table holds what a grid does not show (notes, boxes, a
              // table in a cell) or is too long: the list form
  kNotTable,  // 6.0 column codes that no table start follows
};

// A stretch of a text held elsewhere.
struct GridPiece {
  std::size_t begin = 0;
  std::size_t length = 0;
};

// One cell of a table as read: its place, spans and text ('\n' between
// its lines), a stretch of `TableGrid::cell_text`.
struct GridCell {
  int row = 0;
  int column = 0;
  int column_span = 1;
  int row_span = 1;
  GridPiece text;
};

// A cell of the layout placed on display columns; its paragraphs are a run
// of `GridWork::paragraphs`.
struct GridPlaced {
  int first = 0;  // display columns [first, last)
  int last = 0;
  int row = 0;
  int row_span = 1;
  std::size_t paragraph_first = 0;
  std::size_t paragraph_count = 0;
  bool number = false;
};

// What reading and laying out a table works in: kept from one table to the
// next so that its room is reused, each member cleared before use.
struct GridWork {
  std::vector<int> defined;
  std::vector<GridCell> cells;
  std::vector<int> busy;
  std::u32string cell_text;
  std::u32string paragraph_text;
  std::vector<GridPiece> paragraphs;  // of `paragraph_text`
  std::vector<GridPlaced> placed;
  std::vector<char> shown_row;
  std::vector<char> kept;
  std::vector<char> across;
  std::vector<int> bounds;
  std::vector<int> natural;
  std::vector<int> word;
  std::vector<int> width;
  std::vector<int> left;
  std::vector<int> owner;
  std::vector<GridPiece> wrapped;  // of `paragraph_text`
  struct RowCell {
    const GridPlaced* cell;
    std::size_t first;  // of `wrapped`
    std::size_t count;
  };
  std::vector<RowCell> row_cells;
};

// The lines of a grid, one after another in one text.
struct GridLines {
  std::u32string text;
  std::vector<std::size_t> ends;  // of each line in `text`

  void clear() {
    text.clear();
    ends.clear();
  }
  std::size_t size() const { return ends.size(); }
  std::u32string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::u32string_view(text).substr(begin, ends[i] - begin);
  }
};

// A table laid out: its lines, and what passing it leaves behind.
struct TableGrid {
  GridOutcome outcome = GridOutcome::kList;
  GridLines lines;
  // Stream offset (or packet offset) just past the table's end.
  std::uint64_t end = 0;
  // Page ends the table's codes count.
  int page_ends = 0;
  // 5.x: the decoder state after the table's end.
  DecoderState state_after;
  // 6.0: the hidden regions and regions to skip open after it.
  std::int16_t hidden_depth = 0;
  std::int16_t skip_depth = 0;
  // The bytes given ended before the table did (more could come).
  bool ran_out = false;
  GridWork work;
};

// The rule characters: box drawing, or '+', '-' and '|'.
struct GridStyle {
  int line_width = 75;
  bool ascii = false;
  bool wp6 = true;
  // Headers, footers and comments are shown: one inside a cell needs the
  // list form.
  bool show_sections = false;
};

// Lays out the cells of a table of `columns` columns (at least as many as
// the cells use), their texts in `cell_text`, with the defined column
// widths `defined` (1/1200 inch; empty when not given) as grid lines no
// wider than the line width: empty rows left out, numbers right-aligned.
// kTooWide when they cannot fit.
GridOutcome LayoutGrid(const std::vector<GridCell>& cells, std::u32string_view cell_text, int rows,
                       int columns, const std::vector<int>& defined, const GridStyle& style,
                       GridWork& work, GridLines& lines);

// Reads the table that begins with `start` (a table start, or the first of
// the 6.0 column codes before one) from `source` with the decoder state
// `state` (standing after `start`), and lays it out into `grid`.
void ReadTableGrid(const EventSource& source, DecoderState state, const DocumentEvent& start,
                   const GridStyle& style, TableGrid& grid);

// What the layout does at a table's start (or the first 6.0 column code
// before one).
enum class GridStep : std::uint8_t {
  kList,  // show the table as a list (a note line written first when too wide)
  kPass,  // column codes of no table: pass the code
  kStay,  // the page is full: meet the start again on the next page
  kDone,  // the whole grid is written: go on after `grid.end`
};

// Writes what fits of the grid of the table that `start` begins, read from
// `source` with `state` standing after `start`; the next line to write is
// kept in the renderer's table state. `stream_at`: the stream offset of
// `start` when `source` is the reading window (the table is then read from
// the input when it reaches past the window), or nothing.
GridStep WriteTableGrid(Renderer& renderer, const EventSource& source, const DecoderState& state,
                        const DocumentEvent& start, std::optional<std::uint64_t> stream_at,
                        TableGrid& grid);

}  // namespace wp
