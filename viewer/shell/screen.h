// The viewer's screen on a terminal (ncursesw): one terminal session per
// run, the title, text and status windows, the colour sets, showing pages
// and the small services every prompt and question uses (messages, beep,
// key reading with the viewer's key translation).
//
// The session restores the terminal on every way out: its destructor, a
// handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT (async-signal-safe: it
// writes the terminal's reset sequence and puts back the saved terminal
// modes), and an exit hook for a process that ends without unwinding.
//
// Coordinates are counted from 1, as on the text screen: row 1, column 1 is
// the top left cell of the active window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "viewer/render/screen_page.h"

namespace wp::quorvel {

// ---------------------------------------------------------------- colours

// A colour of the viewer: one text attribute for colour displays and one
// for monochrome. An attribute byte holds the foreground in its low nibble
// and the background in bits 4 to 6.
struct ColourPair {
  std::uint8_t colour;
  std::uint8_t mono;
};

// The title and status lines: red on green, or black on light grey.
inline constexpr ColourPair kStatusColours{0x24, 0x70};

// The text colour set, by position. Pair 0 is the colour of the text window
// and of every page; pair 7 colours the "Continue looking? [Y]" question.
// The pick list, the line editor and the file browser take their colours
// from it by position (see the kColour... indexes below).
inline constexpr std::array<ColourPair, 31> kTextColours = {{
    {0x1E, 0x07}, {0x1E, 0x0F}, {0x13, 0x07}, {0x1E, 0x70}, {0x08, 0x0F}, {0x4F, 0x70},
    {0x1E, 0x07}, {0x1E, 0x07}, {0x30, 0x07}, {0x70, 0x07}, {0x31, 0x0F}, {0x17, 0x07},
    {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x0F}, {0x5F, 0x70}, {0x31, 0x0F},
    {0x31, 0x0F}, {0x31, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1C, 0x0F}, {0x1F, 0x0F},
    {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x5F, 0x70},
    {0x4F, 0x70},
}};

// Positions in kTextColours that the shell's widgets use.
inline constexpr std::size_t kColourText = 0;        // window text
inline constexpr std::size_t kColourFrame = 1;       // frames and headers of lists
inline constexpr std::size_t kColourSelected = 3;    // the highlighted entry of a list
inline constexpr std::size_t kColourPrompt = 6;      // a prompt's own text
inline constexpr std::size_t kColourQuestion = 7;    // "Continue looking? [Y]"
inline constexpr std::size_t kColourField = 14;      // the field of the line editor
inline constexpr std::size_t kColourStatusLine = 8;  // the browser's status line
inline constexpr std::size_t kColourMessage = 5;     // a widget's error message

// Rows found by a search: black on red, or black on light grey.
inline constexpr ColourPair kFoundLineColours{0x40, 0x70};

// The entry chosen in a list and a match in the plain browser: black on
// light grey, or reverse video; set apart from the list's text in both.
inline constexpr ColourPair kHighlightColours{0x70, 0x70};
// Offered text in a prompt's field, which typing replaces: bright white on
// blue, or bold, against the field's own colour.
inline constexpr ColourPair kSelectedTextColours{0x1F, 0x0F};

// The colour choice of the settings (-M): 0 automatic, 1 colour, 2 mono.
inline constexpr std::uint8_t kColourAutomatic = 0;
inline constexpr std::uint8_t kColourForced = 1;
inline constexpr std::uint8_t kColourMono = 2;

// Whether the mono attributes are used: always for choice 2; for 0
// when the terminal has no colours or NO_COLOR is set (any value); for 1
// only when the terminal has no colours at all.
bool UseMono(std::uint8_t colour_choice, bool terminal_has_colours, bool no_color_set);

inline std::uint8_t Resolve(ColourPair pair, bool mono) {
  return mono ? pair.mono : pair.colour;
}

// How one attribute byte is drawn. Colours are ncurses colour numbers
// (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white,
// 8-15 their bright forms); -1 means no colour (mono drawing).
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // foreground equals background in mono
};

