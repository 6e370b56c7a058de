// The widgets' surface without a terminal: a grid of cells with their
// attributes, keys from a script, and the screen as it stood each time a
// key was asked for, so that a test sees what the user saw before each key.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "formats/charset.h"
#include "viewer/shell/widget_surface.h"

namespace wptest {

class ScriptedWidgetSurface : public wp::quorvel::WidgetSurface {
 public:
  using Key = wp::quorvel::Key;

  ScriptedWidgetSurface(int rows, int columns, std::vector<Key> keys, bool mono = false)
      : rows_(rows),
        columns_(columns),
        mono_(mono),
        keys_(keys.begin(), keys.end()),
        cells_(static_cast<std::size_t>(rows * columns), Cell{}),
        area_{1, 1, rows, columns} {}

  // The screen when key `index` (from 0) was asked for; the last one when
  // the script ran out.
  struct Snapshot {
    std::vector<std::u32string> rows;               // one per row
    std::vector<std::vector<std::uint8_t>> styles;  // attribute of each cell
    // `count` cells of `row` from `column` (both from 1), in UTF-8, without
    // the blanks at their end.
    std::string Text(int row, int column, int count) const {
      const std::u32string& cells = rows.at(static_cast<std::size_t>(row - 1));
      std::u32string part =
          cells.substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
      while (!part.empty() && part.back() == U' ') part.pop_back();
      std::string text;
      for (char32_t c : part) wp::AppendUtf8(text, c);
      return text;
    }
    std::uint8_t Style(int row, int column) const {
      return styles.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
    }
  };
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  Snapshot Now() const {
    Snapshot shot;
    for (int r = 0; r < rows_; ++r) {
      std::u32string text;
      std::vector<std::uint8_t> styles;
      for (int c = 0; c < columns_; ++c) {
        const Cell& cell = cells_[static_cast<std::size_t>(r * columns_ + c)];
        text.push_back(cell.ch);
        styles.push_back(cell.attribute);
      }
      shot.rows.push_back(text);
      shot.styles.push_back(styles);
    }
    return shot;
  }
  int beeps() const { return beeps_; }
  int paused() const { return paused_; }
  // Keys the widget did not read.
  std::size_t keys_left() const { return keys_.size(); }

  Key ReadKey() override {
    snapshots_.push_back(Now());
    if (keys_.empty()) return wp::quorvel::CodeKey(wp::quorvel::KeyCode::kEndOfInput);
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void DrawPrompt(int row, int column, std::u32string_view prompt, std::u32string_view visible,
                  int field_width, int cursor, bool insert) override {
    DrawSelectedPrompt(row, column, prompt, visible, field_width, cursor, insert, 0);
  }
  void DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                          std::u32string_view visible, int field_width, int /*cursor*/,
                          bool /*insert*/, int selected) override {
    Write(row, column, prompt, area_attribute_);
    std::u32string field(visible.substr(0, static_cast<std::size_t>(field_width)));
    field.resize(static_cast<std::size_t>(field_width), U' ');
    const int at = column + static_cast<int>(prompt.size());
    Write(row, at, field, Resolve(wp::quorvel::kTextColours[wp::quorvel::kColourField]));
    Write(row, at, std::u32string_view(field).substr(0, static_cast<std::size_t>(selected)),
          Resolve(wp::quorvel::kSelectedTextColours));
  }
  void EndPrompt() override {}
  void Beep() override { ++beeps_; }

  int rows() const override { return rows_; }
  int columns() const override { return columns_; }
  std::uint8_t Resolve(wp::quorvel::ColourPair pair) const override {
    return mono_ ? pair.mono : pair.colour;
  }
  void ActivateArea(const wp::quorvel::Area& area, std::uint8_t attribute) override {
    area_ = area;
    area_attribute_ = attribute;
  }
  void ClearWindow() override {
    for (int r = 0; r < area_.rows; ++r)
      Fill(area_.top + r, area_.left, area_.columns, area_attribute_);
  }
  void Write(int row, int column, std::u32string_view text, std::uint8_t attribute) override {
    if (row < 1 || row > area_.rows || column < 1) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int c = column + static_cast<int>(i);
      if (c > area_.columns) break;
      Put(area_.top + row - 1, area_.left + c - 1, text[i], attribute);
    }
  }
  void Fill(int row, int column, int count, std::uint8_t attribute) override {
    for (int i = 0; i < count; ++i) Put(row, column + i, U' ', attribute);
  }
  void HideCursor() override {}
  void Refresh() override {}
  void Pause(int milliseconds) override { paused_ += milliseconds; }
  RedrawHandler SetRedrawHandler(RedrawHandler handler) override {
    std::swap(handler, redraw_);
    return handler;
  }

 private:
  struct Cell {
    char32_t ch = U' ';
    std::uint8_t attribute = 0x07;
  };
  void Put(int row, int column, char32_t ch, std::uint8_t attribute) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
    cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] = {ch, attribute};
  }

  int rows_;
  int columns_;
  bool mono_;
  std::deque<Key> keys_;
  std::vector<Cell> cells_;
  std::vector<Snapshot> snapshots_;
  wp::quorvel::Area area_;
  std::uint8_t area_attribute_ = 0x07;
  int beeps_ = 0;
  int paused_ = 0;
  RedrawHandler redraw_;
};

}  // namespace wptest
