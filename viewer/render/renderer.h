// The document renderer: turns the text stream of a WordPerfect 5.x or 6.0
// document into screen pages. A Renderer holds the reading window, the line
// being built and everything that lives from page to page; RenderPage fills
// one page with the next screenful. The code handlers of both generations,
// notes, boxes and tables put their output through the line primitives here.
//
// One Renderer serves a whole run: its buffers are fixed and reused for every
// document, and nothing is allocated per character or per line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/document_events.h"
#include "formats/index_area.h"
#include "formats/page_number.h"
#include "formats/stream_window.h"
#include "viewer/render/notes_boxes.h"
#include "viewer/render/screen_page.h"
#include "viewer/render/table_grid.h"
#include "viewer/render/wp5_codes.h"

namespace wp {

// The longest line the builder holds; text beyond it is dropped.
inline constexpr int kMaxLineLength = 255;
// Spaces of a tab and of a hanging indent.
inline constexpr int kIndentWidth = 5;
inline constexpr int kMinLineWidth = 10;
inline constexpr int kDefaultLineWidth = 75;
// Page width and line width when lines are kept as stored.
inline constexpr int kUnwrappedPageWidth = 254;
inline constexpr int kUnwrappedLineWidth = 250;

// Geometry and layout choices of a rendering. Make them with
// MakeRenderSettings so that the rules between them hold.
struct RenderSettings {
  int line_width = kDefaultLineWidth;  // column after which a line wraps
  bool rewrap = true;                  // soft line ends become spaces
  int screen_rows = 25;                // rows of a page
  int text_rows = 23;                  // rows that receive text: screen_rows - 2
  int screen_columns = 80;
  int page_width = 80;  // screen_columns when rewrapping, 254 when not
  std::uint8_t text_attribute = kDefaultTextAttribute;
  // Headers, footers, watermarks and comments are shown as marked sections
  // where their codes stand; otherwise they show nothing.
  bool show_sections = false;
  // The pages exactly as the classic viewer laid them out: no emphasis,
  // tables as lists of cells.
  bool classic = false;
  // Table grids are drawn with '+', '-' and '|' rather than box drawing.
  bool ascii_rules = false;
  // Cells hold every character's whole Unicode text: a wide character
  // takes two columns, marks join the character before them. Otherwise
  // (the classic layout, a terminal that cannot show them) each character
  // is its one-column form.
  bool whole_characters = true;
};

// Settings for a screen of `screen_rows` x `screen_columns`: rows kept
// within 25..250 and columns within 10..254; without rewrapping the page is
// 254 columns wide and lines wrap after 250 whatever `line_width` asked;
// otherwise the line width is kept within 10..the page width.
RenderSettings MakeRenderSettings(int screen_rows, int screen_columns, bool rewrap, int line_width);

// Receives the messages that do not stop rendering ("Insufficient memory for
// Note", ...). The viewer shows them in the text window; the printing path
// writes them to standard error.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // `pause`: the viewer waits 750 ms after showing the text.
  virtual void Message(std::string_view text, bool pause) = 0;
};

// Receives the rows of a page rendered without a screen page, as a search
// reads them: each row as the page would hold it, blanks after its text
// left out.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Grapheme cells of `row` refer to `graphemes`.
  virtual void Row(std::u32string_view row, const Graphemes& graphemes) = 0;
};

enum class Generation : std::uint8_t { kWp5, kWp6 };

enum class RenderStatus : std::uint8_t {
  kPage,           // a page was filled and the document goes on
  kDocumentEnded,  // the document ended on this page (EndReached)
  kWindowOverrun,  // the reading window was overrun: the document cannot go on
  kReadFailed,     // the input refused a seek or a read
};

// The document being rendered and how to reach its bytes.
struct DocumentSource {
  ByteReader* reader = nullptr;  // the file or the piped stream; not owned
  Generation generation = Generation::kWp6;
  std::uint64_t text_start = 0;        // stream offset of the document area
  std::uint64_t document_start = 0;    // stream offset of the document (piped input)
  bool piped = false;                  // the window stops at the next signature
  const PacketIndex* index = nullptr;  // 6.0 packets; null for 5.x or none
};