// The style of `attribute`: in colour with a 16-colour terminal bright
// foregrounds are colours 8-15, with fewer colours they are bold; in mono
// a light background is reverse video, a bright foreground bold, foreground
// 1 underlined (as on a monochrome adapter), and 00 or 88 hidden.
CellStyle StyleOf(std::uint8_t attribute, bool mono, int terminal_colours);

// The character drawn for a cell: never a control character or a
// character that does not take exactly one column. 0 is a blank; U+0001 to
// U+001F and U+007F are their code page 437 glyphs; other controls, values
// that are not Unicode scalar values and characters the terminal cannot
// show in one column become U+FFFD (or "?" when `ascii_only`, a terminal
// whose locale is not UTF-8, which also gets "?" for every non-ASCII cell).
char32_t DisplayChar(char32_t c, bool ascii_only);

// Code points drawn in one cell: a character and its marks (ncurses keeps
// at most five).
inline constexpr std::size_t kDrawnCodePoints = 5;

// The wide characters of a grapheme of a page, as drawn: a blank before a
// mark that has no character before it; marks past the fifth code point
// are left out, controls become U+FFFD.
void GraphemeText(std::u32string_view grapheme, wchar_t (&out)[kDrawnCodePoints + 1]);

// Decodes UTF-8 into scalar values; a malformed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// ---------------------------------------------------------------- keys

// A key after the viewer's translation of the terminal's key codes.
enum class KeyCode : std::uint8_t {
  kNone,
  kChar,  // a character: `ch`
  kCtrl,  // Ctrl with a letter that has no other meaning: `ch` is 'A'..'Z'
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kUp,
  kDown,
  kCtrlLeft,
  kCtrlRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kCtrlHome,
  kCtrlEnd,
  kF5,
  kF7,
  kFunction,    // another function key: `ch` is its number
  kAltF,        // Esc followed by f or F
  kWheelUp,     // the mouse wheel turned one notch away from the user
  kWheelDown,   // and one notch towards the user
  kResize,      // the terminal changed size; the screen has been redrawn
  kEndOfInput,  // the keyboard is gone: leave as after Esc
};

struct Key {
  KeyCode code = KeyCode::kNone;
  char32_t ch = 0;

  bool operator==(const Key&) const = default;
  bool IsChar(char32_t c) const { return code == KeyCode::kChar && ch == c; }
  // A character key, compared without regard to ASCII letter case.
  bool IsLetter(char letter) const;
};

inline Key CharKey(char32_t c) {
  return {KeyCode::kChar, c};
}
inline Key CodeKey(KeyCode code) {
  return {code, 0};
}
inline Key CtrlKey(char letter) {
  return {KeyCode::kCtrl, static_cast<char32_t>(letter)};
}

// Where keys come from and where a prompt is drawn: the terminal, or a
// scripted stand-in in tests.
class PromptSurface {
 public:
  virtual ~PromptSurface() = default;
  virtual Key ReadKey() = 0;
  // Draws `prompt` at (row, column) of the active window and behind it the
  // field: `field_width` cells showing `visible`, padded with blanks; the
  // cursor goes to cell `cursor` (0-based) of the field, shaped for insert
  // or overwrite.
  virtual void DrawPrompt(int row, int column, std::u32string_view prompt,
                          std::u32string_view visible, int field_width, int cursor,
                          bool insert) = 0;
  // The same with the first `selected` cells of the field marked: the
  // offered text, which a typed character replaces. A surface that cannot
  // mark them draws the prompt as DrawPrompt does.
  virtual void DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                                  std::u32string_view visible, int field_width, int cursor,
                                  bool insert, int selected) {
    static_cast<void>(selected);
    DrawPrompt(row, column, prompt, visible, field_width, cursor, insert);
  }
  // The prompt is over: the cursor is hidden again.
  virtual void EndPrompt() = 0;
  virtual void Beep() = 0;
};

