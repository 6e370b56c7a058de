// The code table of WordPerfect 6.0 text streams (document area and text
// packets): what each byte value and each subgroup means, as events.

#include <algorithm>
#include <cstdint>

#include "formats/charset.h"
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
namespace flag = event_flag;

// The characters and single-byte codes 0x00-0xCF, and the first bytes of
// the fixed-length codes 0xF0-0xFF (0xF0 and 0xF1 are read further).
constexpr event_decoding::ByteTable MakeByteTable() {
  using event_decoding::SetRange;
  event_decoding::ByteTable t{};  // unknown: the unnamed function codes
  SetRange(t, 0x01, 0x7E, {EventKind::kText});
  t[0x00] = {EventKind::kFormat};  // reserved
  t[0x7F] = {EventKind::kFormat};
  t[0x80] = {EventKind::kSpace};
  t[0x81] = {EventKind::kSpace, flag::kHard};
  t[0x84] = {EventKind::kHyphen, flag::kHard};
  t[0x83] = {EventKind::kHyphen};
  t[0x85] = {EventKind::kHyphen};
  t[0x8D] = {EventKind::kSkipStart};
  t[0x8E] = {EventKind::kSkipEnd};
  t[0x87] = {EventKind::kHardLineEnd};
  SetRange(t, 0xB4, 0xB9, {EventKind::kHardLineEnd});
  SetRange(t, 0xC7, 0xCC, {EventKind::kHardLineEnd});
  SetRange(t, 0xBA, 0xBB, {EventKind::kSoftLineEnd});
  SetRange(t, 0xBD, 0xC6, {EventKind::kSoftLineEnd});
  SetRange(t, 0xCD, 0xCF, {EventKind::kSoftLineEnd});
  t[0xBC] = {EventKind::kSoftLineEnd, flag::kJoins};
  t[0xF0] = {EventKind::kText};  // extended character
  t[0xF2] = {EventKind::kAttributeOn};
  t[0xF3] = {EventKind::kAttributeOff};
  return t;
}
constexpr event_decoding::ByteTable kByteTable = MakeByteTable();

void SingleByte(const EventSource& s, DecoderState& st, const Cursor& c, DocumentEvent& e) {
  const std::uint8_t code = c.rest[0];
  event_decoding::BeginByte(e, kByteTable, s, st, c);
  if (e.kind != EventKind::kText) return;
  e.ch = code <= 0x20 ? Wp6DefaultCellChar(code) : code;
  if (code >= 1 && code <= 0x20) {
    e.wp_char = true;
    e.char_set = 1;
    e.char_number = Wp6DefaultChars[code];
  }
}

// 0xD0: line, page and table-cell ends.
EventKind LineEndGroup(std::uint8_t subgroup, std::uint8_t& flags, std::int32_t& count) {
  switch (subgroup) {
    case 0x01:
    case 0x02:
    case 0x14:
    case 0x15:
      return EventKind::kSoftLineEnd;
    case 0x03:
    case 0x16:
      flags = flag::kEndsPage;
      return EventKind::kSoftLineEnd;
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x17:
    case 0x18:
    case 0x1A:
      count = 1;
      return EventKind::kHardLineEnd;
    case 0x06:
    case 0x08:
    case 0x19:
    case 0x1B:
      count = 1;
      flags = flag::kEndsPage;
      return EventKind::kHardLineEnd;
    case 0x09:
    case 0x1C:
      return EventKind::kHardPageEnd;
    case 0x0A:
      return EventKind::kTableCell;
    case 0x0B:
    case 0x0C:
    case 0x0E:
      return EventKind::kTableRow;
    case 0x0D:
      flags = flag::kEndsPage;
      return EventKind::kTableRow;
    case 0x0F:
    case 0x10:
      flags = flag::kEndsPage | flag::kHardPage;
      return EventKind::kTableRow;
    case 0x11:
    case 0x12:
      return EventKind::kTableEnd;
    case 0x13:
      flags = flag::kEndsPage;
      return EventKind::kTableEnd;
    default:
      return EventKind::kFormat;
  }
}

