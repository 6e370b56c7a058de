// What each item of a WordPerfect 5.x text stream puts on the screen page.
// 5.x documents keep the text of notes and boxes inside their codes, so
// every item is read from the stream window, including those of a note or
// box, which are entered in place.

#include "viewer/render/wp5_codes.h"

#include <algorithm>
#include <cstring>

#include "formats/bytes.h"
#include "formats/charset.h"
#include "formats/text_stream.h"
#include "formats/wp_unicode.h"
#include "viewer/render/notes_boxes.h"
#include "viewer/render/renderer.h"
#include "viewer/render/tables.h"

namespace wp {
namespace {

// Markers of the five box kinds, in the order of kBoxNames.
constexpr std::array<std::string_view, 5> kBoxStartMarkers = {
    "** FIGURE **", "** TABLE **", "** TEXT BOX **", "** USER DEF BOX **", "** EQUATION **"};
constexpr std::array<std::string_view, 5> kBoxEndMarkers = {
    "** End FIGURE  **", "** End TABLE  **", "** End TEXT BOX  **", "** End USER DEF BOX  **",
    "** End EQUATION  **"};
constexpr std::string_view kHorizontalLineMarker = "**  Horizontal Line  **";
constexpr std::string_view kVerticalLineMarker = "**  Vertical Line  **";
constexpr std::string_view kNoteStartMarker = "**FN:";
constexpr std::string_view kNoteEndMarker = "**EFN";
constexpr std::string_view kCaptionLead = "Caption: ";
constexpr std::string_view kMergeMarker = "**Merge Command";

constexpr std::uint8_t kNoteCode = 0xD6;
constexpr std::uint8_t kSectionCode = 0xD5;
// A header, footer or watermark code: its occurrence byte (0 for a code
// that ends one and holds no text), and its text from offset 22 up to the
// closing bytes.
constexpr std::size_t kSectionOccurrenceAt = 11;
constexpr std::size_t kSectionTextAt = 22;
constexpr std::uint8_t kBoxCode = 0xDA;
// Offsets inside a box code: the caption's length word, the caption, and
// where "Caption: " is put in front of it. A box without caption and text
// has length word 121.
constexpr std::size_t kBoxCaptionLengthAt = 119;
constexpr std::size_t kBoxCaptionAt = 121;
constexpr std::size_t kBoxCaptionLeadAt = 111;
constexpr std::size_t kEmptyBoxLength = 121;
// A graphic line is passed by this fixed length, whatever its length word.
constexpr std::size_t kGraphicLineLength = 125;
// Offsets inside a note code: the note text of subcode 0 begins after
// (n + 1) * 2 + 17 bytes, n at offset 7; of other subcodes at 11.
constexpr std::size_t kNoteCountAt = 7;
constexpr std::size_t kNoteTextAt = 11;
// Column definition: the byte with the count and type bits.
constexpr std::size_t kColumnByteAt = 101;
// New page number: its value word.
constexpr std::size_t kPageNumberAt = 6;
constexpr std::uint16_t kRomanBit = 0x8000;
// Inserted text: the copied number text begins here.
constexpr std::size_t kInsertedTextAt = 21;
constexpr std::uint8_t kInvertedQuestionMark = 168;

// Byte `k` after the window position (b[k]), 0 when it lies past the bytes
// the window holds.
std::uint8_t B(const StreamWindow& w, std::size_t k) {
  const std::size_t at = w.pos + k;
  return at <= w.length ? w.At(at) : 0;
}

// The window holds b[k].
bool Has(const StreamWindow& w, std::size_t k) {
  return w.pos + k <= w.length;
}

// The length word L of the variable-length code at the position; the code
// occupies L + 4 bytes.
std::size_t LengthWord(const StreamWindow& w) {
  return static_cast<std::size_t>(B(w, 2)) | (static_cast<std::size_t>(B(w, 3)) << 8);
}

// Moves the position on by `n`. When nothing more of the document can come
// into the window, a code that reaches past its end ends the document.
void Advance(StreamWindow& w, std::size_t n) {
  w.pos += n;
  if (w.at_end && w.pos > w.length + 1) w.pos = w.length + 1;
}

// The code of L + 4 bytes at the position is wholly in the window, after a
// refill when it began too near the window's end and the file goes on.
// False when it cannot be (longer than the window, cut by the end of the
// file, or the input failed).
bool BringWhole(Renderer& r, std::size_t length_word) {
  StreamWindow& w = r.window();
  const std::size_t last = length_word + 3;  // b[last] is the code's final byte
  if (!Has(w, last) && !w.at_end && last < kStreamWindowCapacity) {
    if (!r.RefillNow()) return false;
  }
  return Has(w, last);
}

// Stores a text at the current column without the wrap test.
void StoreText(Renderer& r, std::string_view ascii) {
  for (const char c : ascii) r.StoreChar(static_cast<char32_t>(static_cast<unsigned char>(c)));
}

// The line is written with length `column` - 1 once it has run past the
// line width (inserted text and hyphens are not wrapped).
void WriteIfPastWidth(Renderer& r) {
  if (r.column() > r.LineWidth()) r.WriteLine();
}

// The line (an indent, or nothing) plus `marker` centred in what is left of
// the centring width, written as a row.
void WriteCentredMarker(Renderer& r, std::string_view marker) {
  r.AppendCentred(marker, r.CentreWidth() - (r.column() - 1));
  r.WriteLine();
}

// A marker that replaces the line.
void WriteMarker(Renderer& r, std::string_view marker) {
  r.SetLine(marker);
  r.WriteLine();
}

// Spaces (0x20, 0xA0). A space that finds the line full ends it after its
// last non-blank character, and the rest of the run is passed.
void Space(Renderer& r, StreamWindow& w) {
  if (r.column() > r.LineWidth()) {
    r.EndLineTrimmed();
    while (w.pos <= w.length && (w.At(w.pos) == 0x20 || w.At(w.pos) == 0xA0)) ++w.pos;
    return;
  }
  r.StoreChar(U' ');
  ++w.pos;
}

bool IsSoftLineEnd(std::uint8_t code) {
  switch (code) {
    case 0x0B:
    case 0x0D:
    case 0x90:
    case 0x91:
    case 0x94:
    case 0x95:
      return true;
    default:
      return false;
  }
}

void SingleByte(Renderer& r, StreamWindow& w, std::uint8_t code) {
  Wp5State& s = r.wp5;
  if (IsSoftLineEnd(code)) {
    if (r.Rewrap()) {
      w.At(w.pos) = 0x20;  // read again as a space
    } else {
      ++w.pos;
      r.SoftLineEnd();
    }
    return;
  }
  switch (code) {
    case 0x20:
    case 0xA0:
      Space(r, w);
      return;
    case 0x0A:
    case 0x8C:
      r.HardLineEnd();
      ++w.pos;
      return;
    case 0x0C:  // hard page
      r.HardLineEnd();
      r.HardPageBreak();
      ++w.pos;
      return;
    case 0x99:
      // Two line ends: this one, and the 0x0A it becomes for the next step.
      w.At(w.pos) = 0x0A;
      r.HardLineEnd();
      return;
    case 0xA9:
      w.At(w.pos) = '-';  // read again as a character
      return;
    case 0xAA:
    case 0xAB:
      r.StoreChar(U'-');
      ++w.pos;
      if (r.column() > r.LineWidth() || !r.Rewrap()) r.WriteLine();
      return;
    case 0xAD:
    case 0xAE:
      ++w.pos;
      if (!r.Rewrap()) {
        r.StoreChar(U'-');
        r.WriteLine();
      } else if (w.pos <= w.length && IsSoftLineEnd(w.At(w.pos))) {
        // The hyphen at the end of a line shows nothing, and the soft line
        // end after it joins the word rather than becoming a space.
        ++w.pos;
      }
      return;
    case 0x87:
      s.column_mode = s.column_type;
      s.column_number = 1;
      ++w.pos;
      return;
    case 0x88:
    case 0xAF:
    case 0xB0:
      s.column_mode = 0;
      ++w.pos;
      return;
    default:
      if (code >= 0x21 && code <= 0x7E) r.PutChar(static_cast<char32_t>(code));
      ++w.pos;
      return;
  }
}

void FixedLengthCode(Renderer& r, StreamWindow& w, std::uint8_t code) {
  switch (code) {
    case 0xC0:
      r.PutChar(WpCellChar(WpCharTable::kWp5, B(w, 2), B(w, 1)));
      break;
    case 0xC1: {
      const std::uint8_t f = B(w, 1);
      if (f < 0x40) {
        r.InsertTab();
      } else if (f >= 0xE0) {
        r.centre_next_line = true;
      } else {
        r.StoreChar(U' ');
        if (r.column() > r.LineWidth()) {
          r.SetLineLength(r.LineWidth());
          r.EmitLine();
        }
      }
      break;
    }
    case 0xC2:
      // The indent holds for the line that its own five spaces may end.
      r.hanging_indent = true;
      r.InsertTab();
      break;
    default:
      break;
  }
  Advance(w, Wp5FixedLengths[code - kWp5FirstFixedCode]);
}

// End of page (0xD4 subcode 0 outside a note): counted once per page of
// the document, which in newspaper columns (type 1) is once per round of
// all columns unless a soft return follows the code.
void EndOfPage5(Renderer& r, std::size_t pass) {
  StreamWindow& w = r.window();
  if (!Has(w, pass) && !w.at_end && pass < kStreamWindowCapacity) {
    // The byte after the code is still in the file: bring it in.
    if (!r.RefillNow()) return;
  }
  const bool soft_return_follows = Has(w, pass) && B(w, pass) == 0x0B;
  Wp5State& s = r.wp5;
  switch (s.column_mode) {
    case 0:
      r.CountPageEnd();
      break;
    case 1:
      if (s.column_number == s.column_count) {
        s.column_number = 1;
        r.CountPageEnd();
      } else {
        ++s.column_number;
        if (soft_return_follows) r.CountPageEnd();
      }
      break;
    default:
      if (soft_return_follows) r.CountPageEnd();
      break;
  }
  Advance(w, pass);
}

// 0xDA: the end of the open box, a graphic line or a box. False when the
// page had no room and the code must be met again.
bool BoxOrLine(Renderer& r, StreamWindow& w, std::uint8_t subcode, std::size_t pass) {
  Wp5State& s = r.wp5;
  if (r.in_box) {
    r.hanging_indent = false;
    r.EndLineIfAny();
    if (!r.HasRoom()) return false;
    WriteCentredMarker(r, kBoxEndMarkers[s.box_type]);
    r.in_box = false;
    ++w.pos;
    return true;
  }
  if (subcode > 4) {
    if (subcode > 6) {
      Advance(w, pass);  // a kind of line without a name
      return true;
    }
    r.EndLineIfAny();
    if (!r.HasRoom()) return false;
    WriteCentredMarker(r, subcode == 5 ? kHorizontalLineMarker : kVerticalLineMarker);
    Advance(w, kGraphicLineLength);
    return true;
  }
  r.hanging_indent = false;
  r.EndLineIfAny();
  s.box_type = subcode;
  if (!r.HasRoom()) return false;
  r.in_box = true;
  WriteCentredMarker(r, kBoxStartMarkers[s.box_type]);
  EnterBox5(r);
  return true;
}

// 0xDC, 0xDD: table cell (0), row (1, 3) and end (2).
bool TableCode(Renderer& r, std::uint8_t subcode) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  TableState& t = r.table;
  switch (subcode) {
    case 0:
      CellLabel(r);
      t.column = static_cast<std::int16_t>(t.column + 1);
      break;
    case 1:
    case 3:
      if (t.just_started) {
        t.just_started = false;
      } else {
        CellLabel(r);
        t.row = static_cast<std::int16_t>(t.row + 1);
        t.column = 1;
      }
      break;
    case 2:
      TableEnd(r);
      break;
    default:
      break;
  }
  return true;
}

// A header, footer or watermark (0xD5, subcodes 0-5) shown as a marked
// section: its text is entered in place, as a note's is, with end marks
// planted in the code's closing bytes. A code that cannot be entered shows
// its markers alone. False when the page had no room for the start marker.
bool Section5(Renderer& r, StreamWindow& w, std::uint8_t subcode, std::size_t length) {
  const std::size_t pass = length + 4;
  // A code that began near the window's end comes in whole first, so that
  // its occurrence byte is read.
  const bool whole = BringWhole(r, length);
  if (r.in_section || !Has(w, kSectionOccurrenceAt) || B(w, kSectionOccurrenceAt) == 0) {
    Advance(w, pass);
    return true;
  }
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  const SectionMarkers& markers = kPageSectionMarkers[subcode];
  WriteMarker(r, markers.start);
  r.in_section = true;
  r.wp5.section_end = markers.end;
  if (!whole || kSectionTextAt > length) {
    r.wp5.pending_end = PendingEnd5::kSection;
    Advance(w, pass);
    return true;
  }
  for (std::size_t k = length; k < length + 3; ++k) w.At(w.pos + k) = kSectionCode;
  w.pos += kSectionTextAt;
  return true;
}

// The end marks planted at a section's start: four section-code bytes.
bool AtSectionEnd(const StreamWindow& w) {
  return B(w, 1) == kSectionCode && B(w, 2) == kSectionCode && B(w, 3) == kSectionCode;
}

// Inserted text (0xD8): a date, a paragraph number or an unknown
// character, put on the line without wrapping.
void InsertedText(Renderer& r, const StreamWindow& w, std::uint8_t subcode, std::size_t length) {
  if (subcode == 0) {
    StoreText(r, "DATE");
  } else if (subcode == 1) {
    for (std::size_t k = kInsertedTextAt; k < length && Has(w, k); ++k) {
      if (r.column() > kMaxLineLength) break;
      r.StoreChar(Cp437ToUnicode(B(w, k)));
    }
  } else if (subcode == 2) {
    r.StoreChar(Cp437ToUnicode(kInvertedQuestionMark));
  } else {
    return;
  }
  WriteIfPastWidth(r);
}

// A new page number (0xD3 subcode 4).
void NewPageNumber(Renderer& r, const StreamWindow& w, std::size_t length) {
  if (kPageNumberAt + 2 > length || !Has(w, kPageNumberAt + 1)) return;
  std::uint16_t v =
      static_cast<std::uint16_t>(B(w, kPageNumberAt) | (B(w, kPageNumberAt + 1) << 8));
  std::uint8_t style = kPageArabic;
  if ((v & kRomanBit) != 0) {
    style = kPageLowerRoman;
    v = static_cast<std::uint16_t>(v & ~kRomanBit);
  }
  const PageNumber number{static_cast<std::int16_t>(v), style};
  r.current_page_number = number;
  if (!r.page_ended_here && !r.page_number_set_here) r.first_page_number = number;
  r.page_number_set_here = true;
}

// A variable-length code 0xD0-0xDF or 0xFE.
void VariableLengthCode(Renderer& r, StreamWindow& w, std::uint8_t code) {
  if (code == kNoteCode && r.in_note) {
    // The first of the end marks planted at the note's start.
    r.EndLineIfAny();
    if (r.HasRoom()) NoteEnd5(r);
    return;
  }
  if (code == kSectionCode && r.in_section && AtSectionEnd(w)) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return;
    WriteMarker(r, r.wp5.section_end);
    r.in_section = false;
    Advance(w, 4);
    return;
  }
  if (code == kBoxCode && r.in_box) {
    // The open box's own last byte.
    BoxOrLine(r, w, 0, 1);
    return;
  }
  if (!Has(w, 3)) {
    // The window ends inside the code's length word.
    w.pos = w.length + 1;
    return;
  }
  const std::size_t length = LengthWord(w);
  const std::size_t pass = length + 4;
  const std::uint8_t subcode = B(w, 1);
  Wp5State& s = r.wp5;
  switch (code) {
    case 0xD2:
      if (subcode == 1) {
        if (kColumnByteAt < length && Has(w, kColumnByteAt)) {
          const std::uint8_t d = B(w, kColumnByteAt);
          s.column_count = d & 0x1F;
          s.column_type = (d & 0x80) != 0 ? 3 : (d & 0x40) != 0 ? 2 : 1;
        }
      } else if (subcode == 11) {
        if (!TableStart(r, Generation::kWp5)) return;
      }
      break;
    case 0xD3:
      if (subcode == 4) NewPageNumber(r, w, length);
      break;
    case 0xD4:
      if (subcode == 0 && !r.in_note) {
        EndOfPage5(r, pass);
        return;
      }
      break;
    case kNoteCode:
      r.EndLineIfAny();
      if (r.HasRoom()) NoteStart5(r);
      return;
    case kSectionCode:
      if (subcode < kPageSectionMarkers.size()) r.section_met = true;
      if (subcode < kPageSectionMarkers.size() && r.settings().show_sections) {
        Section5(r, w, subcode, length);
        return;
      }
      break;
    case 0xD8:
      InsertedText(r, w, subcode, length);
      break;
    case kBoxCode:
      BoxOrLine(r, w, subcode, pass);
      return;
    case 0xDC:
    case 0xDD:
      if (!TableCode(r, subcode)) return;
      break;
    case 0xDE:
      r.EndLineIfAny();
      if (!r.HasRoom()) return;
      WriteMarker(r, kMergeMarker);
      break;
    default:
      break;
  }
  Advance(w, pass);
}

