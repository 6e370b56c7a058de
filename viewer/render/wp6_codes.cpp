// What each event of a WordPerfect 6.0 text stream puts on the screen page.
// The items are read by the document decoder (formats/document_events.h);
// this layout acts on the kinds of the events it gives.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "formats/document_events.h"
#include "viewer/render/notes_boxes.h"
#include "viewer/render/renderer.h"
#include "viewer/render/table_grid.h"
#include "viewer/render/tables.h"

namespace wp {
namespace {

// Hidden text and text to skip: a start opens a region and an end closes
// one. An end with none open does nothing.
void OpenRegion(std::int16_t& depth) {
  if (depth < std::numeric_limits<std::int16_t>::max()) ++depth;
}
void CloseRegion(std::int16_t& depth) {
  if (depth > 0) --depth;
}

bool IsTableMark(EventKind kind) {
  return kind == EventKind::kTableCell || kind == EventKind::kTableRow ||
         kind == EventKind::kTableEnd;
}

// The events of one text source (the stream window or a loaded packet),
// read from a 1-based position.
class Items {
 public:
  Items(std::span<std::uint8_t> bytes, bool at_end) : source_{ByteSpan(bytes), 0, at_end} {}

  // Decodes the item at `position`; false when it needs bytes past those
  // given.
  bool At(std::size_t position, DocumentEvent& event) const {
    DecoderState state;
    state.position = position - 1;
    return NextWp6Event(source_, state, event) == DecodeStatus::kEvent;
  }
  std::size_t size() const { return source_.bytes.size(); }
  const EventSource& source() const { return source_; }

 private:
  EventSource source_;
};

// The item after `event` is one of `kind` (and flags `flags` when not 0),
// wholly within the bytes: its event.
bool NextIs(const Items& items, const DocumentEvent& event, EventKind kind, DocumentEvent& next) {
  const std::size_t after = static_cast<std::size_t>(event.at + event.length) + 1;
  if (after > items.size()) return false;
  if (!items.At(after, next) || next.kind != kind) return false;
  return next.at + next.length <= items.size();
}

// With rewrapping, a soft hyphen at the end of a line shows nothing, and
// the soft line end right after it joins the two halves of the word
// instead of becoming a space. Returns how many bytes that line end takes
// (0 when none follows); a soft line end that also ends a page counts it.
std::size_t JoinedLineEnd(Renderer& r, const Items& items, const DocumentEvent& hyphen) {
  DocumentEvent next;
  if (!NextIs(items, hyphen, EventKind::kSoftLineEnd, next)) return 0;
  // A line-end group code shorter than its own head is not a line end here.
  if (next.length > 1 && next.length < 4) return 0;
  if ((next.flags & event_flag::kEndsPage) != 0) r.CountPageEnd();
  return static_cast<std::size_t>(next.length);
}

// A marker on a line of its own: false when the page had no room for it.
bool MarkerLine(Renderer& r, std::string_view text) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  r.SetLine(text);
  r.WriteLine();
  return true;
}

// Tabs, indents, centring and alignment.
void AlignItem(Renderer& r, const DocumentEvent& e) {
  switch (e.align) {
    case Align::kTab:
      r.InsertTab();
      break;
    case Align::kFlushRight:
      // The classic layout shows a tab.
      if (r.settings().classic) {
        r.InsertTab();
      } else {
        r.FlushRightFromHere();
      }
      break;
    case Align::kIndent:
      r.InsertTab();
      r.hanging_indent = true;
      break;
    case Align::kCentre:
      r.centre_next_line = true;
      break;
    case Align::kSpaceOnly:
      if (r.column() > r.LineWidth()) {
        r.EndLineTrimmed();
      } else {
        r.PutChar(U' ');
      }
      break;
  }
}

// Table cells, rows and ends. False when the page had no room.
bool TableItem(Renderer& r, const DocumentEvent& e) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  if (e.kind == EventKind::kTableCell) {
    r.table.column = static_cast<std::int16_t>(r.table.column + 1);
    CellLabel(r);
  } else if (e.kind == EventKind::kTableRow) {
    r.table.row = static_cast<std::int16_t>(r.table.row + 1);
    r.table.column = 1;
    if ((e.flags & event_flag::kHardPage) != 0) r.HardPageBreak();
    CellLabel(r);
    if ((e.flags & event_flag::kEndsPage) != 0) r.CountPageEnd();
  } else {
    TableEnd(r);
    if ((e.flags & event_flag::kEndsPage) != 0) r.CountPageEnd();
  }
  return true;
}

