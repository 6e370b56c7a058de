#include "viewer/shell/line_editor.h"

#include <algorithm>
#include <charconv>

#include "formats/charset.h"

namespace wp::quorvel {
namespace {

bool IsWordChar(char32_t c) { return c != U' ' && c != U'\t'; }

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

int DigitsOf(int value) {
  int digits = value < 0 ? 2 : 1;
  for (long v = value < 0 ? -static_cast<long>(value) : value; v >= 10; v /= 10) ++digits;
  return digits;
}

}  // namespace

LineEdit::LineEdit(std::u32string_view initial, std::size_t max_length)
    : original_(initial.substr(0, max_length)), text_(original_), max_length_(max_length) {
  cursor_ = text_.size();
}

void LineEdit::InsertChar(char32_t c) {
  if (insert_ || cursor_ >= text_.size()) {
    if (text_.size() >= max_length_) {
      refused_ = true;
      return;
    }
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), c);
  } else {
    text_[cursor_] = c;
  }
  ++cursor_;
}

void LineEdit::WordLeft() {
  while (cursor_ > 0 && !IsWordChar(text_[cursor_ - 1])) --cursor_;
  while (cursor_ > 0 && IsWordChar(text_[cursor_ - 1])) --cursor_;
}

void LineEdit::WordRight() {
  while (cursor_ < text_.size() && IsWordChar(text_[cursor_])) ++cursor_;
  while (cursor_ < text_.size() && !IsWordChar(text_[cursor_])) ++cursor_;
}

void LineEdit::DeleteWordRight() {
  // The word under the cursor with the blanks after it; on blanks, the
  // blanks up to the next word.
  std::size_t end = cursor_;
  while (end < text_.size() && IsWordChar(text_[end])) ++end;
  while (end < text_.size() && !IsWordChar(text_[end])) ++end;
  text_.erase(cursor_, end - cursor_);
}

LineEdit::Outcome LineEdit::Feed(const Key& key) {
  refused_ = false;
  if (quick_prefix_) {
    quick_prefix_ = false;
    char32_t letter = key.ch;
    if (key.code == KeyCode::kChar && letter >= U'a' && letter <= U'z') letter -= 32;
    if (key.code != KeyCode::kCtrl && key.code != KeyCode::kChar) letter = 0;
    switch (letter) {
      case U'S':
        cursor_ = 0;
        break;
      case U'D':
        cursor_ = text_.size();
        break;
      case U'Y':
        text_.erase(cursor_);
        break;
      default:
        refused_ = true;
        break;
    }
    return Outcome::kEditing;
  }
  switch (key.code) {
    case KeyCode::kEnter:
      return Outcome::kAccepted;
    case KeyCode::kEscape:
    case KeyCode::kEndOfInput:
      return Outcome::kCancelled;
    case KeyCode::kChar:
      InsertChar(key.ch);
      return Outcome::kEditing;
    case KeyCode::kLeft:
      if (cursor_ > 0) --cursor_;
      return Outcome::kEditing;
    case KeyCode::kRight:
      if (cursor_ < text_.size()) ++cursor_;
      return Outcome::kEditing;
    case KeyCode::kCtrlLeft:
      WordLeft();
      return Outcome::kEditing;
    case KeyCode::kCtrlRight:
      WordRight();
      return Outcome::kEditing;
    case KeyCode::kHome:
      cursor_ = 0;
      return Outcome::kEditing;
    case KeyCode::kEnd:
      cursor_ = text_.size();
      return Outcome::kEditing;
    case KeyCode::kBackspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      return Outcome::kEditing;
    case KeyCode::kDelete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      return Outcome::kEditing;
    case KeyCode::kInsert:
      insert_ = !insert_;
      return Outcome::kEditing;
    case KeyCode::kResize:
    case KeyCode::kNone:
      return Outcome::kEditing;
    case KeyCode::kCtrl:
      break;
    default:
      refused_ = true;
      return Outcome::kEditing;
  }
  // WordStar's Ctrl keys.
  switch (key.ch) {
    case U'S':
      return Feed(CodeKey(KeyCode::kLeft));
    case U'D':
      return Feed(CodeKey(KeyCode::kRight));
    case U'A':
      return Feed(CodeKey(KeyCode::kCtrlLeft));
    case U'F':
      return Feed(CodeKey(KeyCode::kCtrlRight));
    case U'H':
      return Feed(CodeKey(KeyCode::kBackspace));
    case U'G':
      return Feed(CodeKey(KeyCode::kDelete));
    case U'V':
      return Feed(CodeKey(KeyCode::kInsert));
    case U'M':
    case U'J':
      return Outcome::kAccepted;
    case U'T':
      DeleteWordRight();
      return Outcome::kEditing;
    case U'Y':
      text_.clear();
      cursor_ = 0;
      return Outcome::kEditing;
    case U'R':
      text_ = original_;
      cursor_ = text_.size();
      return Outcome::kEditing;
    case U'Q':
      quick_prefix_ = true;
      return Outcome::kEditing;
    default:
      refused_ = true;
      return Outcome::kEditing;
  }
}