// The end marker of a note or box that was passed whole; false when the
// page had no room for it.
void WritePendingEnd(Renderer& r) {
  Wp5State& s = r.wp5;
  if (s.pending_end == PendingEnd5::kSection) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return;
    r.in_section = false;
    WriteMarker(r, s.section_end);
  } else if (s.pending_end == PendingEnd5::kNote) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return;
    r.in_note = false;
    WriteMarker(r, kNoteEndMarker);
    StreamWindow& w = r.window();
    while (w.pos <= w.length && w.At(w.pos) == 0x20) ++w.pos;
  } else {
    r.hanging_indent = false;
    r.EndLineIfAny();
    if (!r.HasRoom()) return;
    WriteCentredMarker(r, kBoxEndMarkers[s.box_type]);
    r.in_box = false;
  }
  s.pending_end = PendingEnd5::kNone;
}

}  // namespace

void NoteStart5(Renderer& r) {
  StreamWindow& w = r.window();
  const std::size_t length = LengthWord(w);
  r.in_note = true;
  const bool whole = BringWhole(r, length);
  const std::size_t text_at =
      B(w, 1) == 0 ? (static_cast<std::size_t>(B(w, kNoteCountAt)) + 1) * 2 + 17 : kNoteTextAt;
  if (!whole || text_at > length) {
    // No room to plant the end marks inside the window, or no text: the
    // note is shown by its markers alone.
    WriteMarker(r, kNoteStartMarker);
    r.wp5.pending_end = PendingEnd5::kNote;
    Advance(w, length + 4);
    return;
  }
  for (std::size_t k = length; k < length + 3; ++k) w.At(w.pos + k) = kNoteCode;
  WriteMarker(r, kNoteStartMarker);
  w.pos += text_at;
}