// A table start, or a column code before one, met outside the classic
// layout: its grid. Returns how many bytes to advance (0: meet it again).
std::size_t GridItem(Renderer& r, const Items& items, const DocumentEvent& e,
                     std::optional<std::uint64_t> stream_at) {
  DecoderState state;
  state.position = e.at + e.length;
  TableGrid& grid = r.grid;
  switch (WriteTableGrid(r, items.source(), state, e, stream_at, grid)) {
    case GridStep::kDone:
      r.hidden_depth = grid.hidden_depth;
      r.skip_depth = grid.skip_depth;
      return static_cast<std::size_t>(grid.end - e.at);
    case GridStep::kStay:
      return 0;
    case GridStep::kPass:
      return static_cast<std::size_t>(e.length);
    case GridStep::kList:
      break;
  }
  if (e.kind == EventKind::kTableColumn) return static_cast<std::size_t>(e.length);
  return TableStart(r, Generation::kWp6) ? static_cast<std::size_t>(e.length) : 0;
}

// The item of `e`, shown (not in a hidden region or one to skip). Returns
// how many bytes to advance past it; 0 when it must be met again on the
// next page.
std::size_t ShownItem(Renderer& r, const Items& items, const DocumentEvent& e,
                      std::uint64_t code_offset, bool from_window) {
  const auto stream_at = from_window ? std::optional<std::uint64_t>(code_offset) : std::nullopt;
  const auto whole = static_cast<std::size_t>(e.length);
  switch (e.kind) {
    case EventKind::kText:
      r.PutText(e);
      return whole;
    case EventKind::kSpace:
      if (r.column() > r.LineWidth()) {
        // A space that finds the line full ends it; the spaces after it go.
        r.EndLineTrimmed();
        std::size_t run = whole;
        DocumentEvent current = e;
        DocumentEvent next;
        while (NextIs(items, current, EventKind::kSpace, next)) {
          run += static_cast<std::size_t>(next.length);
          current = next;
        }
        return run;
      }
      r.PutChar(U' ');
      return whole;
    case EventKind::kHyphen:
      if ((e.flags & event_flag::kHard) != 0) {
        r.PutChar(U'-');
        return whole;
      }
      if (!r.Rewrap()) {
        r.PutChar(U'-');
        r.SoftLineEnd();
        return whole;
      }
      return whole + JoinedLineEnd(r, items, e);
    case EventKind::kSoftLineEnd:
      if ((e.flags & event_flag::kJoins) != 0) {
        if (!r.Rewrap()) r.SoftLineEnd();
        return whole;
      }
      r.SoftBreak();
      if ((e.flags & event_flag::kEndsPage) != 0) r.CountPageEnd();
      return whole;
    case EventKind::kHardLineEnd:
      r.HardLineEnd();
      if ((e.flags & event_flag::kEndsPage) != 0) r.CountPageEnd();
      return whole;
    case EventKind::kHardPageEnd:
      r.HardLineEnd();
      r.HardPageBreak();
      r.CountPageEnd();
      return whole;
    case EventKind::kTableCell:
    case EventKind::kTableRow:
    case EventKind::kTableEnd:
      return TableItem(r, e) ? whole : 0;
    case EventKind::kTableStart:
      if (!r.settings().classic) return GridItem(r, items, e, stream_at);
      return TableStart(r, Generation::kWp6) ? whole : 0;
    case EventKind::kTableColumn:
      if (!r.settings().classic) return GridItem(r, items, e, stream_at);
      return whole;
    case EventKind::kComment:
      r.section_met = true;
      if (!r.settings().show_sections) return whole;
      return Section6(r, e.packet, kCommentMarkers, code_offset) ? whole : 0;
    case EventKind::kSectionStart:
      r.section_met = true;
      if (!r.settings().show_sections) return whole;
      return Section6(r, e.packet, kPageSectionMarkers[static_cast<std::size_t>(e.section)],
                      code_offset)
                 ? whole
                 : 0;
    case EventKind::kNoteStart:
      r.EndLineIfAny();
      if (!r.HasRoom()) return 0;
      r.note_packet = e.packet;
      r.SetLine(e.note == NoteKind::kFootnote ? "**Footnote " : "**Endnote ");
      return whole;
    case EventKind::kNoteNumberEnd:
      if (r.in_box || r.in_section) {
        // Inside a box's or section's text no note can be opened. The
        // reference line is written whole here, so the item is passed even
        // when that line filled the page: meeting it again would repeat
        // " Not Shown".
        r.AppendLine(" Not Shown");
        r.WriteLine();
      } else {
        r.EndLineIfAny();
        if (!r.HasRoom()) return 0;
      }
      r.in_note = true;
      LoadPacket(r, r.note_packet, code_offset);
      return whole;
    case EventKind::kPageNumber:
      switch (e.page_number) {
        case PageNumberChange::kSetNumber:
        case PageNumberChange::kSetNumberAndStyle:
          r.current_page_number.value = static_cast<std::int16_t>(e.value);
          if (!r.page_ended_here) r.first_page_number.value = static_cast<std::int16_t>(e.value);
          break;
        case PageNumberChange::kSetStyle:
          r.current_page_number.style = static_cast<std::uint8_t>(e.value);
          if (!r.page_ended_here) r.first_page_number.style = static_cast<std::uint8_t>(e.value);
          break;
        case PageNumberChange::kIncrement:
          r.current_page_number.value = static_cast<std::int16_t>(r.current_page_number.value + 1);
          break;
        case PageNumberChange::kDecrement:
          r.current_page_number.value = static_cast<std::int16_t>(r.current_page_number.value - 1);
          break;
      }
      return whole;
    case EventKind::kMerge:
      return MarkerLine(r, "**Merge Command") ? whole : 0;
    case EventKind::kGraphicLine:
      return MarkerLine(r, "**LINE HERE**") ? whole : 0;
    case EventKind::kAlign:
      AlignItem(r, e);
      return whole;
    case EventKind::kAttributeOn:
    case EventKind::kAttributeOff:
      r.Emphasis(e.attribute, e.kind == EventKind::kAttributeOn);
      return whole;
    default:
      return whole;
  }
}

