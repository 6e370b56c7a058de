/*
 * Draws text windows on a terminal through ncurses and turns what ncurses reads from the keyboard
 * into Key values. Screen::Open checks the terminal, starts ncurses and hands back the Screen,
 * whose destructor gives the terminal back. Writing calls work inside the active window, which
 * Activate or ActivateArea must have set first, and end in PutCell; nothing shows until a refresh.
 * A resize arrives as a key, so ReadKey is where the geometry is recomputed and the windows are
 * cleared. A few file-level variables let a signal or an exit restore the terminal without a
 * Screen at hand.
 */
#include "viewer/shell/screen.h"

// Has to come before curses.h. Otherwise names such as refresh, move and erase are macros, and
// calls written with a leading "::" would not compile.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "formats/charset.h"
#include "formats/wp_unicode.h"
#include "runtime/interrupt.h"

// term.h defines macros named after every terminal capability; none of the
// names below may be taken by one.
#undef columns
#undef lines

namespace wp::quorvel {
namespace {

// What the signal path needs, kept in plain storage: the bytes that give
// the terminal back (attributes off, cursor shown, keypad off, the normal
// screen again) and the terminal modes found at start.
char g_reset[512];
// Bytes of g_reset in use; the buffer has no terminating zero.
std::size_t g_reset_length = 0;
// Read before newterm changes the modes, so these are the ones the user's shell had.
struct termios g_saved_modes;
int g_input_fd = -1;
int g_output_fd = -1;
// True while a terminal waits to be given back. The signal path, the exit hook and the destructor
// each take it with exchange(false), so whichever comes first does the work and the others find
// nothing to do.
std::atomic<bool> g_active{false};
// atexit has no way to take a function back, so the hook is registered once even when screens are
// opened one after another.
bool g_exit_hook_installed = false;

// Runs inside a signal handler: only write and tcsetattr.
void RestoreTerminalOnSignal() {
  // endwin is not async-signal-safe, which is why this path sends bytes collected beforehand
  // instead of asking ncurses.
  if (!g_active.exchange(false)) return;
  if (g_reset_length > 0) {
    std::size_t done = 0;
    while (done < g_reset_length) {
      // write may take only part of the bytes, so the loop goes on from where it stopped. On an
      // error it gives up, and the terminal modes are still put back below.
      const ssize_t put = ::write(g_output_fd, g_reset + done, g_reset_length - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
  }
  ::tcsetattr(g_input_fd, TCSANOW, &g_saved_modes);
}

// A process that ends without unwinding (std::exit from below) still gets
// its terminal back.
void RestoreTerminalAtExit() {
  // The flag is already false when the destructor or a signal has restored the terminal, so endwin
  // is not called a second time from here.
  if (g_active.exchange(false)) ::endwin();
}

// Adds one terminfo string to g_reset. tigetstr reads the description that newterm loaded, so this
// may run only after newterm has succeeded.
void AppendCapability(const char* name) {
  const char* value = ::tigetstr(name);
  // tigetstr answers null for a capability the terminal lacks and (char*)-1 for a name that is not
  // a string capability; both add nothing.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  // A string that does not fit is left out whole, since half an escape sequence would garble the
  // terminal.
  if (g_reset_length + length >= sizeof g_reset) return;
  std::memcpy(g_reset + g_reset_length, value, length);
  g_reset_length += length;
}

// ncurses colour of each of the eight text-mode colours.
constexpr int kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The keys ReadKey lets through while the terminal is too small, so that the user can still leave.
// End of input is among them, or a lost keyboard would loop there for good.
bool IsQuitKey(const Key& key) {
  return key.code == KeyCode::kEscape || key.code == KeyCode::kF7 ||
         key.code == KeyCode::kEndOfInput || key.IsLetter('Q');
}

// Our own key codes for sequences the terminal description lacks.
constexpr int kOwnCtrlLeft = KEY_MAX + 1;
constexpr int kOwnCtrlRight = KEY_MAX + 2;
constexpr int kOwnCtrlHome = KEY_MAX + 3;
constexpr int kOwnCtrlEnd = KEY_MAX + 4;

}  // namespace

// ---------------------------------------------------------------- pure parts

bool UseMono(std::uint8_t colour_choice, bool terminal_has_colours, bool no_color_set) {
  // A terminal without colours is mono even when colour is forced. NO_COLOR counts only when the
  // choice is neither mono nor forced.
  if (!terminal_has_colours) return true;
  switch (colour_choice) {
    case kColourMono:
      return true;
    case kColourForced:
      return false;
    default:
      return no_color_set;
  }
}

// Splits a text-mode attribute: bits 0 to 2 are the foreground, bit 3 makes it bright, bits 4 to 6
// are the background, and bit 7 is ignored. For example 0x1E is background 1 (blue) and foreground
// 6 (yellow), bright.
CellStyle StyleOf(std::uint8_t attribute, bool mono, int terminal_colours) {
  CellStyle style;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  if (mono) {
    // Black on black hides text in colour. Without colours that has to be said outright, and
    // PutCell then draws a blank.
    if ((attribute & 0x7F) == 0) {
      style.invisible = true;
      return style;
    }
    // In mono any background but black becomes reverse video, so 0x70 is reversed. On black,
    // foreground 1 is the underlined one: 0x01 is underlined, 0x09 underlined and bold, 0x07
    // plain.
    style.reverse = background != 0;
    style.bold = (foreground & 0x08) != 0;
    style.underline = background == 0 && (foreground & 0x07) == 1;
    return style;
  }
  style.background = kCursesColour[background];
  style.foreground = kCursesColour[foreground & 0x07];
  if ((foreground & 0x08) != 0) {
    // With 16 colours the bright ones follow the first eight, so yellow 3 becomes 11. With fewer,
    // bold stands in for brightness.
    if (terminal_colours >= 16) {
      style.foreground += 8;
    } else {
      style.bold = true;
    }
  }
  return style;
}

// Fills `out` with the code points of one cell, cut at kDrawnCodePoints; the extra element holds
// the terminating zero. The grapheme must not be empty, because its first code point is read at
// once.
void GraphemeText(std::u32string_view grapheme, wchar_t (&out)[kDrawnCodePoints + 1]) {
  std::size_t n = 0;
  // A mark with nothing before it is drawn over a blank.
  if (CodePointWidth(grapheme.front()) == 0) out[n++] = L' ';
  for (std::size_t i = 0; i < grapheme.size() && n < kDrawnCodePoints; ++i) {
    const char32_t c = grapheme[i];
    const bool drawable = c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    out[n++] = static_cast<wchar_t>(drawable || c >= 0x20 ? c : 0xFFFD);
  }
  out[n] = L'\0';
}

// Turns any code point into one that takes exactly one column, so that a cell's position follows
// from its index. Wide characters and lone marks become U+FFFD here; ShowPage draws those through
// the grapheme argument of PutCell instead.
char32_t DisplayChar(char32_t c, bool ascii_only) {
  if (c == 0) return U' ';
  // Control codes stand for the code page 437 pictures. They are converted before the ASCII test
  // below because the result may lie outside ASCII and then needs the "?" as well.
  if (c < 0x20 || c == 0x7F) c = Cp437ToUnicode(static_cast<std::uint8_t>(c));
  if (IsC1Control(c) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) return c;
  if (ascii_only) return U'?';
  // wcwidth answers by the LC_CTYPE locale, which Open sets before anything is drawn.
  return ::wcwidth(static_cast<wchar_t>(c)) == 1 ? c : char32_t{0xFFFD};
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Sequence sequence = DecodeUtf8At(text, i);
    if (sequence.length > 0) {
      out.push_back(sequence.value);
      i += sequence.length;
    } else {
      // A byte that begins no valid sequence gives one U+FFFD and is stepped over alone, so the
      // loop always advances and decoding resumes at the next byte.
      out.push_back(0xFFFD);
      ++i;
    }
  }
  return out;
}

bool Key::IsLetter(char letter) const {
  if (code != KeyCode::kChar) return false;
  // Case is folded for ASCII letters only, on both sides, so the locale plays no part.
  const char32_t upper = (ch >= U'a' && ch <= U'z') ? ch - 32 : ch;
  const char32_t wanted = (letter >= 'a' && letter <= 'z') ? letter - 32 : letter;
  return upper == wanted;
}

// With fixed_rows a tall terminal is cut to kMinScreenRows, while a shorter one keeps its own
// rows. The clamp can lift the result above the real size; FitToTerminal caps it again.
ScreenGeometry ComputeGeometry(int terminal_rows, int terminal_columns, bool fixed_rows) {
  ScreenGeometry geometry;
  const int rows = fixed_rows ? std::min(terminal_rows, kMinScreenRows) : terminal_rows;
  geometry.rows = std::clamp(rows, kMinTerminalRows, kMaxScreenRows);
  geometry.columns = std::clamp(terminal_columns, kMinTerminalColumns, kMaxPageWidth);
  return geometry;
}

bool FixedRowsRequested() {
  // Any value that is not empty asks for fixed rows, even "0".
  const char* value = std::getenv("BRENVIK");
  return value != nullptr && value[0] != '\0';
}

// ---------------------------------------------------------------- session

struct Screen::Session {
  SCREEN* screen = nullptr;
  std::FILE* keyboard = nullptr;  // /dev/tty when standard input is not a terminal
  int pairs[16][8] = {};          // colour pair of each foreground and background; 0: none yet
  int next_pair = 1;
  int ctrl_left = kOwnCtrlLeft;
  int ctrl_right = kOwnCtrlRight;
  int ctrl_home = kOwnCtrlHome;
  int ctrl_end = kOwnCtrlEnd;

