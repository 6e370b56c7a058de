// What each item of a WordPerfect 6.0 text stream puts on the screen page.

#include <cstdint>
#include <limits>

#include "formats/bytes.h"
#include "formats/text_stream.h"
#include "formats/wp_unicode.h"
#include "viewer/render/notes_boxes.h"
#include "viewer/render/renderer.h"
#include "viewer/render/tables.h"

namespace wp {
namespace {

// Hidden text: 0xF1 with kind 0 opens a region and with kind 1 closes one.
// Text to skip: 0x8D opens a region and 0x8E closes one. A closing code with
// none open does nothing.
void OpenRegion(std::int16_t& depth) {
  if (depth < std::numeric_limits<std::int16_t>::max()) ++depth;
}
void CloseRegion(std::int16_t& depth) {
  if (depth > 0) --depth;
}

bool IsHardLineEndByte(std::uint8_t code) {
  return code == 0x87 || (code >= 0xB4 && code <= 0xB9) || (code >= 0xC7 && code <= 0xCC);
}
bool IsSoftLineEndByte(std::uint8_t code) {
  return code == 0xBA || code == 0xBB || (code >= 0xBD && code <= 0xC6) ||
         (code >= 0xCD && code <= 0xCF);
}

// A region of text to skip ends with the table cell it began in when no
// 0x8E has closed it by then (0xD0 subgroups 0x0A-0x13: a cell, a row or the
// table's end). Templates that compute a cell leave such regions open
// behind it, and the rest of the document follows them. Regions that span
// paragraphs (collapsed outlines) are not cut.
void EndOpenSkipRegions(Renderer& r, std::span<const std::uint8_t> rest) {
  if (r.skip_depth > 0 && rest.size() >= 2 && rest[0] == 0xD0 && rest[1] >= 0x0A &&
      rest[1] <= 0x13) {
    r.skip_depth = 0;
  }
}

// With rewrapping, a soft or automatic hyphen at the end of a line shows
// nothing, and the soft line end right after it joins the two halves of the
// word instead of becoming a space. Returns how many bytes after the hyphen
// that line end takes (0 when none follows), counting a soft page end.
std::size_t JoinedLineEnd(Renderer& r, std::span<const std::uint8_t> rest) {
  if (rest.size() < 2) return 0;
  const std::uint8_t next = rest[1];
  if (IsSoftLineEndByte(next) || next == 0xBC) return 1;
  if (next != 0xD0 || rest.size() < 5) return 0;
  const std::uint8_t subgroup = rest[2];
  const std::size_t size = GetLe16(rest, 3);
  if (size < 4 || size > rest.size() - 1) return 0;
  switch (subgroup) {
    case 0x01:
    case 0x02:
    case 0x14:
    case 0x15:
      return size;
    case 0x03:
    case 0x16:
      r.CountPageEnd();
      return size;
    default:
      return 0;
  }
}

// A single-byte code 0x80-0xCF. Returns how far to advance.
std::size_t SingleByteCode(Renderer& r, std::span<const std::uint8_t> rest) {
  const std::uint8_t code = rest[0];
  if (code == 0x8D) {
    OpenRegion(r.skip_depth);
    return 1;
  }
  if (code == 0x8E) {
    CloseRegion(r.skip_depth);
    return 1;
  }
  if (r.TextHidden()) return 1;
  switch (code) {
    case 0x80:
    case 0x81:
      if (r.column() > r.LineWidth()) {
        r.EndLineTrimmed();
        std::size_t run = 1;
        while (run < rest.size() && (rest[run] == 0x80 || rest[run] == 0x81)) ++run;
        return run;
      }
      r.PutChar(U' ');
      return 1;
    case 0x84:
      r.PutChar(U'-');
      return 1;
    case 0x83:
    case 0x85:
      if (!r.Rewrap()) {
        r.PutChar(U'-');
        r.SoftLineEnd();
        return 1;
      }
      return 1 + JoinedLineEnd(r, rest);
    case 0xBC:
      if (!r.Rewrap()) r.SoftLineEnd();
      return 1;
    default:
      break;
  }
  if (IsHardLineEndByte(code)) {
    r.HardLineEnd();
  } else if (IsSoftLineEndByte(code)) {
    r.SoftBreak();
  }
  return 1;
}

// 0xD0: line, page and table-cell ends. False when a marker found the page
// full and the code must be met again.
bool LineEndGroup(Renderer& r, std::uint8_t subgroup) {
  switch (subgroup) {
    case 0x01:
    case 0x02:
    case 0x14:
    case 0x15:
      r.SoftBreak();
      return true;
    case 0x03:
    case 0x16:
      r.SoftBreak();
      r.CountPageEnd();
      return true;
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x17:
    case 0x18:
    case 0x1A:
      r.HardLineEnd();
      return true;
    case 0x06:
    case 0x08:
    case 0x19:
    case 0x1B:
      r.HardLineEnd();
      r.CountPageEnd();
      return true;
    case 0x09:  // hard page, deletable or not
    case 0x1C:
      r.HardLineEnd();
      r.HardPageBreak();
      r.CountPageEnd();
      return true;
    default:
      break;
  }
  if (subgroup == 0x0A) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return false;
    r.table.column = static_cast<std::int16_t>(r.table.column + 1);
    CellLabel(r);
  } else if (subgroup >= 0x0B && subgroup <= 0x10) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return false;
    r.table.row = static_cast<std::int16_t>(r.table.row + 1);
    r.table.column = 1;
    // A row that begins at a hard page.
    if (subgroup == 0x0F || subgroup == 0x10) r.HardPageBreak();
    CellLabel(r);
    if (subgroup == 0x0D || subgroup == 0x0F || subgroup == 0x10) r.CountPageEnd();
  } else if (subgroup >= 0x11 && subgroup <= 0x13) {
    r.EndLineIfAny();
    if (!r.HasRoom()) return false;
    TableEnd(r);
    if (subgroup == 0x13) r.CountPageEnd();
  }
  return true;
}

