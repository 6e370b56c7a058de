#include "viewer/shell/line_editor.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "formats/charset.h"
#include "viewer/shell/widget_surface.h"

namespace wp::quorvel {
namespace {

bool IsWordChar(char32_t c) {
  return c != U' ' && c != U'\t';
}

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

LineEdit::LineEdit(std::u32string_view initial, std::size_t max_length, bool offer_selected)
    : original_(initial.substr(0, max_length)),
      text_(original_),
      max_length_(max_length),
      offer_selected_(offer_selected) {
  cursor_ = text_.size();
  selected_ = offer_selected_ && !text_.empty();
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

namespace {

// What the editor does for a key.
enum class EditAction {
  kAccept,
  kCancel,
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kStart,
  kEnd,
  kDeleteLeft,
  kDeleteHere,
  kToggleInsert,
  kDeleteWordRight,
  kDeleteLine,
  kDeleteToEnd,
  kRestore,
  kQuickPrefix,
  kNothing,  // a key that changes nothing and is not refused
};

Key Code(KeyCode code) {
  return {code, 0};
}
Key Ctrl(char32_t letter) {
  return {KeyCode::kCtrl, letter};
}

const KeyBinding<EditAction> kEditKeys[] = {
    {Code(KeyCode::kEnter), EditAction::kAccept},
    {Ctrl(U'M'), EditAction::kAccept},
    {Ctrl(U'J'), EditAction::kAccept},
    {Code(KeyCode::kEscape), EditAction::kCancel},
    {Code(KeyCode::kEndOfInput), EditAction::kCancel},
    {Code(KeyCode::kLeft), EditAction::kLeft},
    {Ctrl(U'S'), EditAction::kLeft},
    {Code(KeyCode::kRight), EditAction::kRight},
    {Ctrl(U'D'), EditAction::kRight},
    {Code(KeyCode::kCtrlLeft), EditAction::kWordLeft},
    {Ctrl(U'A'), EditAction::kWordLeft},
    {Code(KeyCode::kCtrlRight), EditAction::kWordRight},
    {Ctrl(U'F'), EditAction::kWordRight},
    {Code(KeyCode::kHome), EditAction::kStart},
    {Code(KeyCode::kEnd), EditAction::kEnd},
    {Code(KeyCode::kBackspace), EditAction::kDeleteLeft},
    {Ctrl(U'H'), EditAction::kDeleteLeft},
    {Code(KeyCode::kDelete), EditAction::kDeleteHere},
    {Ctrl(U'G'), EditAction::kDeleteHere},
    {Code(KeyCode::kInsert), EditAction::kToggleInsert},
    {Ctrl(U'V'), EditAction::kToggleInsert},
    {Ctrl(U'T'), EditAction::kDeleteWordRight},
    {Ctrl(U'Y'), EditAction::kDeleteLine},
    {Ctrl(U'R'), EditAction::kRestore},
    {Ctrl(U'Q'), EditAction::kQuickPrefix},
    {Code(KeyCode::kResize), EditAction::kNothing},
    {Code(KeyCode::kNone), EditAction::kNothing},
};

// The second key after Ctrl-Q, as a letter or with Ctrl.
const KeyBinding<EditAction> kQuickKeys[] = {
    {{KeyCode::kChar, U'S'}, EditAction::kStart},
    {{KeyCode::kChar, U's'}, EditAction::kStart},
    {Ctrl(U'S'), EditAction::kStart},
    {{KeyCode::kChar, U'D'}, EditAction::kEnd},
    {{KeyCode::kChar, U'd'}, EditAction::kEnd},
    {Ctrl(U'D'), EditAction::kEnd},
    {{KeyCode::kChar, U'Y'}, EditAction::kDeleteToEnd},
    {{KeyCode::kChar, U'y'}, EditAction::kDeleteToEnd},
    {Ctrl(U'Y'), EditAction::kDeleteToEnd},
};

}  // namespace

LineEdit::Outcome LineEdit::Feed(const Key& key) {
  refused_ = false;
  std::optional<EditAction> action;
  if (quick_prefix_) {
    quick_prefix_ = false;
    action = ActionFor<EditAction>(kQuickKeys, key);
    if (!action) {
      refused_ = true;
      return Outcome::kEditing;
    }
  } else {
    action = ActionFor<EditAction>(kEditKeys, key);
  }
  // The offered text is selected: a typed character replaces it, any
  // other key keeps it as text to edit.
  if (selected_ && action != EditAction::kNothing) {
    selected_ = false;
    if (key.code == KeyCode::kChar) {
      text_.clear();
      cursor_ = 0;
    }
  }
  if (!action) {
    if (key.code == KeyCode::kChar) {
      InsertChar(key.ch);
    } else {
      refused_ = true;
    }
    return Outcome::kEditing;
  }
  switch (*action) {
    case EditAction::kAccept:
      return Outcome::kAccepted;
    case EditAction::kCancel:
      return Outcome::kCancelled;
    case EditAction::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case EditAction::kRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case EditAction::kWordLeft:
      WordLeft();
      break;
    case EditAction::kWordRight:
      WordRight();
      break;
    case EditAction::kStart:
      cursor_ = 0;
      break;
    case EditAction::kEnd:
      cursor_ = text_.size();
      break;
    case EditAction::kDeleteLeft:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      break;
    case EditAction::kDeleteHere:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case EditAction::kToggleInsert:
      insert_ = !insert_;
      break;
    case EditAction::kDeleteWordRight:
      DeleteWordRight();
      break;
    case EditAction::kDeleteLine:
      text_.clear();
      cursor_ = 0;
      break;
    case EditAction::kDeleteToEnd:
      text_.erase(cursor_);
      break;
    case EditAction::kRestore:
      text_ = original_;
      cursor_ = text_.size();
      selected_ = offer_selected_ && !text_.empty();
      break;
    case EditAction::kQuickPrefix:
      quick_prefix_ = true;
      break;
    case EditAction::kNothing:
      break;
  }
  return Outcome::kEditing;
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
    const int selected = edit.selected() ? static_cast<int>(visible.size()) : 0;
    surface.DrawSelectedPrompt(place.row, place.column, prompt_text, visible, width,
                               static_cast<int>(edit.cursor() - first), edit.insert(), selected);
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
    void DrawSelectedPrompt(int row, int column, std::u32string_view p, std::u32string_view visible,
                            int field_width, int cursor, bool insert, int selected) override {
      inner.DrawSelectedPrompt(row, column, p, visible, field_width, cursor, insert, selected);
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