  // delscreen comes before fclose because the SCREEN was made to read from that FILE.
  ~Session() {
    if (screen != nullptr) {
      ::delscreen(screen);
      screen = nullptr;
    }
    if (keyboard != nullptr) std::fclose(keyboard);
  }

  // Makes colour pairs as they are first needed, since a terminal may offer fewer than the 128
  // combinations. Pair 0, the terminal's own colours, is the answer when none can be had.
  int PairOf(int foreground, int background) {
    int& pair = pairs[foreground & 15][background & 7];
    if (pair == 0 && next_pair < COLOR_PAIRS) {
      if (::init_pair(static_cast<short>(next_pair), static_cast<short>(foreground),
                      static_cast<short>(background)) == OK) {
        pair = next_pair++;
      } else {
        // Remembers the refusal, so that init_pair is not tried again for each cell in these
        // colours.
        pair = -1;
      }
    }
    return pair > 0 ? pair : 0;
  }

  // The code the terminal gives for a key: from the capability `name`
  // when the description has it, otherwise from `fallback` sequences that
  // common terminals send, defined as `own`.
  static int KeyCodeFor(const char* name, std::initializer_list<const char*> fallbacks, int own) {
    const char* value = ::tigetstr(name);
    int code = 0;
    if (value != nullptr && value != reinterpret_cast<const char*>(-1) && value[0] != '\0') {
      code = ::key_defined(value);
      // The description has the sequence but ncurses has bound no key to it, so it is bound to our
      // own code.
      if (code <= 0 && ::define_key(value, own) == OK) code = own;
    }
    for (const char* sequence : fallbacks) {
      const int existing = ::key_defined(sequence);
      // A sequence that already means a key keeps its meaning, and its code is adopted if the
      // capability gave none. key_defined answers -1 for one that conflicts with a longer bound
      // sequence; that one is left alone too.
      if (existing > 0) {
        if (code <= 0) code = existing;
      } else if (existing == 0) {
        ::define_key(sequence, code > 0 ? code : own);
      }
    }
    return code > 0 ? code : own;
  }
};

// Every early return leaves `screen` null and the cause in `reason`. The order matters: saved
// modes, newterm, reset bytes, g_active, signal hook, because each step relies on the ones before
// it.
ScreenStatus Screen::Open(const ScreenConfig& config, std::unique_ptr<Screen>& screen,
                          std::string& reason) {
  screen.reset();
  // The signal path has storage for one terminal only, so a second screen is refused while one is
  // active.
  if (g_active.load()) {
    reason = "The screen is already in use";
    return ScreenStatus::kFailed;
  }
  if (::isatty(STDOUT_FILENO) == 0) {
    reason = "Standard output is not a terminal";
    return ScreenStatus::kNoTerminal;
  }
  auto session = std::make_unique<Session>();
  std::FILE* input = stdin;
  if (::isatty(STDIN_FILENO) == 0) {
    // Standard input may carry a piped document, so keys then come from the controlling terminal.
    // The session owns the stream and closes it on every later failure.
    session->keyboard = std::fopen("/dev/tty", "r");
    if (session->keyboard == nullptr) {
      reason = "No terminal to read keys from";
      return ScreenStatus::kNoTerminal;
    }
    input = session->keyboard;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') {
    reason = "TERM is not set";
    return ScreenStatus::kFailed;
  }
  std::setlocale(LC_CTYPE, "");
  // Anything but a UTF-8 locale is drawn in ASCII, with "?" for the rest.
  const bool ascii_only = std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0;

  g_input_fd = ::fileno(input);
  g_output_fd = STDOUT_FILENO;
  if (::tcgetattr(g_input_fd, &g_saved_modes) != 0) {
    reason = "Cannot read the terminal's modes";
    return ScreenStatus::kNoTerminal;
  }
  // The signal handlers go in before ncurses starts, so that they, not
  // ncurses's own, run on SIGINT and SIGTERM.
  SetSignalRestore(nullptr);
  session->screen = ::newterm(term, stdout, input);
  if (session->screen == nullptr) {
    reason = std::string("Cannot use the terminal type ") + term;
    return ScreenStatus::kFailed;
  }
  ::set_term(session->screen);
  g_reset_length = 0;
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmkx");
  AppendCapability("rmcup");
  // Set before the restore function is installed: that function does nothing while the flag is
  // false.
  g_active = true;
  SetSignalRestore(RestoreTerminalOnSignal);
  if (!g_exit_hook_installed) {
    g_exit_hook_installed = true;
    std::atexit(RestoreTerminalAtExit);
  }

  ::cbreak();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  ::keypad(stdscr, TRUE);
  ::meta(stdscr, TRUE);
  // ncurses waits this long for the rest of a key's sequence after Esc;
  // whether Esc stands alone or begins Alt-F is decided by the caller.
  ::set_escdelay(std::min(100, EscapeDelay()));
  if (config.wheel) {
    ::mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    ::mouseinterval(0);
  }
  // Ctrl-S and Ctrl-Q are editing keys, not flow control.
  struct termios modes {};
  if (::tcgetattr(g_input_fd, &modes) == 0) {
    // This change goes past ncurses, so def_prog_mode must follow it. Otherwise the first refresh
    // after an endwin would bring flow control back.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    ::tcsetattr(g_input_fd, TCSANOW, &modes);
  }
  ::def_prog_mode();

  // The codes are settled while `session` is still held here; it is moved into the Screen further
  // down.
  session->ctrl_left = Session::KeyCodeFor("kLFT5", {"\033[1;5D", "\033Od"}, kOwnCtrlLeft);
  session->ctrl_right = Session::KeyCodeFor("kRIT5", {"\033[1;5C", "\033Oc"}, kOwnCtrlRight);
  session->ctrl_home = Session::KeyCodeFor("kHOM5", {"\033[1;5H"}, kOwnCtrlHome);
  session->ctrl_end = Session::KeyCodeFor("kEND5", {"\033[1;5F"}, kOwnCtrlEnd);

  const bool has_colours = ::has_colors() == TRUE;
  const bool mono = UseMono(config.colour_choice, has_colours, std::getenv("NO_COLOR") != nullptr);
  // Mono drawing keeps the terminal's own colours.
  if (!mono) ::start_color();
  screen.reset(new Screen(std::move(session), config));
  screen->ascii_only_ = ascii_only;
  // COLORS has a meaning only after start_color, which mono skips. Zero also tells PutCell to ask
  // for no colour pair.
  screen->colours_ = mono ? 0 : COLORS;
  screen->mono_ = mono;
  screen->HideCursor();
  screen->FitToTerminal();
  screen->ClearScreen();
  if (screen->too_small_) screen->ShowTooSmall();
  ::refresh();
  return ScreenStatus::kReady;
}

Screen::Screen(std::unique_ptr<Session> session, const ScreenConfig& config)
    : session_(std::move(session)), config_(config) {}

// The screen is blanked and the cursor shown before endwin. The session goes last, because
// delscreen must not free the SCREEN while it is still in use.
Screen::~Screen() {
  if (g_active.exchange(false)) {
    ::curs_set(1);
    ::attrset(A_NORMAL);
    ::bkgdset(' ' | A_NORMAL);
    ::erase();
    ::refresh();
    ::endwin();
  }
  SetSignalRestore(nullptr);
  session_.reset();
}

// The wait after Esc in milliseconds, from ESCDELAY. Text that is not wholly a number, or a
// negative one, gives 1000; 90000 gives 60000. Open passes ncurses at most 100 of it.
int EscapeDelay() {
  constexpr int kDefault = 1000;
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return kDefault;
  char* end = nullptr;
  const long delay = std::strtol(value, &end, 10);
  if (*end != '\0' || delay < 0) return kDefault;
  return static_cast<int>(std::min(delay, 60000L));
}

void SuspendScreen() {
  // g_active stays true: the next refresh brings the screen back, and the terminal must still be
  // restored at the end.
  if (g_active.load()) ::endwin();
}

// ---------------------------------------------------------------- geometry

void Screen::FitToTerminal() {
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  terminal_rows_ = rows;
  terminal_columns_ = columns;
  // Judged by the real size, before ComputeGeometry lifts small values to the minimum.
  too_small_ = rows < kMinTerminalRows || columns < kMinTerminalColumns;
  geometry_ = ComputeGeometry(rows, columns, config_.fixed_rows);
  geometry_.unicode = !ascii_only_;
  // The windows never reach past the terminal.
  geometry_.rows = std::min(geometry_.rows, std::max(rows, 1));
  geometry_.columns = std::min(geometry_.columns, std::max(columns, 1));
  // An area given by ActivateArea belongs to its caller and is not moved by a resize.
  if (active_ != WindowId::kOther) area_ = AreaOf(active_);
}

void Screen::ShowTooSmall() {
  ::attrset(A_NORMAL);
  ::bkgdset(' ' | A_NORMAL);
  ::erase();
  // Word by word over as many rows as the terminal's width asks.
  const std::u32string text = DecodeUtf8(kTooSmallMessage);
  int row = 1;
  int column = 1;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find(U' ', from);
    if (end == std::u32string::npos) end = text.size();
    const int length = static_cast<int>(end - from);
    // The word's last cell would be column + length - 1. At column 8 a word of 5 ends in column
    // 12, so it stays on a 12-column terminal and wraps on one of 11. A word in column 1 is not
    // wrapped, as a new row would give it no more room.
    if (column > 1 && column + length - 1 > terminal_columns_) {
      ++row;
      column = 1;
    }
    // Uses PutCell directly because Write and Fill draw nothing while the terminal is too small.
    for (std::size_t i = from; i < end; ++i) PutCell(row, column++, text[i], 0x07);
    ++column;
    from = end + 1;
  }
  ::refresh();
}

// With 25 rows the title is row 1, the text rows 2 to 24 and the status row 25. The other two ids
// cover the real terminal, not the geometry.
Area Screen::AreaOf(WindowId window) const {
  switch (window) {
    case WindowId::kTitle:
      return {1, 1, 1, geometry_.columns};
    case WindowId::kText:
      return {2, 1, std::max(geometry_.rows - 2, 1), geometry_.columns};
    case WindowId::kStatus:
      return {geometry_.rows, 1, 1, geometry_.columns};
    case WindowId::kScreen:
    case WindowId::kOther:
      break;
  }
  return {1, 1, std::max(terminal_rows_, 1), std::max(terminal_columns_, 1)};
}

// ---------------------------------------------------------------- drawing

void Screen::PutCell(int screen_row, int screen_column, char32_t c, std::uint8_t attribute,
                     std::uint8_t marks, std::u32string_view grapheme) {
  // Positions here are screen positions counted from 1. Cells outside the terminal are dropped, so
  // callers need not clip against it.
  if (screen_row < 1 || screen_column < 1 || screen_row > terminal_rows_ ||
      screen_column > terminal_columns_) {
    return;
  }
  const CellStyle style = StyleOf(attribute, mono_, colours_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.reverse) attrs |= A_REVERSE;
  if (style.underline) attrs |= A_UNDERLINE;
  // The page's marks are added to the style, so a mark cannot cancel it: reverse on an already
  // reversed cell stays reversed.
  if ((marks & emphasis::kBold) != 0) attrs |= A_BOLD;
  if ((marks & emphasis::kUnderline) != 0) attrs |= A_UNDERLINE;
  if ((marks & emphasis::kItalic) != 0) attrs |= A_ITALIC;
  if ((marks & emphasis::kReverse) != 0) attrs |= A_REVERSE;
  int pair = 0;
  if (style.foreground >= 0 && colours_ > 0)
    pair = session_->PairOf(style.foreground, style.background);
  wchar_t text[kDrawnCodePoints + 1] = {};
  if (style.invisible) {
    text[0] = L' ';
  } else if (grapheme.empty()) {
    text[0] = static_cast<wchar_t>(DisplayChar(c, ascii_only_));
  } else {
    GraphemeText(grapheme, text);
  }
  cchar_t cell;
  ::setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
  // The bottom right cell cannot be written without scrolling on some
  // terminals; ncurses reports an error there but draws it.
  ::mvadd_wch(screen_row - 1, screen_column - 1, &cell);
}

// Leaves the status window active. From here until DisposeWindows a resize clears these three
// windows again in ReadKey.
void Screen::CreateWindows() {
  windows_exist_ = true;
  for (WindowId window : {WindowId::kTitle, WindowId::kText, WindowId::kStatus}) {
    Activate(window);
    ClearWindow();
    HideCursor();
  }
}

void Screen::DisposeWindows() {
  if (!windows_exist_) return;
  for (WindowId window : {WindowId::kText, WindowId::kTitle, WindowId::kStatus}) {
    const Area area = AreaOf(window);
    for (int r = 0; r < area.rows; ++r) Fill(area.top + r, area.left, area.columns, 0x07);
  }
  windows_exist_ = false;
  active_ = WindowId::kScreen;
  area_ = AreaOf(active_);
  area_attribute_ = 0x07;
}

void Screen::Activate(WindowId window) {
  // kOther has no area of its own; ActivateArea is the way to set one.
  if (window == WindowId::kOther) return;
  active_ = window;
  area_ = AreaOf(window);
  switch (window) {
    case WindowId::kTitle:
    case WindowId::kStatus:
      area_attribute_ = status_attribute();
      break;
    case WindowId::kText:
      area_attribute_ = text_attribute();
      break;
    default:
      area_attribute_ = 0x07;
      break;
  }
}

void Screen::ActivateArea(const Area& area, std::uint8_t attribute) {
  active_ = WindowId::kOther;
  area_ = area;
  area_attribute_ = attribute;
}

void Screen::ClearWindow() {
  if (too_small_) return;
  for (int r = 0; r < area_.rows; ++r) {
    for (int c = 0; c < area_.columns; ++c) {
      PutCell(area_.top + r, area_.left + c, U' ', area_attribute_);
    }
  }
}

void Screen::ClearScreen() {
  ::attrset(A_NORMAL);
  ::bkgdset(' ' | A_NORMAL);
  ::erase();
}

void Screen::Write(int row, int column, std::string_view text) {
  Write(row, column, DecodeUtf8(text), area_attribute_);
}

void Screen::Write(int row, int column, std::string_view text, std::uint8_t attribute) {
  Write(row, column, DecodeUtf8(text), attribute);
}

// Row and column count from 1 inside the active window: in an area at top 5, left 25, row 2 and
// column 3 is screen row 6, column 27. Each code point takes one cell, and text past the right
// edge is cut, not wrapped.
void Screen::Write(int row, int column, std::u32string_view text, std::uint8_t attribute) {
  if (too_small_ || row < 1 || row > area_.rows || column < 1) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (c > area_.columns) break;
    PutCell(area_.top + row - 1, area_.left + c - 1, text[i], attribute);
  }
}