std::size_t LineEdit::FirstVisible(int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  // A text that fits is shown whole, the cursor possibly just behind the
  // field; a longer one scrolls so that the cursor stays inside.
  if (text_.size() <= w) {
    first_visible_ = 0;
    return 0;
  }
  if (cursor_ < first_visible_) first_visible_ = cursor_;
  if (cursor_ >= first_visible_ + w) first_visible_ = cursor_ - w + 1;
  if (first_visible_ > text_.size()) first_visible_ = text_.size();
  return first_visible_;
}

namespace {

// Runs `edit` until the user accepts or escapes; `accept` may refuse an
// entry (the field stays for editing, with a beep).
template <class AcceptCheck>
bool RunEditor(PromptSurface& surface, const PromptPlace& place, std::string_view prompt,
               LineEdit& edit, AcceptCheck accept) {
  const std::u32string prompt_text = DecodeUtf8(prompt);
  const int width = std::max(place.field_width, 1);
  for (;;) {
    const std::size_t first = edit.FirstVisible(width);
    const std::u32string_view visible =
        std::u32string_view(edit.text()).substr(first, static_cast<std::size_t>(width));
    surface.DrawPrompt(place.row, place.column, prompt_text, visible, width,
                       static_cast<int>(edit.cursor() - first), edit.insert());
    const LineEdit::Outcome outcome = edit.Feed(surface.ReadKey());
    if (edit.refused()) surface.Beep();
    if (outcome == LineEdit::Outcome::kCancelled) {
      surface.EndPrompt();
      return false;
    }
    if (outcome == LineEdit::Outcome::kAccepted) {
      if (accept(edit.text())) {
        surface.EndPrompt();
        return true;
      }
      surface.Beep();
    }
  }
}

}  // namespace

bool ReadString(PromptSurface& surface, const PromptPlace& place, std::string_view prompt,
                std::string& text, std::size_t max_length) {
  LineEdit edit(DecodeUtf8(text), max_length);
  if (!RunEditor(surface, place, prompt, edit, [](const std::u32string&) { return true; })) {
    return false;
  }
  text = ToUtf8(edit.text());
  return true;
}

bool ReadInteger(PromptSurface& surface, const PromptPlace& place, std::string_view prompt,
                 int& value, int low, int high) {
  const int digits = std::max(DigitsOf(low), DigitsOf(high));
  PromptPlace wide = place;
  wide.field_width = std::max(place.field_width, digits);
  const std::string offered = std::to_string(value);
  LineEdit edit(DecodeUtf8(offered), static_cast<std::size_t>(digits));
  int parsed = 0;
  const auto accept = [&](const std::u32string& entry) {
    std::string ascii;
    for (char32_t c : entry) {
      if (c == U' ') continue;  // blanks around the number are allowed
      if (c > 0x7F) return false;
      ascii.push_back(static_cast<char>(c));
    }
    if (ascii.empty()) return false;
    const char* end = ascii.data() + ascii.size();
    const auto [ptr, error] = std::from_chars(ascii.data(), end, parsed);
    return error == std::errc() && ptr == end && parsed >= low && parsed <= high;
  };
  // Only digits and a leading minus are typed into the field.
  struct DigitsOnly : PromptSurface {
    PromptSurface& inner;
    bool negative;
    DigitsOnly(PromptSurface& s, bool n) : inner(s), negative(n) {}
    Key ReadKey() override {
      for (;;) {
        const Key key = inner.ReadKey();
        if (key.code != KeyCode::kChar) return key;
        if ((key.ch >= U'0' && key.ch <= U'9') || (negative && key.ch == U'-')) return key;
        inner.Beep();
      }
    }
    void DrawPrompt(int row, int column, std::u32string_view p, std::u32string_view visible,
                    int field_width, int cursor, bool insert) override {
      inner.DrawPrompt(row, column, p, visible, field_width, cursor, insert);
    }
    void EndPrompt() override { inner.EndPrompt(); }
    void Beep() override { inner.Beep(); }
  } digits_only(surface, low < 0);
  if (!RunEditor(digits_only, wide, prompt, edit, accept)) return false;
  value = parsed;
  return true;
}

Answer AskYesNo(PromptSurface& surface, int row, int column, std::string_view question,
                bool default_yes) {
  std::u32string prompt = DecodeUtf8(question);
  prompt.push_back(U' ');
  const std::u32string answer(1, default_yes ? U'Y' : U'N');
  for (;;) {
    surface.DrawPrompt(row, column, prompt, answer, 1, 0, true);
    const Key key = surface.ReadKey();
    Answer result;
    if (key.IsLetter('Y')) {
      result = Answer::kYes;
    } else if (key.IsLetter('N')) {
      result = Answer::kNo;
    } else if (key.code == KeyCode::kEnter || (key.code == KeyCode::kCtrl && key.ch == U'M')) {
      result = default_yes ? Answer::kYes : Answer::kNo;
    } else if (key.code == KeyCode::kEscape || key.code == KeyCode::kEndOfInput) {
      result = Answer::kEscaped;
    } else {
      if (key.code != KeyCode::kResize) surface.Beep();
      continue;
    }
    surface.EndPrompt();
    return result;
  }
}

}  // namespace wp::quorvel
