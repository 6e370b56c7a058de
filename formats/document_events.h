// The document decoder: the text stream of a WordPerfect 5.x or 6.0
// document area (or of a 6.0 text packet) read as a stream of typed events
// (characters, attributes, alignment, line and page ends, tables, notes,
// boxes, sections, ...), each with the stream offset where its item stands.
// It keeps no screen concept: layouts (the screen pages, an export) are
// built over the events.
//
// Reading is pull-style and resumable: a decoder state is a small value
// (the stream offset of the next item and the few containers open), so a
// reader that renders a page at a time keeps the state where a page
// stopped and goes on from it later; a reader that must meet an item again
// (a marker that found its page full) keeps a copy of the state from
// before the item. The decoder reads only the bytes it is given and
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/bytes.h"

namespace wp {

enum class EventKind : std::uint8_t {
  kText,           // ch: one character, Unicode
  kSpace,          // a space; flags kHard for a hard (non-breaking) space
  kHyphen,         // flags: kHard (always shown) or soft (shown at a line end only);
                   // kAtLineEnd when the code stands where a line ends
  kAttributeOn,    // attribute
  kAttributeOff,   // attribute
  kAlign,          // align; value: the code's alignment byte (5.x) or subgroup (6.0)
  kSoftLineEnd,    // flags: kEndsPage (also a soft page end), kJoins (shows nothing
                   // when lines are rewrapped: no space either)
  kHardLineEnd,    // value: how many line ends (2 for a 5.x double line end);
                   // flags: kEndsPage (also ends a page or column)
  kSoftPageEnd,    // flags: kSoftReturnFollows (5.x: the byte after it is a soft return)
  kHardPageEnd,    // a page break the document holds
  kTableStart,     // value: columns (0: not given); 5.x: text_begin/text_end the
                   // columns' widths, a little-endian word each (TableColumnWidth)
  kTableCell,      // value: column span, value2: row span (0: not given)
  kTableRow,       // begins a row; 6.0: and its first cell, value and value2 its spans
                   // as for kTableCell; flags: kHardPage (the row begins at a hard
                   // page), kEndsPage
  kTableEnd,       // flags: kEndsPage
  kTableColumn,    // 6.0: one column of the table whose start follows these codes;
                   // value its width in 1/1200 inch (0: not given)
  kNoteStart,      // note (footnote or endnote); packet: 6.0 text packet;
                   // 5.x: flags kEntered when the note's text follows as events
                   // up to kNoteEnd, text_begin/text_end its bytes
  kNoteNumberEnd,  // 6.0: the note's number (text after kNoteStart) is done; its
                   // text is in packet `packet` of the note started last
  kNoteEnd,        // 5.x: the note's text is done
  kBoxStart,       // box: 5.x kind (figure ... equation); 6.0 the anchor: value the
                   // anchor's subgroup, packet its caption's packet and packet2 its
                   // text's packet (0: none) as listed. 5.x: kEntered when its
                   // caption (caption_begin/end) and text follow as events
  kBoxCaptionEnd,  // 5.x: the caption of the box is done, its text follows
  kBoxEnd,         // 5.x
  kGraphicLine,    // value: 0 horizontal, 1 vertical, 2 another kind
  kSectionStart,   // section; 6.0: packet the text packet (0: none); 5.x: kEntered
                   // when its text follows as events up to kSectionEnd
  kSectionEnd,     // 5.x
  kComment,        // 6.0 comment: packet the text packet (0: none)
  kMerge,          // a merge code
  kHiddenStart,    // 6.0 hidden text (0xF1) opens
  kHiddenEnd,
  kSkipStart,     // 6.0 region of text not to show (0x8D) opens
  kSkipEnd,       // 0x8E
  kPageNumber,    // page_number: what changes; value the number or style
  kColumns,       // columns: definition (value count, value2 type 1-3), on or off
  kInsertedText,  // 5.x inserted text: value 0 date, 1 the text of
                  // text_begin/text_end (code page 437), 2 an unknown character
  kFormat,        // a code of a known group that carries nothing to show
  kUnknown,       // a code no table names: code, subcode, at, length
  kDocumentEnd,   // the bytes are done; flags kCutShort when the last item ran past
                  // them (the file ends inside its text)
};

enum class TextAttribute : std::uint8_t {
  kExtraLarge,
  kVeryLarge,
  kLarge,
  kSmall,
  kFine,
  kSuperscript,
  kSubscript,
  kOutline,
  kItalic,
  kShadow,
  kRedline,
  kDoubleUnderline,
  kBold,
  kStrikeout,
  kUnderline,
  kSmallCaps,
  kBlink,
  kReverseVideo,
  kOther,  // a number beyond the list; value holds it
};

enum class Align : std::uint8_t {
  kTab,
  kIndent,      // the following lines keep the indent (hanging)
  kCentre,      // the line is centred
  kFlushRight,  // the text from here to the line's end ends at the right margin
  kSpaceOnly,   // a tab group (6.0) or a tab that aligns its text on the tab
                // stop (5.x: decimal or centred on it) shown as space
};

enum class Section : std::uint8_t {
  kHeaderA,
  kHeaderB,
  kFooterA,
  kFooterB,
  kWatermarkA,
  kWatermarkB,
};

enum class NoteKind : std::uint8_t { kFootnote, kEndnote };

enum class BoxKind : std::uint8_t { kFigure, kTable, kTextBox, kUserBox, kEquation };

enum class PageNumberChange : std::uint8_t {
  kSetNumber,          // value: the number (6.0: value only)
  kSetNumberAndStyle,  // 5.x: value the number, value2 the style
  kSetStyle,           // value: the style (kPageArabic .. kPageUpperRoman)
  kIncrement,
  kDecrement,
};

enum class ColumnChange : std::uint8_t { kDefinition, kOn, kOff };

namespace event_flag {
inline constexpr std::uint8_t kHard = 0x01;
inline constexpr std::uint8_t kAtLineEnd = 0x02;
inline constexpr std::uint8_t kEndsPage = 0x04;
inline constexpr std::uint8_t kJoins = 0x08;
inline constexpr std::uint8_t kEntered = 0x10;
inline constexpr std::uint8_t kCutShort = 0x20;
inline constexpr std::uint8_t kSoftReturnFollows = 0x40;
inline constexpr std::uint8_t kHardPage = 0x80;
}  // namespace event_flag

struct DocumentEvent {
  EventKind kind = EventKind::kDocumentEnd;
  std::uint8_t code = 0;     // first byte of the item
  std::uint8_t subcode = 0;  // 5.x subcode or 6.0 subgroup of a variable-length code
  std::uint8_t flags = 0;    // event_flag bits
  std::uint64_t at = 0;      // stream offset of the item
  // Bytes the item takes; the next item is at at + length. 0 for an end
  // the decoder supplies for a container it could not enter.
  std::uint64_t length = 0;
  char32_t ch = 0;  // kText: the character's one-column form
  // kText of a WordPerfect character (a code naming a set and a number, or
  // a 6.0 byte that stands for one): its set and number, for its whole
  // Unicode text (WpCharText).
  bool wp_char = false;
  std::uint8_t char_set = 0;
  std::uint8_t char_number = 0;
  std::int32_t value = 0;
  std::int32_t value2 = 0;
  std::uint16_t packet = 0;
  std::uint16_t packet2 = 0;
  TextAttribute attribute = TextAttribute::kOther;
  Align align = Align::kTab;
  Section section = Section::kHeaderA;
  NoteKind note = NoteKind::kFootnote;
  BoxKind box = BoxKind::kFigure;
  PageNumberChange page_number = PageNumberChange::kSetNumber;
  ColumnChange columns = ColumnChange::kDefinition;
  // Stream offsets of a text the item holds ([begin, end)): a 5.x note's or
  // section's text, a box's caption and text, an inserted text.
  std::uint64_t text_begin = 0;
  std::uint64_t text_end = 0;
  std::uint64_t caption_begin = 0;
  std::uint64_t caption_end = 0;
};

// The bytes a decoder reads: `bytes` are the stream from offset `base` on;
// `at_end` says that no byte of the document follows them (more bytes may
// come otherwise, after the reader moves its window on).
struct EventSource {
  ByteSpan bytes;
  std::uint64_t base = 0;
  bool at_end = true;
};

enum class DecodeStatus : std::uint8_t {
  kEvent,     // `event` holds the next event, the state stands after it
  kNeedMore,  // the item at the state's position needs bytes past those given
              // (and more can come): give bytes that begin at that position
              // or earlier and call again; the state is unchanged
};

// A 5.x container whose text the decoder is reading (a note, a box or a
// header/footer/watermark entered in place), and an end it still owes.
enum class Container5 : std::uint8_t { kNone, kNote, kBox, kSection };

struct DecoderState {
  std::uint64_t position = 0;  // stream offset of the next item
  // 5.x: the open container and the offset of its closing bytes.
  Container5 container = Container5::kNone;
  std::uint64_t container_end = 0;
  std::uint8_t container_kind = 0;  // box kind or section
  // 5.x: the container the open one stands in (kNone: none), as above.
  Container5 outer = Container5::kNone;
  std::uint64_t outer_end = 0;
  std::uint8_t outer_kind = 0;
  // 5.x: a box caption being read ends here (0: none).
  std::uint64_t caption_end = 0;
  // 5.x: the end of a container that could not be entered is owed.
  Container5 owed_end = Container5::kNone;
  // 5.x: headers, footers and watermarks are entered (their text follows
  // as events); otherwise each gives its start and its end alone.
  bool enter_sections = true;
  // The last item reached past the bytes of an ended source.
  bool cut_short = false;
  bool ended = false;
};

// Decodes the item at `state.position` of `source`. A position before the
// source's bytes is not readable: kNeedMore. After the last item of an
// ended source the result is a kDocumentEnd event, given once; further
// calls give it again.
DecodeStatus NextWp5Event(const EventSource& source, DecoderState& state, DocumentEvent& event);
DecodeStatus NextWp6Event(const EventSource& source, DecoderState& state, DocumentEvent& event);

// How many bytes from `position` of `bytes` are 6.0 plain text: characters
// that stand for themselves (printable ASCII, kText events of one byte) and
// soft spaces (kSpace events of one byte). Lets a layout take a run of
// plain text at once; Wp6PlainByte tells one such byte (for a layout that
// looks at each character as it goes) and Wp6PlainChar gives its character
// (a space for a soft space).
std::size_t Wp6PlainTextRun(ByteSpan bytes, std::size_t position);
inline bool Wp6PlainByte(std::uint8_t byte) {
  return (byte >= 0x21 && byte <= 0x7E) || byte == 0x80;
}
inline char32_t Wp6PlainChar(std::uint8_t byte) {
  return byte == 0x80 ? U' ' : static_cast<char32_t>(byte);
}

// Whether a 6.0 item that begins with `byte` can be a character (kText):
// the characters of one byte and the extended character code. A layout
// that puts a run of characters need not decode an item for which this is
// false to know that the run ends there.
inline bool Wp6TextStart(std::uint8_t byte) {
  return (byte >= 0x01 && byte <= 0x7E) || byte == 0xF0;
}

// How many bytes from the state's position are plain text of either
// generation: bytes the decoder gives one kText event (printable ASCII) or
// one kSpace event (a soft space: 0x20 in 5.x, 0x80 in 6.0) apiece, within
// the bytes given and before the end of the 5.x container or caption being
// read. A layout may take them at once (Wp6PlainChar gives each byte's
// character in both generations) and move the state's position past them.
std::size_t PlainTextRun(const EventSource& source, const DecoderState& state, bool wp6);
// The characters of such a run, one byte each: `out` takes bytes.size()
// bytes, a soft space as a blank.
void PlainTextChars(ByteSpan bytes, char* out);

// Where the text of a 6.0 text packet (type 8) begins: its 0-based offset,
// from the low 16 bits of the word at offset 2; nothing when the packet is
// too short to say or the text would begin past it.
std::optional<std::size_t> Wp6PacketTextStart(ByteSpan packet);

// Width `n` (from 0) of the column widths a 5.x table start gives
// (`widths`: the bytes from text_begin to text_end), in 1/1200 inch; 0 when
// the bytes do not hold it.
int TableColumnWidth(ByteSpan widths, std::size_t n);

// The name of an event kind, for reports ("text", "table-cell", ...).
std::string_view EventKindName(EventKind kind);

}  // namespace wp