// Unlike Write, this takes screen positions, not positions in the active window, and does not clip
// to that window.
void Screen::Fill(int row, int column, int count, std::uint8_t attribute) {
  if (too_small_) return;
  for (int i = 0; i < count; ++i) PutCell(row, column + i, U' ', attribute);
}

// `column` is the page column shown at the window's left edge. Cells beyond the page are blanked,
// so nothing of an earlier page remains.
void Screen::ShowPage(const ScreenPage& page, int column) {
  Activate(WindowId::kText);
  if (too_small_) return;
  const int rows_shown = std::min(area_.rows, page.rows());
  for (int r = 1; r <= area_.rows; ++r) {
    for (int x = 0; x < area_.columns; ++x) {
      const int page_column = column + x;
      if (r <= rows_shown && page_column >= 1 && page_column <= page.width()) {
        const char32_t c = page.Char(r, page_column);
        const std::uint8_t attribute = page.Attribute(r, page_column);
        const std::uint8_t marks = page.Emphasis(r, page_column);
        if (c == kWideTail) {
          // Drawn with its character; alone when that is scrolled away.
          if (x == 0) PutCell(area_.top + r - 1, area_.left + x, U' ', attribute, marks);
          continue;
        }
        // A wide character, or a mark that stands alone (drawn over a
        // blank): not a character of one column.
        const int columns = IsGraphemeCell(c) || c < 0x300 ? 1 : CodePointWidth(c);
        // A wide character needs its second column both in the window and on the page. Cut at the
        // edge, it is shown as "?" so that it cannot spill over.
        const bool tail_shown = x + 1 < area_.columns && page_column + 1 <= page.width();
        if (ascii_only_ || (columns == 2 && !tail_shown)) {
          PutCell(area_.top + r - 1, area_.left + x, columns != 1 || IsGraphemeCell(c) ? U'?' : c,
                  attribute, marks);
        } else if (IsGraphemeCell(c)) {
          PutCell(area_.top + r - 1, area_.left + x, U' ', attribute, marks,
                  page.graphemes().Text(c));
        } else if (columns != 1) {
          // Passed as a grapheme of one code point because DisplayChar would replace a character
          // that is not one column wide.
          const char32_t one[1] = {c};
          PutCell(area_.top + r - 1, area_.left + x, c, attribute, marks,
                  std::u32string_view(one, 1));
        } else {
          PutCell(area_.top + r - 1, area_.left + x, c, attribute, marks);
        }
      } else {
        PutCell(area_.top + r - 1, area_.left + x, U' ', area_attribute_);
      }
    }
  }
}

