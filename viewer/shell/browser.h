// The plain file browser: a file that is not a WordPerfect document shown
// as text, scrolled both ways, with its own search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file.h"
#include "viewer/shell/screen.h"
#include "viewer/shell/widget_surface.h"

namespace wp::quorvel {

inline constexpr std::string_view kSearchForPrompt = "Search for: ";
inline constexpr std::string_view kNotFoundMessage = "Search string not found";
inline constexpr std::string_view kFileEmptyMessage = "File is empty";
inline constexpr std::string_view kWorkingMessage = "Working...";
// Bytes read from the file at a time.
inline constexpr std::size_t kBrowseBufferSize = 16384;
// A line longer than this many bytes goes on in the next line shown.
inline constexpr std::size_t kBrowseLineLimit = 1024;
// Lines the browser keeps track of; a longer file is shown up to there.
inline constexpr std::size_t kBrowseMaxLines = 4'000'000;
// Columns a tab advances to the next multiple of.
inline constexpr int kTabWidth = 8;

// The text of a file as lines, read as they are needed. Lines end at a
// line feed (a carriage return before it is dropped) or after
// kBrowseLineLimit bytes. A line's bytes become cells: valid UTF-8
// sequences are their characters, every other byte its code page 437
// glyph, tabs expand to blanks; no control character ever comes out.
class BrowseText {
 public:
  // Takes an open file; false from Open when it cannot be read.
  bool Open(File file);

  // Lines found so far, and whether the end of the file has been reached.
  std::size_t known_lines() const { return at_end_ ? starts_.size() : starts_.size() - 1; }
  bool at_end() const { return at_end_; }
  // Finds line starts until `line` (from 0) is known or the file ends;
  // false on a read failure.
  bool Reach(std::size_t line);
  // Reads the whole file's line starts (End): false on a read failure.
  bool ReachEnd() { return Reach(SIZE_MAX - 1); }
  // Number of lines (only final once at_end()).
  std::size_t line_count() const { return known_lines(); }
  bool empty() const { return at_end_ && starts_.empty(); }
  // The file has more lines than the browser keeps; the rest is not shown.
  bool truncated() const { return truncated_; }

  // The cells of `line`; false when it does not exist or cannot be read.
  bool LineCells(std::size_t line, std::u32string& cells);

  // The first line at or after (`line`, `column`) (columns counted in
  // cells from 0) holding `needle`, compared without regard to ASCII
  // letter case; its line and column. Nothing found: false. `failed` is
  // set on a read failure.
  bool Find(std::u32string_view needle, std::size_t line, std::size_t column,
            std::size_t& found_line, std::size_t& found_column, bool& failed);

  int last_error() const { return error_; }

 private:
  bool ReadAt(std::uint64_t offset, std::size_t count, std::string& bytes);

  File file_;
  std::uint64_t size_ = 0;
  // Start of every line found; until the end is reached the last entry is
  // the start of the line being scanned.
  std::vector<std::uint64_t> starts_;
  std::uint64_t scanned_ = 0;    // bytes looked at
  std::size_t line_length_ = 0;  // bytes of the line being scanned so far
  bool at_end_ = false;
  bool truncated_ = false;
  int error_ = 0;
  std::vector<std::uint8_t> buffer_;
};

// Turns the bytes of one line into display cells (see BrowseText).
void LineToCells(std::string_view bytes, std::u32string& cells);

enum class BrowseOutcome {
  kLeft,    // N, P, F5 or the end of browsing: go on as after N
  kQuit,    // Q, Esc or F7: the program ends through Quit
  kFailed,  // the file could not be opened: skipped without a message
};

// Shows `name` in the browser until the user leaves it. Keys: those of the
// viewer for lines, half windows, windows, the first and last line and
// search (CommandForKey: Down, j, e, Up, k, y, Space, f, b, d, u, Home, g,
// End, G, /, n, h ...), besides Ctrl-X a line and Ctrl-C a window,
// Left/Right (Ctrl-S) a column, Ctrl-Left/Ctrl-Right ten columns, s, S and
// F search (again from behind the last match); q, N, P and F5 leave, Q,
// Esc and F7 quit. A match is highlighted; a name too long for the status
// line loses its middle. The frame's last line names the main keys.
BrowseOutcome BrowsePlain(WidgetSurface& surface, const std::string& name);
BrowseOutcome BrowsePlain(Screen& screen, const std::string& name);

// The browser's prompt routine: `prompt` at row H - 3, column 1 of the
// active window with `text` offered (up to 80 characters in a field of 60);
// true unless the user escaped. Afterwards the first screen row is blanked
// over 80 columns in the text colour.
bool BrowserPrompt(WidgetSurface& surface, std::string_view prompt, std::string& text);

}  // namespace wp::quorvel