// 0xE0: tabs, indents, centring and alignment.
void TabGroup(Renderer& r, std::uint8_t subgroup) {
  if (subgroup % 2 == 1) {
    r.InsertTab();
    return;
  }
  switch (subgroup / 8) {
    case 1:
    case 2:
    case 4:
    case 10:
    case 16:
    case 18:
    case 26:
      r.InsertTab();
      break;
    case 6:
    case 7:
      r.InsertTab();
      r.hanging_indent = true;
      break;
    case 8:
      r.centre_next_line = true;
      break;
    default:
      if (r.column() > r.LineWidth()) {
        r.EndLineTrimmed();
      } else {
        r.PutChar(U' ');
      }
      break;
  }
}

// A marker on a line of its own: false when the page had no room for it.
bool MarkerLine(Renderer& r, std::string_view text) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  r.SetLine(text);
  r.WriteLine();
  return true;
}

// The variable-length code 0xD0-0xE2 at the start of `code` (the bytes the
// source holds of it, at least 4; its size word may claim more). False
// when it must be met again on the next page.
bool VariableCode(Renderer& r, std::span<std::uint8_t> code, std::size_t size,
                  std::uint64_t code_offset) {
  const std::uint8_t subgroup = code[1];
  // A data field is read only when both the code's size and the source
  // hold it.
  const auto has = [&](std::size_t offset, std::size_t width) {
    return offset + width <= size && offset + width <= code.size();
  };
  switch (code[0]) {
    case 0xD0:
      return LineEndGroup(r, subgroup);
    case 0xD4:
      if (subgroup == 0x2B) return TableStart(r, Generation::kWp6);
      if (subgroup == 0x1D && r.settings().show_sections) {
        return Section6(r, code, size, kCommentMarkers, code_offset);
      }
      return true;
    case 0xD6:
      if (subgroup < kPageSectionMarkers.size() && r.settings().show_sections) {
        return Section6(r, code, size, kPageSectionMarkers[subgroup], code_offset);
      }
      return true;
    case 0xD7:
      if (subgroup == 0 || subgroup == 2) {
        r.EndLineIfAny();
        if (!r.HasRoom()) return false;
        r.note_packet = has(6, 2) ? GetLe16(code, 6) : 0;
        r.SetLine(subgroup == 0 ? "**Footnote " : "**Endnote ");
        return true;
      }
      if (subgroup == 1 || subgroup == 3) {
        if (r.in_box || r.in_section) {
          // Inside a box's or section's text no note can be opened. The reference line is
          // written whole here, so the code is passed even when that line
          // filled the page: meeting it again would repeat " Not Shown".
          r.AppendLine(" Not Shown");
          r.WriteLine();
          return true;
        }
        r.EndLineIfAny();
        return r.HasRoom();
      }
      return true;
    case 0xD8:
      if (subgroup == 2 && has(12, 2)) {
        const auto value = static_cast<std::int16_t>(GetLe16(code, 12));
        r.current_page_number.value = value;
        if (!r.page_ended_here) r.first_page_number.value = value;
      }
      return true;
    case 0xD9:
      if (subgroup == 2 && has(8, 1)) {
        std::uint8_t style = code[8];
        if (style > kPageUpperRoman) {
          code[8] = 0;
          style = kPageArabic;
        }
        r.current_page_number.style = style;
        if (!r.page_ended_here) r.first_page_number.style = style;
      }
      return true;
    case 0xDB:
      if (subgroup == 2) {
        r.current_page_number.value = static_cast<std::int16_t>(r.current_page_number.value + 1);
      }
      return true;
    case 0xDC:
      if (subgroup == 2) {
        r.current_page_number.value = static_cast<std::int16_t>(r.current_page_number.value - 1);
      }
      return true;
    case 0xDE:
      return MarkerLine(r, "**Merge Command");
    case 0xDF:
      if (subgroup == 3) return MarkerLine(r, "**LINE HERE**");
      return true;
    case 0xE0:
      TabGroup(r, subgroup);
      return true;
    default:
      return true;
  }
}

