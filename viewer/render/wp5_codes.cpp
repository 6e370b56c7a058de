// What each event of a WordPerfect 5.x text stream puts on the screen page.
// The items are read by the document decoder (formats/document_events.h),
// which enters notes, boxes and headers in place: their text follows their
// start as events, then their end.

#include "viewer/render/wp5_codes.h"

#include <algorithm>

#include "formats/charset.h"
#include "viewer/render/notes_boxes.h"
#include "viewer/render/renderer.h"
#include "viewer/render/table_grid.h"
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
constexpr std::string_view kCaptionLead = "Caption:";
constexpr std::string_view kMergeMarker = "**Merge Command";
constexpr std::string_view kDateText = "DATE";
constexpr std::uint8_t kInvertedQuestionMark = 168;

// The events of the stream window.
struct Items {
  EventSource source;

  explicit Items(const StreamWindow& w) : source{w.Valid(), w.start, w.at_end} {}

  // The item after `event` is one of `kind`, wholly within the bytes.
  bool NextIs(const DecoderState& after, EventKind kind, DocumentEvent& next) const {
    DecoderState state = after;
    if (NextWp5Event(source, state, next) != DecodeStatus::kEvent || next.kind != kind) {
      return false;
    }
    return next.at + next.length <= source.base + source.bytes.size();
  }
};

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

// A space. One that finds the line full ends it after its last non-blank
// character, and the spaces after it go (`state` moves past them).
void Space(Renderer& r, const Items& items, DecoderState& state) {
  if (r.column() > r.LineWidth()) {
    r.EndLineTrimmed();
    DocumentEvent next;
    while (items.NextIs(state, EventKind::kSpace, next)) state.position = next.at + next.length;
    return;
  }
  r.StoreChar(U' ');
}

// Spaces (not hard ones) after a note's end go with it.
void PassSpacesAfterNote(const Items& items, DecoderState& state) {
  DocumentEvent next;
  while (items.NextIs(state, EventKind::kSpace, next) && (next.flags & event_flag::kHard) == 0) {
    state.position = next.at + next.length;
  }
}

// End of page, outside a note: counted once per page of the document, which
// in newspaper columns (type 1) is once per round of all columns unless a
// soft return follows the code.
void EndOfPage(Renderer& r, const DocumentEvent& e) {
  const bool soft_return_follows = (e.flags & event_flag::kSoftReturnFollows) != 0;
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
}

// A new page number.
void NewPageNumber(Renderer& r, const DocumentEvent& e) {
  const PageNumber number{static_cast<std::int16_t>(e.value), static_cast<std::uint8_t>(e.value2)};
  r.current_page_number = number;
  if (!r.page_ended_here && !r.page_number_set_here) r.first_page_number = number;
  r.page_number_set_here = true;
}

// Inserted text: a date, a paragraph number or an unknown character, put
// on the line without wrapping.
void InsertedText(Renderer& r, const DocumentEvent& e) {
  if (e.value == 0) {
    StoreText(r, kDateText);
  } else if (e.value == 1) {
    const StreamWindow& w = r.window();
    for (std::uint64_t at = e.text_begin; at < e.text_end; ++at) {
      if (r.column() > kMaxLineLength || at < w.start) break;
      const auto position = static_cast<std::size_t>(at - w.start) + 1;
      if (position > w.length) break;
      r.StoreChar(Cp437ToUnicode(w.At(position)));
    }
  } else {
    r.StoreChar(Cp437ToUnicode(kInvertedQuestionMark));
  }
  WriteIfPastWidth(r);
}

// Table cells, rows and ends. False when the page had no room.
bool TableItem(Renderer& r, const DocumentEvent& e) {
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  TableState& t = r.table;
  if (e.kind == EventKind::kTableCell) {
    CellLabel(r);
    t.column = static_cast<std::int16_t>(t.column + 1);
  } else if (e.kind == EventKind::kTableRow) {
    if (t.just_started) {
      t.just_started = false;
    } else {
      CellLabel(r);
      t.row = static_cast<std::int16_t>(t.row + 1);
      t.column = 1;
    }
  } else {
    TableEnd(r);
  }
  return true;
}