// ---------------------------------------------------------------- geometry

// The layout needs at least this terminal; a smaller one shows one line
// asking for a larger terminal until it is enlarged. Narrower terminals
// than 80 columns get their text rewrapped to fit.
inline constexpr int kMinTerminalRows = 10;
inline constexpr int kMinTerminalColumns = 40;
inline constexpr std::string_view kTooSmallMessage =
    "Please enlarge the terminal to at least 40 x 10";

// The rows and columns the viewer uses on a terminal of the given size:
// 25 rows when BRENVIK is set (fewer when the terminal has fewer), else
// every row the terminal has; columns up to 254.
struct ScreenGeometry {
  int rows = 25;
  int columns = 80;
  // The terminal shows every Unicode character (its locale is UTF-8);
  // otherwise pages hold the one-column forms of characters.
  bool unicode = true;
  int text_rows() const { return rows - 2; }
};
ScreenGeometry ComputeGeometry(int terminal_rows, int terminal_columns, bool fixed_rows);

// BRENVIK has a non-empty value.
bool FixedRowsRequested();

// A rectangle of the screen, in screen coordinates from 1.
struct Area {
  int top = 1;
  int left = 1;
  int rows = 1;
  int columns = 1;
};

enum class WindowId : std::uint8_t { kScreen, kTitle, kText, kStatus, kOther };

// ---------------------------------------------------------------- screen

struct ScreenConfig {
  std::uint8_t colour_choice = kColourAutomatic;
  bool fixed_rows = false;  // BRENVIK
  // The terminal reports the mouse wheel (its buttons only, so that the
  // terminal's own selection with the mouse goes on working).
  bool wheel = true;
};

// How long Esc waits for a key that makes it part of a combination (Esc f
// is Alt-F) before it counts alone: ESCDELAY in milliseconds, as for
// ncurses, or 1000 when it is unset or not a number.
int EscapeDelay();

enum class ScreenStatus : std::uint8_t {
  kReady,
  kNoTerminal,  // no terminal to read keys from or to draw on
  kFailed,      // ncurses could not start on it
};

class Screen : public PromptSurface {
 public:
  // The terminal's locale is not UTF-8: characters beyond ASCII show as "?".
  bool ascii_only() const { return ascii_only_; }
  // Takes over the terminal: standard output for drawing, standard input
  // for keys, or /dev/tty when standard input is not a terminal. Only one
  // screen exists at a time. `reason` tells why it failed.
  static ScreenStatus Open(const ScreenConfig& config, std::unique_ptr<Screen>& screen,
                           std::string& reason);

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  // Clears the screen and gives the terminal back as it was found.
  ~Screen() override;

  // The rows and columns in use and the text rows (geometry().rows,
  // .columns, .text_rows()); they follow the terminal's size.
  const ScreenGeometry& geometry() const { return geometry_; }
  // The terminal's own size (the browser uses all of it).
  int terminal_rows() const { return terminal_rows_; }
  int terminal_columns() const { return terminal_columns_; }
  // The terminal is below the smallest usable size.
  bool too_small() const { return too_small_; }

  bool mono() const { return mono_; }
  std::uint8_t Resolve(ColourPair pair) const { return quorvel::Resolve(pair, mono_); }
  std::uint8_t text_attribute() const { return Resolve(kTextColours[kColourText]); }
  std::uint8_t status_attribute() const { return Resolve(kStatusColours); }

  // The three windows: title (row 1), text (rows 2 to geometry().rows - 1)
  // and status (row geometry().rows). Disposing of them clears their area.
  void CreateWindows();
  void DisposeWindows();
  bool windows_exist() const { return windows_exist_; }

  // The active window takes the writes below; kScreen is the whole
  // terminal, kOther an area set with ActivateArea.
  void Activate(WindowId window);
  void ActivateArea(const Area& area, std::uint8_t attribute);
  WindowId active() const { return active_; }
  const Area& active_area() const { return area_; }
  Area AreaOf(WindowId window) const;