void Screen::ShowTitle(std::string_view title, std::string_view label) {
  Activate(WindowId::kTitle);
  ClearWindow();
  const std::u32string right = DecodeUtf8(label);
  std::u32string left = DecodeUtf8(title);
  // Puts the label against the right edge: 80 columns and a label of 10 give column 71. A label
  // wider than the window starts in column 1 and loses its end.
  const int label_column = std::max(1, area_.columns - static_cast<int>(right.size()) + 1);
  if (static_cast<int>(left.size()) >= label_column - 1) {
    // Keeps a blank between title and label. With the label in column 71, a title of 70 or more is
    // cut to 69, leaving column 70 free.
    left.resize(static_cast<std::size_t>(std::max(0, label_column - 2)));
  }
  Write(1, 1, left, area_attribute_);
  Write(1, label_column, right, area_attribute_);
}

void Screen::ShowStatus(std::string_view text) {
  Activate(WindowId::kStatus);
  ClearWindow();
  std::u32string line = DecodeUtf8(text);
  const std::size_t most = static_cast<std::size_t>(std::clamp(area_.columns, 1, 80));
  if (line.size() > most) line.resize(most);
  const int width = static_cast<int>(line.size());
  // Centres the line: 20 characters in 80 columns start in column 31. The text window is made
  // active again afterwards.
  const int column = std::max(1, (area_.columns - width) / 2 + 1);
  Write(1, column, line, status_attribute());
  Activate(WindowId::kText);
}

