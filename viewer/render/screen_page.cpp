/*
 * Keeps a page as a grid of cells and writes, marks and reads its rows, which count from 1. A cell
 * holds a code point, the tail of a wide character, or a number that refers to a text in a
 * Graphemes list. Such a number has meaning only with its own list, so rows that come with a list
 * have their graphemes added to the page's own. ClearPage must come before a page is filled again,
 * because the row writers leave the cells past their text as they were.
 */
#include "viewer/render/screen_page.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/charset.h"

namespace wp {
namespace {

// `text` cut to `limit` characters, UTF-8 sequences kept whole.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls before the lead byte of the
    // first character too many: "aéb" with limit 2 keeps 3 bytes.
    if ((byte & 0xC0) != 0x80) {
      if (characters == limit) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

}  // namespace

Graphemes::Graphemes() {
  points_.reserve(256);
  starts_.reserve(64);
  // Grapheme k runs from starts_[k] to starts_[k + 1], so this leading 0 must stay, even after
  // Clear.
  starts_.push_back(0);
}

const Graphemes& Graphemes::None() {
  static const Graphemes none;
  return none;
}

// Numbers are given out again from the first, so cells that refer to this list must be dropped
// along with it.
void Graphemes::Clear() {
  points_.clear();
  starts_.resize(1);
}

char32_t Graphemes::Add(std::u32string_view text) {
  text = text.substr(0, kGraphemeMax);
  // A lone code point is its own cell, unless its value falls among the grapheme numbers and would
  // be taken for a reference.
  if (text.size() == 1 && !IsGraphemeCell(text[0])) return text[0];
  points_.insert(points_.end(), text.begin(), text.end());
  starts_.push_back(static_cast<std::uint32_t>(points_.size()));
  // The new end is already in starts_, so the first grapheme finds a size of 2 and gets
  // kFirstGraphemeCell + 0.
  return kFirstGraphemeCell + static_cast<char32_t>(starts_.size() - 2);
}

// Returns the cell to store in place of `cell`, as the number may change. The mark is dropped when
// the grapheme is full or its number is unknown.
char32_t Graphemes::Extend(char32_t cell, char32_t mark) {
  if (!IsGraphemeCell(cell)) {
    const char32_t pair[2] = {cell == kWideTail ? U' ' : cell, mark};
    return Add(std::u32string_view(pair, 2));
  }
  const std::u32string_view text = Text(cell);
  if (text.empty() || text.size() >= kGraphemeMax) return cell;
  if (cell - kFirstGraphemeCell + 2 == starts_.size()) {
    // The last grapheme grows in place: marks follow their letter.
    points_.push_back(mark);
    starts_.back() = static_cast<std::uint32_t>(points_.size());
    return cell;
  }
  // An older grapheme has others stored behind it, so a longer copy goes to the end under a new
  // number. It is built in a local array because Add may move the storage that `text` points into.
  std::array<char32_t, kGraphemeMax> longer{};
  std::copy(text.begin(), text.end(), longer.begin());
  longer[text.size()] = mark;
  return Add(std::u32string_view(longer.data(), text.size() + 1));
}

std::u32string_view Graphemes::Text(char32_t cell) const {
  if (!IsGraphemeCell(cell)) return {};
  const std::size_t k = cell - kFirstGraphemeCell;
  if (k + 1 >= starts_.size()) return {};
  return std::u32string_view(points_.data() + starts_[k], starts_[k + 1] - starts_[k]);
}

// Each grapheme is added to `to_list` and its cell renumbered; a number unknown to `from_list`
// becomes U+FFFD. The lists must be different objects, since Add grows one while reading text held
// by the other.
void CopyCells(const char32_t* from, std::size_t count, const Graphemes& from_list, char32_t* to,
               Graphemes& to_list) {
  if (from_list.empty()) {
    std::copy_n(from, count, to);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = from[i];
    if (!IsGraphemeCell(c)) {
      to[i] = c;
    } else {
      const std::u32string_view text = from_list.Text(c);
      to[i] = text.empty() ? U'\uFFFD' : to_list.Add(text);
    }
  }
}

void AppendCellText(char32_t cell, const Graphemes& list, std::u32string& out) {
  if (cell == kWideTail) return;
  if (IsGraphemeCell(cell)) {
    const std::u32string_view text = list.Text(cell);
    if (text.empty()) {
      out.push_back(U'\uFFFD');
    } else {
      out.append(text);
    }
    return;
  }
  out.push_back(cell);
}

ScreenPage::ScreenPage(int rows, int width, std::uint8_t attribute)
    : rows_(std::clamp(rows, 1, kMaxScreenRows)), width_(std::clamp(width, 1, kMaxPageWidth)) {
  const std::size_t cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(width_);
  chars_.assign(cells, U' ');
  attributes_.assign(cells, attribute);
  emphasis_.assign(cells, 0);
  // A UTF-8 character takes at most four bytes, so a title or label of full length fits the room
  // reserved.
  title_.reserve(4 * kPageTitleLength);
  label_.reserve(4 * kPageLabelLength);
}

void ScreenPage::SetTitle(std::string_view title) {
  title_ = CutUtf8(title, kPageTitleLength);
}

void ScreenPage::SetLabel(std::string_view label) {
  label_ = CutUtf8(label, kPageLabelLength);
}

namespace {

// Fills `cells` with blanks: one written, then copied over the rest in
// doubling blocks (a plain loop over 32-bit cells is far slower).
void FillBlank(std::vector<char32_t>& cells) {
  if (cells.empty()) return;
  cells[0] = U' ';
  std::size_t done = 1;
  while (done < cells.size()) {
    // A block is never longer than the part already filled, so the ranges do not overlap, as
    // memcpy requires: for 10 cells `done` goes 1, 2, 4, 8, 10.
    const std::size_t n = std::min(done, cells.size() - done);
    std::memcpy(cells.data() + done, cells.data(), n * sizeof(char32_t));
    done += n;
  }
}

}  // namespace

void ClearPage(ScreenPage& page, std::uint8_t attribute) {
  FillBlank(page.chars_);
  std::fill(page.attributes_.begin(), page.attributes_.end(), attribute);
  std::fill(page.emphasis_.begin(), page.emphasis_.end(), std::uint8_t{0});
  page.graphemes_.Clear();
  page.title_.clear();
  page.label_.clear();
}

// A row outside the page writes nothing but still advances `row`, so the caller's count goes on.
// Cells are copied unchanged, so `text` must not hold grapheme cells of another list.
void WriteRow(ScreenPage& page, std::u32string_view text, int& row) {
  if (row >= 1 && row <= page.rows_) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(page.width_));
    std::copy_n(text.begin(), n, page.chars_.begin() + page.Index(row, 1));
  }
  ++row;
}

