// The line editor without a terminal: keys fed one by one, prompts run on a
// scripted surface.
#include "viewer/shell/line_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace wp::quorvel {
namespace {

Key C(char letter) {
  return CtrlKey(letter);
}
Key K(KeyCode code) {
  return CodeKey(code);
}

std::vector<Key> Typed(std::u32string_view text) {
  std::vector<Key> keys;
  for (char32_t c : text) keys.push_back(CharKey(c));
  return keys;
}

std::vector<Key> Join(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

TEST(LineEdit, EditingKeys) {
  struct Case {
    const char* name;
    std::u32string initial;
    std::size_t max_length;
    std::vector<Key> keys;
    std::u32string text;
    std::size_t cursor;
  };
  const Case cases[] = {
      {"typing replaces the offered text", U"ab", 10, Typed(U"cd"), U"cd", 2},
      {"after an editing key typing goes behind it", U"ab", 10,
       Join({{K(KeyCode::kEnd)}, Typed(U"cd")}), U"abcd", 4},
      {"left and Ctrl-S move back, typing inserts", U"abc", 10,
       Join({{K(KeyCode::kLeft), C('S')}, Typed(U"X")}), U"aXbc", 2},
      {"right and Ctrl-D stop at the end",
       U"abc",
       10,
       {K(KeyCode::kHome), K(KeyCode::kRight), C('D'), C('D'), C('D')},
       U"abc",
       3},
      {"Ins switches to overwriting", U"abc", 10,
       Join({{K(KeyCode::kInsert), K(KeyCode::kHome)}, Typed(U"XY")}), U"XYc", 2},
      {"Ctrl-V switches too, and back", U"abc", 10,
       Join({{C('V'), C('V'), K(KeyCode::kHome)}, Typed(U"X")}), U"Xabc", 1},
      {"overwriting past the end appends", U"ab", 10, Join({{K(KeyCode::kInsert)}, Typed(U"cd")}),
       U"abcd", 4},
      {"backspace and Ctrl-H delete left", U"abcd", 10, {K(KeyCode::kBackspace), C('H')}, U"ab", 2},
      {"backspace at the start does nothing",
       U"ab",
       10,
       {K(KeyCode::kHome), K(KeyCode::kBackspace)},
       U"ab",
       0},
      {"Del and Ctrl-G delete at the cursor",
       U"abcd",
       10,
       {K(KeyCode::kHome), K(KeyCode::kDelete), C('G')},
       U"cd",
       0},
      {"Del at the end does nothing", U"ab", 10, {K(KeyCode::kDelete)}, U"ab", 2},
      {"Ctrl-A and Ctrl-Left go a word left",
       U"one two three",
       20,
       {C('A'), K(KeyCode::kCtrlLeft)},
       U"one two three",
       4},
      {"Ctrl-F and Ctrl-Right go a word right",
       U"one two three",
       20,
       {K(KeyCode::kHome), C('F'), K(KeyCode::kCtrlRight)},
       U"one two three",
       8},
      {"Ctrl-T deletes the word and its blanks",
       U"one two three",
       20,
       {K(KeyCode::kHome), C('F'), C('T')},
       U"one three",
       4},
      {"Ctrl-T on blanks deletes them",
       U"one   two",
       20,
       {K(KeyCode::kHome), K(KeyCode::kRight), K(KeyCode::kRight), K(KeyCode::kRight), C('T')},
       U"onetwo",
       3},
      {"Ctrl-Y deletes the line", U"abc", 10, {C('Y')}, U"", 0},
      {"Ctrl-Q Y deletes to the end",
       U"abcdef",
       10,
       {K(KeyCode::kHome), K(KeyCode::kRight), K(KeyCode::kRight), C('Q'), CharKey(U'y')},
       U"ab",
       2},
      {"Ctrl-Q S and Ctrl-Q D go to the start and the end",
       U"abc",
       10,
       {C('Q'), CharKey(U'S'), C('Q'), C('D'), K(KeyCode::kLeft)},
       U"abc",
       2},
      {"Ctrl-Q S goes to the start", U"abc", 10, {C('Q'), C('S')}, U"abc", 0},
      {"Home and End",
       U"abc",
       10,
       {K(KeyCode::kHome), K(KeyCode::kEnd), K(KeyCode::kLeft)},
       U"abc",
       2},
      {"Ctrl-R gives back the offered text", U"abc", 10, Join({{C('Y')}, Typed(U"xyz"), {C('R')}}),
       U"abc", 3},
      {"a full field refuses more", U"abc", 3, Join({{K(KeyCode::kEnd)}, Typed(U"d")}), U"abc", 3},
      {"a full field still overwrites", U"abc", 3,
       Join({{K(KeyCode::kInsert), K(KeyCode::kHome)}, Typed(U"X")}), U"Xbc", 1},
      {"an offered text longer than the field is cut", U"abcdef", 4, {}, U"abcd", 4},
      {"non-ASCII characters are characters", U"", 10, Typed(U"\u00e9\u263a"), U"\u00e9\u263a", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEdit edit(c.initial, c.max_length);
    for (const Key& key : c.keys) EXPECT_EQ(edit.Feed(key), LineEdit::Outcome::kEditing);
    EXPECT_EQ(edit.text(), c.text);
    EXPECT_EQ(edit.cursor(), c.cursor);
  }
}

// The offered text stays selected until a key that changes something:
// a character replaces it, every editing key keeps it as text to edit.
TEST(LineEdit, OfferedTextIsSelectedUntilAKey) {
  struct Case {
    const char* name;
    std::u32string initial;
    std::vector<Key> keys;
    bool selected;
    std::u32string text;
  };
  const Case cases[] = {
      {"offered", U"abc", {}, true, U"abc"},
      {"nothing offered, nothing selected", U"", {}, false, U""},
      {"a resize keeps the selection", U"abc", {K(KeyCode::kResize)}, true, U"abc"},
      {"a character replaces it", U"abc", Typed(U"x"), false, U"x"},
      {"Left keeps the text", U"abc", {K(KeyCode::kLeft)}, false, U"abc"},
      {"Home keeps the text", U"abc", {K(KeyCode::kHome)}, false, U"abc"},
      {"Backspace edits the text", U"abc", {K(KeyCode::kBackspace)}, false, U"ab"},
      {"a refused key ends the selection", U"abc", {K(KeyCode::kPageDown)}, false, U"abc"},
      {"Ctrl-R offers the text selected again", U"abc",
       Join({{K(KeyCode::kEnd)}, Typed(U"d"), {C('R')}}), true, U"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEdit edit(c.initial, 10);
    for (const Key& key : c.keys) edit.Feed(key);
    EXPECT_EQ(edit.selected(), c.selected);
    EXPECT_EQ(edit.text(), c.text);
  }
  LineEdit plain(U"abc", 10, /*offer_selected=*/false);
  EXPECT_FALSE(plain.selected());
  plain.Feed(CharKey(U'd'));
  EXPECT_EQ(plain.text(), U"abcd");
}

TEST(LineEdit, EndingKeysAndRefusals) {
  struct Case {
    Key key;
    LineEdit::Outcome outcome;
    bool refused;
  };
  const Case cases[] = {
      {K(KeyCode::kEnter), LineEdit::Outcome::kAccepted, false},
      {C('M'), LineEdit::Outcome::kAccepted, false},
      {K(KeyCode::kEscape), LineEdit::Outcome::kCancelled, false},
      {K(KeyCode::kEndOfInput), LineEdit::Outcome::kCancelled, false},
      {K(KeyCode::kPageDown), LineEdit::Outcome::kEditing, true},
      {K(KeyCode::kF5), LineEdit::Outcome::kEditing, true},
      {C('Z'), LineEdit::Outcome::kEditing, true},
      {K(KeyCode::kResize), LineEdit::Outcome::kEditing, false},
  };
  for (const Case& c : cases) {
    LineEdit edit(U"ab", 2);
    EXPECT_EQ(edit.Feed(c.key), c.outcome) << static_cast<int>(c.key.code);
    EXPECT_EQ(edit.refused(), c.refused) << static_cast<int>(c.key.code);
    EXPECT_EQ(edit.text(), U"ab");
  }
  // A Ctrl-Q that nothing completes is refused, and the key is used up.
  LineEdit edit(U"ab", 10);
  edit.Feed(C('Q'));
  edit.Feed(CharKey(U'x'));
  EXPECT_TRUE(edit.refused());
  EXPECT_EQ(edit.text(), U"ab");
}

TEST(LineEdit, FieldScrollsToKeepTheCursorInside) {
  LineEdit edit(U"0123456789", 20);
  EXPECT_EQ(edit.FirstVisible(4), 7u);  // the cursor behind "789"
  edit.Feed(K(KeyCode::kHome));
  EXPECT_EQ(edit.FirstVisible(4), 0u);
  for (int i = 0; i < 5; ++i) edit.Feed(K(KeyCode::kRight));
  EXPECT_EQ(edit.FirstVisible(4), 2u);  // cursor at 5, shown in the last cell
  edit.Feed(K(KeyCode::kLeft));
  EXPECT_EQ(edit.FirstVisible(4), 2u);  // no jump while the cursor stays inside
  // A text that fits is shown whole, even with the cursor behind it.
  LineEdit full(U"75", 2);
  EXPECT_EQ(full.FirstVisible(2), 0u);
}

// A prompt surface that plays back keys and keeps what was drawn.
class ScriptedSurface : public PromptSurface {
 public:
  explicit ScriptedSurface(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
  Key ReadKey() override {
    if (keys_.empty()) return CodeKey(KeyCode::kEndOfInput);
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                          std::u32string_view visible, int field_width, int cursor, bool insert,
                          int selected) override {
    DrawPrompt(row, column, prompt, visible, field_width, cursor, insert);
    last_selected = selected;
  }
  void DrawPrompt(int row, int column, std::u32string_view prompt, std::u32string_view visible,
                  int field_width, int cursor, bool /*insert*/) override {
    last_selected = 0;
    last_row = row;
    last_column = column;
    last_prompt = prompt;
    last_field = visible;
    last_width = field_width;
    last_cursor = cursor;
  }
  void EndPrompt() override { ++ended; }
  void Beep() override { ++beeps; }

  int last_row = 0, last_column = 0, last_width = 0, last_cursor = 0, last_selected = 0;
  std::u32string last_prompt, last_field;
  int ended = 0;
  int beeps = 0;

 private:
  std::deque<Key> keys_;
};

TEST(Prompts, ReadStringAcceptsOrKeepsTheTextOnEscape) {
  ScriptedSurface accept(Join({{C('Y')}, Typed(U"caf\u00e9"), {K(KeyCode::kEnter)}}));
  std::string text = "*.*";
  EXPECT_TRUE(ReadString(accept, {1, 1, 60}, "FileSpec: ", text, 60));
  EXPECT_EQ(text, "caf\xC3\xA9");
  EXPECT_EQ(accept.last_prompt, U"FileSpec: ");
  EXPECT_EQ(accept.last_selected, 0);
  EXPECT_EQ(accept.last_width, 60);
  EXPECT_EQ(accept.ended, 1);

  ScriptedSurface escape(Join({Typed(U"abc"), {K(KeyCode::kEscape)}}));
  text = "*.*";
  EXPECT_FALSE(ReadString(escape, {1, 1, 60}, "FileSpec: ", text, 60));
  EXPECT_EQ(text, "*.*");
  EXPECT_EQ(escape.ended, 1);

  // The offered text is drawn selected until a key is pressed.
  ScriptedSurface offered({K(KeyCode::kEscape)});
  text = "*.wpd";
  EXPECT_FALSE(ReadString(offered, {1, 1, 60}, "FileSpec: ", text, 60));
  EXPECT_EQ(offered.last_field, U"*.wpd");
  EXPECT_EQ(offered.last_selected, 5);

  // An empty entry is accepted as empty; the caller decides what it means.
  ScriptedSurface empty({C('Y'), K(KeyCode::kEnter)});
  text = "x";
  EXPECT_TRUE(ReadString(empty, {1, 1, 60}, "FileName: ", text, 60));
  EXPECT_EQ(text, "");
}

TEST(Prompts, ReadStringScrollsALongEntryInItsField) {
  ScriptedSurface surface(Join({{C('Y')}, Typed(std::u32string(70, U'x') + U"END")}));
  std::string text;
  EXPECT_FALSE(ReadString(surface, {1, 1, 60}, "Enter String: ", text, 80));
  // The cursor stands in the field's last cell, behind "END".
  EXPECT_EQ(surface.last_field.size(), 59u);
  EXPECT_EQ(surface.last_field.substr(55), U"xEND");
  EXPECT_EQ(surface.last_cursor, 59);
}

TEST(Prompts, ReadIntegerTakesOnlyNumbersInItsRange) {
  struct Case {
    const char* name;
    int offered, low, high;
    std::vector<Key> keys;
    bool accepted;
    int value;
    int beeps;
  };
  const Case cases[] = {
      {"the offered value", 75, 10, 80, {K(KeyCode::kEnter)}, true, 75, 0},
      {"below the range, then fixed", 75, 10, 80,
       Join({{C('Y')}, Typed(U"5"), {K(KeyCode::kEnter)}, Typed(U"0"), {K(KeyCode::kEnter)}}), true,
       50, 1},
      {"above the range is refused", 75, 10, 80,
       Join({{C('Y')},
             Typed(U"81"),
             {K(KeyCode::kEnter), K(KeyCode::kBackspace)},
             Typed(U"0"),
             {K(KeyCode::kEnter)}}),
       true, 80, 1},
      {"letters are refused as they are typed", 75, 10, 80,
       Join({{C('Y')}, Typed(U"a6b5"), {K(KeyCode::kEnter)}}), true, 65, 2},
      {"an empty entry is refused",
       75,
       10,
       80,
       {C('Y'), K(KeyCode::kEnter), K(KeyCode::kEscape)},
       false,
       75,
       1},
      {"three digits for a range up to 254", 75, 10, 254,
       Join({{C('Y')}, Typed(U"254"), {K(KeyCode::kEnter)}}), true, 254, 0},
      {"no fourth digit", 75, 10, 254, Join({{C('Y')}, Typed(U"1234"), {K(KeyCode::kEnter)}}), true,
       123, 1},
      {"Esc keeps the value", 75, 10, 80, Join({Typed(U"1"), {K(KeyCode::kEscape)}}), false, 75, 0},
      {"a digit replaces the offered value", 75, 10, 80, Join({Typed(U"42"), {K(KeyCode::kEnter)}}),
       true, 42, 0},
      {"a minus only where the range allows it", 0, -5, 5,
       Join({{C('Y')}, Typed(U"-3"), {K(KeyCode::kEnter)}}), true, -3, 0},
      {"no minus in a positive range", 5, 1, 9,
       Join({{C('Y')}, Typed(U"-3"), {K(KeyCode::kEnter)}}), true, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSurface surface(c.keys);
    int value = c.offered;
    EXPECT_EQ(ReadInteger(surface, {1, 1, 2}, "Width :", value, c.low, c.high), c.accepted);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(surface.beeps, c.beeps);
  }
}

TEST(Prompts, YesNoAnswers) {
  struct Case {
    std::vector<Key> keys;
    bool default_yes;
    Answer answer;
    int beeps;
  };
  const Case cases[] = {
      {Typed(U"y"), false, Answer::kYes, 0},
      {Typed(U"Y"), false, Answer::kYes, 0},
      {Typed(U"n"), true, Answer::kNo, 0},
      {Typed(U"N"), true, Answer::kNo, 0},
      {{K(KeyCode::kEnter)}, true, Answer::kYes, 0},
      {{K(KeyCode::kEnter)}, false, Answer::kNo, 0},
      {{K(KeyCode::kEscape)}, true, Answer::kEscaped, 0},
      {Join({Typed(U"x"), {K(KeyCode::kPageDown)}, Typed(U"n")}), true, Answer::kNo, 2},
  };
  for (const Case& c : cases) {
    ScriptedSurface surface(c.keys);
    EXPECT_EQ(AskYesNo(surface, 1, 1, "Append to file?", c.default_yes), c.answer);
    EXPECT_EQ(surface.beeps, c.beeps);
    EXPECT_EQ(surface.last_prompt, U"Append to file? ");
    EXPECT_EQ(surface.last_field, c.default_yes ? U"Y" : U"N");
  }
}

}  // namespace
}  // namespace wp::quorvel