void Screen::ClearStatus() {
  // The status window stays active afterwards, unlike after ShowStatus, so activate another before
  // writing elsewhere.
  Activate(WindowId::kStatus);
  ClearWindow();
}

void Screen::ShowMessage(std::string_view text, bool pause) {
  Activate(WindowId::kText);
  ClearWindow();
  // Screen row 12 is row 11 of the text window; a shorter window has the
  // message on its middle row.
  const int row = area_.rows >= 11 ? 12 - area_.top + 1 : (area_.rows + 1) / 2;
  Write(row, area_.columns >= 52 ? 12 : 1, text);
  // Pause refreshes first, so the message is seen. Without it the message waits for the caller's
  // refresh.
  if (pause) Pause(750);
}

void Screen::Beep() {
  ::beep();
}

void Screen::Pause(int milliseconds) {
  ::refresh();
  ::napms(milliseconds);
}

// The position is relative to the active window. The 2 taken off is one for the window's own
// origin and one because ncurses counts from 0. Overwriting shows the stronger cursor.
void Screen::ShowCursor(int row, int column, bool insert) {
  ::move(area_.top + row - 2, area_.left + column - 2);
  ::curs_set(insert ? 1 : 2);
}

void Screen::HideCursor() {
  ::curs_set(0);
}

