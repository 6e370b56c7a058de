/*
 * Shows a file as scrollable, searchable text in a framed window. BrowsePlain opens the file,
 * hands it to a BrowseText and runs a Browser over it until the user leaves or quits. BrowseText
 * scans forward for line starts only as far as a caller asks through Reach, then reads a line's
 * bytes again by offset when LineCells needs them. Browser keeps the view (top line, left column,
 * match, note) in members: each turn of Run draws from them, reads a key, maps it to an action and
 * lets Do change them. BrowseText::Open has to succeed before the text is used.
 */
#include "viewer/shell/browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "formats/charset.h"
#include "runtime/terminal_text.h"
#include "viewer/shell/keys.h"
#include "viewer/shell/line_editor.h"
#include "viewer/shell/widget_surface.h"

namespace wp::quorvel {

// ---------------------------------------------------------------- the text

bool BrowseText::Open(File file) {
  // Reach and ReadAt share this one file and its position, so each of them seeks before it reads.
  file_ = std::move(file);
  const std::int64_t size = file_.Size();
  if (size < 0) {
    error_ = file_.last_error();
    return false;
  }
  size_ = static_cast<std::uint64_t>(size);
  // The first line starts at 0 before anything is scanned. known_lines() subtracts one from the
  // size of starts_, so it has no meaning until this entry is in place.
  starts_.assign(1, 0);
  scanned_ = 0;
  line_length_ = 0;
  at_end_ = false;
  truncated_ = false;
  buffer_.resize(kBrowseBufferSize);
  return true;
}

// Scans a buffer at a time until starts_ also holds the start of the line after `line`, since that
// marks where `line` ends. In "ab\r\ncd" (6 bytes) the entries become 0 and 4, and size_ ends the
// second line. True does not mean that the line exists, so LineCells and Find compare with
// known_lines() afterwards. `line` has to be below SIZE_MAX, or line + 1 wraps to 0; ReachEnd
// therefore passes SIZE_MAX - 1.
bool BrowseText::Reach(std::size_t line) {
  while (!at_end_ && starts_.size() <= line + 1) {
    if (scanned_ >= size_) {
      at_end_ = true;
      // A final line end closes the last line; no empty line follows it.
      if (starts_.back() == size_) starts_.pop_back();
      break;
    }
    // ReadAt may have moved the file's position since the last scan. On a failure here or in the
    // read below nothing of this block has been recorded, so a later call tries again from the
    // same offset.
    if (!file_.Seek(scanned_)) {
      error_ = file_.last_error();
      return false;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - scanned_));
    const std::ptrdiff_t got = file_.Read(std::span<std::uint8_t>(buffer_.data(), want));
    if (got < 0) {
      error_ = file_.last_error();
      return false;
    }
    if (got == 0) {
      // The file shrank while we looked at it: what was seen is all.
      size_ = scanned_;
      // scanned_ now equals size_, so the next turn takes the end-of-file branch above and drops
      // an empty last entry there.
      continue;
    }
    for (std::ptrdiff_t i = 0; i < got; ++i) {
      // The length is a member because a line may run on from one buffer into the next. The line
      // feed itself counts towards the limit.
      ++line_length_;
      if (buffer_[static_cast<std::size_t>(i)] == '\n' || line_length_ >= kBrowseLineLimit) {
        line_length_ = 0;
        // The line just finished is the last one kept. Setting size_ to its end hides the rest of
        // the file from all later steps: scanned_ is cut back to it below and the next turn sets
        // at_end_.
        if (starts_.size() >= kBrowseMaxLines) {
          truncated_ = true;
          size_ = scanned_ + static_cast<std::uint64_t>(i) + 1;
          break;
        }
        starts_.push_back(scanned_ + static_cast<std::uint64_t>(i) + 1);
      }
    }
    scanned_ = std::min(scanned_ + static_cast<std::uint64_t>(got), size_);
  }
  return true;
}