void NoteEnd5(Renderer& r) {
  StreamWindow& w = r.window();
  r.in_note = false;
  WriteMarker(r, kNoteEndMarker);
  Advance(w, 4);
  while (w.pos <= w.length && w.At(w.pos) == 0x20) ++w.pos;
}

void EnterBox5(Renderer& r) {
  StreamWindow& w = r.window();
  const std::size_t length = LengthWord(w);
  if (length < kEmptyBoxLength || !BringWhole(r, length)) {
    // The box's text cannot be shown: its end marker follows at once.
    r.wp5.pending_end = PendingEnd5::kBox;
    Advance(w, length + 4);
    return;
  }
  // The final box code byte stays and ends the box; the three before it
  // are passed as reserved bytes.
  for (std::size_t k = length; k < length + 3; ++k) w.At(w.pos + k) = 0x00;
  if (length == kEmptyBoxLength) {
    w.pos += kEmptyBoxLength + 3;
    return;
  }
  const std::size_t m = static_cast<std::size_t>(B(w, kBoxCaptionLengthAt)) |
                        (static_cast<std::size_t>(B(w, kBoxCaptionLengthAt + 1)) << 8);
  if (m > 0 && m < length - kEmptyBoxLength) {
    // "Caption: ", the caption moved one byte down, a line end after it.
    std::uint8_t* at = &w.At(w.pos);
    std::memmove(at + kBoxCaptionAt - 1, at + kBoxCaptionAt, m);
    at[kBoxCaptionAt - 1 + m] = 0x0A;
    std::memcpy(at + kBoxCaptionLeadAt, kCaptionLead.data(), kCaptionLead.size());
    w.pos += kBoxCaptionLeadAt;
    return;
  }
  w.pos += kBoxCaptionAt;
}