// 0xE0: tabs, indents, centring and alignment, by subgroup: odd ones are
// tabs; of the even ones s div 8 gives the kind, 16 (0x80) flush right.
void TabGroup(std::uint8_t subgroup, DocumentEvent& e) {
  e.value = subgroup;
  if (subgroup % 2 == 1) return;  // kTab
  switch (subgroup / 8) {
    case 1:
    case 2:
    case 4:
    case 10:
    case 18:
    case 26:
      e.align = Align::kTab;
      break;
    case 16:
      e.align = Align::kFlushRight;
      break;
    case 6:
    case 7:
      e.align = Align::kIndent;
      break;
    case 8:
      e.align = Align::kCentre;
      break;
    default:
      e.align = Align::kSpaceOnly;
      break;
  }
}

// The packet numbers of a box anchor (0xDF subgroups 0-2, 10, 11) held in
// `code`: its caption's (packet) and its text's (packet2) as the anchor's
// list and flag word give them; 0 for none.
void BoxPackets(ByteSpan code, DocumentEvent& e) {
  constexpr std::size_t kCountAt = 5;
  constexpr std::size_t kFlagsAfterList = 20;
  if (code.size() <= kCountAt) return;
  const std::size_t n = code[kCountAt];
  if (n < 2) return;
  const std::size_t flags_at = kCountAt + 1 + 2 * n + kFlagsAfterList;
  if (flags_at + 2 > code.size()) return;
  const std::uint16_t flags = GetLe16(code, flags_at);
  const auto listed = [&](std::size_t j) -> std::uint16_t {
    return j <= n ? GetLe16(code, kCountAt - 1 + 2 * j) : 0;
  };
  if ((flags & 0x1000) != 0) {
    std::size_t j = 2;
    for (const std::uint16_t bit : {0x2000, 0x4000, 0x8000}) {
      if ((flags & bit) != 0) ++j;
    }
    e.packet = listed(j);
  }
  if ((flags & 0x2000) != 0) e.packet2 = listed((flags & 0x8000) != 0 ? 3 : 2);
}

// The text packet a section or comment code names: present when bit 7 of
// the flags byte at offset 4 is set and the count at offset 5 is not 0.
std::uint16_t SectionPacket(ByteSpan code) {
  if (code.size() < 8 || (code[4] & 0x80) == 0 || code[5] == 0) return 0;
  return GetLe16(code, 6);
}

// Where the data of a variable-length code begins: after its flags byte and,
// when the flags say so, the list of packets it names; 0 when `code` does
// not hold that list.
std::size_t DataStart(ByteSpan code) {
  constexpr std::size_t kFlagsAt = 4;
  if (code.size() <= kFlagsAt) return 0;
  if ((code[kFlagsAt] & 0x80) == 0) return kFlagsAt + 1;
  if (code.size() <= kFlagsAt + 1) return 0;
  const std::size_t start = kFlagsAt + 2 + 2 * static_cast<std::size_t>(code[kFlagsAt + 1]);
  return start <= code.size() ? start : 0;
}

// The spans of the cell a table cell or row code begins, from its
// sub-functions: after the size of what follows and the size of the data
// that cannot be deleted (and that data), a run of items, each its
// identifier, its bytes and the identifier again. Item 0x85 holds the
// column span and the row span (the top bit of each is a flag).
void CellSpans(ByteSpan code, DocumentEvent& e) {
  const std::size_t p = DataStart(code);
  // The code ends with its size word and its code byte.
  if (p == 0 || code.size() < p + 4 + 3) return;
  const std::size_t total = GetLe16(code, p);
  const std::size_t fixed = GetLe16(code, p + 2);
  const std::size_t end = std::min(p + 2 + total, code.size() - 3);
  std::size_t at = p + 4 + fixed;
  while (at + 2 <= end) {
    const std::uint8_t id = code[at];
    std::size_t length = 0;  // of the whole item
    switch (id) {
      case 0x8B:
        length = 3;
        break;
      case 0x82:
      case 0x83:
      case 0x85:
        length = 4;
        break;
      case 0x80:
        length = 5;
        break;
      case 0x88:
        length = 6;
        break;
      case 0x84:
        length = 9;
        break;
      case 0x81:
        if (at + 3 > end) return;
        length = GetLe16(code, at + 1);
        break;
      default:
        return;  // an item whose length is not known ends the reading
    }
    if (length < 3 || at + length > end || code[at + length - 1] != id) return;
    if (id == 0x85) {
      e.value = std::max(1, code[at + 1] & 0x7F);
      e.value2 = std::max(1, code[at + 2] & 0x7F);
      return;
    }
    at += length;
  }
}

