// The one-line editor behind every prompt of the viewer: a string, an
// integer within a range, or a yes/no answer. Esc cancels; the usual
// editing keys work, with their WordStar Ctrl forms:
//
//   Left, Ctrl-S          one character left     Right, Ctrl-D   one right
//   Ctrl-Left, Ctrl-A     one word left          Ctrl-Right, Ctrl-F  one word right
//   Home, Ctrl-Q S        start of the line      End, Ctrl-Q D   end of the line
//   Backspace, Ctrl-H     delete left            Del, Ctrl-G     delete at the cursor
//   Ctrl-T                delete the word right  Ctrl-Y          delete the whole line
//   Ctrl-Q Y              delete to the end      Ins, Ctrl-V     insert or overwrite
//   Ctrl-R                the text as it was offered
//   Enter                 accept                 Esc             cancel
//
// The text offered is selected at first: a typed character replaces it,
// an editing key (an arrow, Home, End, Backspace...) keeps it to be edited.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "viewer/shell/screen.h"

namespace wp::quorvel {

// The editing state of one field, without any drawing: fed one key at a
// time.
class LineEdit {
 public:
  enum class Outcome { kEditing, kAccepted, kCancelled };

  // `initial` is offered with the cursor behind it, selected when
  // `offer_selected`; at most `max_length` characters are held (the initial
  // text is cut to it).
  LineEdit(std::u32string_view initial, std::size_t max_length, bool offer_selected = true);

  Outcome Feed(const Key& key);

  const std::u32string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool insert() const { return insert_; }
  // The offered text is still selected: the next character replaces it.
  bool selected() const { return selected_; }
  // The last key was refused (the field is full, or the key means nothing
  // here): the caller beeps.
  bool refused() const { return refused_; }
  // First character shown in a field `width` cells wide so that the cursor
  // stays inside it; kept from call to call so that the view does not jump.
  std::size_t FirstVisible(int width);

 private:
  void InsertChar(char32_t c);
  void WordLeft();
  void WordRight();
  void DeleteWordRight();

  std::u32string original_;
  std::u32string text_;
  std::size_t max_length_;
  std::size_t cursor_ = 0;
  std::size_t first_visible_ = 0;
  bool insert_ = true;
  bool refused_ = false;
  bool offer_selected_ = true;
  bool selected_ = false;
  bool quick_prefix_ = false;  // Ctrl-Q was pressed: the next key completes it
};

// Where a prompt stands and how wide its field is.
struct PromptPlace {
  int row = 1;  // of the active window
  int column = 1;
  int field_width = 60;
};

// Asks for a string: `prompt` then the field, `text` (UTF-8) offered. True
// with `text` replaced by the entry when the user accepts; false when the
// user escapes (`text` unchanged). An empty entry is accepted as empty.
bool ReadString(PromptSurface& surface, const PromptPlace& place, std::string_view prompt,
                std::string& text, std::size_t max_length);

// Asks for an integer from `low` to `high`, `value` offered. Only digits
// (and a leading minus when `low` is negative) are taken; an entry that is
// not a number in the range is refused with a beep and stays for editing.
// The field holds as many characters as the widest number of the range,
// even when `place.field_width` is narrower. True with `value` set when
// accepted; false on Esc.
bool ReadInteger(PromptSurface& surface, const PromptPlace& place, std::string_view prompt,
                 int& value, int low, int high);

// A yes/no question with a default: Y or N answer at once (either case),
// Enter takes the default, Esc escapes; every other key is refused.
enum class Answer { kYes, kNo, kEscaped };
Answer AskYesNo(PromptSurface& surface, int row, int column, std::string_view question,
                bool default_yes);

}  // namespace wp::quorvel