void WriteRow(ScreenPage& page, std::u32string_view text,
              std::basic_string_view<std::uint8_t> marks, int& row) {
  if (row >= 1 && row <= page.rows_) {
    const std::size_t n = std::min(marks.size(), static_cast<std::size_t>(page.width_));
    std::copy_n(marks.begin(), n, page.emphasis_.begin() + page.Index(row, 1));
  }
  WriteRow(page, text, row);
}

void WriteRow(ScreenPage& page, std::u32string_view text,
              std::basic_string_view<std::uint8_t> marks, const Graphemes& graphemes, int& row) {
  if (graphemes.empty()) {
    WriteRow(page, text, marks, row);
    return;
  }
  if (row >= 1 && row <= page.rows_) {
    const std::size_t width = static_cast<std::size_t>(page.width_);
    const std::size_t n = std::min(marks.size(), width);
    std::copy_n(marks.begin(), n, page.emphasis_.begin() + page.Index(row, 1));
    CopyCells(text.data(), std::min(text.size(), width), graphemes,
              page.chars_.data() + page.Index(row, 1), page.graphemes_);
  }
  ++row;
}

// Copies characters and emphasis over the whole source width, blanks included, but not the
// attributes. A source row outside its page leaves the target row untouched and still counts it.
void CopyRow(const ScreenPage& from, int from_row, ScreenPage& to, int& to_row) {
  if (from_row < 1 || from_row > from.rows_) {
    ++to_row;
    return;
  }
  const std::size_t at = from.Index(from_row, 1);
  const auto n = static_cast<std::size_t>(from.width_);
  WriteRow(to, std::u32string_view(from.chars_.data() + at, n),
           std::basic_string_view<std::uint8_t>(from.emphasis_.data() + at, n), from.graphemes_,
           to_row);
}