  // Clears the active window in its colour.
  void ClearWindow();
  void ClearScreen();
  // Writes `text` at (row, column) of the active window, cut at its right
  // edge; without `attribute` in the window's colour.
  void Write(int row, int column, std::string_view text);
  void Write(int row, int column, std::string_view text, std::uint8_t attribute);
  void Write(int row, int column, std::u32string_view text, std::uint8_t attribute);
  // Fills `count` cells from (row, column) with blanks in `attribute`.
  void Fill(int row, int column, int count, std::uint8_t attribute);

  // The page services of the viewing loop.
  // Copies text rows of `page` into the text window, page columns from
  // `column` on; cells right of the page and rows below it are blanked.
  void ShowPage(const ScreenPage& page, int column);
  // `title` at column 1 and `label` ending at the right edge of the title
  // line; the title is cut where the label begins.
  void ShowTitle(std::string_view title, std::string_view label);
  // `text` (cut to 80 characters) centred on the status line.
  void ShowStatus(std::string_view text);
  // Clears the status line and makes it the active window.
  void ClearStatus();
  // Clears the text window and writes `text` at screen row 12, column 12;
  // with `pause`, waits 750 ms.
  void ShowMessage(std::string_view text, bool pause);
  void Beep() override;
  void Pause(int milliseconds);

  // The cursor at (row, column) of the active window, or hidden.
  void ShowCursor(int row, int column, bool insert = true);
  void HideCursor();

  // Sends what was drawn to the terminal.
  void Refresh();

  // The next key, translated. A resize is handled here first: the windows
  // are fitted to the new size, the redraw handler repaints, and kResize is
  // returned. While the terminal is too small only the quit keys (Esc, Q, q,
  // F7) and the resize that makes it usable again come back.
  Key ReadKey() override;
  // The same, but waits at most `milliseconds`; kNone when no key came.
  Key ReadKeyWithin(int milliseconds);

  // Repaints whatever is on the screen after a resize (the viewing loop
  // shows its page, title and status again). Returns the handler it
  // replaces, so that a widget can put it back when it is done.
  using RedrawHandler = std::function<void()>;
  RedrawHandler SetRedrawHandler(RedrawHandler handler);

  // PromptSurface: a prompt in the active window.
  void DrawPrompt(int row, int column, std::u32string_view prompt, std::u32string_view visible,
                  int field_width, int cursor, bool insert) override;
  void DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                          std::u32string_view visible, int field_width, int cursor, bool insert,
                          int selected) override;
  void EndPrompt() override;

 private:
  struct Session;
  explicit Screen(std::unique_ptr<Session> session, const ScreenConfig& config);
  void FitToTerminal();
  void ShowTooSmall();
  // `marks`: the cell's emphasis bits (emphasis::kBold ...), drawn over
  // its colours. A non-empty `grapheme` is drawn instead of `c`: a wide
  // character, or a character with its marks.
  void PutCell(int screen_row, int screen_column, char32_t c, std::uint8_t attribute,
               std::uint8_t marks = 0, std::u32string_view grapheme = {});
  Key Translate(int result, unsigned int code);

  std::unique_ptr<Session> session_;
  ScreenConfig config_;
  ScreenGeometry geometry_;
  int terminal_rows_ = 0;
  int terminal_columns_ = 0;
  bool too_small_ = false;
  bool mono_ = false;
  bool ascii_only_ = false;
  int colours_ = 0;
  bool windows_exist_ = false;
  WindowId active_ = WindowId::kScreen;
  Area area_;
  std::uint8_t area_attribute_ = 0x07;
  RedrawHandler redraw_;
};

// Gives the terminal back now if a screen is open (for a path that must
// print on the console while the screen object is still alive). The screen
// object stays usable: its next drawing takes the terminal again.
void SuspendScreen();

}  // namespace wp::quorvel