// Row and column counters of the table being shown.
struct TableState {
  std::int16_t row = 0;
  std::int16_t column = 1;
  bool just_started = false;  // 5.x: a start shown, its first row code not yet met
  // The next line of the grid of the table whose start is met again.
  std::int32_t grid_line = 0;
  // The table whose column codes are being passed is shown as a list.
  bool as_list = false;
};

// A line of cells at columns 1..length (index 0 unused), grapheme cells
// referring to `graphemes`. Each cell has its emphasis bits beside it.
struct LineBuffer {
  std::array<char32_t, kMaxLineLength + 1> chars{};
  std::array<std::uint8_t, kMaxLineLength + 1> marks{};
  Graphemes graphemes;
  int length = 0;

  void Clear() {
    length = 0;
    graphemes.Clear();
  }
  // Appends code point `c` as a cell of its own, a wide character's two
  // cells, or a mark joining the cell before it; nothing past the longest
  // line.
  void Append(char32_t c);

  std::u32string_view View() const { return std::u32string_view(chars.data() + 1, length); }
  std::basic_string_view<std::uint8_t> Marks() const {
    return std::basic_string_view<std::uint8_t>(marks.data() + 1, length);
  }
};

class Renderer {
 public:
  explicit Renderer(MessageSink& sink);
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Takes new settings. They apply to the next page rendered; a caller that
  // changes the geometry or the line width starts the document again.
  void Configure(const RenderSettings& settings);
  const RenderSettings& settings() const { return settings_; }

  // Fills the window with the start of the document area and resets the
  // per-document state (page numbers 1 arabic, not in a note or box, no
  // carried text, no indent, nothing hidden, no packet loaded). False when
  // the input refuses a seek or a read.
  bool StartDocument(const DocumentSource& source);

  // Renders the next screenful into `page`, from the window position where
  // the last page stopped; sets the page's title ("File: " + the name) and
  // its page-number label.
  RenderStatus RenderPage(ScreenPage& page, std::string_view document_name);
  // The same page, its rows given to `rows` instead of a screen page (no
  // title, label or cells): the renderer ends where RenderPage would.
  RenderStatus RenderRows(RowSink& rows);

  // The document ended on the page rendered last.
  bool EndReached() const { return end_reached_; }
  // A code met since the document was started runs past the end of the
  // file: the file was cut inside its text.
  bool EndsInsideCode() const { return ends_inside_code_; }
  // An item of the stream window runs past the last byte of the document:
  // when nothing more can come, the file was cut inside a code.
  void NoteItemPastEnd();

  // ---- Page starts ----

  // What rendering needs to begin a page again later: where the reading
  // stands and the values carried over from the page before. The text
  // carried over (the end of a line wrapped at the foot of that page) is
  // apart, in CarriedText.
  struct PageStart {
    std::uint64_t offset = 0;  // stream offset of the next item
    PageNumber page_number{};
    TableState table;
    Wp5State wp5;
    std::int16_t hidden_depth = 0;
    std::int16_t skip_depth = 0;
    std::uint16_t note_packet = 0;
    bool hanging_indent = false;
    bool centre_next_line = false;
    std::uint8_t emphasis = 0;
    // Nothing the page needs lies outside the stream: no packet loaded, not
    // inside a note, a box or a section, no end marker pending. Only such a start can
    // be taken up again by ResumeAt.
    bool resumable = false;
  };
  // Between pages: the start of the page that RenderPage renders next.
  PageStart SavePageStart() const;
  // The carried text as code points (a grapheme's all, a wide character's
  // once).
  void AppendCarriedText(std::u32string& out) const;
  // Takes up rendering at a start saved earlier of the same document (with
  // the same settings), `carried` as AppendCarriedText gave it: the window
  // is filled again from the start's stream offset. False when the input
  // refuses a seek or a read.
  bool ResumeAt(const PageStart& start, std::u32string_view carried);

