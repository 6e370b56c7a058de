// What the viewing loop, search, the screen dump and the input driver ask
// of the screen: the page services, the status line, messages, keys and
// prompts, the pick list and the plain browser. The terminal provides it
// (ScreenSurface); tests provide a scripted stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/file_system.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/browser.h"
#include "viewer/shell/pick_list.h"
#include "viewer/shell/screen.h"

namespace wp::quorvel {

class ViewSurface : public PromptSurface {
 public:
  // The rows and columns in use now (they follow the terminal's size).
  virtual ScreenGeometry geometry() const = 0;
  // The terminal shows only ASCII (its locale is not UTF-8).
  virtual bool AsciiOnly() const { return false; }
  virtual std::uint8_t Resolve(ColourPair pair) const = 0;

  // The three windows exist from here on.
  virtual void CreateWindows() = 0;
  // The whole screen becomes the active window and is cleared (start-up,
  // before the windows exist).
  virtual void ClearScreen() = 0;
  // Writes `text` at (row, column) of the active window.
  virtual void Write(int row, int column, std::string_view text) = 0;

  virtual void ShowPage(const ScreenPage& page, int column) = 0;
  // The title line: `title` from column 1, `label` at its right end; the
  // title gives way to the label where both do not fit.
  virtual void ShowTitle(std::string_view title, std::string_view label) = 0;
  // `text` centred on the status line; the text window is active after it.
  virtual void ShowStatus(std::string_view text) = 0;
  // Clears the status line and makes it the active window.
  virtual void ClearStatus() = 0;
  // Writes `text` at row 1, column 1 of the status line in `attribute`.
  virtual void WriteStatus(std::string_view text, std::uint8_t attribute) = 0;
  // Clears the text window and writes `text` at screen row 12, column 12.
  virtual void ShowMessage(std::string_view text, bool pause) = 0;
  virtual void Pause(int milliseconds) = 0;
  // The next key if one comes within `milliseconds`, else KeyCode::kNone.
  virtual Key ReadKeyWithin(int milliseconds) = 0;

  virtual PickResult PickList(std::string_view spec) = 0;
  virtual BrowseOutcome Browse(const std::string& name) = 0;

  // Repaints the screen after the terminal changed its size.
  virtual void SetRedraw(std::function<void()> redraw) = 0;
};

// The surface on the terminal.
class ScreenSurface : public ViewSurface {
 public:
  ScreenSurface(Screen& screen, FileSystem& fs) : screen_(screen), fs_(fs) {}

  Key ReadKey() override { return screen_.ReadKey(); }
  void DrawPrompt(int row, int column, std::u32string_view prompt, std::u32string_view visible,
                  int field_width, int cursor, bool insert) override {
    screen_.DrawPrompt(row, column, prompt, visible, field_width, cursor, insert);
  }
  void EndPrompt() override { screen_.EndPrompt(); }
  void Beep() override { screen_.Beep(); }

  ScreenGeometry geometry() const override { return screen_.geometry(); }
  bool AsciiOnly() const override { return screen_.ascii_only(); }
  std::uint8_t Resolve(ColourPair pair) const override { return screen_.Resolve(pair); }
  void CreateWindows() override { screen_.CreateWindows(); }
  void ClearScreen() override {
    screen_.Activate(WindowId::kScreen);
    screen_.ClearScreen();
  }
  void Write(int row, int column, std::string_view text) override {
    screen_.Write(row, column, text);
  }
  void ShowPage(const ScreenPage& page, int column) override { screen_.ShowPage(page, column); }
  void ShowTitle(std::string_view title, std::string_view label) override {
    screen_.ShowTitle(title, label);
  }
  void ShowStatus(std::string_view text) override { screen_.ShowStatus(text); }
  void ClearStatus() override { screen_.ClearStatus(); }
  void WriteStatus(std::string_view text, std::uint8_t attribute) override {
    screen_.Activate(WindowId::kStatus);
    screen_.Write(1, 1, text, attribute);
  }
  void ShowMessage(std::string_view text, bool pause) override { screen_.ShowMessage(text, pause); }
  void Pause(int milliseconds) override { screen_.Pause(milliseconds); }
  Key ReadKeyWithin(int milliseconds) override { return screen_.ReadKeyWithin(milliseconds); }
  PickResult PickList(std::string_view spec) override {
    return quorvel::PickList(screen_, fs_, spec);
  }
  BrowseOutcome Browse(const std::string& name) override { return BrowsePlain(screen_, name); }
  // A prompt or question waiting for a key is drawn again in the window
  // that was active when the terminal changed its size.
  void SetRedraw(std::function<void()> redraw) override {
    if (!redraw) {
      screen_.SetRedrawHandler(nullptr);
      return;
    }
    screen_.SetRedrawHandler([this, redraw = std::move(redraw)] {
      const WindowId active = screen_.active();
      redraw();
      // What waits on the status line draws itself again there.
      if (active == WindowId::kStatus) screen_.ClearStatus();
      if (active != WindowId::kOther) screen_.Activate(active);
    });
  }

  Screen& screen() { return screen_; }

 private:
  Screen& screen_;
  FileSystem& fs_;
};

}  // namespace wp::quorvel
