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

// A table laid out: its lines, and what passing it leaves behind.
struct TableGrid {
  GridOutcome outcome = GridOutcome::kList;
  std::vector<std::u32string> lines;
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
};

// One cell of a table as read: its place, spans and text ('\n' between
// its lines).
struct GridCell {
  int row = 0;
  int column = 0;
  int column_span = 1;
  int row_span = 1;
  std::u32string text;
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
// the cells use) with the defined column widths `defined` (1/1200 inch;
// empty when not given) as grid lines no wider than the line width: empty
// rows left out, numbers right-aligned. kTooWide when they cannot fit.
GridOutcome LayoutGrid(const std::vector<GridCell>& cells, int rows, int columns,
                       const std::vector<int>& defined, const GridStyle& style,
                       std::vector<std::u32string>& lines);

// Reads the table that begins with `start` (a table start, or the first of
// the 6.0 column codes before one) from `source` with the decoder state
// `state` (standing after `start`), and lays it out.
TableGrid ReadTableGrid(const EventSource& source, DecoderState state, const DocumentEvent& start,
                        const GridStyle& style);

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