// The start of a box, or a graphic line. False when the page had no room.
bool BoxStart(Renderer& r, const DocumentEvent& e) {
  r.hanging_indent = false;
  r.EndLineIfAny();
  r.wp5.box_type = static_cast<std::uint8_t>(e.box);
  if (!r.HasRoom()) return false;
  r.in_box = true;
  WriteCentredMarker(r, kBoxStartMarkers[r.wp5.box_type]);
  // "Caption: " goes before the caption (which ends its line) in the next
  // step, on the next page when the marker filled this one.
  r.wp5.caption_lead_owed = (e.flags & event_flag::kEntered) != 0 && e.caption_begin != 0;
  return true;
}

// The end of a note, box or section. False when the page had no room.
bool ContainerEnd(Renderer& r, const DocumentEvent& e) {
  if (e.kind == EventKind::kBoxEnd) r.hanging_indent = false;
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  if (e.kind == EventKind::kNoteEnd) {
    r.in_note = false;
    WriteMarker(r, kNoteEndMarker);
  } else if (e.kind == EventKind::kSectionEnd) {
    r.in_section = false;
    WriteMarker(r, r.wp5.section_end);
  } else {
    WriteCentredMarker(r, kBoxEndMarkers[r.wp5.box_type]);
    r.in_box = false;
  }
  return true;
}

// Acts on `e`; false when it must be met again on the next page (the state
// is then put back to before it).
bool Act(Renderer& r, const Items& items, const DocumentEvent& e, DecoderState& state) {
  Wp5State& s = r.wp5;
  switch (e.kind) {
    case EventKind::kText:
      r.PutText(e);
      return true;
    case EventKind::kSpace:
      Space(r, items, state);
      return true;
    case EventKind::kSoftLineEnd:
      if (r.Rewrap()) {
        Space(r, items, state);
      } else {
        r.SoftLineEnd();
      }
      return true;
    case EventKind::kHardLineEnd:
      r.HardLineEnd();
      s.line_end_owed = e.value > 1;
      return true;
    case EventKind::kHardPageEnd:
      r.HardLineEnd();
      r.HardPageBreak();
      return true;
    case EventKind::kHyphen:
      if ((e.flags & event_flag::kAtLineEnd) == 0) {
        // A hyphen always shown; a soft one within a line shows nothing.
        if ((e.flags & event_flag::kHard) != 0) r.PutChar(U'-');
      } else if ((e.flags & event_flag::kHard) != 0) {
        r.StoreChar(U'-');
        if (r.column() > r.LineWidth() || !r.Rewrap()) r.WriteLine();
      } else if (!r.Rewrap()) {
        r.StoreChar(U'-');
        r.WriteLine();
      } else {
        // The hyphen at the end of a line shows nothing, and the soft line
        // end after it joins the word rather than becoming a space.
        DocumentEvent next;
        if (items.NextIs(state, EventKind::kSoftLineEnd, next)) {
          state.position = next.at + next.length;
        }
      }
      return true;
    case EventKind::kAlign:
      if (e.align == Align::kTab) {
        r.InsertTab();
      } else if (e.align == Align::kCentre) {
        r.centre_next_line = true;
      } else if (e.align == Align::kIndent) {
        // The indent holds for the line that its own five spaces may end.
        r.hanging_indent = true;
        r.InsertTab();
      } else if (e.align == Align::kFlushRight && !r.settings().classic) {
        r.FlushRightFromHere();
      } else {
        // Aligned tabs, and flush right in the classic layout: a space.
        r.StoreChar(U' ');
        if (r.column() > r.LineWidth()) {
          r.SetLineLength(r.LineWidth());
          r.EmitLine();
        }
      }
      return true;
    case EventKind::kAttributeOn:
    case EventKind::kAttributeOff:
      r.Emphasis(e.attribute, e.kind == EventKind::kAttributeOn);
      return true;
    case EventKind::kColumns:
      if (e.columns == ColumnChange::kOn) {
        s.column_mode = s.column_type;
        s.column_number = 1;
      } else if (e.columns == ColumnChange::kOff) {
        s.column_mode = 0;
      } else {
        s.column_count = static_cast<std::uint16_t>(e.value);
        s.column_type = static_cast<std::uint8_t>(e.value2);
      }
      return true;
    case EventKind::kTableStart:
      if (!r.settings().classic) {
        TableGrid& grid = r.grid;
        switch (WriteTableGrid(r, items.source, state, e, e.at, grid)) {
          case GridStep::kDone:
            state = grid.state_after;
            return true;
          case GridStep::kStay:
            return false;
          case GridStep::kPass:
          case GridStep::kList:
            break;
        }
      }
      return TableStart(r, Generation::kWp5);
    case EventKind::kTableCell:
    case EventKind::kTableRow:
    case EventKind::kTableEnd:
      return TableItem(r, e);
    case EventKind::kPageNumber:
      NewPageNumber(r, e);
      return true;
    case EventKind::kSoftPageEnd:
      if (!r.in_note) EndOfPage(r, e);
      return true;
    case EventKind::kInsertedText:
      InsertedText(r, e);
      return true;
    case EventKind::kMerge:
      r.EndLineIfAny();
      if (!r.HasRoom()) return false;
      WriteMarker(r, kMergeMarker);
      return true;
    case EventKind::kGraphicLine:
      if (e.value > 1) return true;  // a kind of line without a name
      r.EndLineIfAny();
      if (!r.HasRoom()) return false;
      WriteCentredMarker(r, e.value == 0 ? kHorizontalLineMarker : kVerticalLineMarker);
      return true;
    case EventKind::kNoteStart:
      r.EndLineIfAny();
      if (!r.HasRoom()) return false;
      r.in_note = true;
      WriteMarker(r, kNoteStartMarker);
      return true;
    case EventKind::kSectionStart: {
      r.EndLineIfAny();
      if (!r.HasRoom()) return false;
      const SectionMarkers& markers = kPageSectionMarkers[static_cast<std::size_t>(e.section)];
      WriteMarker(r, markers.start);
      r.in_section = true;
      s.section_end = markers.end;
      return true;
    }
    case EventKind::kBoxStart:
      return BoxStart(r, e);
    case EventKind::kBoxCaptionEnd:
      r.HardLineEnd();
      return true;
    case EventKind::kNoteEnd:
      if (!ContainerEnd(r, e)) return false;
      PassSpacesAfterNote(items, state);
      return true;
    case EventKind::kSectionEnd:
    case EventKind::kBoxEnd:
      return ContainerEnd(r, e);
    default:
      return true;
  }
}

