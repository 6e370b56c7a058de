// The code table of WordPerfect 5.x text streams: what each byte value and
// each subcode means, as events. 5.x documents keep the text of notes,
// boxes, headers, footers and watermarks inside their codes: the decoder
// enters such a code, gives its text as events and then the container's
// end, at the code's closing bytes.

#include <algorithm>
#include <array>
#include <cstdint>

#include "formats/document_events.h"
#include "formats/event_decoding.h"
#include "formats/page_number.h"
#include "formats/text_stream.h"
#include "formats/wp_unicode.h"

namespace wp {
namespace {

using event_decoding::Begin;
using event_decoding::ByteAt;
using event_decoding::Cursor;
using event_decoding::MustWait;
using event_decoding::WordAt;
namespace flag = event_flag;

// A container's closing bytes: three reserved bytes and the code byte again.
constexpr std::uint64_t kClosingBytes = 4;
// Note code: the text of subcode 0 begins after (n + 1) * 2 + 17 bytes, n
// at offset 7; of other subcodes at 11.
constexpr std::size_t kNoteCountAt = 7;
constexpr std::size_t kNoteTextAt = 11;
// Header, footer or watermark code: the occurrence byte (0 in a code that
// ends one and holds no text), and the text from offset 22.
constexpr std::size_t kSectionOccurrenceAt = 11;
constexpr std::size_t kSectionTextAt = 22;
// Box code: the caption's length word, the caption, the length word of a
// box without caption and text.
constexpr std::size_t kBoxCaptionLengthAt = 119;
constexpr std::size_t kBoxCaptionAt = 121;
constexpr std::size_t kEmptyBoxLength = 121;
// A graphic line takes this fixed length, whatever its length word.
constexpr std::uint64_t kGraphicLineLength = 125;
// Column definition: the byte with the count and type bits.
constexpr std::size_t kColumnByteAt = 101;
// New page number: the value word; bit 15 asks for lower-case roman.
constexpr std::size_t kPageNumberAt = 6;
constexpr std::uint16_t kRomanBit = 0x8000;
// Table definition: the column count word; the columns' widths (a word
// each), attributes (a word each) and alignments (a byte each) end the
// code's data, before its closing bytes. At most 32 columns.
constexpr std::size_t kTableColumnsAt = 6;
constexpr std::size_t kTableHead = 8;
constexpr std::size_t kMaxTableColumns = 32;
constexpr std::size_t kBytesPerColumn = 5;
// Table cell: a flags byte, the column span and the row span (its top bit
// a flag).
constexpr std::size_t kCellSpansAt = 5;
// Inserted paragraph-number text begins here.
constexpr std::size_t kInsertedTextAt = 21;

constexpr std::uint8_t kSectionCode = 0xD5;
constexpr std::uint8_t kNoteCode = 0xD6;
constexpr std::uint8_t kBoxCode = 0xDA;

// The single-byte codes and characters, and the first bytes of the
// fixed-length codes 0xC0-0xC7.
constexpr event_decoding::ByteTable MakeByteTable() {
  using event_decoding::ByteMeaning;
  using event_decoding::SetRange;
  event_decoding::ByteTable t{};  // unknown: the unnamed control and function codes
  SetRange(t, 0x21, 0x7E, {EventKind::kText});
  t[0x00] = {EventKind::kFormat};  // reserved
  SetRange(t, 0x80, 0x86, {EventKind::kFormat});
  t[0x20] = {EventKind::kSpace};
  t[0xA0] = {EventKind::kSpace, flag::kHard};
  for (const unsigned b : {0x0D, 0x90, 0x91, 0x94, 0x95}) t[b] = {EventKind::kSoftLineEnd};
  t[0x0B] = {EventKind::kSoftLineEnd, flag::kEndsPage};  // soft new page
  t[0x0A] = {EventKind::kHardLineEnd};
  t[0x99] = {EventKind::kHardLineEnd};  // two line ends
  t[0x8C] = {EventKind::kHardLineEnd, flag::kEndsPage};
  t[0x0C] = {EventKind::kHardPageEnd};
  t[0xA9] = {EventKind::kHyphen, flag::kHard};
  SetRange(t, 0xAA, 0xAB, {EventKind::kHyphen, flag::kHard | flag::kAtLineEnd});
  t[0xAC] = {EventKind::kHyphen};
  SetRange(t, 0xAD, 0xAE, {EventKind::kHyphen, flag::kAtLineEnd});
  for (const unsigned b : {0x87, 0x88, 0xAF, 0xB0}) t[b] = {EventKind::kColumns};
  t[0xC0] = {EventKind::kText};  // extended character
  SetRange(t, 0xC1, 0xC2, {EventKind::kAlign});
  t[0xC3] = {EventKind::kAttributeOn};
  t[0xC4] = {EventKind::kAttributeOff};
  return t;
}
constexpr event_decoding::ByteTable kByteTable = MakeByteTable();

void SingleByte(const EventSource& s, DecoderState& st, const Cursor& c, DocumentEvent& e) {
  const std::uint8_t code = c.rest[0];
  event_decoding::BeginByte(e, kByteTable, s, st, c);
  if (e.kind == EventKind::kText) e.ch = code;
  if (code == 0x99) e.value = 2;  // two line ends
  if (e.kind == EventKind::kColumns) {
    e.columns = code == 0x87 ? ColumnChange::kOn : ColumnChange::kOff;
  }
}

void FixedLengthCode(const EventSource& s, DecoderState& st, const Cursor& c, DocumentEvent& e) {
  const std::uint8_t code = c.rest[0];
  const std::uint8_t b1 = ByteAt(c, 1);
  Begin(e, kByteTable[code].kind, s, st, c, Wp5FixedLengths[code - kWp5FirstFixedCode]);
  e.subcode = b1;
  switch (code) {
    case 0xC0:
      // The character number at offset 1, its set at offset 2.
      e.ch = WpCellChar(WpCharTable::kWp5, ByteAt(c, 2), b1);
      e.wp_char = true;
      e.char_set = ByteAt(c, 2);
      e.char_number = b1;
      break;
    case 0xC1:
      // The top bits of the kind byte: 00 a tab, 01 a tab aligned on its
      // stop, 10 flush right, 11 centred (on the margins from 0xE0 on, on
      // the tab stop below it).
      e.value = b1;
      e.align = b1 < 0x40   ? Align::kTab
                : b1 < 0x80 ? Align::kSpaceOnly
                : b1 < 0xC0 ? Align::kFlushRight
                : b1 < 0xE0 ? Align::kSpaceOnly
                            : Align::kCentre;
      break;
    case 0xC2:
      e.align = Align::kIndent;
      break;
    case 0xC3:
    case 0xC4:
      e.attribute = event_decoding::AttributeOf(b1);
      e.value = b1;
      break;
    default:
      break;
  }
}

// Enters the container at the cursor (a code of length word `length`,
// wholly given when `whole`) whose text begins at `text_at`: its text
// follows as events up to the closing bytes. A container met inside one
// of its own kind or two deep, or one with no text to read, is not
// entered: its end is owed.
void Enter(Container5 container, DecoderState& st, std::size_t text_at, std::size_t length,
           bool whole, DocumentEvent& e) {
  // One container may stand inside another of a different kind (a box in a
  // header, a note in a box); no deeper.
  const bool nested = st.container != Container5::kNone;
  if ((nested && (st.outer != Container5::kNone || st.container == container)) || !whole ||
      text_at > length) {
    st.owed_end = container;
    return;
  }
  if (nested) {
    st.outer = st.container;
    st.outer_end = st.container_end;
    st.outer_kind = st.container_kind;
  }
  e.flags |= flag::kEntered;
  e.text_begin = e.at + text_at;
  e.text_end = e.at + length;
  st.container = container;
  st.container_end = e.text_end;
}

void EnterNote(DecoderState& st, const Cursor& c, std::size_t length, bool whole,
               DocumentEvent& e) {
  e.kind = EventKind::kNoteStart;
  e.note = ByteAt(c, 1) == 0 ? NoteKind::kFootnote : NoteKind::kEndnote;
  const std::size_t text_at = ByteAt(c, 1) == 0
                                  ? (static_cast<std::size_t>(ByteAt(c, kNoteCountAt)) + 1) * 2 + 17
                                  : kNoteTextAt;
  Enter(Container5::kNote, st, text_at, length, whole, e);
}

void EnterSection(DecoderState& st, const Cursor& c, std::size_t length, bool whole,
                  DocumentEvent& e) {
  e.kind = EventKind::kSectionStart;
  e.section = static_cast<Section>(ByteAt(c, 1));
  Enter(Container5::kSection, st, kSectionTextAt, length, whole, e);
  if ((e.flags & flag::kEntered) != 0) st.container_kind = ByteAt(c, 1);
}

// A box (subcodes 0-4): its caption, when it has one, then its text follow
// as events up to the closing bytes.
void EnterBox(DecoderState& st, const Cursor& c, std::size_t length, bool whole, DocumentEvent& e) {
  e.kind = EventKind::kBoxStart;
  e.box = static_cast<BoxKind>(ByteAt(c, 1));
  // A box shorter than one without caption and text has none to read.
  static_assert(kBoxCaptionAt == kEmptyBoxLength);
  Enter(Container5::kBox, st, kBoxCaptionAt, length, whole, e);
  if ((e.flags & flag::kEntered) == 0) return;
  st.container_kind = ByteAt(c, 1);
  const std::size_t m = WordAt(c, kBoxCaptionLengthAt);
  if (length > kEmptyBoxLength && m > 0 && m < length - kEmptyBoxLength) {
    // A caption of m bytes, then the text.
    e.caption_begin = e.at + kBoxCaptionAt;
    e.caption_end = e.caption_begin + m;
    e.text_begin = e.caption_end;
    st.caption_end = e.caption_end;
  }
}

// The column count and the widths' bytes of a table definition of `pass`
// bytes, when the code is whole and holds them.
void TableColumns(const Cursor& c, std::uint64_t pass, bool whole, DocumentEvent& e) {
  if (!whole || pass < kTableHead + kClosingBytes) return;
  const std::size_t n = WordAt(c, kTableColumnsAt);
  if (n == 0 || n > kMaxTableColumns) return;
  const std::size_t arrays = n * kBytesPerColumn;
  if (kTableHead + arrays + kClosingBytes > pass) return;
  const std::uint64_t widths_at = pass - kClosingBytes - arrays;
  e.value = static_cast<std::int32_t>(n);
  e.text_begin = e.at + widths_at;
  e.text_end = e.text_begin + 2 * n;
}

// A variable-length code 0xD0-0xDF or 0xFE whose length word is given.
DecodeStatus VariableLengthCode(const EventSource& s, DecoderState& st, const Cursor& c,
                                DocumentEvent& e) {
  const std::uint8_t code = c.rest[0];
  const std::uint8_t subcode = ByteAt(c, 1);
  const std::size_t length = WordAt(c, 2);
  std::uint64_t pass = length + 4;
  const bool whole = pass <= c.rest.size();
  // Codes whose text or data past the first bytes is read wait for the
  // whole code; the others are passed by their length.
  const bool enters = code == kNoteCode || code == kBoxCode ||
                      (code == kSectionCode && subcode <= 5 && st.enter_sections) ||
                      (code == 0xD2 && subcode == 11) || code == 0xDC || code == 0xDD;
  if (enters && MustWait(s, c, pass)) return DecodeStatus::kNeedMore;
  const auto has = [&](std::size_t offset, std::size_t width) {
    return offset + width <= length && offset + width <= c.rest.size();
  };
  e.subcode = subcode;
  e.kind = EventKind::kFormat;
  e.at = st.position;
  switch (code) {
    case 0xD2:
      if (subcode == 1 && kColumnByteAt < length && has(kColumnByteAt, 1)) {
        const std::uint8_t d = c.rest[kColumnByteAt];
        e.kind = EventKind::kColumns;
        e.columns = ColumnChange::kDefinition;
        e.value = d & 0x1F;
        e.value2 = (d & 0x80) != 0 ? 3 : (d & 0x40) != 0 ? 2 : 1;
      } else if (subcode == 11) {
        e.kind = EventKind::kTableStart;
        TableColumns(c, pass, whole, e);
      }
      break;
    case 0xD3:
      if (subcode == 4 && has(kPageNumberAt, 2)) {
        const std::uint16_t v = GetLe16(c.rest, kPageNumberAt);
        e.kind = EventKind::kPageNumber;
        e.page_number = PageNumberChange::kSetNumberAndStyle;
        e.value = static_cast<std::int16_t>(v & ~kRomanBit);
        e.value2 = (v & kRomanBit) != 0 ? kPageLowerRoman : kPageArabic;
      }
      break;
    case 0xD4:
      if (subcode == 0) {
        // The byte after the code decides how a page end in columns counts.
        if (MustWait(s, c, pass + 1)) return DecodeStatus::kNeedMore;
        e.kind = EventKind::kSoftPageEnd;
        if (ByteAt(c, pass) == 0x0B && pass < c.rest.size()) e.flags |= flag::kSoftReturnFollows;
      }
      break;
    case kNoteCode:
      EnterNote(st, c, length, whole, e);
      break;
    case kSectionCode:
      if (subcode <= 5) {
        if (!has(kSectionOccurrenceAt, 1) || c.rest[kSectionOccurrenceAt] == 0) break;
        if (st.enter_sections) {
          EnterSection(st, c, length, whole, e);
        } else {
          e.kind = EventKind::kSectionStart;
          e.section = static_cast<Section>(subcode);
          st.owed_end = Container5::kSection;
        }
      }
      break;
    case 0xD8:
      if (subcode <= 2) {
        e.kind = EventKind::kInsertedText;
        e.value = subcode;
        // The text as far as both the code and the bytes given hold it.
        const std::size_t held = std::min<std::size_t>(length, c.rest.size());
        if (subcode == 1 && kInsertedTextAt < held) {
          e.text_begin = e.at + kInsertedTextAt;
          e.text_end = e.at + held;
        }
      }
      break;
    case kBoxCode:
      if (subcode <= 4) {
        EnterBox(st, c, length, whole, e);
      } else {
        e.kind = EventKind::kGraphicLine;
        e.value = subcode == 5 ? 0 : subcode == 6 ? 1 : 2;
        if (subcode <= 6) pass = kGraphicLineLength;
      }
      break;
    case 0xDC:
    case 0xDD:
      if (subcode == 0) {
        e.kind = EventKind::kTableCell;
        if (has(kCellSpansAt, 2)) {
          const int span = c.rest[kCellSpansAt];
          const int rows = c.rest[kCellSpansAt + 1] & 0x7F;
          if (span >= 1 && span <= static_cast<int>(kMaxTableColumns) && rows >= 1) {
            e.value = span;
            e.value2 = rows;
          }
        }
      }
      if (subcode == 1 || subcode == 3) e.kind = EventKind::kTableRow;
      if (subcode == 2) e.kind = EventKind::kTableEnd;
      break;
    case 0xDE:
      e.kind = EventKind::kMerge;
      break;
    default:
      break;  // 0xD0, 0xD1, 0xD7, 0xD9, 0xDB, 0xDF, 0xFE: formatting
  }
  // An entered container's text begins inside the code.
  std::uint64_t advance = pass;
  if ((e.flags & flag::kEntered) != 0) advance = e.text_begin - e.at;
  if (e.kind == EventKind::kBoxStart && (e.flags & flag::kEntered) != 0 && e.caption_begin != 0) {
    advance = e.caption_begin - e.at;
  }
  Begin(e, e.kind, s, st, c, advance);
  // The event covers the whole code; the state stands at its text.
  if ((e.flags & flag::kEntered) != 0) e.length = pass;
  return DecodeStatus::kEvent;
}

// The end of the open container, or of one that could not be entered.
EventKind ContainerEnd(Container5 container) {
  return container == Container5::kNote      ? EventKind::kNoteEnd
         : container == Container5::kSection ? EventKind::kSectionEnd
                                             : EventKind::kBoxEnd;
}

// Starts `e` as an event the decoder supplies at the state's position,
// without bytes of its own (or with a container's closing bytes): flagged
// cut short when an item before it ran past the end of the bytes.
void Supplied(EventKind kind, const DecoderState& st, DocumentEvent& e) {
  e = DocumentEvent{};
  e.kind = kind;
  e.at = st.position;
  if (st.cut_short) e.flags = flag::kCutShort;
}

}  // namespace

DecodeStatus NextWp5Event(const EventSource& s, DecoderState& st, DocumentEvent& e) {
  if (st.owed_end != Container5::kNone) {
    Supplied(ContainerEnd(st.owed_end), st, e);
    st.owed_end = Container5::kNone;
    return DecodeStatus::kEvent;
  }
  if (st.caption_end != 0 && st.position >= st.caption_end) {
    Supplied(EventKind::kBoxCaptionEnd, st, e);
    st.caption_end = 0;
    return DecodeStatus::kEvent;
  }
  if (st.container != Container5::kNone && st.position >= st.container_end) {
    // The closing bytes of the open container (an item of its text that ran
    // past them ends it where the text stopped).
    Supplied(ContainerEnd(st.container), st, e);
    e.code = st.container == Container5::kNote      ? kNoteCode
             : st.container == Container5::kSection ? kSectionCode
                                                    : kBoxCode;
    const std::uint64_t end = std::max(st.position, st.container_end + kClosingBytes);
    e.length = end - st.position;
    st.position = end;
    // The container it stood in, if any, is open again.
    st.container = st.outer;
    st.container_end = st.outer_end;
    st.container_kind = st.outer_kind;
    st.outer = Container5::kNone;
    st.outer_end = 0;
    st.outer_kind = 0;
    return DecodeStatus::kEvent;
  }
  const Cursor c = event_decoding::CursorAt(s, st);
  if (!c.readable) return event_decoding::SourceEnd(s, st, e);
  e = DocumentEvent{};
  const std::uint8_t code = c.rest[0];
  switch (ClassifyWp5Byte(code)) {
    case Wp5ByteClass::kFixedLengthCode:
      if (MustWait(s, c, Wp5FixedLengths[code - kWp5FirstFixedCode])) {
        return DecodeStatus::kNeedMore;
      }
      FixedLengthCode(s, st, c, e);
      return DecodeStatus::kEvent;
    case Wp5ByteClass::kDelimitedCode: {
      const auto length = Wp5ItemLength(c.rest, 0);
      // Without its closing byte only the opening byte is passed, unless
      // more bytes can bring the closing one.
      if (length && *length == 1 && !s.at_end && c.offset > 0) return DecodeStatus::kNeedMore;
      Begin(e, EventKind::kFormat, s, st, c, length ? *length : 1);
      if (length && *length == 1 && s.at_end) {
        // No closing byte before the end: the file ends inside the code.
        e.flags |= flag::kCutShort;
        st.cut_short = true;
      }
      return DecodeStatus::kEvent;
    }
    case Wp5ByteClass::kVariableLengthCode:
      if (code >= 0xE0 && code != 0xFE) {
        // 0xE0-0xFD and 0xFF: read as single bytes.
        Begin(e, EventKind::kUnknown, s, st, c, 1);
        return DecodeStatus::kEvent;
      }
      if (c.rest.size() < 4) {
        // The length word lies past the bytes given.
        if (MustWait(s, c, 4)) return DecodeStatus::kNeedMore;
        Begin(e, EventKind::kUnknown, s, st, c, s.at_end ? 4 : c.rest.size());
        e.subcode = ByteAt(c, 1);
        return DecodeStatus::kEvent;
      }
      return VariableLengthCode(s, st, c, e);
    default:
      SingleByte(s, st, c, e);
      return DecodeStatus::kEvent;
  }
}

}  // namespace wp