  // ---- Line primitives for the code handlers ----

  // Places a character at the current column; a character beyond the line
  // width wraps the line.
  void PutChar(char32_t ch) {
    if (column_ >= 1 && column_ <= settings_.line_width) {
      line_.chars[column_] = ch;
      line_.marks[column_] = emphasis_;
      ++column_;
    } else {
      PutCharAndWrap(ch);
    }
  }
  // Places the character of a kText event: its one-column form, or with
  // whole characters its Unicode text (PutCodePoints).
  void PutText(const DocumentEvent& e) {
    if (!e.wp_char || !settings_.whole_characters) {
      PutChar(e.ch);
    } else {
      PutWpChar(e.char_set, e.char_number, e.ch);
    }
  }
  // Places the code points of one character: each of one column as
  // PutChar does, a wide one in two columns (on the next line when only one
  // is left), a mark (no column) with the character before it; the line
  // wraps after all of them.
  void PutCodePoints(std::u32string_view text);
  // Columns left before the line width: characters that PutChar would place
  // without wrapping the line.
  int RoomOnLine() const {
    return column_ >= 1 ? std::max(settings_.line_width - column_ + 1, 0) : 0;
  }
  // Places characters char_at(0), char_at(1), ... as PutChar would, up to
  // `limit` of them (at most RoomOnLine()) or up to the first U'\0', and
  // returns how many it placed. The column stays in a register for the
  // whole run.
  template <typename CharAt>
  std::size_t PutWithinLine(std::size_t limit, CharAt char_at) {
    char32_t* chars = line_.chars.data() + column_;
    std::size_t n = 0;
    for (; n < limit; ++n) {
      const char32_t ch = char_at(n);
      if (ch == U'\0') break;
      chars[n] = ch;
    }
    std::fill_n(line_.marks.begin() + column_, n, emphasis_);
    column_ += static_cast<int>(n);
    return n;
  }
  // Stores a character at the current column and moves on without the wrap
  // test (5.x spaces, hyphens and copied text).
  void StoreChar(char32_t ch);
  // Writes the line as the next row with the length its caller has set.
  void EmitLine();
  // Ends the line after its last non-blank character.
  void EndLineTrimmed();
  // Ends the line and clears the hanging indent.
  void HardLineEnd();
  // Ends the line, keeping the hanging indent.
  void SoftLineEnd();
  // Ends the line only if it holds at least one character.
  void EndLineIfAny();
  // Five spaces; a tab reaching past the line width ends the line there.
  void InsertTab();
  // The soft line end of 6.0: a space when rewrapping, a line end when not.
  void SoftBreak();
  // Counts one page end of the document (not inside a note).
  void CountPageEnd();
  // A page break that the document holds (a hard page code, outside notes
  // and boxes), met after the line before it was ended: it stands before the
  // row the next line takes.
  void HardPageBreak();
  // The page rendered last holds such a break before row `row`; row text
  // rows + 1 stands for the end of the page.
  bool BreakBeforeRow(int row) const {
    return row >= 1 && row < static_cast<int>(breaks_.size()) && breaks_[row];
  }

  // Flush right: the text put from the current column on, up to the end of
  // the line, is moved to end at CentreWidth() when the line is written
  // (if the line is shorter); the text before it stays where it is. A line
  // that is also to be centred is centred instead.
  void FlushRightFromHere() { flush_right_from_ = column_; }

  // The page has a row left for a marker line.
  bool HasRoom() const { return row_ <= settings_.text_rows; }
  // The line becomes `ascii` with the column after it.
  void SetLine(std::string_view ascii);
  // Appends `ascii` to the line at the current column (no wrap test).
  void AppendLine(std::string_view ascii);
  // Appends `text` to the line at the current column (no wrap test), plain.
  void AppendText(std::u32string_view text);
  // Appends `ascii` padded with spaces to `width`: (width - length) div 2
  // spaces in front, the rest behind; a text as long as `width` or longer is
  // appended unchanged.
  void AppendCentred(std::string_view ascii, int width);
  // Sets the line's length (and the column after it) to `length`.
  void SetLineLength(int length);
  // The line becomes the text built so far (columns 1..column - 1) and is
  // written: the usual way to finish a marker line.
  void WriteLine();

