// Search (key S, exact) and find (key F, letters in either case) on
// the rendered pages: the prompt, the matching and marking of rows, and the
// question asked after a match. The viewing loop carries the movement from
// page to page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/render/screen_page.h"
#include "viewer/shell/page_index.h"
#include "viewer/shell/view_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kEnterStringPrompt = "Enter String: ";
inline constexpr std::string_view kContinueLooking = "Continue looking? [Y]";
inline constexpr std::string_view kLooking = "Looking...";
// Characters of the search text, and of the text a row is searched in.
inline constexpr std::size_t kSearchTextMax = 80;
inline constexpr std::size_t kSearchedLineMax = 255;

// The pattern of a search: the text as typed, with the characters a reader
// cannot tell apart made one (SearchFold); for a find, its letters also
// folded to one case (FoldCase: a to z and the letters of the WordPerfect
// character sets, no locale).
std::u32string MakeSearchPattern(std::u32string_view text, bool ignore_case);

// The character `c` stands for in a search: the apostrophes and single
// quotation marks U+02BC, U+2018 and U+2019 are "'", the double quotation
// marks U+201C and U+201D are '"', the hyphens U+00AD, U+2010, U+2011,
// U+2012 and the minus sign U+2212 are '-'. Everything else is itself.
char32_t SearchFold(char32_t c);

// Matching rows of the rendered pages, with buffers kept from row to row.
// A row is its cells (grapheme cells referring to `graphemes`); it is
// searched as the code points of its cells, folded as the pattern is.
class PageSearcher {
 public:
  // S and F: the row with one blank before and after it (the whole at most
  // 255 code points; a find folds its letters as the pattern's) holds
  // `pattern`. An empty pattern matches nothing.
  bool RowMatches(std::u32string_view row, const Graphemes& graphemes, std::u32string_view pattern,
                  bool ignore_case);
  bool RowMatches(std::u32string_view row, std::u32string_view pattern, bool ignore_case) {
    return RowMatches(row, Graphemes::None(), pattern, ignore_case);
  }
  // / and ?: where `pattern` (folded) occurs in the row with its letters
  // folded, as [begin, end) column ranges from 0 covering the cells of the
  // matched characters, left to right, not overlapping. Valid until the
  // next call.
  const std::vector<std::pair<std::size_t, std::size_t>>& Matches(std::u32string_view row,
                                                                  const Graphemes& graphemes,
                                                                  std::u32string_view pattern);
  const std::vector<std::pair<std::size_t, std::size_t>>& Matches(std::u32string_view row,
                                                                  std::u32string_view pattern) {
    return Matches(row, Graphemes::None(), pattern);
  }
  // Matches(row, pattern) is not empty.
  bool Contains(std::u32string_view row, const Graphemes& graphemes, std::u32string_view pattern);
  bool Contains(std::u32string_view row, std::u32string_view pattern) {
    return Contains(row, Graphemes::None(), pattern);
  }

 private:
  std::u32string searched_;
  std::vector<std::uint16_t> columns_;  // of each code point of searched_
  std::vector<std::pair<std::size_t, std::size_t>> matches_;
};

// The prompt: "Enter String: " on the status line with `search_text`
// offered. False when the user escaped; an accepted entry replaces
// `search_text` (UTF-8).
bool EnterSearchText(ViewSurface& surface, std::string& search_text);

// The question after a match: Enter or Y answer yes; N, Q and Esc no; Left, Right and
// Ctrl-Left go to `scroll` (the viewer scrolls the page when lines are kept
// as stored, and ignores them otherwise); every other key asks again. A
// keyboard that is gone answers no.
bool ContinueLooking(ViewSurface& surface, const std::function<void(Command)>& scroll);

}  // namespace wp::quorvel
