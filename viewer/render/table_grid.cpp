#include "viewer/render/table_grid.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "viewer/render/renderer.h"
#include "viewer/render/tables.h"

namespace wp {
namespace {

// A page of text is about 6.5 inches wide: a table defined that wide fills
// the line, a narrower one takes its share.
constexpr int kFullWidth = 7800;
// Columns are not made narrower than this (or than their longest word, if
// shorter) before a table counts as too wide for the line.
constexpr int kNarrowestColumn = 6;

constexpr std::u32string_view kMergeLine = U"**Merge Command";

// The lines of a cell's text, appended to `text` with their stretches to
// `out`: spaces gathered, blank lines at either end left out. Returns how
// many there are.
std::size_t Paragraphs(std::u32string_view cell, std::u32string& text,
                       std::vector<GridPiece>& out) {
  const std::size_t first = out.size();
  std::size_t begin = text.size();
  const auto close = [&] {
    while (text.size() > begin && text.back() == U' ') text.pop_back();
    out.push_back({begin, text.size() - begin});
    begin = text.size();
  };
  for (const char32_t c : cell) {
    if (c == U'\n') {
      close();
    } else if (c != U' ' || (text.size() > begin && text.back() != U' ')) {
      text.push_back(c);
    }
  }
  close();
  while (out.size() > first && out.back().length == 0) out.pop_back();
  std::size_t lead = first;
  while (lead < out.size() && out[lead].length == 0) ++lead;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(first),
            out.begin() + static_cast<std::ptrdiff_t>(lead));
  return out.size() - first;
}

std::u32string_view View(std::u32string_view text, GridPiece piece) {
  return text.substr(piece.begin, piece.length);
}

// A number: digits with separators, signs, a percent or currency sign.
bool IsNumber(std::u32string_view text, std::span<const GridPiece> paragraphs) {
  if (paragraphs.size() != 1) return false;
  bool digit = false;
  for (const char32_t c : View(text, paragraphs[0])) {
    if (c >= U'0' && c <= U'9') {
      digit = true;
    } else if (std::u32string_view(U" .,-+%$()\u20AC\u00A3\u00A5").find(c) ==
               std::u32string_view::npos) {
      return false;
    }
  }
  return digit;
}

int LongestWord(std::u32string_view text, std::span<const GridPiece> paragraphs) {
  int longest = 0;
  for (const GridPiece& p : paragraphs) {
    int run = 0;
    for (const char32_t c : View(text, p)) {
      run = c == U' ' ? 0 : run + 1;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

int LongestLine(std::span<const GridPiece> paragraphs) {
  int longest = 0;
  for (const GridPiece& p : paragraphs) longest = std::max(longest, static_cast<int>(p.length));
  return longest;
}

// Wraps `paragraphs` of `text` at word boundaries within `width` columns
// (a word longer than that is cut), appending the lines to `lines`.
// Returns how many there are.
std::size_t Wrap(std::u32string_view text, std::span<const GridPiece> paragraphs, int width,
                 std::vector<GridPiece>& lines) {
  const std::size_t first = lines.size();
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  for (const GridPiece& p : paragraphs) {
    std::u32string_view rest = View(text, p);
    std::size_t at = p.begin;  // where `rest` begins
    if (rest.empty()) lines.push_back({at, 0});
    while (!rest.empty()) {
      if (rest.size() <= w) {
        lines.push_back({at, rest.size()});
        break;
      }
      std::size_t cut = rest.rfind(U' ', w);
      std::size_t next = cut + 1;
      if (cut == std::u32string_view::npos || cut == 0) {
        cut = w;
        next = w;
      }
      lines.push_back({at, cut});
      rest.remove_prefix(next);
      at += next;
      while (!rest.empty() && rest.front() == U' ') {
        rest.remove_prefix(1);
        ++at;
      }
    }
  }
  return lines.size() - first;
}

// A rule character joining the directions given.
char32_t Joint(bool up, bool down, bool left, bool right, bool ascii) {
  const bool vertical = up || down;
  const bool horizontal = left || right;
  if (ascii) return vertical && horizontal ? U'+' : horizontal ? U'-' : vertical ? U'|' : U' ';
  const int key = (up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) | (right ? 1 : 0);
  static constexpr char32_t kJoints[16] = {
      U' ',      U'\u2500', U'\u2500', U'\u2500',   // -, right, left, left+right
      U'\u2502', U'\u250C', U'\u2510', U'\u252C',   // down ...
      U'\u2502', U'\u2514', U'\u2518', U'\u2534',   // up ...
      U'\u2502', U'\u251C', U'\u2524', U'\u253C'};  // up+down ...
  return kJoints[key];
}

}  // namespace

GridOutcome LayoutGrid(const std::vector<GridCell>& cells, std::u32string_view cell_text, int rows,
                       int columns, const std::vector<int>& defined, const GridStyle& style,
                       GridWork& work, GridLines& lines) {
  lines.clear();
  for (const GridCell& c : cells) columns = std::max(columns, c.column + c.column_span);
  if (cells.empty() || rows <= 0 || columns <= 0) return GridOutcome::kGrid;
  // Only cells with text take a place: the places of empty cells stay
  // blank, without rules between them.
  std::u32string& text = work.paragraph_text;
  std::vector<GridPiece>& paragraphs = work.paragraphs;
  std::vector<GridPlaced>& placed = work.placed;
  text.clear();
  paragraphs.clear();
  placed.clear();
  for (const GridCell& c : cells) {
    const std::size_t first = paragraphs.size();
    const std::size_t count = Paragraphs(View(cell_text, c.text), text, paragraphs);
    if (count == 0) continue;
    GridPlaced p;
    p.first = c.column;  // logical until the display columns are known
    p.last = c.column + c.column_span;
    p.row = c.row;
    p.row_span = std::max(1, c.row_span);
    p.paragraph_first = first;
    p.paragraph_count = count;
    placed.push_back(p);
  }
  if (placed.empty()) return GridOutcome::kGrid;
  const auto paragraphs_of = [&](const GridPlaced& p) {
    return std::span<const GridPiece>(paragraphs).subspan(p.paragraph_first, p.paragraph_count);
  };
  // Display columns: the stretches between the places where a cell begins
  // or ends (columns that every cell spans over are joined).
  // Empty cells of rows that are shown keep their columns (a form's empty
  // column stays), blank.
  std::vector<char>& shown_row = work.shown_row;
  shown_row.assign(static_cast<std::size_t>(rows), 0);
  for (const GridPlaced& p : placed) shown_row[static_cast<std::size_t>(p.row)] = 1;
  std::vector<int>& bounds = work.bounds;
  bounds.clear();
  for (const GridCell& c : cells) {
    if (!shown_row[static_cast<std::size_t>(c.row)]) continue;
    bounds.push_back(c.column);
    bounds.push_back(c.column + c.column_span);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  const int k = static_cast<int>(bounds.size()) - 1;
  const auto display = [&](int logical) {
    return static_cast<int>(std::lower_bound(bounds.begin(), bounds.end(), logical) -
                            bounds.begin());
  };
  std::vector<char>& kept = work.kept;
  kept.assign(static_cast<std::size_t>(rows), 0);
  for (GridPlaced& p : placed) {
    p.first = display(p.first);
    p.last = display(p.last);
    p.number = IsNumber(text, paragraphs_of(p));
    kept[static_cast<std::size_t>(p.row)] = 1;
  }

  // Widths: what the content needs, or the defined widths scaled.
  const int room = style.line_width - (3 * k + 1);
  if (room < k) return GridOutcome::kTooWide;
  std::vector<int>& natural = work.natural;
  std::vector<int>& word = work.word;
  natural.assign(static_cast<std::size_t>(k), 1);
  word.assign(static_cast<std::size_t>(k), 1);
  for (const GridPlaced& p : placed) {
    if (p.last - p.first != 1) continue;
    const auto j = static_cast<std::size_t>(p.first);
    natural[j] = std::max(natural[j], LongestLine(paragraphs_of(p)));
    word[j] = std::max(word[j], LongestWord(text, paragraphs_of(p)));
  }
  // A cell over several columns keeps its longest word whole too: the
  // last of its columns takes what the others leave.
  for (const GridPlaced& p : placed) {
    if (p.last - p.first < 2) continue;
    int others = 3 * (p.last - p.first - 1);
    for (int j = p.first; j < p.last - 1; ++j) others += word[static_cast<std::size_t>(j)];
    auto& last = word[static_cast<std::size_t>(p.last) - 1];
    last = std::max(last, LongestWord(text, paragraphs_of(p)) - others);
    auto& wide = natural[static_cast<std::size_t>(p.last) - 1];
    wide = std::max(wide, last);
  }
  std::vector<int>& width = work.width;
  width = natural;
  if (static_cast<int>(defined.size()) >= bounds.back()) {
    const long long total =
        std::accumulate(defined.begin() + bounds.front(), defined.begin() + bounds.back(), 0LL);
    if (total > 0) {
      const long long scale = std::max<long long>(total, kFullWidth);
      for (int j = 0; j < k; ++j) {
        long long sum = 0;
        for (int c = bounds[static_cast<std::size_t>(j)];
             c < bounds[static_cast<std::size_t>(j) + 1]; ++c) {
          sum += defined[static_cast<std::size_t>(c)];
        }
        const auto scaled = static_cast<int>((sum * room + scale / 2) / scale);
        width[static_cast<std::size_t>(j)] =
            std::max({scaled, word[static_cast<std::size_t>(j)], 1});
      }
    }
  }
  // Too wide: narrowed first down to the longest words, then down to the
  // narrowest column.
  int sum = std::accumulate(width.begin(), width.end(), 0);
  for (const bool to_words : {true, false}) {
    while (sum > room) {
      int best = -1;
      int most = 0;
      for (int j = 0; j < k; ++j) {
        const auto u = static_cast<std::size_t>(j);
        const int floor = to_words ? word[u] : std::min(word[u], kNarrowestColumn);
        if (width[u] - floor > most) {
          most = width[u] - floor;
          best = j;
        }
      }
      if (best < 0) break;
      --width[static_cast<std::size_t>(best)];
      --sum;
    }
  }
  if (sum > room) return GridOutcome::kTooWide;

  // Where each column's text and rules stand on a line.
  std::vector<int>& left = work.left;  // of the rule before column j
  left.assign(static_cast<std::size_t>(k) + 1, 0);
  for (int j = 0; j < k; ++j) {
    left[static_cast<std::size_t>(j) + 1] =
        left[static_cast<std::size_t>(j)] + width[static_cast<std::size_t>(j)] + 3;
  }
  const int line_length = left[static_cast<std::size_t>(k)] + 1;
  // Which cell covers each display column of each row (a cell of rows
  // below its first covers them too); -1: none.
  std::vector<int>& owner = work.owner;
  owner.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(k), -1);
  const auto at = [&](int r, int j) -> int& {
    return owner[static_cast<std::size_t>(r) * static_cast<std::size_t>(k) +
                 static_cast<std::size_t>(j)];
  };
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const GridPlaced& p = placed[i];
    for (int r = p.row; r < std::min(rows, p.row + p.row_span); ++r) {
      for (int j = p.first; j < p.last; ++j) at(r, j) = static_cast<int>(i);
    }
  }
  // Two places hold the same cell, or are both blank.
  const auto same = [&](int r1, int j1, int r2, int j2) { return at(r1, j1) == at(r2, j2); };
  const auto edge = [&](int r, int j) { return j == 0 || j == k || !same(r, j - 1, r, j); };
  // The rule between kept rows `above` and `below` (-1: none).
  std::u32string& out = lines.text;
  const auto rule = [&](int above, int below) {
    const std::size_t base = out.size();
    out.append(static_cast<std::size_t>(line_length), U' ');
    char32_t* line = out.data() + base;
    std::vector<char>& across = work.across;
    across.assign(static_cast<std::size_t>(k), 0);
    for (int j = 0; j < k; ++j) {
      across[static_cast<std::size_t>(j)] =
          above < 0 || below < 0 || !same(above, j, below, j) ? 1 : 0;
      if (!across[static_cast<std::size_t>(j)]) continue;
      for (int x = left[static_cast<std::size_t>(j)] + 1; x < left[static_cast<std::size_t>(j) + 1];
           ++x) {
        line[static_cast<std::size_t>(x)] = Joint(false, false, true, true, style.ascii);
      }
    }
    for (int j = 0; j <= k; ++j) {
      const bool up = above >= 0 && edge(above, j);
      const bool down = below >= 0 && edge(below, j);
      const bool l = j > 0 && across[static_cast<std::size_t>(j) - 1] != 0;
      const bool r = j < k && across[static_cast<std::size_t>(j)] != 0;
      line[static_cast<std::size_t>(left[static_cast<std::size_t>(j)])] =
          Joint(up, down, l, r, style.ascii);
    }
    lines.ends.push_back(out.size());
  };

  int above = -1;
  for (int r = 0; r < rows; ++r) {
    if (!kept[static_cast<std::size_t>(r)]) continue;
    rule(above, r);
    // The text of the cells that begin in this row, wrapped.
    std::vector<GridPiece>& wrapped = work.wrapped;
    std::vector<GridWork::RowCell>& row_cells = work.row_cells;
    wrapped.clear();
    row_cells.clear();
    std::size_t height = 1;
    for (const GridPlaced& p : placed) {
      if (p.row != r) continue;
      const int inner =
          left[static_cast<std::size_t>(p.last)] - left[static_cast<std::size_t>(p.first)] - 3;
      const std::size_t first = wrapped.size();
      const std::size_t count = Wrap(text, paragraphs_of(p), inner, wrapped);
      row_cells.push_back({&p, first, count});
      height = std::max(height, count);
    }
    for (std::size_t n = 0; n < height; ++n) {
      const std::size_t base = out.size();
      out.append(static_cast<std::size_t>(line_length), U' ');
      char32_t* line = out.data() + base;
      for (int j = 0; j <= k; ++j) {
        if (edge(r, j))
          line[static_cast<std::size_t>(left[static_cast<std::size_t>(j)])] =
              Joint(true, true, false, false, style.ascii);
      }
      for (const GridWork::RowCell& cell : row_cells) {
        if (n >= cell.count) continue;
        const GridPlaced* p = cell.cell;
        const std::u32string_view piece = View(text, wrapped[cell.first + n]);
        const int inner =
            left[static_cast<std::size_t>(p->last)] - left[static_cast<std::size_t>(p->first)] - 3;
        const int lead = p->number ? inner - static_cast<int>(piece.size()) : 0;
        const int x = left[static_cast<std::size_t>(p->first)] + 2 + std::max(lead, 0);
        std::copy(piece.begin(), piece.end(), line + x);
      }
      while (out.size() > base && out.back() == U' ') out.pop_back();
      lines.ends.push_back(out.size());
    }
    above = r;
  }
  rule(above, -1);
  return GridOutcome::kGrid;
}

void ReadTableGrid(const EventSource& source, DecoderState state, const DocumentEvent& start,
                   const GridStyle& style, TableGrid& grid) {
  grid.outcome = GridOutcome::kList;
  grid.lines.clear();
  grid.end = 0;
  grid.page_ends = 0;
  grid.state_after = DecoderState{};
  grid.hidden_depth = 0;
  grid.skip_depth = 0;
  grid.ran_out = false;
  GridWork& work = grid.work;
  std::vector<int>& defined = work.defined;
  defined.clear();
  int columns = 0;
  const auto next = [&](DocumentEvent& e) {
    return (style.wp6 ? NextWp6Event(source, state, e) : NextWp5Event(source, state, e)) ==
           DecodeStatus::kEvent;
  };
  DocumentEvent e = start;
  if (start.kind == EventKind::kTableColumn) {
    // The column codes, then the table's start.
    defined.push_back(start.value);
    for (;;) {
      if (!next(e)) {
        grid.ran_out = true;
        grid.outcome = GridOutcome::kNotTable;
        return;
      }
      if (e.kind == EventKind::kTableStart) break;
      if (e.kind != EventKind::kTableColumn) {
        grid.outcome = GridOutcome::kNotTable;
        return;
      }
      if (defined.size() < kGridMaxCells) defined.push_back(e.value);
    }
    columns = static_cast<int>(defined.size());
  } else if (start.value > 0) {
    columns = start.value;
    const std::uint64_t from = start.text_begin;
    if (from >= source.base && start.text_end <= source.base + source.bytes.size()) {
      const ByteSpan widths = source.bytes.subspan(static_cast<std::size_t>(from - source.base),
                                                   static_cast<std::size_t>(start.text_end - from));
      for (int j = 0; j < columns; ++j)
        defined.push_back(TableColumnWidth(widths, static_cast<std::size_t>(j)));
    }
  }
  if (std::any_of(defined.begin(), defined.end(), [](int w) { return w <= 0; })) defined.clear();

  std::vector<GridCell>& cells = work.cells;
  std::vector<int>& busy = work.busy;  // by column: the first row no longer covered from above
  std::u32string& cell_text = work.cell_text;
  cells.clear();
  busy.clear();
  cell_text.clear();
  int row = -1;
  int column = 0;
  bool implicit = false;  // the open cell is the one a row code began, still empty
  int hidden = 0;
  int skip = 0;
  const auto open_cell = [&](const DocumentEvent& code, bool from_row) {
    if (row < 0) row = 0;
    GridCell c;
    c.row = row;
    c.column_span = std::clamp(code.value, 1, static_cast<int>(kGridMaxCells));
    c.row_span = std::clamp(code.value2, 1, static_cast<int>(kGridMaxCells));
    if (!from_row && implicit && !style.wp6 && !cells.empty()) {
      // 5.x: a cell code right after its row's code begins the row's
      // first cell (a 6.0 row code begins that cell itself).
      const GridCell& taken = cells.back();
      column = taken.column;
      for (int j = column; j < column + taken.column_span; ++j) {
        busy[static_cast<std::size_t>(j)] = row;
      }
      cell_text.resize(taken.text.begin);
      cells.pop_back();
    }
    while (column < static_cast<int>(busy.size()) && busy[static_cast<std::size_t>(column)] > row)
      ++column;
    c.column = column;
    column += c.column_span;
    if (static_cast<int>(busy.size()) < column) busy.resize(static_cast<std::size_t>(column), 0);
    for (int j = c.column; j < column; ++j) busy[static_cast<std::size_t>(j)] = row + c.row_span;
    c.text.begin = cell_text.size();
    cells.push_back(c);
    implicit = from_row;
  };
  const auto put = [&](std::u32string_view text) {
    if (hidden > 0 || skip > 0 || cells.empty()) return;
    cell_text.append(text);
    cells.back().text.length += text.size();
    if (!text.empty()) implicit = false;
  };
  for (;;) {
    if (!next(e)) {
      grid.ran_out = true;
      return;
    }
    if (e.at - start.at > kGridMaxBytes || cells.size() > kGridMaxCells) return;
    switch (e.kind) {
      case EventKind::kTableRow:
        skip = 0;
        ++row;
        column = 0;
        open_cell(e, true);
        if ((e.flags & event_flag::kEndsPage) != 0) ++grid.page_ends;
        break;
      case EventKind::kTableCell:
        skip = 0;
        open_cell(e, false);
        break;
      case EventKind::kTableEnd:
        skip = 0;
        if ((e.flags & event_flag::kEndsPage) != 0) ++grid.page_ends;
        grid.end = e.at + e.length;
        grid.state_after = state;
        grid.hidden_depth = static_cast<std::int16_t>(hidden);
        grid.skip_depth = static_cast<std::int16_t>(skip);
        grid.outcome =
            LayoutGrid(cells, cell_text, row + 1, columns, defined, style, work, grid.lines);
        return;
      case EventKind::kText:
        put(std::u32string_view(&e.ch, 1));
        break;
      case EventKind::kSpace:
        put(U" ");
        break;
      case EventKind::kHyphen:
        if ((e.flags & event_flag::kHard) != 0) put(U"-");
        break;
      case EventKind::kAlign:
        if (e.align != Align::kCentre) put(U" ");
        break;
      case EventKind::kSoftLineEnd:
        if ((e.flags & event_flag::kJoins) == 0) put(U" ");
        if ((e.flags & event_flag::kEndsPage) != 0) ++grid.page_ends;
        break;
      case EventKind::kHardLineEnd:
        for (int n = 0; n < std::clamp(e.value, 1, 2); ++n) put(U"\n");
        if ((e.flags & event_flag::kEndsPage) != 0) ++grid.page_ends;
        break;
      case EventKind::kHardPageEnd:
        put(U"\n");
        ++grid.page_ends;
        break;
      case EventKind::kSoftPageEnd:
        ++grid.page_ends;
        break;
      case EventKind::kHiddenStart:
        ++hidden;
        break;
      case EventKind::kHiddenEnd:
        hidden = std::max(hidden - 1, 0);
        break;
      case EventKind::kSkipStart:
        ++skip;
        break;
      case EventKind::kSkipEnd:
        skip = std::max(skip - 1, 0);
        break;
      case EventKind::kMerge:
        put(U"\n");
        put(kMergeLine);
        put(U"\n");
        break;
      case EventKind::kGraphicLine:
        if (style.wp6) {
          put(U"\n**LINE HERE**\n");
        } else if (e.value <= 1) {
          put(e.value == 0 ? U"\n**  Horizontal Line  **\n" : U"\n**  Vertical Line  **\n");
        }
        break;
      case EventKind::kComment:
      case EventKind::kSectionStart:
      case EventKind::kSectionEnd:
        // Shown, a header or comment in a cell needs the list form.
        if (style.show_sections) return;
        break;
      case EventKind::kAttributeOn:
      case EventKind::kAttributeOff:
      case EventKind::kFormat:
      case EventKind::kUnknown:
      case EventKind::kColumns:
      case EventKind::kTableColumn:
        break;
      default:
        // Notes, boxes, a table in a cell, page numbers, inserted text, the
        // document's end: the list form shows them.
        return;
    }
  }
}

namespace {

// The table of `start` read again from the input, from stream offset
// `stream_at` on, as far as a table may reach: positions in `grid` are then
// moved back to those of `source`.
void ReadFromInput(Renderer& r, const DocumentEvent& start, const DecoderState& state,
                   std::uint64_t stream_at, const GridStyle& style, TableGrid& grid) {
  ByteReader* reader = r.source().reader;
  if (reader == nullptr || !reader->Seek(stream_at)) return;
  std::uint64_t reach = kGridMaxBytes + 1;
  const StreamWindow& w = r.window();
  // Piped input: not into the next document.
  if (w.piped && w.next_document_found && w.next_document_offset > stream_at) {
    reach = std::min(reach, w.next_document_offset - stream_at);
  }
  std::vector<std::uint8_t>& buffer = r.grid_bytes;
  buffer.resize(static_cast<std::size_t>(reach));
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::ptrdiff_t n = reader->Read(std::span(buffer).subspan(got));
    if (n < 0) return;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const EventSource input{ByteSpan(buffer.data(), got), stream_at, true};
  // Offsets of `source` move by `shift` to offsets of the input.
  const std::uint64_t shift = stream_at - start.at;
  DecoderState moved = state;
  moved.position += shift;
  DocumentEvent moved_start = start;
  moved_start.at += shift;
  if (moved_start.text_end != 0) {
    moved_start.text_begin += shift;
    moved_start.text_end += shift;
  }
  ReadTableGrid(input, moved, moved_start, style, grid);
  grid.end -= shift;
  grid.state_after.position -= shift;
}

}  // namespace

GridStep WriteTableGrid(Renderer& r, const EventSource& source, const DecoderState& state,
                        const DocumentEvent& start, std::optional<std::uint64_t> stream_at,
                        TableGrid& grid) {
  if (r.table.as_list)
    return start.kind == EventKind::kTableColumn ? GridStep::kPass : GridStep::kList;
  GridStyle style;
  style.line_width = r.LineWidth();
  style.ascii = r.settings().ascii_rules;
  style.wp6 = r.source().generation == Generation::kWp6;
  style.show_sections = r.settings().show_sections;
  ReadTableGrid(source, state, start, style, grid);
  if (grid.ran_out && stream_at) {
    ReadFromInput(r, start, state, *stream_at, style, grid);
  }
  switch (grid.outcome) {
    case GridOutcome::kNotTable:
      return GridStep::kPass;
    case GridOutcome::kList:
      if (start.kind != EventKind::kTableColumn) return GridStep::kList;
      r.table.as_list = true;
      return GridStep::kPass;
    case GridOutcome::kTooWide:
      r.EndLineIfAny();
      // The note and the start marker after it go on the same page.
      if (!r.HasRoom() || (r.settings().text_rows > 1 && r.row() >= r.settings().text_rows)) {
        return GridStep::kStay;
      }
      r.SetLine(kGridTooWideNote);
      r.WriteLine();
      if (start.kind == EventKind::kTableColumn) {
        r.table.as_list = true;
        return GridStep::kPass;
      }
      return GridStep::kList;
    case GridOutcome::kGrid:
      break;
  }
  r.EndLineIfAny();
  r.centre_next_line = false;
  auto& next = r.table.grid_line;
  while (next < static_cast<std::int32_t>(grid.lines.size())) {
    if (!r.HasRoom()) return GridStep::kStay;
    r.SetLine("");
    r.AppendText(grid.lines[static_cast<std::size_t>(next)]);
    r.WriteLine();
    ++next;
  }
  next = 0;
  for (int n = 0; n < grid.page_ends; ++n) r.CountPageEnd();
  return GridStep::kDone;
}

}  // namespace wp