// Repeats short reads until `count` bytes are there. A file that ends early is no error; the
// string just comes back shorter. scanned_ is left alone, so reading a line does not disturb the
// scan in Reach.
bool BrowseText::ReadAt(std::uint64_t offset, std::size_t count, std::string& bytes) {
  bytes.resize(count);
  if (!file_.Seek(offset)) {
    error_ = file_.last_error();
    return false;
  }
  std::size_t done = 0;
  while (done < count) {
    const std::ptrdiff_t got = file_.Read(std::span<std::uint8_t>(
        reinterpret_cast<std::uint8_t*>(bytes.data()) + done, count - done));
    if (got < 0) {
      error_ = file_.last_error();
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return true;
}

// Reads the bytes between two line starts again and converts them, so that only offsets are kept
// in memory, not text. A line holds at most kBrowseLineLimit bytes, which bounds the read.
bool BrowseText::LineCells(std::size_t line, std::u32string& cells) {
  cells.clear();
  if (!Reach(line) || line >= known_lines()) return false;
  const std::uint64_t begin = starts_[line];
  // Before the end is reached, known_lines() leaves out the line still being scanned, so a next
  // start exists for each line let through. size_ serves only for the last line of a fully scanned
  // file.
  const std::uint64_t end = line + 1 < starts_.size() ? starts_[line + 1] : size_;
  std::string bytes;
  if (!ReadAt(begin, static_cast<std::size_t>(end - begin), bytes)) return false;
  // A line cut at kBrowseLineLimit has no line feed and loses nothing. A carriage return is
  // dropped only in front of a line feed.
  if (!bytes.empty() && bytes.back() == '\n') {
    bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  }
  LineToCells(bytes, cells);
  return true;
}

namespace {

// Adding 32 turns 'A' (65) into 'a' (97). One character gives one character, so a column found in
// folded text is also the column in the text as drawn.
char32_t FoldAscii(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

}  // namespace

// `cells` is emptied first because its size serves as the current column when a tab is expanded.
void LineToCells(std::string_view bytes, std::u32string& cells) {
  cells.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\t') {
      // The first blank comes before the test, so a tab already on a stop still moves on: after 3
      // cells it adds 5, after 8 cells it adds 8.
      do {
        cells.push_back(U' ');
      } while (cells.size() % kTabWidth != 0);
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      // A C1 control is not text: its bytes are taken as code page 437.
      const Utf8Sequence sequence = DecodeUtf8At(bytes, i);
      if (sequence.length > 0 && !IsC1Control(sequence.value)) {
        cells.push_back(sequence.value);
        i += sequence.length;
        continue;
      }
    }
    // ASCII, control bytes and bytes that start no valid sequence end up here. Only one byte is
    // used up, so decoding is tried afresh at the next one.
    cells.push_back(Cp437ToUnicode(byte));
    ++i;
  }
}

// Searches line by line, so a needle is not found across a line end, not even one forced by
// kBrowseLineLimit, and the search does not wrap round to the first line. `column` applies to the
// starting line alone. The found position is written only on success, and an empty needle finds
// nothing.
bool BrowseText::Find(std::u32string_view needle, std::size_t line, std::size_t column,
                      std::size_t& found_line, std::size_t& found_column, bool& failed) {
  failed = false;
  if (needle.empty()) return false;
  std::u32string folded_needle(needle);
  for (char32_t& c : folded_needle) c = FoldAscii(c);
  std::u32string cells;
  for (std::size_t l = line;; ++l) {
    // The line has to be reached before the count is tested, because known_lines() grows with the
    // scan. Only then does a line beyond the count mean the end of the file and not just a part
    // still unscanned.
    if (!Reach(l)) {
      failed = true;
      return false;
    }
    if (l >= known_lines()) return false;
    if (!LineCells(l, cells)) {
      failed = true;
      return false;
    }
    for (char32_t& c : cells) c = FoldAscii(c);
    const std::size_t from = l == line ? column : 0;
    if (from > cells.size()) continue;
    const std::size_t at = std::u32string_view(cells).find(folded_needle, from);
    if (at != std::u32string_view::npos) {
      found_line = l;
      found_column = at;
      return true;
    }
  }
}

// ---------------------------------------------------------------- the browser

namespace {

// What the browser does for a key.
enum class BrowseAction {
  kQuit,
  kLeave,
  kSearch,
  kSearchAgain,
  kHelp,
  kHalfUp,
  kHalfDown,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kColumnLeft,
  kColumnRight,
  kTenLeft,
  kTenRight,
  // Accepts the key without a beep; Run draws again on its next turn anyway.
  kNothing,
};

constexpr Key Code(KeyCode code) {
  return {code, 0};
}
constexpr Key Char(char32_t c) {
  return {KeyCode::kChar, c};
}
constexpr Key Ctrl(char32_t letter) {
  return {KeyCode::kCtrl, letter};
}

// The browser's own keys; every other key means what it means in the
// viewer (CommandForKey), so that the movement, search and help keys are
// the same in both. q leaves for the next file (or the pick list).
constexpr KeyBinding<BrowseAction> kBrowseKeys[] = {
    {Code(KeyCode::kEscape), BrowseAction::kQuit},
    {Code(KeyCode::kF7), BrowseAction::kQuit},
    {Code(KeyCode::kEndOfInput), BrowseAction::kQuit},
    {Char(U'Q'), BrowseAction::kQuit},
    {Char(U'q'), BrowseAction::kLeave},
    {Code(KeyCode::kF5), BrowseAction::kLeave},
    {Char(U'N'), BrowseAction::kLeave},
    {Char(U'P'), BrowseAction::kLeave},
    {Char(U's'), BrowseAction::kSearch},
    {Char(U'S'), BrowseAction::kSearch},
    {Char(U'F'), BrowseAction::kSearch},
    {Ctrl(U'X'), BrowseAction::kLineDown},
    {Ctrl(U'C'), BrowseAction::kPageDown},
    {Code(KeyCode::kCtrlHome), BrowseAction::kFirst},
    {Code(KeyCode::kCtrlEnd), BrowseAction::kLast},
    {Code(KeyCode::kLeft), BrowseAction::kColumnLeft},
    {Ctrl(U'S'), BrowseAction::kColumnLeft},
    {Code(KeyCode::kRight), BrowseAction::kColumnRight},
    {Code(KeyCode::kCtrlLeft), BrowseAction::kTenLeft},
    {Code(KeyCode::kCtrlRight), BrowseAction::kTenRight},
    {Code(KeyCode::kResize), BrowseAction::kNothing},
    {Code(KeyCode::kNone), BrowseAction::kNothing},
    {Code(KeyCode::kWheelUp), BrowseAction::kLineUp},
    {Code(KeyCode::kWheelDown), BrowseAction::kLineDown},
};

// The action of a viewer command in the browser, if it has one.
std::optional<BrowseAction> ActionForCommand(Command command) {
  // A command without a case here gives nullopt, which Run answers with a beep and ShowHelp
  // ignores.
  switch (command) {
    case Command::kForward:
      return BrowseAction::kPageDown;
    case Command::kBack:
      return BrowseAction::kPageUp;
    case Command::kHalfForward:
      return BrowseAction::kHalfDown;
    case Command::kHalfBack:
      return BrowseAction::kHalfUp;
    case Command::kLineDown:
      return BrowseAction::kLineDown;
    case Command::kLineUp:
      return BrowseAction::kLineUp;
    case Command::kRestart:
      return BrowseAction::kFirst;
    case Command::kToEnd:
      return BrowseAction::kLast;
    case Command::kSearchForward:
    case Command::kSearch:
    case Command::kFind:
      return BrowseAction::kSearch;
    case Command::kRepeatSearch:
      return BrowseAction::kSearchAgain;
    case Command::kHelp:
      return BrowseAction::kHelp;
    case Command::kRepaint:
      return BrowseAction::kNothing;
    default:
      return std::nullopt;
  }
}

// The keys named on the frame's last line, longest first.
constexpr std::u32string_view kBrowseKeyNames[] = {
    U" q: next file  Q: quit  /: search  n: again  h: help ",
    U" q: next  Q: quit  /: search  h: help ",
    U" q, Q, /, h ",
};
constexpr std::string_view kBrowseHelpLine =
    "In this browser: the keys of the viewer move and search (/ S F, n); q or N goes on to "
    "the next file or the pick list, Q, Esc or F7 quit.";
constexpr std::string_view kCannotReadFile = "Cannot read the file";
constexpr std::string_view kNoPreviousSearchNote = "No previous search";
constexpr std::string_view kRestNotShown = "(the rest of the file is not shown)";

// The window inside the frame on a terminal of `rows` x `columns`: column
// 2, row 3 to column W - 1, row H - 1.
Area BrowseWindow(int rows, int columns) {
  // A terminal of 24 x 80 gives 21 rows by 78 columns. Row 1 is left for the status line, rows 2
  // and 24 and columns 1 and 80 for the frame. The lower bound of 1 keeps the sizes positive on a
  // tiny terminal, which the frame strings and the paging steps rely on.
  return {3, 2, std::max(rows - 3, 1), std::max(columns - 2, 1)};
}

class Browser {
 public:
  // The surface and the text are held by reference and have to outlive the Browser; the name is
  // copied.
  Browser(WidgetSurface& surface, const std::string& name, BrowseText& text)
      : surface_(surface), name_(name), text_(text) {}

  BrowseOutcome Run();

 private:
  // Worked out anew at each call, so a changed terminal size takes effect with the next draw or
  // move.
  Area Window() const { return BrowseWindow(surface_.rows(), surface_.columns()); }
  int rows() const { return Window().rows; }
  int columns() const { return Window().columns; }

  void Draw();
  void DrawFrame();
  void DrawStatus(std::string_view note);
  void Search();
  // Looks for the last text searched again from behind its last match.
  void SearchAgain();
  void Find(const std::string& wanted, std::size_t line, std::size_t column);
  void ShowHelp();
  void ClampTop();
  // Carries out `action`; false when the browser is left.
  bool Do(BrowseAction action, BrowseOutcome& outcome);

  WidgetSurface& surface_;
  std::string name_;
  BrowseText& text_;
  std::size_t top_ = 0;   // first line shown, from 0
  std::size_t left_ = 0;  // first column shown, from 0
  std::string note_;      // a message on the status line until the next key
  std::string search_;
  // The three match fields below count only while this is true; a search that finds nothing clears
  // it.
  bool has_match_ = false;
  std::size_t match_line_ = 0;
  std::size_t match_column_ = 0;
  std::size_t match_length_ = 0;
};

// The frame is the window plus one cell on each side. Once its area is active, positions count
// from its own corner: (1, 1) is the top left and frame.rows the bottom line.
void Browser::DrawFrame() {
  const Area inner = Window();
  const Area frame{inner.top - 1, inner.left - 1, inner.rows + 2, inner.columns + 2};
  const std::uint8_t attribute = surface_.Resolve(kTextColours[kColourFrame]);
  surface_.ActivateArea(frame, attribute);
  std::u32string top(static_cast<std::size_t>(frame.columns), U'\u2550');
  std::u32string bottom = top;
  top.front() = U'\u2554';
  top.back() = U'\u2557';
  bottom.front() = U'\u255A';
  bottom.back() = U'\u255D';
  surface_.Write(1, 1, top, attribute);
  for (int r = 2; r < frame.rows; ++r) {
    surface_.Write(r, 1, std::u32string(1, U'\u2551'), attribute);
    surface_.Write(r, frame.columns, std::u32string(1, U'\u2551'), attribute);
  }
  // The first list that leaves both corners free is laid into the border. The longest has 53
  // characters and needs 55 columns, the next needs 40 and the last 14; a narrower frame keeps a
  // plain border.
  for (std::u32string_view keys : kBrowseKeyNames) {
    if (keys.size() + 2 <= bottom.size()) {
      std::copy(keys.begin(), keys.end(), bottom.begin() + 1);
      break;
    }
  }
  surface_.Write(frame.rows, 1, bottom, attribute);
}

void Browser::DrawStatus(std::string_view note) {
  const std::uint8_t attribute = surface_.Resolve(kTextColours[kColourStatusLine]);
  const int width = std::min(80, surface_.columns());
  surface_.ActivateArea({1, 1, 1, width}, attribute);
  surface_.ClearWindow();
  const std::string position =
      "Line " + std::to_string(top_ + 1) + "  Col " + std::to_string(left_ + 1) + " ";
  const std::u32string shown_position = DecodeUtf8(position);
  // The name gives way to the position and the note, losing its middle.
  const int room = width - static_cast<int>(shown_position.size()) - 1;
  const int note_room = note.empty() ? 0 : static_cast<int>(DecodeUtf8(note).size()) + 2;
  std::u32string left = U" " + DecodeUtf8(ShortenMiddle(name_, std::max(room - 1 - note_room, 8)));
  if (!note.empty()) left += U"  " + DecodeUtf8(note);
  // The name is granted at least 8 columns, so on a narrow line name and note can exceed the room.
  // The tail is then cut to keep clear of the position.
  if (room > 0 && static_cast<int>(left.size()) > room) left.resize(static_cast<std::size_t>(room));
  surface_.Write(1, 1, left, attribute);
  surface_.Write(1, width - static_cast<int>(shown_position.size()) + 1, shown_position, attribute);
}

// Builds the screen from the members and leaves the view itself unchanged, so it can serve both
// Run and the redraw handler.
void Browser::Draw() {
  DrawFrame();
  const Area inner = Window();
  const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
  const std::uint8_t marked = surface_.Resolve(kHighlightColours);
  surface_.ActivateArea(inner, text);
  surface_.ClearWindow();
  // This also settles whether the file is empty, since empty() is true only once the end has been
  // met. A read failure is not reported here: the loop below stops at the first line it cannot get
  // and leaves the other rows blank.
  text_.Reach(top_ + static_cast<std::size_t>(inner.rows));
  if (text_.empty()) {
    surface_.Write(1, 2, DecodeUtf8(kFileEmptyMessage),
                   surface_.Resolve(kTextColours[kColourMessage]));
  }
  std::u32string cells;
  for (int r = 0; r < inner.rows; ++r) {
    const std::size_t line = top_ + static_cast<std::size_t>(r);
    if (!text_.LineCells(line, cells)) break;
    if (left_ < cells.size()) {
      const std::u32string_view shown = std::u32string_view(cells).substr(left_);
      surface_.Write(r + 1, 1, shown, text);
    }
    // The match is written a second time over the plain text, cut to the part right of left_. A
    // match at column 10 of length 5 with left_ at 12 gives from 12 and end 15, so three cells
    // starting at window column 1.
    if (has_match_ && line == match_line_ && match_column_ + match_length_ > left_) {
      const std::size_t from = std::max(match_column_, left_);
      const std::size_t end = std::min(match_column_ + match_length_, cells.size());
      if (from < end) {
        surface_.Write(r + 1, static_cast<int>(from - left_) + 1,
                       std::u32string_view(cells).substr(from, end - from), marked);
      }
    }
  }
  DrawStatus(note_);
}

// Scans one window beyond top_ first, so that the limit is known when the end is that near. With
// 100 lines and 21 rows top_ stops at 79; a file shorter than the window gives 0.
void Browser::ClampTop() {
  // Never past the last window of the file.
  const std::size_t window = static_cast<std::size_t>(rows());
  text_.Reach(top_ + window);
  const std::size_t count = text_.known_lines();
  if (text_.at_end()) {
    const std::size_t last_top = count > window ? count - window : 0;
    top_ = std::min(top_, last_top);
  } else if (top_ >= count) {
    // Only a failed Reach leads here, because a successful one that has not met the end knows
    // lines beyond top_. The view then falls back to the last line known.
    top_ = count > 0 ? count - 1 : 0;
  }
}

// Offers the previous text for editing. Escaping or emptying the prompt leaves the old search and
// its match as they were.
void Browser::Search() {
  std::string wanted = search_;
  if (!BrowserPrompt(surface_, kSearchForPrompt, wanted) || wanted.empty()) return;
  std::size_t line = top_;
  std::size_t column = 0;
  // Confirming the same text moves on to the next match; a new text is looked for from the top
  // line shown.
  if (wanted == search_ && has_match_) {
    line = match_line_;
    column = match_column_ + 1;
  }
  Find(wanted, line, column);
}

// After a search without success has_match_ is false, so this starts over from the top line shown.
void Browser::SearchAgain() {
  if (search_.empty()) {
    note_ = kNoPreviousSearchNote;
    surface_.Beep();
    return;
  }
  if (has_match_) {
    // One column further on is enough to find overlapping matches: "aa" in "aaa" matches at column
    // 0 and then at 1.
    Find(search_, match_line_, match_column_ + 1);
  } else {
    Find(search_, top_, 0);
  }
}

// The common last step of Search and SearchAgain. The text is remembered even if it is not found,
// so the next prompt offers it again.
void Browser::Find(const std::string& wanted, std::size_t line, std::size_t column) {
  search_ = wanted;
  // The search may have to scan a large file, so the message must be on the screen before it
  // begins. The next Draw replaces it.
  DrawStatus(kWorkingMessage);
  surface_.Refresh();
  bool failed = false;
  std::size_t found_line = 0;
  std::size_t found_column = 0;
  const std::u32string needle = DecodeUtf8(wanted);
  if (text_.Find(needle, line, column, found_line, found_column, failed)) {
    has_match_ = true;
    match_line_ = found_line;
    match_column_ = found_column;
    match_length_ = needle.size();
    top_ = found_line;
    // Near the end of the file this pulls top_ back, and the match then stands lower than the
    // first row.
    ClampTop();
    const std::size_t width = static_cast<std::size_t>(columns());
    // Scrolls sideways only when the match is not wholly in view, and then puts its end at the
    // right edge or goes back to column 0. With 78 columns, a match at column 100 of length 5 sets
    // left_ to 27, which shows columns 27 to 104.
    if (found_column + needle.size() > left_ + width || found_column < left_) {
      left_ = found_column + needle.size() > width ? found_column + needle.size() - width : 0;
    }
    return;
  }
  has_match_ = false;
  note_ = failed ? std::string(kCannotReadFile) : std::string(kNotFoundMessage);
  surface_.Beep();
}

// Changes the view for one action and leaves the drawing to Run. Moves down go through ClampTop
// because the end of the file may not be known yet; moves up only have to stop at 0. `outcome` is
// set only when false is returned.
bool Browser::Do(BrowseAction action, BrowseOutcome& outcome) {
  const std::size_t window = static_cast<std::size_t>(rows());
  switch (action) {
    case BrowseAction::kQuit:
      outcome = BrowseOutcome::kQuit;
      return false;
    case BrowseAction::kLeave:
      outcome = BrowseOutcome::kLeft;
      return false;
    case BrowseAction::kSearch:
      Search();
      break;
    case BrowseAction::kSearchAgain:
      SearchAgain();
      break;
    case BrowseAction::kHelp:
      ShowHelp();
      break;
    case BrowseAction::kHalfUp:
      // With 21 rows half a window is 10 lines. In a window of one row the half would be 0, so the
      // step is raised to 1 to keep the key working.
      top_ = top_ > window / 2 ? top_ - std::max<std::size_t>(window / 2, 1) : 0;
      break;
    case BrowseAction::kHalfDown:
      top_ += std::max<std::size_t>(window / 2, 1);
      ClampTop();
      break;
    case BrowseAction::kLineUp:
      if (top_ > 0) --top_;
      break;
    case BrowseAction::kLineDown:
      ++top_;
      ClampTop();
      break;
    case BrowseAction::kPageUp:
      top_ = top_ > window ? top_ - window : 0;
      break;
    case BrowseAction::kPageDown:
      top_ += window;
      ClampTop();
      break;
    case BrowseAction::kFirst:
      top_ = 0;
      left_ = 0;
      break;
    case BrowseAction::kLast:
      DrawStatus(kWorkingMessage);
      surface_.Refresh();
      if (!text_.ReachEnd()) note_ = kCannotReadFile;
      // A line far beyond the end, which ClampTop brings back to the last window. Half of SIZE_MAX
      // leaves room to add the window size without wrapping. After a failed scan the view ends on
      // the last line known.
      top_ = SIZE_MAX / 2;
      ClampTop();
      break;
    case BrowseAction::kColumnLeft:
      if (left_ > 0) --left_;
      break;
    case BrowseAction::kColumnRight:
      // A byte becomes at most 8 cells, as a tab does, so a line of 1024 bytes is at most 8192
      // cells wide and nothing lies further right.
      if (left_ < kBrowseLineLimit * 8) ++left_;
      break;
    case BrowseAction::kTenLeft:
      left_ = left_ > 10 ? left_ - 10 : 0;
      break;
    case BrowseAction::kTenRight:
      if (left_ < kBrowseLineLimit * 8) left_ += 10;
      break;
    case BrowseAction::kNothing:
      break;
  }
  return true;
}

// Runs a key loop of its own; the file's text returns when Run next draws. Keys go through
// CommandForKey and not through kBrowseKeys, so q closes the help without leaving the file.
void Browser::ShowHelp() {
  const Area inner = Window();
  std::vector<std::string> lines = WrapWords(kBrowseHelpLine, inner.columns);
  lines.emplace_back();
  for (std::string& line : HelpLines(inner.columns)) lines.push_back(std::move(line));
  const std::uint8_t text = surface_.Resolve(kTextColours[kColourText]);
  const int count = static_cast<int>(lines.size());
  const int last_first = std::max(0, count - inner.rows);
  for (int first = 0;;) {
    DrawFrame();
    surface_.ActivateArea(inner, text);
    surface_.ClearWindow();
    for (int r = 0; r < inner.rows && first + r < count; ++r) {
      surface_.Write(r + 1, 1, DecodeUtf8(lines[static_cast<std::size_t>(first + r)]), text);
    }
    DrawStatus("Help: q or Esc goes back");
    const Key key = surface_.ReadKey();
    if (key.code == KeyCode::kEscape || key.code == KeyCode::kEndOfInput || key.IsLetter('q') ||
        key.IsLetter('h')) {
      return;
    }
    const std::optional<BrowseAction> action = ActionForCommand(CommandForKey(key));
    if (!action) continue;
    switch (*action) {
      case BrowseAction::kLineDown:
        first = std::min(first + 1, last_first);
        break;
      case BrowseAction::kLineUp:
        first = std::max(first - 1, 0);
        break;
      case BrowseAction::kPageDown:
      case BrowseAction::kHalfDown:
        first = std::min(first + inner.rows, last_first);
        break;
      case BrowseAction::kPageUp:
      case BrowseAction::kHalfUp:
        first = std::max(first - inner.rows, 0);
        break;
      case BrowseAction::kFirst:
        first = 0;
        break;
      case BrowseAction::kLast:
        first = last_first;
        break;
      default:
        break;
    }
  }
}

BrowseOutcome Browser::Run() {
  // The handler captures `this`, so the previous one has to be put back before the Browser is
  // destroyed.
  const WidgetSurface::RedrawHandler previous = surface_.SetRedrawHandler([this] { Draw(); });
  BrowseOutcome outcome = BrowseOutcome::kLeft;
  surface_.HideCursor();
  for (bool running = true; running;) {
    Draw();
    const Key key = surface_.ReadKey();
    // Cleared before the action runs, so that a note set by the action lasts until the next Draw.
    note_.clear();
    // The browser's own table comes first, so its meaning of a key wins over the viewer's.
    std::optional<BrowseAction> action = ActionFor<BrowseAction>(kBrowseKeys, key);
    if (!action) action = ActionForCommand(CommandForKey(key));
    if (!action) {
      surface_.Beep();
      continue;
    }
    running = Do(*action, outcome);
    // Set once the last line kept is in view. A note from the action itself, such as a search
    // without success, goes first.
    if (text_.truncated() && text_.at_end() && note_.empty() &&
        top_ + static_cast<std::size_t>(rows()) >= text_.known_lines()) {
      note_ = kRestNotShown;
    }
  }
  surface_.SetRedrawHandler(previous);
  // The browser's window goes; the caller draws what comes next.
  surface_.ActivateArea({1, 1, surface_.rows(), surface_.columns()}, 0x07);
  surface_.ClearWindow();
  return outcome;
}

}  // namespace

bool BrowserPrompt(WidgetSurface& surface, std::string_view prompt, std::string& text) {
  const Area area = BrowseWindow(surface.rows(), surface.columns());
  surface.ActivateArea(area, surface.Resolve(kTextColours[kColourPrompt]));
  PromptPlace place;
  // On 24 rows this is row 21 of the window, its last. Fill takes screen rows, so the same row is
  // 3 + 21 - 1 = 23 there.
  place.row = surface.rows() - 3;
  place.column = 1;
  place.field_width = 60;
  surface.Fill(area.top + place.row - 1, area.left, area.columns,
               surface.Resolve(kTextColours[kColourText]));
  const bool accepted = ReadString(surface, place, prompt, text, 80);
  surface.Fill(1, 1, std::min(80, surface.columns()), surface.Resolve(kTextColours[kColourText]));
  return accepted;
}

BrowseOutcome BrowsePlain(WidgetSurface& surface, const std::string& name) {
  File file;
  if (!OpenForReadingWithRetry(name, file)) return BrowseOutcome::kFailed;
  struct stat st {};
  // POSIX lets a directory be opened for reading, so it has to be turned away here. The check
  // needs the descriptor and so comes before `file` is moved into the text.
  if (::fstat(file.fd(), &st) != 0 || S_ISDIR(st.st_mode)) return BrowseOutcome::kFailed;
  BrowseText text;
  if (!text.Open(std::move(file))) return BrowseOutcome::kFailed;
  // The Browser refers to `text`, which is declared first and therefore destroyed after it.
  Browser browser(surface, name, text);
  return browser.Run();
}

BrowseOutcome BrowsePlain(Screen& screen, const std::string& name) {
  TerminalWidgetSurface surface(screen);
  return BrowsePlain(surface, name);
}

}  // namespace wp::quorvel