// True for a byte that goes onto the line as it is: a printable ASCII
// character, or a soft space that does not meet a full line.
bool IsTextRunByte(const Renderer& r, std::uint8_t b) {
  return (b >= 0x21 && b <= 0x7E) || ((b == 0x80 || b == 0x81) && r.column() <= r.LineWidth());
}

// Characters and soft spaces that follow one another go onto the line in
// one pass, as long as each would be interpreted alone the same way: the
// page has room and each is a text-run byte. Returns how many bytes were
// taken (at least the first, which must be one of them).
std::size_t PutTextRun(Renderer& r, std::span<const std::uint8_t> rest) {
  std::size_t i = 0;
  do {
    const std::uint8_t b = rest[i];
    if (!IsTextRunByte(r, b)) break;
    r.PutChar(b >= 0x80 ? U' ' : static_cast<char32_t>(b));
    ++i;
  } while (i < rest.size() && r.HasRoom());
  return i;
}

}  // namespace

void StepWp6(Renderer& r, std::span<std::uint8_t> bytes, std::size_t& position) {
  if (position < 1 || position > bytes.size()) return;
  const std::span<std::uint8_t> rest = bytes.subspan(position - 1);
  const std::uint8_t code = rest[0];
  EndOpenSkipRegions(r, rest);
  const bool shown = !r.TextHidden();

  if (shown && IsTextRunByte(r, code)) {
    position += PutTextRun(r, rest);
    return;
  }
  if (code < 0x80) {
    if (shown && code >= 0x01 && code <= 0x20) {
      r.PutChar(Wp6DefaultCellChar(code));
    }
    position += 1;
    return;
  }
  if (code < kWp6FirstVariableCode) {
    position += SingleByteCode(r, rest);
    return;
  }
  if (code >= kWp6FirstFixedCode) {
    if (code == 0xF0 && shown && rest.size() >= 3) {
      r.PutChar(WpCellChar(WpCharTable::kWp6, rest[2], rest[1]));
    } else if (code == 0xF1 && rest.size() >= 2) {
      if (rest[1] == 0) OpenRegion(r.hidden_depth);
      if (rest[1] == 1) CloseRegion(r.hidden_depth);
    }
    position += Wp6FixedCodeLength(code);
    return;
  }
  if (code > 0xE2) {
    position += 1;
    return;
  }
  if (rest.size() < 4) {
    // The size word is missing: the source ends inside this code.
    position = bytes.size() + 1;
    return;
  }
  const std::size_t size = GetLe16(rest, 2);
  const std::size_t advance = size == 0 ? 1 : size;
  const std::span<std::uint8_t> held = rest.first(std::min(advance, rest.size()));
  if (!shown) {
    position += advance;
    return;
  }
  const std::uint8_t subgroup = rest[1];
  if (code == 0xDF && (subgroup <= 2 || subgroup == 10 || subgroup == 11)) {
    BoxAnchor6(r, held, position);
    return;
  }
  const bool note_end = code == 0xD7 && (subgroup == 1 || subgroup == 3);
  // Packets are loaded only by codes of the stream (a code inside a
  // packet's text finds one loaded): the code's stream offset names it.
  const std::uint64_t code_offset = r.window().StreamOffset(position);
  if (!VariableCode(r, held, size, code_offset)) return;
  position += advance;
  if (note_end) {
    r.in_note = true;
    LoadPacket(r, r.note_packet, code_offset);
  }
}

}  // namespace wp
