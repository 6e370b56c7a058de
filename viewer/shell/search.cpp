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

bool PageSearcher::SearchPage(ScreenPage& page, int text_rows, std::u32string_view pattern,
                              bool ignore_case, std::uint8_t mark_attribute) {
  if (pattern.empty()) return false;
  bool found = false;
  const int last = std::min(text_rows, page.rows());
  for (int r = 1; r <= last; ++r) {
    line_.assign(ReadRow(page, r));
    searched_.assign(1, U' ');
    searched_ += line_;
    searched_.push_back(U' ');
    if (searched_.size() > kSearchedLineMax) searched_.resize(kSearchedLineMax);
    if (ignore_case) {
      std::transform(searched_.begin(), searched_.end(), searched_.begin(), FoldCase);
    }
    if (searched_.find(pattern) == std::u32string::npos) continue;
    MarkRow(page, r, line_, mark_attribute);
    found = true;
  }
  return found;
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
        return false;
      case KeyCode::kChar:
        if (key.IsLetter('Y')) return true;
        if (key.IsLetter('N')) return false;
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