// The width of a table column code: after the size of its fixed data, a
// flags byte and the width word.
std::int32_t ColumnWidth(ByteSpan code) {
  const std::size_t p = DataStart(code);
  if (p == 0 || p + 5 > code.size()) return 0;
  if (GetLe16(code, p) < 3) return 0;
  return GetLe16(code, p + 3);
}

// A variable-length code 0xD0-0xE2: `head` holds at least its first four
// bytes, `held` its bytes as far as both its size and the source hold them
// (data fields are read from `held` only).
void VariableCode(ByteSpan head, ByteSpan held, DocumentEvent& e) {
  const std::uint8_t code = head[0];
  const std::uint8_t subgroup = head[1];
  const auto has = [&](std::size_t offset, std::size_t width) {
    return offset + width <= held.size();
  };
  e.subcode = subgroup;
  e.kind = EventKind::kFormat;
  switch (code) {
    case 0xD0: {
      std::uint8_t flags = 0;
      std::int32_t count = 0;
      e.kind = LineEndGroup(subgroup, flags, count);
      e.flags |= flags;
      e.value = count;
      if (e.kind == EventKind::kTableCell || e.kind == EventKind::kTableRow) CellSpans(held, e);
      return;
    }
    case 0xD4:
      if (subgroup == 0x2B) e.kind = EventKind::kTableStart;
      if (subgroup == 0x2C) {
        e.kind = EventKind::kTableColumn;
        e.value = ColumnWidth(held);
      }
      if (subgroup == 0x1D) {
        e.kind = EventKind::kComment;
        e.packet = SectionPacket(held);
      }
      return;
    case 0xD6:
      if (subgroup <= static_cast<std::uint8_t>(Section::kWatermarkB)) {
        e.kind = EventKind::kSectionStart;
        e.section = static_cast<Section>(subgroup);
        e.packet = SectionPacket(held);
      }
      return;
    case 0xD7:
      if (subgroup == 0 || subgroup == 2) {
        e.kind = EventKind::kNoteStart;
        e.note = subgroup == 0 ? NoteKind::kFootnote : NoteKind::kEndnote;
        e.packet = has(6, 2) ? GetLe16(held, 6) : 0;
      } else if (subgroup == 1 || subgroup == 3) {
        e.kind = EventKind::kNoteNumberEnd;
        e.note = subgroup == 1 ? NoteKind::kFootnote : NoteKind::kEndnote;
      }
      return;
    case 0xD8:
      if (subgroup == 2 && has(12, 2)) {
        e.kind = EventKind::kPageNumber;
        e.page_number = PageNumberChange::kSetNumber;
        e.value = static_cast<std::int16_t>(GetLe16(held, 12));
      }
      return;
    case 0xD9:
      if (subgroup == 2 && has(8, 1)) {
        e.kind = EventKind::kPageNumber;
        e.page_number = PageNumberChange::kSetStyle;
        e.value = held[8] > kPageUpperRoman ? static_cast<std::uint8_t>(kPageArabic) : held[8];
      }
      return;
    case 0xDB:
    case 0xDC:
      if (subgroup == 2) {
        e.kind = EventKind::kPageNumber;
        e.page_number = code == 0xDB ? PageNumberChange::kIncrement : PageNumberChange::kDecrement;
      }
      return;
    case 0xDE:
      e.kind = EventKind::kMerge;
      return;
    case 0xDF:
      if (subgroup <= 2 || subgroup == 10 || subgroup == 11) {
        e.kind = EventKind::kBoxStart;
        e.value = subgroup;
        BoxPackets(held, e);
      } else if (subgroup == 3) {
        e.kind = EventKind::kGraphicLine;
        e.value = 0;
      }
      return;
    case 0xE0:
      e.kind = EventKind::kAlign;
      TabGroup(subgroup, e);
      return;
    default:
      return;  // 0xD1-0xD3, 0xD5, 0xDA, 0xDD, 0xE1, 0xE2: formatting
  }
}