// Puts the characters from byte `at` (0-based) of `bytes` on, as their
// events would one at a time, while the page has room and the items are
// characters, or soft spaces that find room on the line. Returns where it
// stopped.
std::size_t PutTextRun(Renderer& r, const Items& items, std::span<const std::uint8_t> bytes,
                       std::size_t at) {
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  DocumentEvent e;
  while (at < size && r.HasRoom()) {
    const std::uint8_t byte = data[at];
    if (!Wp6PlainByte(byte)) {
      if (!Wp6TextStart(byte) || !items.At(at + 1, e) || e.kind != EventKind::kText) break;
      r.PutText(e);
      at += static_cast<std::size_t>(e.length);
      continue;
    }
    // Plain characters and soft spaces that fit before the line width go
    // on in one stretch: none of them can wrap the line or fill the page.
    if (const auto room = static_cast<std::size_t>(r.RoomOnLine()); room > 0) {
      at += r.PutWithinLine(std::min(room, size - at), [run = data + at](std::size_t i) {
        return Wp6PlainByte(run[i]) ? Wp6PlainChar(run[i]) : U'\0';
      });
      continue;
    }
    // The line is full: a space ends it (read as an event, with the spaces
    // after it), a character wraps it.
    const char32_t ch = Wp6PlainChar(byte);
    if (ch == U' ' && r.column() > r.LineWidth()) break;
    r.PutChar(ch);
    ++at;
  }
  return at;
}

}  // namespace

void StepWp6(Renderer& r, std::span<std::uint8_t> bytes, std::size_t& position) {
  if (position < 1 || position > bytes.size()) return;
  const bool from_window = bytes.data() == r.window().bytes.data();
  const Items items(bytes, from_window ? r.window().at_end : true);
  // A character that stands for itself, or a soft space with room on the
  // line, begins a run of text that needs no event to be read.
  if (const std::uint8_t first = bytes[position - 1];
      Wp6PlainByte(first) && !r.TextHidden() &&
      (Wp6PlainChar(first) != U' ' || r.column() <= r.LineWidth())) {
    position = PutTextRun(r, items, bytes, position - 1) + 1;
    return;
  }
  DocumentEvent e;
  if (!items.At(position, e)) {
    // The item reaches past the bytes the window holds: it comes in whole.
    r.RefillNow();
    return;
  }
  if (from_window && (e.flags & event_flag::kCutShort) != 0) r.NoteItemPastEnd();
  // A region of text to skip ends with the table cell it began in when no
  // end has closed it by then. Templates that compute a cell leave such
  // regions open behind it, and the rest of the document follows them.
  // Regions that span paragraphs (collapsed outlines) are not cut.
  if (r.skip_depth > 0 && IsTableMark(e.kind)) r.skip_depth = 0;
  const auto whole = static_cast<std::size_t>(e.length);
  switch (e.kind) {
    case EventKind::kSkipStart:
      OpenRegion(r.skip_depth);
      position += whole;
      return;
    case EventKind::kSkipEnd:
      CloseRegion(r.skip_depth);
      position += whole;
      return;
    case EventKind::kHiddenStart:
      OpenRegion(r.hidden_depth);
      position += whole;
      return;
    case EventKind::kHiddenEnd:
      CloseRegion(r.hidden_depth);
      position += whole;
      return;
    default:
      break;
  }
  if (r.TextHidden()) {
    position += whole;
    return;
  }
  if (e.kind == EventKind::kBoxStart) {
    BoxAnchor6(r, e, from_window, position);
    return;
  }

  // Packets are loaded only by codes of the stream (a code inside a
  // packet's text finds one loaded): the code's stream offset names it.
  const std::uint64_t code_offset = r.window().StreamOffset(position);
  position += ShownItem(r, items, e, code_offset, from_window);
  // Characters that follow go onto the line in the same pass while the
  // page has room.
  if (e.kind == EventKind::kText) position = PutTextRun(r, items, bytes, position - 1) + 1;
}

}  // namespace wp