  int column() const { return column_; }
  void set_column(int column) { column_ = column; }
  int row() const { return row_; }
  const LineBuffer& line() const { return line_; }
  // min(line width, screen columns): markers and centred lines are centred
  // within it.
  int CentreWidth() const { return centre_width_; }
  int LineWidth() const { return settings_.line_width; }
  bool Rewrap() const { return settings_.rewrap; }

  // An attribute of the text begins (`on`) or ends: bold, underline,
  // italic, redline and strikeout mark the characters that follow, unless
  // the layout is the classic one.
  void Emphasis(TextAttribute attribute, bool on);

  // ---- State shared with the code handlers ----

  StreamWindow& window() { return window_; }
  const StreamWindow& window() const { return window_; }
  const DocumentSource& source() const { return source_; }
  MessageSink& messages() { return sink_; }
  // Refills the window when it is due; false when the input failed.
  bool OpenWindowAt(std::uint64_t offset);
  bool RefillIfDue();
  // Refills the window now, wherever its position stands, so that a code
  // that began near its end comes in whole; false when the input failed.
  bool RefillNow();

  bool hanging_indent = false;
  bool centre_next_line = false;
  bool in_note = false;
  bool in_box = false;
  // The text of a header, footer, watermark or comment is being shown.
  bool in_section = false;
  // A header, footer, watermark or comment was met (shown or not) since
  // the caller last cleared this.
  bool section_met = false;
  // Open hidden regions of 0xF1 codes, and open regions of text to skip
  // (0x8D ... 0x8E). Text shows only while both are 0.
  std::int16_t hidden_depth = 0;
  std::int16_t skip_depth = 0;
  bool TextHidden() const { return hidden_depth > 0 || skip_depth > 0; }
  std::uint16_t note_packet = 0;
  PageNumber first_page_number{};
  PageNumber current_page_number{};
  // Set while the current page is rendered.
  bool page_ended_here = false;
  bool page_number_set_here = false;
  TableState table;
  Wp5State wp5;
  NotesBoxesState notes;
  // A table that reaches past the window, read apart for its grid.
  std::vector<std::uint8_t> grid_bytes;
  // The grid of the table met last, its room reused by the next.
  TableGrid grid;

 private:
  RenderStatus Render();
  void PutCharAndWrap(char32_t ch);
  void PutWpChar(std::uint8_t set, std::uint8_t number, char32_t one_column);
  void PutMark(char32_t mark);
  // The line begins with the hanging indent, if any, and the text carried.
  void StartLine();
  void WrapLine();
  // Moves the line's text from `from` on to end at `width`.
  void FlushRight(int from, int width);
  bool DocumentExhausted() const;
  // The window holds the last bytes of the file and an item is left.
  bool AtFileEnd() const;

  MessageSink& sink_;
  RenderSettings settings_;
  DocumentSource source_;
  StreamWindow window_;
  bool end_reached_ = false;
  bool read_failed_ = false;
  bool ends_inside_code_ = false;

  ScreenPage* page_ = nullptr;
  RowSink* rows_ = nullptr;
  LineBuffer line_;
  LineBuffer carry_;
  int column_ = 1;
  int row_ = 1;
  std::uint8_t emphasis_ = 0;                      // of the characters put on the line
  int flush_right_from_ = 0;                       // column of flush-right text; 0: none
  std::array<bool, kMaxScreenRows + 2> breaks_{};  // by row, from 1
  int centre_width_ = kDefaultLineWidth;
  std::string title_text_;  // reused for each page's title and label
};

// The 6.0 handler: interprets the item at `position` (from 1) of `bytes`
// (the window's valid bytes or the loaded packet) and advances `position`
// past it, unless the item must be met again on the next page.
void StepWp6(Renderer& renderer, std::span<std::uint8_t> bytes, std::size_t& position);

}  // namespace wp
