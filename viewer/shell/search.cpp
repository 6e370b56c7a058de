/*
 * Decides whether and where a row of a rendered page holds a search text, and asks the questions
 * that go with a search. Pattern and row are folded by the same functions before they are
 * compared, so a pattern must come from MakeSearchPattern with the same choice of case as the test
 * it is used in. PageSearcher reuses its buffers from row to row, which makes the result of one
 * call invalid at the next.
 */
#include "viewer/shell/search.h"

#include <algorithm>

#include "formats/wp_unicode.h"
#include "viewer/shell/line_editor.h"

namespace wp::quorvel {

namespace {

char32_t FoldBoth(char32_t c) {
  return FoldCase(SearchFold(c));
}

}  // namespace

char32_t SearchFold(char32_t c) {
  // 0xAD is the smallest character the switch changes, so plain ASCII returns here without
  // reaching it.
  if (c < 0xAD) return c;
  switch (c) {
    case 0x02BC:
    case 0x2018:
    case 0x2019:
      return U'\'';
    case 0x201C:
    case 0x201D:
      return U'"';
    case 0x00AD:
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2212:
      return U'-';
    default:
      return c;
  }
}

std::u32string MakeSearchPattern(std::u32string_view text, bool ignore_case) {
  std::u32string pattern(text);
  std::transform(pattern.begin(), pattern.end(), pattern.begin(),
                 ignore_case ? FoldBoth : SearchFold);
  return pattern;
}

bool PageSearcher::RowMatches(std::u32string_view row, const Graphemes& graphemes,
                              std::u32string_view pattern, bool ignore_case) {
  if (pattern.empty()) return false;
  CellsText(row, graphemes, searched_, columns_);
  // The blanks let a pattern typed with a blank at either end match a word at the edge of the row.
  // From here on columns_ no longer lines up with searched_, which is why this method gives only a
  // yes or no.
  searched_.insert(searched_.begin(), U' ');
  searched_.push_back(U' ');
  // The limit counts both blanks: a row of 254 code points grows to 256 and loses its closing
  // blank.
  if (searched_.size() > kSearchedLineMax) searched_.resize(kSearchedLineMax);
  std::transform(searched_.begin(), searched_.end(), searched_.begin(),
                 ignore_case ? FoldBoth : SearchFold);
  return searched_.find(pattern) != std::u32string::npos;
}

const std::vector<std::pair<std::size_t, std::size_t>>& PageSearcher::Matches(
    std::u32string_view row, const Graphemes& graphemes, std::u32string_view pattern) {
  matches_.clear();
  // The loop below advances by the pattern's size, so an empty pattern would match at the same
  // position for ever.
  if (pattern.empty()) return matches_;
  CellsText(row, graphemes, searched_, columns_);
  std::transform(searched_.begin(), searched_.end(), searched_.begin(), FoldBoth);
  for (std::size_t at = searched_.find(pattern); at != std::u32string::npos;
       at = searched_.find(pattern, at + pattern.size())) {
    // The cells of the first and the last character matched, a wide
    // character's second column with it.
    std::size_t end = std::size_t{columns_[at + pattern.size() - 1]} + 1;
    while (end < row.size() && row[end] == kWideTail) ++end;
    matches_.emplace_back(columns_[at], end);
  }
  return matches_;
}

bool PageSearcher::Contains(std::u32string_view row, const Graphemes& graphemes,
                            std::u32string_view pattern) {
  if (pattern.empty()) return false;
  const char32_t first = pattern.front();
  if (first < 0x80) {
    // Most rows hold no character that folds to the pattern's first one;
    // they are passed without being folded. Letters beyond ASCII are left
    // to the full test.
    const bool may = std::any_of(row.begin(), row.end(), [first](char32_t c) {
      // Adding 32 turns an ASCII capital into its small letter, 83 for S into 115 for s, which
      // fits a pattern folded to small letters.
      return c >= 0x80 || c == first || (c >= U'A' && c <= U'Z' && c + 32 == first);
    });
    if (!may) return false;
  }
  return !Matches(row, graphemes, pattern).empty();
}

bool EnterSearchText(ViewSurface& surface, std::string& search_text) {
  surface.ClearStatus();
  return ReadString(surface, PromptPlace{1, 1, 60}, kEnterStringPrompt, search_text,
                    kSearchTextMax);
}

bool ContinueLooking(ViewSurface& surface, const std::function<void(Command)>& scroll) {
  const std::uint8_t attribute = surface.Resolve(kTextColours[kColourQuestion]);
  for (;;) {
    // The question is written anew on each pass, since a scroll or a key without meaning leads
    // back here.
    surface.ClearStatus();
    surface.WriteStatus(kContinueLooking, attribute);
    const Key key = surface.ReadKey();
    switch (key.code) {
      case KeyCode::kEnter:
        return true;
      case KeyCode::kEndOfInput:
      case KeyCode::kEscape:
        return false;
      case KeyCode::kChar:
        if (key.IsLetter('Y')) return true;
        if (key.IsLetter('N') || key.IsLetter('Q')) return false;
        break;
      case KeyCode::kLeft:
        scroll(Command::kScrollLeft);
        break;
      case KeyCode::kRight:
        scroll(Command::kScrollRight);
        break;
      case KeyCode::kCtrlLeft:
        scroll(Command::kScrollHome);
        break;
      default:
        break;
    }
  }
}

}  // namespace wp::quorvel