void CellsText(std::u32string_view cells, const Graphemes& graphemes, std::u32string& text,
               std::vector<std::uint16_t>& columns) {
  text.clear();
  columns.clear();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    AppendCellText(cells[i], graphemes, text);
    // Gives the code points just added the index of their cell; a wide tail adds none. The cells
    // "a", a wide character, its tail and "e" with a mark give 0, 1, 3, 3.
    columns.resize(text.size(), static_cast<std::uint16_t>(i));
  }
}

std::u32string RowCodePoints(const ScreenPage& page, int row) {
  std::u32string text;
  for (const char32_t c : ReadRow(page, row)) AppendCellText(c, page.graphemes(), text);
  return text;
}

std::basic_string_view<std::uint8_t> ReadMarks(const ScreenPage& page, int row) {
  if (row < 1 || row > page.rows_) return {};
  return std::basic_string_view<std::uint8_t>(page.emphasis_.data() + page.Index(row, 1),
                                              static_cast<std::size_t>(page.width_));
}

void WriteRowCp437(ScreenPage& page, std::string_view text, int& row) {
  std::array<char32_t, kMaxPageWidth> converted{};
  const std::size_t n = std::min(text.size(), converted.size());
  for (std::size_t i = 0; i < n; ++i) {
    converted[i] = Cp437ToUnicode(static_cast<std::uint8_t>(text[i]));
  }
  WriteRow(page, std::u32string_view(converted.data(), n), row);
}

// The view spans the full width, trailing blanks included, and points into the page, so later
// writes show through it.
std::u32string_view ReadRow(const ScreenPage& page, int row) {
  if (row < 1 || row > page.rows_) return {};
  return std::u32string_view(page.chars_.data() + page.Index(row, 1),
                             static_cast<std::size_t>(page.width_));
}

// Changes only the cells that `text` covers, and leaves their emphasis as it was.
void MarkRow(ScreenPage& page, int row, std::u32string_view text, std::uint8_t attribute) {
  if (row < 1 || row > page.rows_) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(page.width_));
  const std::size_t at = page.Index(row, 1);
  std::copy_n(text.begin(), n, page.chars_.begin() + at);
  std::fill_n(page.attributes_.begin() + at, n, attribute);
}

// `begin` and `end` count cells from 0, `end` excluded: on a page 80 wide, 78 to 90 sets cells 78
// and 79.
void MarkCells(ScreenPage& page, int row, std::size_t begin, std::size_t end,
               std::uint8_t attribute) {
  if (row < 1 || row > page.rows_) return;
  end = std::min(end, static_cast<std::size_t>(page.width_));
  if (begin >= end) return;
  std::fill(page.attributes_.begin() + static_cast<std::ptrdiff_t>(page.Index(row, 1) + begin),
            page.attributes_.begin() + static_cast<std::ptrdiff_t>(page.Index(row, 1) + end),
            attribute);
}

// Encodes each value as a code point, so the text must hold no grapheme cells or wide tails; the
// overload below resolves those.
void AppendTrimmedUtf8(std::u32string_view text, std::string& out) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == U' ') --end;
  for (std::size_t i = 0; i < end; ++i) AppendUtf8(out, text[i]);
}

void AppendTrimmedUtf8(std::u32string_view cells, const Graphemes& graphemes, std::string& out) {
  std::size_t end = cells.size();
  while (end > 0 && cells[end - 1] == U' ') --end;
  for (std::size_t i = 0; i < end; ++i) {
    const char32_t c = cells[i];
    if (c == kWideTail) continue;
    if (IsGraphemeCell(c)) {
      const std::u32string_view text = graphemes.Text(c);
      if (text.empty()) AppendUtf8(out, U'\uFFFD');
      for (const char32_t p : text) AppendUtf8(out, p);
    } else {
      AppendUtf8(out, c);
    }
  }
}

void AppendRowUtf8(const ScreenPage& page, int row, std::string& out) {
  AppendTrimmedUtf8(ReadRow(page, row), page.graphemes(), out);
}

}  // namespace wp