// Every item but the plain characters and soft spaces.
DecodeStatus NextWp6Item(const EventSource& s, DecoderState& st, DocumentEvent& e) {
  const Cursor c = event_decoding::CursorAt(s, st);
  if (!c.readable) return event_decoding::SourceEnd(s, st, e);
  e = DocumentEvent{};
  const std::uint8_t code = c.rest[0];
  if (code < kWp6FirstVariableCode) {
    SingleByte(s, st, c, e);
    return DecodeStatus::kEvent;
  }
  if (code >= kWp6FirstFixedCode) {
    const std::size_t length = Wp6FixedCodeLength(code);
    if (MustWait(s, c, length)) return DecodeStatus::kNeedMore;
    EventKind kind = kByteTable[code].kind;
    if (code == 0xF0 && c.rest.size() < 3) {
      kind = EventKind::kUnknown;  // without its set byte no character is shown
    } else if (code == 0xF1) {
      kind = ByteAt(c, 1) == 0   ? EventKind::kHiddenStart
             : ByteAt(c, 1) == 1 ? EventKind::kHiddenEnd
                                 : EventKind::kFormat;
    }
    Begin(e, kind, s, st, c, length);
    e.subcode = ByteAt(c, 1);
    if (kind == EventKind::kText) {
      // The character number at offset 1, its set at offset 2.
      e.ch = WpCellChar(WpCharTable::kWp6, ByteAt(c, 2), ByteAt(c, 1));
      e.wp_char = true;
      e.char_set = ByteAt(c, 2);
      e.char_number = ByteAt(c, 1);
    } else if (code == 0xF2 || code == 0xF3) {
      e.attribute = event_decoding::AttributeOf(ByteAt(c, 1));
      e.value = ByteAt(c, 1);
    }
    return DecodeStatus::kEvent;
  }
  if (code > 0xE2) {
    // 0xE3-0xEF: read as single bytes.
    Begin(e, EventKind::kUnknown, s, st, c, 1);
    return DecodeStatus::kEvent;
  }
  if (c.rest.size() < 4) {
    // The size word lies past the bytes given.
    if (MustWait(s, c, 4)) return DecodeStatus::kNeedMore;
    Begin(e, EventKind::kUnknown, s, st, c, s.at_end ? 4 : c.rest.size());
    e.subcode = ByteAt(c, 1);
    return DecodeStatus::kEvent;
  }
  const std::size_t size = GetLe16(c.rest, 2);
  const std::size_t length = size == 0 ? 1 : size;
  if (MustWait(s, c, length)) return DecodeStatus::kNeedMore;
  VariableCode(c.rest, c.rest.first(std::min(size, c.rest.size())), e);
  Begin(e, e.kind, s, st, c, length);
  return DecodeStatus::kEvent;
}

}  // namespace

std::size_t Wp6PlainTextRun(ByteSpan bytes, std::size_t position) {
  std::size_t n = 0;
  while (position + n < bytes.size() && Wp6PlainByte(bytes[position + n])) ++n;
  return n;
}

DecodeStatus NextWp6Event(const EventSource& s, DecoderState& st, DocumentEvent& e) {
  // Plain characters and soft spaces, most of the items of a text, take
  // the short way: one byte, no flags, nothing that can be cut short.
  if (st.position >= s.base && st.position - s.base < s.bytes.size()) {
    const std::uint8_t code = s.bytes[st.position - s.base];
    if (Wp6PlainByte(code)) {
      e = DocumentEvent{};
      e.code = code;
      e.at = st.position;
      e.length = 1;
      e.kind = kByteTable[code].kind;
      if (e.kind == EventKind::kText) e.ch = code;
      ++st.position;
      return DecodeStatus::kEvent;
    }
  }
  return NextWp6Item(s, st, e);
}

}  // namespace wp