void Screen::Refresh() {
  ::refresh();
}

// Hands back the previous handler so that a caller can put it back when it is done. ReadKey runs
// the handler after a resize, before it returns kResize.
Screen::RedrawHandler Screen::SetRedrawHandler(RedrawHandler handler) {
  RedrawHandler previous = std::move(redraw_);
  redraw_ = std::move(handler);
  return previous;
}

// ---------------------------------------------------------------- prompts

void Screen::DrawPrompt(int row, int column, std::u32string_view prompt,
                        std::u32string_view visible, int field_width, int cursor, bool insert) {
  DrawSelectedPrompt(row, column, prompt, visible, field_width, cursor, insert, 0);
}

void Screen::DrawSelectedPrompt(int row, int column, std::u32string_view prompt,
                                std::u32string_view visible, int field_width, int cursor,
                                bool insert, int selected) {
  if (too_small_) return;
  const std::uint8_t prompt_attribute = area_attribute_;
  const std::uint8_t field_attribute = Resolve(kTextColours[kColourField]);
  Write(row, column, prompt, prompt_attribute);
  const int field_column = column + static_cast<int>(prompt.size());
  std::u32string field(visible.substr(0, static_cast<std::size_t>(std::max(field_width, 0))));
  // Padded to the full field width, so characters deleted since the last drawing are wiped out.
  field.resize(static_cast<std::size_t>(std::max(field_width, 0)), U' ');
  Write(row, field_column, field, field_attribute);
  const std::size_t marked =
      std::min(field.size(), static_cast<std::size_t>(std::max(selected, 0)));
  // Draws the first `selected` characters a second time in the selection colours, over the field
  // just written. Zero, as DrawPrompt passes, marks nothing.
  Write(row, field_column, std::u32string_view(field).substr(0, marked),
        Resolve(kSelectedTextColours));
  // `cursor` counts from 0 at the field's start. It is held at the window's last column when the
  // field reaches past it.
  const int cursor_column = std::min(field_column + cursor, area_.columns);
  ShowCursor(row, cursor_column, insert);
  ::refresh();
}

