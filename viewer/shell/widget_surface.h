// What the viewer's widgets (the plain browser, the pick list and the
// prompts) ask of the screen: keys, areas to draw in, cells, the cursor and
// a redraw after a resize. The terminal provides it (TerminalWidgetSurface
// over the Screen); tests provide a scripted stand-in, so that a widget's
// behaviour is seen without a terminal.
//
// A widget also takes its keys from a table: each key it knows is bound to
// one action in a KeyBinding table, and what is not in the table is
// refused (or, for character keys, given to the widget's own handling).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "viewer/shell/screen.h"

namespace wp::quorvel {

class WidgetSurface : public PromptSurface {
 public:
  // The terminal's size in cells.
  virtual int rows() const = 0;
  virtual int columns() const = 0;
  // The attribute of a colour pair in the screen's mode (colour or mono).
  virtual std::uint8_t Resolve(ColourPair pair) const = 0;
  // Makes `area` (screen coordinates) the active window, whose own colour
  // is `attribute`; Write and the prompts draw into it.
  virtual void ActivateArea(const Area& area, std::uint8_t attribute) = 0;
  // Blanks the active window in its colour.
  virtual void ClearWindow() = 0;
  // `text` at (row, column) of the active window, cut at its right edge.
  virtual void Write(int row, int column, std::u32string_view text, std::uint8_t attribute) = 0;
  // `count` blanks from (row, column) of the screen.
  virtual void Fill(int row, int column, int count, std::uint8_t attribute) = 0;
  virtual void HideCursor() = 0;
  // Sends what was drawn to the terminal (before a slow step).
  virtual void Refresh() = 0;
  virtual void Pause(int milliseconds) = 0;
  // Repaints after a resize; returns the handler it replaces.
  using RedrawHandler = std::function<void()>;
  virtual RedrawHandler SetRedrawHandler(RedrawHandler handler) = 0;
};

// The widgets on the terminal.
class TerminalWidgetSurface : public WidgetSurface {
 public:
  explicit TerminalWidgetSurface(Screen& screen) : screen_(screen) {}

  Key ReadKey() override { return screen_.ReadKey(); }
  void DrawPrompt(int row, int column, std::u32string_view prompt, std::u32string_view visible,
                  int field_width, int cursor, bool insert) override {
    screen_.DrawPrompt(row, column, prompt, visible, field_width, cursor, insert);
  }
  void DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                          std::u32string_view visible, int field_width, int cursor, bool insert,
                          int selected) override {
    screen_.DrawSelectedPrompt(row, column, prompt, visible, field_width, cursor, insert, selected);
  }
  void EndPrompt() override { screen_.EndPrompt(); }
  void Beep() override { screen_.Beep(); }

  int rows() const override { return screen_.terminal_rows(); }
  int columns() const override { return screen_.terminal_columns(); }
  std::uint8_t Resolve(ColourPair pair) const override { return screen_.Resolve(pair); }
  void ActivateArea(const Area& area, std::uint8_t attribute) override {
    screen_.ActivateArea(area, attribute);
  }
  void ClearWindow() override { screen_.ClearWindow(); }
  void Write(int row, int column, std::u32string_view text, std::uint8_t attribute) override {
    screen_.Write(row, column, text, attribute);
  }
  void Fill(int row, int column, int count, std::uint8_t attribute) override {
    screen_.Fill(row, column, count, attribute);
  }
  void HideCursor() override { screen_.HideCursor(); }
  void Refresh() override { screen_.Refresh(); }
  void Pause(int milliseconds) override { screen_.Pause(milliseconds); }
  RedrawHandler SetRedrawHandler(RedrawHandler handler) override {
    return screen_.SetRedrawHandler(std::move(handler));
  }

 private:
  Screen& screen_;
};

// One key of a widget and what it does there.
template <class Action>
struct KeyBinding {
  Key key;
  Action action;
};

// The action `key` is bound to in `table`, if any.
template <class Action>
std::optional<Action> ActionFor(std::span<const KeyBinding<Action>> table, const Key& key) {
  for (const KeyBinding<Action>& binding : table) {
    if (binding.key == key) return binding.action;
  }
  return std::nullopt;
}

}  // namespace wp::quorvel
