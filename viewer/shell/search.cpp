#include "viewer/shell/search.h"

#include <algorithm>

#include "formats/wp_unicode.h"
#include "viewer/shell/line_editor.h"

namespace wp::quorvel {

std::u32string MakeSearchPattern(std::u32string_view text, bool ignore_case) {
  std::u32string pattern(text);
  if (ignore_case) std::transform(pattern.begin(), pattern.end(), pattern.begin(), FoldCase);
  return pattern;
}

bool PageSearcher::RowMatches(std::u32string_view row, std::u32string_view pattern,
                              bool ignore_case) {
  if (pattern.empty()) return false;
  searched_.assign(1, U' ');
  searched_ += row;
  searched_.push_back(U' ');
  if (searched_.size() > kSearchedLineMax) searched_.resize(kSearchedLineMax);
  if (ignore_case) std::transform(searched_.begin(), searched_.end(), searched_.begin(), FoldCase);
  return searched_.find(pattern) != std::u32string::npos;
}

const std::vector<std::pair<std::size_t, std::size_t>>& PageSearcher::Matches(
    std::u32string_view row, std::u32string_view pattern) {
  matches_.clear();
  if (pattern.empty()) return matches_;
  searched_.assign(row);
  std::transform(searched_.begin(), searched_.end(), searched_.begin(), FoldCase);
  for (std::size_t at = searched_.find(pattern); at != std::u32string::npos;
       at = searched_.find(pattern, at + pattern.size())) {
    matches_.emplace_back(at, at + pattern.size());
  }
  return matches_;
}

bool PageSearcher::Contains(std::u32string_view row, std::u32string_view pattern) {
  if (pattern.empty()) return false;
  const char32_t first = pattern.front();
  if (first < 0x80) {
    // Most rows hold no character that folds to the pattern's first one;
    // they are passed without being folded. Letters beyond ASCII are left
    // to the full test.
    const bool may = std::any_of(row.begin(), row.end(), [first](char32_t c) {
      return c >= 0x80 || c == first || (c >= U'A' && c <= U'Z' && c + 32 == first);
    });
    if (!may) return false;
  }
  return !Matches(row, pattern).empty();
}

bool EnterSearchText(ViewSurface& surface, std::string& search_text) {
  surface.ClearStatus();
  return ReadString(surface, PromptPlace{1, 1, 60}, kEnterStringPrompt, search_text,
                    kSearchTextMax);
}

bool ContinueLooking(ViewSurface& surface, const std::function<void(Command)>& scroll) {
  const std::uint8_t attribute = surface.Resolve(kTextColours[kColourQuestion]);
  for (;;) {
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
