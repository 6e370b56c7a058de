// Runs one of the viewer's screen widgets on the terminal for the terminal
// tests, and prints its result on standard error after the terminal has
// been given back:
//   widget_driver browse FILE      the plain browser
//   widget_driver pick SPEC        the pick list
//   widget_driver prompt           a string, an integer and a yes/no prompt
//   widget_driver keys             a page with title and status; each key is
//                                  named on the status line; q ends
//   widget_driver dump             a page; d dumps it (the viewer's dialogue,
//                                  its outcome on the status line); q ends
//   widget_driver exit             the screen up, then std::exit(4)
// With WIDGET_DRIVER_PID_FILE set, the driver's process id is written there
// once the screen is up.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/charset.h"
#include "runtime/file_system.h"
#include "viewer/render/screen_page.h"
#include "viewer/shell/browser.h"
#include "viewer/shell/line_editor.h"
#include "viewer/shell/pick_list.h"
#include "viewer/shell/screen.h"
#include "viewer/shell/screen_dump.h"
#include "viewer/shell/view_surface.h"

namespace {

using wp::quorvel::Key;
using wp::quorvel::KeyCode;

// Looks the code up in the table and falls back to "unnamed". Character and control keys get their
// character appended, as in "char q"; function keys get a decimal number, as in "function 3",
// since their `ch` is a number and not a character.
std::string KeyName(const Key& key) {
  static constexpr struct {
    KeyCode code;
    const char* name;
  } kNames[] = {
      {KeyCode::kNone, "none"},
      {KeyCode::kChar, "char"},
      {KeyCode::kCtrl, "ctrl"},
      {KeyCode::kEnter, "enter"},
      {KeyCode::kEscape, "escape"},
      {KeyCode::kBackspace, "backspace"},
      {KeyCode::kTab, "tab"},
      {KeyCode::kDelete, "delete"},
      {KeyCode::kInsert, "insert"},
      {KeyCode::kLeft, "left"},
      {KeyCode::kRight, "right"},
      {KeyCode::kUp, "up"},
      {KeyCode::kDown, "down"},
      {KeyCode::kCtrlLeft, "ctrl-left"},
      {KeyCode::kCtrlRight, "ctrl-right"},
      {KeyCode::kHome, "home"},
      {KeyCode::kEnd, "end"},
      {KeyCode::kPageUp, "page-up"},
      {KeyCode::kPageDown, "page-down"},
      {KeyCode::kCtrlHome, "ctrl-home"},
      {KeyCode::kCtrlEnd, "ctrl-end"},
      {KeyCode::kF5, "f5"},
      {KeyCode::kF7, "f7"},
      {KeyCode::kFunction, "function"},
      {KeyCode::kAltF, "alt-f"},
      {KeyCode::kResize, "resize"},
      {KeyCode::kEndOfInput, "end-of-input"},
  };
  std::string name = "unnamed";
  for (const auto& entry : kNames) {
    if (entry.code == key.code) name = entry.name;
  }
  if (key.code == KeyCode::kChar || key.code == KeyCode::kCtrl) {
    name += ' ';
    wp::AppendUtf8(name, key.ch);
  } else if (key.code == KeyCode::kFunction) {
    name += ' ' + std::to_string(key.ch);
  }
  return name;
}

// A page whose rows say where they are, so that a test can see which rows
// and columns are shown.
void FillPage(wp::ScreenPage& page, std::uint8_t attribute) {
  wp::ClearPage(page, attribute);
  page.SetTitle("File: sample.wpd");
  page.SetLabel("Pg 1");
  // The loop never changes `row` itself; it is handed to WriteRow, and only that call can move it
  // on. `r` serves for the label alone.
  int row = 1;
  for (int r = 1; r <= page.rows() - 2; ++r) {
    // Builds "row 07", a control character and "end". The two digits are enough up to row 99. The
    // space after \x10 is needed, because the "e" of "end" would otherwise be read as a hex digit.
    std::u32string text = U"row " + std::u32string(1, U'0' + r / 10) +
                          std::u32string(1, U'0' + r % 10) + U" \x10 end";
    // Pads with dots or cuts to one less than the width, so the bar lands in the last column:
    // column 80 on a page 80 wide. The width must be at least 1, as 0 would wrap round to a huge
    // size.
    text.resize(static_cast<std::size_t>(page.width()) - 1, U'.');
    text.push_back(U'|');
    wp::WriteRow(page, text, row);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  // Declared outside the block that owns the screen, so the text is still there once the screen
  // has been destroyed.
  std::string result;
  {
    wp::quorvel::ScreenConfig config;
    config.fixed_rows = wp::quorvel::FixedRowsRequested();
    std::unique_ptr<wp::quorvel::Screen> screen;
    std::string reason;
    // Exit status 3 means that no screen could be opened; 2 stands for a missing or unknown mode
    // or a wrong number of arguments.
    if (wp::quorvel::Screen::Open(config, screen, reason) != wp::quorvel::ScreenStatus::kReady) {
      std::fprintf(stderr, "no screen: %s\n", reason.c_str());
      return 3;
    }
    if (const char* pid_file = std::getenv("WIDGET_DRIVER_PID_FILE")) {
      // The temporary stream is closed at the end of this statement, so the id is fully written
      // before the rename. A test waiting for the file therefore never finds it empty or half
      // written.
      std::ofstream(std::string(pid_file) + ".tmp") << ::getpid() << "\n";
      std::rename((std::string(pid_file) + ".tmp").c_str(), pid_file);
    }
    // The one mode that doesn't call CreateWindows before handing the screen over.
    if (args[0] == "browse" && args.size() == 2) {
      switch (wp::quorvel::BrowsePlain(*screen, args[1])) {
        case wp::quorvel::BrowseOutcome::kLeft:
          result = "left";
          break;
        case wp::quorvel::BrowseOutcome::kQuit:
          result = "quit";
          break;
        case wp::quorvel::BrowseOutcome::kFailed:
          result = "failed";
          break;
      }
    } else if (args[0] == "pick" && args.size() == 2) {
      screen->CreateWindows();
      const wp::quorvel::PickResult picked =
          wp::quorvel::PickList(*screen, wp::HostFileSystem(), args[1]);
      result = picked.status == wp::quorvel::PickStatus::kPicked    ? "picked " + picked.name
               : picked.status == wp::quorvel::PickStatus::kEscaped ? "escaped"
                                                                    : "failed";
    } else if (args[0] == "prompt") {
      screen->CreateWindows();
      screen->ClearStatus();
      // Starting text for the prompt, which also receives the answer. The brackets in the result
      // make an empty answer or stray spaces visible.
      std::string text = "*.*";
      const bool got_text = wp::quorvel::ReadString(*screen, {1, 1, 60}, "FileSpec: ", text, 60);
      result = got_text ? "string [" + text + "]" : "string escaped";
      screen->ClearStatus();
      int width = 75;
      // Asked even if the string prompt was escaped, so each run goes through all three prompts.
      // The answers *.*, 75 and yes give "string [*.*] width 75 yes".
      const bool got_width = wp::quorvel::ReadInteger(
          *screen, {1, 1, 2}, "Enter line width in characters (10-80) :", width, 10, 80);
      result += got_width ? " width " + std::to_string(width) : " width escaped";
      screen->ClearStatus();
      const wp::quorvel::Answer answer =
          wp::quorvel::AskYesNo(*screen, 1, 1, "Append to file?", true);
      result += answer == wp::quorvel::Answer::kYes  ? " yes"
                : answer == wp::quorvel::Answer::kNo ? " no"
                                                     : " escaped";
    } else if (args[0] == "keys") {
      screen->CreateWindows();
      const wp::quorvel::ScreenGeometry geometry = screen->geometry();
      wp::ScreenPage page(geometry.rows, geometry.columns);
      FillPage(page, screen->text_attribute());
      int column = 1;
      std::string last = "ready";
      // Captures by reference, so each call shows the current column and the last key. The locals
      // it uses must be alive whenever the screen calls it. The page keeps the size it was built
      // with, while the status line asks for the geometry anew and so shows a resize.
      const auto redraw = [&] {
        screen->ShowTitle(page.title(), page.label());
        screen->ShowPage(page, column);
        screen->ShowStatus(last + " " + std::to_string(screen->geometry().rows) + "x" +
                           std::to_string(screen->geometry().columns));
      };
      screen->SetRedrawHandler(redraw);
      redraw();
      for (;;) {
        const Key key = screen->ReadKey();
        last = KeyName(key);
        // Recorded before the test for the end, so the closing key is part of the result: right
        // and then q give "right;char q;".
        result += last + ";";
        // End of input must end the loop too, or the driver would keep reading after its terminal
        // is gone.
        if (key.IsLetter('Q') || key.code == KeyCode::kEndOfInput) break;
        if (key.code == KeyCode::kRight) ++column;
        // Columns count from 1, so left stops there; nothing here limits the way to the right.
        if (key.code == KeyCode::kLeft && column > 1) --column;
        if (key.IsLetter('M')) screen->ShowMessage("a message", true);
        if (key.IsLetter('B')) screen->Beep();
        redraw();
      }
    } else if (args[0] == "dump") {
      screen->CreateWindows();
      wp::quorvel::ScreenSurface surface(*screen, wp::HostFileSystem());
      const wp::quorvel::ScreenGeometry geometry = screen->geometry();
      wp::ScreenPage page(geometry.rows, geometry.columns);
      FillPage(page, screen->text_attribute());
      // Lives outside the loop and goes to each DumpScreen call, so a name left in it by one dump
      // is at hand for the next.
      std::string dump_name;
      screen->ShowTitle(page.title(), page.label());
      screen->ShowPage(page, 1);
      screen->ShowStatus("ready");
      for (;;) {
        const Key key = screen->ReadKey();
        if (key.IsLetter('Q') || key.code == KeyCode::kEndOfInput) break;
        // Other keys are skipped without redrawing or being recorded; the result lists only dump
        // outcomes.
        if (!key.IsLetter('D')) continue;
        const wp::quorvel::DumpResult dumped =
            wp::quorvel::DumpScreen(surface, wp::HostFileSystem(), dump_name, page);
        switch (dumped.status) {
          case wp::quorvel::DumpResult::Status::kWritten:
            result += "written;";
            break;
          case wp::quorvel::DumpResult::Status::kCancelled:
            result += "cancelled;";
            break;
          case wp::quorvel::DumpResult::Status::kOpenFailed:
            result += "open failed;";
            break;
          case wp::quorvel::DumpResult::Status::kWriteFailed:
            result += "write failed;";
            break;
        }
        screen->ShowPage(page, 1);
        // After a write failure the status line is left alone, so that a message shown there by
        // the dialogue can still be read. In the other cases, cancelled and open failed included,
        // "dumped" only says that the dialogue is over; the result tells them apart.
        if (dumped.status != wp::quorvel::DumpResult::Status::kWriteFailed) {
          screen->ShowStatus("dumped");
        }
      }
    } else if (args[0] == "exit") {
      screen->CreateWindows();
      screen->ShowStatus("leaving through exit");
      // This mode reads no key and leaves at once, so the status text is pushed out explicitly
      // first.
      screen->Refresh();
      // std::exit doesn't destroy locals, so the unique_ptr never deletes the screen and no result
      // line is printed. Giving the terminal back is left to whatever runs at process exit.
      std::exit(4);
    } else {
      return 2;
    }
  }
  // Printed only after the block above has destroyed the screen, so the line goes to a terminal
  // that has been given back.
  std::fprintf(stderr, "result: %s\n", result.c_str());
  return 0;
}