// A header, footer or watermark that is not shown (sections are not asked
// for, or one is open already) passes whole with the end owed for it.
bool PassedSection(Renderer& r, const DocumentEvent& e) {
  return e.kind == EventKind::kSectionStart && (!r.settings().show_sections || r.in_section);
}

}  // namespace

void StepWp5(Renderer& r) {
  Wp5State& s = r.wp5;
  StreamWindow& w = r.window();
  if (s.line_end_owed) {
    s.line_end_owed = false;
    r.HardLineEnd();
    return;
  }
  if (s.caption_lead_owed) {
    s.caption_lead_owed = false;
    for (const char c : kCaptionLead) r.PutChar(static_cast<char32_t>(c));
    if (r.column() > r.LineWidth()) {
      r.EndLineTrimmed();
    } else {
      r.StoreChar(U' ');
    }
    return;
  }
  DecoderState& state = s.decoder;
  state.enter_sections = r.settings().show_sections;
  state.position = w.StreamOffset(w.pos);
  if (w.pos > w.length && s.Outside()) return;
  const Items items(w);
  const DecoderState before = state;
  DocumentEvent e;
  if (NextWp5Event(items.source, state, e) != DecodeStatus::kEvent) {
    // The item reaches past the bytes the window holds: it comes in whole.
    state = before;
    r.RefillNow();
    return;
  }
  if (e.kind == EventKind::kDocumentEnd) {
    state = before;
    w.pos = w.length + 1;
    return;
  }
  if ((e.flags & event_flag::kCutShort) != 0 && before.container == Container5::kNone &&
      !r.in_note && !r.in_box && !r.in_section) {
    r.NoteItemPastEnd();
  }
  if (e.kind == EventKind::kSectionStart) r.section_met = true;
  if (PassedSection(r, e)) {
    // Its owed end goes with it.
    DocumentEvent end;
    if (state.owed_end != Container5::kNone) NextWp5Event(items.source, state, end);
  } else if (!Act(r, items, e, state)) {
    state = before;
    return;
  }
  // When nothing more of the document can come into the window, an item
  // that reaches past its end ends the document.
  const std::uint64_t end = w.StreamOffset(w.length + 1);
  if (w.at_end && state.position > end) state.position = end;
  w.pos = static_cast<std::size_t>(state.position - w.start) + 1;
}

}  // namespace wp