void Screen::EndPrompt() {
  HideCursor();
}

// ---------------------------------------------------------------- keys

Key Screen::Translate(int result, unsigned int code) {
  if (result == OK) {
    // These come before the Ctrl range below, which also holds 8, 9, 10 and 13; Ctrl-I is
    // therefore Tab and Ctrl-M is Enter.
    switch (code) {
      case 27:
        return CodeKey(KeyCode::kEscape);
      case 13:
      case 10:
        return CodeKey(KeyCode::kEnter);
      case 9:
        return CodeKey(KeyCode::kTab);
      case 8:
      case 127:
        return CodeKey(KeyCode::kBackspace);
      default:
        break;
    }
    // Code 3 becomes Ctrl-C, as 'A' + 3 - 1 is 'C'.
    if (code >= 1 && code <= 26) return CtrlKey(static_cast<char>('A' + code - 1));
    if (code < 0x20 || IsC1Control(static_cast<char32_t>(code))) return {};
    return CharKey(static_cast<char32_t>(code));
  }
  const int key = static_cast<int>(code);
  // The session's codes are found at run time, so they cannot be case labels. They are tested
  // first, since KeyCodeFor may have adopted a code that ncurses already uses.
  if (key == session_->ctrl_left || key == KEY_SLEFT) return CodeKey(KeyCode::kCtrlLeft);
  if (key == session_->ctrl_right || key == KEY_SRIGHT) return CodeKey(KeyCode::kCtrlRight);
  if (key == session_->ctrl_home) return CodeKey(KeyCode::kCtrlHome);
  if (key == session_->ctrl_end) return CodeKey(KeyCode::kCtrlEnd);
  switch (key) {
    case KEY_PPAGE:
    case KEY_A3:
      return CodeKey(KeyCode::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return CodeKey(KeyCode::kPageDown);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return CodeKey(KeyCode::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return CodeKey(KeyCode::kEnd);
    case KEY_LEFT:
      return CodeKey(KeyCode::kLeft);
    case KEY_RIGHT:
      return CodeKey(KeyCode::kRight);
    case KEY_UP:
      return CodeKey(KeyCode::kUp);
    case KEY_DOWN:
      return CodeKey(KeyCode::kDown);
    case KEY_BACKSPACE:
      return CodeKey(KeyCode::kBackspace);
    case KEY_DC:
      return CodeKey(KeyCode::kDelete);
    case KEY_IC:
      return CodeKey(KeyCode::kInsert);
    case KEY_ENTER:
      return CodeKey(KeyCode::kEnter);
    case KEY_MOUSE: {
      MEVENT event{};
      if (::getmouse(&event) != OK) return {};
      if ((event.bstate & BUTTON4_PRESSED) != 0) return CodeKey(KeyCode::kWheelUp);
      if ((event.bstate & BUTTON5_PRESSED) != 0) return CodeKey(KeyCode::kWheelDown);
      return {};
    }
    default:
      break;
  }
  if (key >= KEY_F(1) && key <= KEY_F(63)) {
    const int number = key - KEY_F(0);
    if (number == 5) return CodeKey(KeyCode::kF5);
    if (number == 7) return CodeKey(KeyCode::kF7);
    return {KeyCode::kFunction, static_cast<char32_t>(number)};
  }
  return {};
}

// Returns an empty key when the time runs out. Blocking reads are restored afterwards, because
// ReadKey tells a timeout from a lost keyboard by the delay in force.
Key Screen::ReadKeyWithin(int milliseconds) {
  ::timeout(milliseconds);
  const Key key = ReadKey();
  ::timeout(-1);
  return key;
}

Key Screen::ReadKey() {
  for (;;) {
    wint_t code = 0;
    // Cleared first, so that an EINTR left from an earlier call is not taken for this one and
    // retried without end.
    errno = 0;
    const int result = ::get_wch(&code);
    if (result == ERR) {
      if (errno == EINTR) continue;
      // A timed read that ran out, or a keyboard that is gone.
      int delay = ::wgetdelay(stdscr);
      // With a time limit, an error means nothing was typed. In a blocking read it means no more
      // keys can come, and the caller is told so.
      if (delay >= 0) return {};
      return CodeKey(KeyCode::kEndOfInput);
    }
    if (result == KEY_CODE_YES && code == KEY_RESIZE) {
      FitToTerminal();
      if (too_small_) {
        ShowTooSmall();
        continue;
      }
      ClearScreen();
      if (windows_exist_) {
        // Clearing the three windows activates each in turn, so the caller's window, area and
        // attribute are kept and put back.
        const WindowId active = active_;
        const Area area = area_;
        const std::uint8_t attribute = area_attribute_;
        for (WindowId window : {WindowId::kTitle, WindowId::kText, WindowId::kStatus}) {
          Activate(window);
          ClearWindow();
        }
        if (active == WindowId::kOther) {
          ActivateArea(area, attribute);
        } else {
          Activate(active);
        }
      }
      if (redraw_) redraw_();
      return CodeKey(KeyCode::kResize);
    }
    Key key = Translate(result, static_cast<unsigned int>(code));
    if (key.code == KeyCode::kEscape) {
      // Alt-F reaches us as Esc and "f" in quick succession.
      const int delay = ::wgetdelay(stdscr);
      ::timeout(0);
      // Reads with no wait, so only a key already there is looked at. The former delay is put back
      // at once, which keeps a limit set by ReadKeyWithin.
      wint_t next = 0;
      const int next_result = ::get_wch(&next);
      ::timeout(delay);
      // Anything but "f" goes back to ncurses for the next read, characters and key codes each by
      // their own call, and Esc is reported alone.
      if (next_result == OK && (next == L'f' || next == L'F')) {
        key = CodeKey(KeyCode::kAltF);
      } else if (next_result == OK) {
        ::unget_wch(static_cast<wchar_t>(next));
      } else if (next_result == KEY_CODE_YES) {
        ::ungetch(static_cast<int>(next));
      }
    }
    // Keys without a meaning here are skipped, so a blocking caller does not see an empty key.
    if (key.code == KeyCode::kNone) continue;
    // The windows are not drawn at this size, so keys that would act on them unseen are dropped.
    if (too_small_ && !IsQuitKey(key)) continue;
    return key;
  }
}

}  // namespace wp::quorvel