void StepWp5(Renderer& r) {
  Wp5State& s = r.wp5;
  if (s.pending_end != PendingEnd5::kNone) {
    // Still in the passed note or box (a new document clears both flags).
    const bool open = s.pending_end == PendingEnd5::kNote      ? r.in_note
                      : s.pending_end == PendingEnd5::kSection ? r.in_section
                                                               : r.in_box;
    if (open) {
      WritePendingEnd(r);
      return;
    }
    s.pending_end = PendingEnd5::kNone;
  }
  StreamWindow& w = r.window();
  if (w.pos > w.length) return;
  const std::uint8_t code = w.At(w.pos);
  switch (ClassifyWp5Byte(code)) {
    case Wp5ByteClass::kFixedLengthCode:
      FixedLengthCode(r, w, code);
      return;
    case Wp5ByteClass::kDelimitedCode: {
      const auto length = Wp5ItemLength(w.Valid(), w.pos - 1);
      Advance(w, length ? *length : 1);
      return;
    }
    case Wp5ByteClass::kVariableLengthCode:
      // 0xE0-0xFD and 0xFF are read as single bytes.
      if (code <= 0xDF || code == 0xFE) {
        VariableLengthCode(r, w, code);
        return;
      }
      ++w.pos;
      return;
    default:
      SingleByte(r, w, code);
      return;
  }
}

}  // namespace wp
