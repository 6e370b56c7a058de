// The document decoder of both generations: each event kind from a small
// stream, streams that end inside a code, reading through a small window
// that moves on (as the viewer's does), resuming from a saved state, and
// over the corpus the codes it still calls unknown.
#include "formats/document_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "tests/support/corpus.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using wp::Bytes;
using wp::DecodeStatus;
using wp::DocumentEvent;
using wp::EventKind;
using wptest::Concat;
namespace flag = wp::event_flag;

enum class Gen { k5, k6 };

DecodeStatus Next(Gen gen, const wp::EventSource& source, wp::DecoderState& state,
                  DocumentEvent& event) {
  return gen == Gen::k5 ? wp::NextWp5Event(source, state, event)
                        : wp::NextWp6Event(source, state, event);
}

// Every event of `bytes` read as one whole source, up to the document's
// end; a kNeedMore, a position that goes back or a stream that does not
// end fails the test.
std::vector<DocumentEvent> DecodeAll(Gen gen, const Bytes& bytes, wp::DecoderState state = {}) {
  std::vector<DocumentEvent> events;
  const wp::EventSource source{bytes, 0, true};
  for (std::size_t guard = 0; guard <= 3 * bytes.size() + 8; ++guard) {
    DocumentEvent event;
    const std::uint64_t before = state.position;
    if (Next(gen, source, state, event) != DecodeStatus::kEvent) {
      ADD_FAILURE() << "a whole source asked for more bytes at " << state.position;
      return events;
    }
    EXPECT_GE(state.position, before);
    events.push_back(event);
    if (event.kind == EventKind::kDocumentEnd) return events;
  }
  ADD_FAILURE() << "the events never reached the document's end";
  return events;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// One word for an event, with what matters of its kind; characters of a
// run of text events are joined ("text:abc").
std::string Word(const DocumentEvent& e) {
  std::string w(wp::EventKindName(e.kind));
  const auto add = [&w](const std::string& part) { w += part; };
  switch (e.kind) {
    case EventKind::kSpace:
      if ((e.flags & flag::kHard) != 0) add("=hard");
      break;
    case EventKind::kHyphen:
      add((e.flags & flag::kHard) != 0 ? "=hard" : "=soft");
      if ((e.flags & flag::kAtLineEnd) != 0) add("+end");
      break;
    case EventKind::kAttributeOn:
    case EventKind::kAttributeOff:
      add("=" + std::to_string(static_cast<int>(e.attribute)));
      break;
    case EventKind::kAlign: {
      static const char* const kNames[] = {"tab", "indent", "centre", "right", "space"};
      add(std::string("=") + kNames[static_cast<int>(e.align)]);
      break;
    }
    case EventKind::kTableStart:
    case EventKind::kTableColumn:
      if (e.value != 0) add("=" + std::to_string(e.value));
      break;
    case EventKind::kTableCell:
      if (e.value != 0) add("=" + std::to_string(e.value) + "x" + std::to_string(e.value2));
      break;
    case EventKind::kHardLineEnd:
      if (e.value == 2) add("x2");
      [[fallthrough]];
    case EventKind::kSoftLineEnd:
    case EventKind::kTableRow:
    case EventKind::kTableEnd:
      if (e.kind == EventKind::kTableRow && e.value != 0) {
        add("=" + std::to_string(e.value) + "x" + std::to_string(e.value2));
      }
      if ((e.flags & flag::kHardPage) != 0) add("+hardpage");
      if ((e.flags & flag::kEndsPage) != 0) add("+page");
      if ((e.flags & flag::kJoins) != 0) add("+joins");
      break;
    case EventKind::kSoftPageEnd:
      if ((e.flags & flag::kSoftReturnFollows) != 0) add("+softreturn");
      break;
    case EventKind::kNoteStart:
      add(e.note == wp::NoteKind::kFootnote ? "=foot" : "=end");
      if (e.packet != 0) add("#" + std::to_string(e.packet));
      break;
    case EventKind::kBoxStart:
      add("=" + std::to_string(static_cast<int>(e.box)));
      if (e.packet != 0 || e.packet2 != 0) {
        add("#" + std::to_string(e.packet) + "/" + std::to_string(e.packet2));
      }
      if (e.caption_end > e.caption_begin) add("+caption");
      break;
    case EventKind::kSectionStart:
      add("=" + std::to_string(static_cast<int>(e.section)));
      [[fallthrough]];
    case EventKind::kComment:
      if (e.packet != 0) add("#" + std::to_string(e.packet));
      break;
    case EventKind::kPageNumber: {
      static const char* const kNames[] = {"set:", "set:", "style:", "+1", "-1"};
      add(std::string("=") + kNames[static_cast<int>(e.page_number)]);
      if (e.page_number <= wp::PageNumberChange::kSetStyle) add(std::to_string(e.value));
      if (e.page_number == wp::PageNumberChange::kSetNumberAndStyle) {
        add(",style:" + std::to_string(e.value2));
      }
      break;
    }
    case EventKind::kColumns:
      if (e.columns == wp::ColumnChange::kDefinition) {
        add("=" + std::to_string(e.value) + ",type" + std::to_string(e.value2));
      } else {
        add(e.columns == wp::ColumnChange::kOn ? "=on" : "=off");
      }
      break;
    case EventKind::kGraphicLine:
    case EventKind::kInsertedText:
      add("=" + std::to_string(e.value));
      break;
    case EventKind::kUnknown:
      add("@" + std::to_string(e.at) + ":" + Hex(e.code));
      break;
    default:
      break;
  }
  if ((e.flags & flag::kEntered) != 0) add("+text");
  if ((e.flags & flag::kCutShort) != 0) add("+cut");
  return w;
}

std::string Describe(const std::vector<DocumentEvent>& events) {
  std::string out;
  bool in_text = false;
  for (const DocumentEvent& e : events) {
    if (e.kind == EventKind::kText) {
      if (!in_text) out += out.empty() ? "text:" : " text:";
      in_text = true;
      if (e.ch >= 0x20 && e.ch < 0x7F) {
        out.push_back(static_cast<char>(e.ch));
      } else {
        out += "<U+" + Hex(static_cast<unsigned>(e.ch)) + ">";
      }
      if ((e.flags & flag::kCutShort) != 0) {
        out += "+cut";
        in_text = false;
      }
      continue;
    }
    in_text = false;
    if (!out.empty()) out += " ";
    out += Word(e);
  }
  return out;
}

Bytes T(std::string_view text) {
  return wptest::ToBytes(text);
}
Bytes B(std::initializer_list<std::uint8_t> bytes) {
  return Bytes(bytes);
}

struct Case {
  const char* name;
  Gen gen;
  Bytes stream;
  const char* events;
};

// 5.x: the codes of each event kind, one small stream apiece.
const Case kWp5Cases[] = {
    {"Characters", Gen::k5, Concat({T("Ab"), wptest::Wp5Char(1, 23)}),
     "text:Ab<U+DF> document-end"},
    {"Spaces", Gen::k5, B({'a', 0x20, 0xA0, 'b'}), "text:a space space=hard text:b document-end"},
    {"Hyphens", Gen::k5, B({0xA9, 0xAA, 0xAC, 0xAD}),
     "hyphen=hard hyphen=hard+end hyphen=soft hyphen=soft+end document-end"},
    {"Attributes", Gen::k5,
     Concat({B({0xC3, 12, 0xC3}), T("b"), B({0xC4, 12, 0xC4, 0xC3, 8, 0xC3, 0xC3, 14, 0xC3})}),
     "attribute-on=12 text:b attribute-off=12 attribute-on=8 attribute-on=14 document-end"},
    {"Alignment", Gen::k5,
     Concat({wptest::Wp5Tab(0x10), wptest::Wp5Tab(0xE8), wptest::Wp5Tab(0x80), wptest::Wp5Tab(0x40),
             wptest::Wp5Tab(0xC8), wptest::Wp5Indent()}),
     "align=tab align=centre align=right align=space align=space align=indent document-end"},
    {"LineEnds", Gen::k5, B({'a', 0x0D, 'b', 0x0B, 0x0A, 0x99, 0x8C}),
     "text:a soft-line-end text:b soft-line-end+page hard-line-end hard-line-endx2 "
     "hard-line-end+page document-end"},
    {"PageEnds", Gen::k5, Concat({B({0x0C}), wptest::Wp5EndOfPage(), B({0x0B})}),
     "hard-page-end soft-page-end+softreturn soft-line-end+page document-end"},
    {"Table", Gen::k5,
     Concat({wptest::Wp5Variable(0xD2, 11), wptest::Wp5Variable(0xDC, 1), T("x"),
             wptest::Wp5Variable(0xDC, 0), T("y"), wptest::Wp5Variable(0xDD, 3),
             wptest::Wp5Variable(0xDC, 2)}),
     "table-start table-row text:x table-cell text:y table-row table-end document-end"},
    {"TableColumnsAndSpans", Gen::k5,
     Concat({wptest::Wp5TableDefinition({1200, 2400, 600}), wptest::Wp5Variable(0xDC, 1),
             wptest::Wp5TableCell(2, 1), T("x"), wptest::Wp5TableCell(1, 3),
             wptest::Wp5Variable(0xDC, 2)}),
     "table-start=3 table-row table-cell=2x1 text:x table-cell=1x3 table-end document-end"},
    // A count, width or span the code cannot hold is not given.
    {"TableCountsNotHeld", Gen::k5,
     Concat({wptest::Wp5TableDefinition({1200, 2400}, 9), wptest::Wp5TableDefinition({}, 40),
             wptest::Wp5TableCell(0, 1), wptest::Wp5TableCell(33, 1),
             wptest::Wp5Variable(0xDC, 0, B({0, 2}))}),
     "table-start table-start table-cell table-cell table-cell document-end"},
    {"Footnote", Gen::k5, Concat({T("a"), wptest::Wp5Note(0, T("note")), T("b")}),
     "text:a note-start=foot+text text:note note-end text:b document-end"},
    {"Endnote", Gen::k5, wptest::Wp5Note(1, T("e")),
     "note-start=end+text text:e note-end document-end"},
    {"NoteTooShortForItsHeader", Gen::k5, Concat({wptest::Wp5NoteOfLength(0, 10), T("z")}),
     "note-start=foot note-end text:z document-end"},
    {"BoxWithCaption", Gen::k5, Concat({wptest::Wp5Box(2, "Cap", T("inside")), T("z")}),
     "box-start=2+caption+text text:Cap box-caption-end text:inside box-end text:z document-end"},
    {"EmptyBox", Gen::k5, wptest::Wp5Box(0, "", {}), "box-start=0+text box-end document-end"},
    {"BoxTooShort", Gen::k5, wptest::Wp5BoxOfLength(4, 60), "box-start=4 box-end document-end"},
    {"GraphicLines", Gen::k5,
     Concat({wptest::Wp5GraphicLine(5), wptest::Wp5GraphicLine(6), T("z")}),
     "graphic-line=0 graphic-line=1 text:z document-end"},
    {"Header", Gen::k5, Concat({wptest::Wp5Section(0, 1, T("head")), T("z")}),
     "section-start=0+text text:head section-end text:z document-end"},
    {"SectionThatEndsOne", Gen::k5, wptest::Wp5Section(3, 0, {}), "format document-end"},
    {"Merge", Gen::k5, wptest::Wp5Variable(0xDE, 1), "merge document-end"},
    {"PageNumber", Gen::k5, Concat({wptest::Wp5PageNumber(0x8005), wptest::Wp5PageNumber(7)}),
     "page-number=set:5,style:3 page-number=set:7,style:0 document-end"},
    {"Columns", Gen::k5, Concat({wptest::Wp5ColumnDefinition(2, 3), B({0x87, 0x88})}),
     "columns=3,type2 columns=on columns=off document-end"},
    {"InsertedText", Gen::k5,
     Concat({wptest::Wp5InsertedText(0), wptest::Wp5InsertedText(1, "1."),
             wptest::Wp5InsertedText(2)}),
     "inserted-text=0 inserted-text=1 inserted-text=2 document-end"},
    {"Formatting", Gen::k5, Concat({wptest::Wp5Variable(0xD0, 1), wptest::Wp5Delimited(0xC8)}),
     "format format document-end"},
    {"Unknown", Gen::k5, B({'a', 0xE5, 0x03, 'b'}),
     "text:a unknown@1:E5 unknown@2:03 text:b document-end"},
};

// 6.0: the same, from 6.0 codes.
const Case kWp6Cases[] = {
    {"Characters", Gen::k6, Concat({T("Ab"), B({0x01}), wptest::Wp6Char(1, 23)}),
     "text:Ab<U+E5><U+DF> document-end"},
    {"Spaces", Gen::k6, B({'a', 0x80, 0x81, 'b'}), "text:a space space=hard text:b document-end"},
    {"Hyphens", Gen::k6, B({0x84, 0x83, 0x85}), "hyphen=hard hyphen=soft hyphen=soft document-end"},
    {"Attributes", Gen::k6,
     Concat({B({0xF2, 12, 0xF2}), T("b"), B({0xF3, 12, 0xF3, 0xF2, 8, 0xF2})}),
     "attribute-on=12 text:b attribute-off=12 attribute-on=8 document-end"},
    {"Alignment", Gen::k6,
     Concat({wptest::Wp6Variable(0xE0, 0x11), wptest::Wp6Variable(0xE0, 0x30),
             wptest::Wp6Variable(0xE0, 0x40), wptest::Wp6Variable(0xE0, 0x70),
             wptest::Wp6Variable(0xE0, 0x80)}),
     "align=tab align=indent align=centre align=space align=right document-end"},
    {"LineEnds", Gen::k6,
     Concat({B({0xCC, 0xCF, 0xBC}), wptest::Wp6Variable(0xD0, 0x01),
             wptest::Wp6Variable(0xD0, 0x04), wptest::Wp6Variable(0xD0, 0x06)}),
     "hard-line-end soft-line-end soft-line-end+joins soft-line-end hard-line-end "
     "hard-line-end+page document-end"},
    {"PageEnds", Gen::k6,
     Concat({wptest::Wp6Variable(0xD0, 0x03), wptest::Wp6Variable(0xD0, 0x09)}),
     "soft-line-end+page hard-page-end document-end"},
    {"Table", Gen::k6,
     Concat({wptest::Wp6Variable(0xD4, 0x2B), wptest::Wp6Variable(0xD0, 0x0B), T("x"),
             wptest::Wp6Variable(0xD0, 0x0A), wptest::Wp6Variable(0xD0, 0x0F),
             wptest::Wp6Variable(0xD0, 0x13)}),
     "table-start table-row text:x table-cell table-row+hardpage+page table-end+page "
     "document-end"},
    {"TableColumnsAndSpans", Gen::k6,
     Concat({wptest::Wp6TableColumn(1500), wptest::Wp6TableColumn(3000),
             wptest::Wp6Variable(0xD4, 0x2B), wptest::Wp6TableCell(0x0B, 2, 1), T("x"),
             wptest::Wp6TableCell(0x0A), wptest::Wp6TableCell(0x0A, 0x81, 0x82),
             wptest::Wp6TableCell(0x11)}),
     "table-column=1500 table-column=3000 table-start table-row=2x1 text:x table-cell "
     "table-cell=1x2 table-end document-end"},
    // Items past the code's size, an item of unknown length before the
    // spans, a column code too short for its width: nothing given.
    {"TableSpansNotHeld", Gen::k6,
     Concat(
         {wptest::Wp6Variable(0xD0, 0x0A, B({0, 6, 0, 0, 0, 0x85, 2, 1, 0x85})),
          wptest::Wp6Variable(0xD0, 0x0A, B({0, 9, 0, 0, 0, 0x9F, 0x85, 2, 1, 0x85, 9, 0, 0xD0})),
          wptest::Wp6Variable(0xD4, 0x2C, B({0, 2, 0, 0, 0x10, 0x10}))}),
     "table-cell table-cell table-column document-end"},
    {"Notes", Gen::k6,
     Concat({wptest::Wp6NoteStart(0, 7), T("1"), wptest::Wp6NoteEnd(1), wptest::Wp6NoteStart(2, 9),
             wptest::Wp6NoteEnd(3)}),
     "note-start=foot#7 text:1 note-number-end note-start=end#9 note-number-end document-end"},
    {"BoxAnchor", Gen::k6,
     Concat({wptest::Wp6BoxAnchor(0, {1, 2, 3}, wptest::kBoxCaption | wptest::kBoxText),
             wptest::Wp6BoxAnchor(1, {4, 5}, 0)}),
     "box-start=0#3/2 box-start=0 document-end"},
    {"Sections", Gen::k6,
     Concat({wptest::Wp6Section(0xD6, 2, 4), wptest::Wp6Section(0xD6, 0, 0),
             wptest::Wp6Section(0xD4, 0x1D, 6)}),
     "section-start=2#4 section-start=0 comment#6 document-end"},
    {"GraphicLineAndMerge", Gen::k6,
     Concat({wptest::Wp6Variable(0xDF, 3), wptest::Wp6Variable(0xDE, 1)}),
     "graphic-line=0 merge document-end"},
    {"HiddenAndSkipped", Gen::k6, B({0xF1, 0, 0, 0, 0xF1, 0x8D, 0x8E, 0xF1, 1, 0, 0, 0xF1}),
     "hidden-start skip-start skip-end hidden-end document-end"},
    {"PageNumbers", Gen::k6,
     Concat({wptest::Wp6Variable(0xD8, 2, Concat({Bytes(8, 0), B({12, 0})})),
             wptest::Wp6Variable(0xD9, 2, B({0, 0, 0, 0, 7})), wptest::Wp6Variable(0xDB, 2),
             wptest::Wp6Variable(0xDC, 2)}),
     "page-number=set:12 page-number=style:0 page-number=+1 page-number=-1 document-end"},
    {"Formatting", Gen::k6, Concat({wptest::Wp6Variable(0xD1, 1), B({0x00})}),
     "format format document-end"},
    {"Unknown", Gen::k6, Concat({B({0xE5, 0x88}), wptest::Wp6Fixed(0xF7)}),
     "unknown@0:E5 unknown@1:88 unknown@2:F7 document-end"},
};

// A case is shown by its name in the names of the tests.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class EventKinds : public testing::TestWithParam<Case> {};

TEST_P(EventKinds, FromASmallStream) {
  const Case& c = GetParam();
  EXPECT_EQ(Describe(DecodeAll(c.gen, c.stream)), c.events);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Wp5, EventKinds, testing::ValuesIn(kWp5Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(Wp6, EventKinds, testing::ValuesIn(kWp6Cases), CaseName);

// The widths a 5.x table start gives are the code's own bytes.
TEST(DocumentEvents, Wp5TableColumnWidths) {
  const Bytes stream = wptest::Wp5TableDefinition({1200, 2400, 600});
  const std::vector<DocumentEvent> events = DecodeAll(Gen::k5, stream);
  ASSERT_EQ(events.front().kind, EventKind::kTableStart);
  const DocumentEvent& e = events.front();
  ASSERT_EQ(e.value, 3);
  ASSERT_LE(e.text_end, stream.size());
  const wp::ByteSpan widths = wp::ByteSpan(stream).subspan(e.text_begin, e.text_end - e.text_begin);
  const int expected[] = {1200, 2400, 600, 0};
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(wp::TableColumnWidth(widths, n), expected[n]) << n;
}

// Where the items of a 5.x note and box stand: the start covers the whole
// code, its text lies inside it, the end stands at the closing bytes.
TEST(DocumentEvents, Wp5ContainersKeepTheirPositions) {
  const Bytes note = wptest::Wp5Note(1, T("ab"));
  const std::vector<DocumentEvent> events = DecodeAll(Gen::k5, Concat({T("x"), note}));
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[1].at, 1u);
  EXPECT_EQ(events[1].length, note.size());
  EXPECT_EQ(events[1].text_begin, 1u + 11);
  EXPECT_EQ(events[1].text_end, 1u + note.size() - 4);
  EXPECT_EQ(events[2].at, 12u);
  EXPECT_EQ(events[4].kind, EventKind::kNoteEnd);
  EXPECT_EQ(events[4].at, 1u + note.size() - 4);
  EXPECT_EQ(events[4].length, 4u);
  EXPECT_EQ(events[5].at, 1u + note.size());
}

// A code that runs past the end of the bytes: its event is flagged, and
// the document's end says that the file ends inside its text.
const Case kCutCases[] = {
    {"Wp5LengthWordMissing", Gen::k5, B({'a', 0xD4, 0}),
     "text:a unknown@1:D4+cut document-end+cut"},
    {"Wp5VariableCode", Gen::k5,
     [] {
       Bytes code = wptest::Wp5Variable(0xD0, 1, Bytes(20, 0));
       code.resize(10);
       return code;
     }(),
     "format+cut document-end+cut"},
    {"Wp5NoteCutShort", Gen::k5,
     [] {
       Bytes note = wptest::Wp5Note(0, T("long note text"));
       note.resize(note.size() - 6);
       return note;
     }(),
     "note-start=foot+cut note-end+cut document-end+cut"},
    {"Wp5InsertedTextCutShort", Gen::k5,
     [] {
       Bytes code = wptest::Wp5InsertedText(1, "a long paragraph number");
       code.resize(16);
       return code;
     }(),
     "inserted-text=1+cut document-end+cut"},
    {"Wp5FixedCode", Gen::k5, B({0xC0, 1}), "text:<U+BF>+cut document-end+cut"},
    {"Wp6SizeWordMissing", Gen::k6, B({'a', 0xD0, 4}), "text:a unknown@1:D0+cut document-end+cut"},
    {"Wp6VariableCode", Gen::k6, B({0xD0, 0x04, 40, 0, 1, 2}),
     "hard-line-end+cut document-end+cut"},
    {"Wp6FixedCode", Gen::k6, B({'x', 0xF0, 23}), "text:x unknown@1:F0+cut document-end+cut"},
};

class CutShort : public testing::TestWithParam<Case> {};

TEST_P(CutShort, EndsInsideTheText) {
  const Case& c = GetParam();
  // The bytes in a block of their own size: a read past them is caught by
  // the sanitizers.
  const Bytes exact(c.stream.begin(), c.stream.end());
  EXPECT_EQ(Describe(DecodeAll(c.gen, exact)), c.events);
}

INSTANTIATE_TEST_SUITE_P(Streams, CutShort, testing::ValuesIn(kCutCases), CaseName);

// A document read through a window of `window` bytes that moves on to the
// item asked for whenever the decoder needs more (as the viewer's reading
// window refills) gives the same events as the whole document at once.
std::vector<DocumentEvent> DecodeThroughWindow(Gen gen, const Bytes& bytes, std::size_t window) {
  std::vector<DocumentEvent> events;
  wp::DecoderState state;
  std::uint64_t base = 0;
  for (std::size_t guard = 0; guard <= 4 * bytes.size() + 8; ++guard) {
    const std::size_t end = std::min<std::size_t>(bytes.size(), base + window);
    const wp::EventSource source{wp::ByteSpan(bytes.data() + base, end - base), base,
                                 end == bytes.size()};
    DocumentEvent event;
    if (Next(gen, source, state, event) == DecodeStatus::kNeedMore) {
      EXPECT_GT(state.position, base) << "more asked at the window's first byte";
      base = std::min<std::uint64_t>(state.position, bytes.size());
      continue;
    }
    events.push_back(event);
    if (event.kind == EventKind::kDocumentEnd) return events;
    // A window keeps the bytes from the next item on, as a refill does.
    if (state.position > base + window / 2)
      base = std::min<std::uint64_t>(state.position, bytes.size());
  }
  ADD_FAILURE() << "the events never reached the document's end";
  return events;
}

TEST(DocumentEvents, AWindowThatMovesOnGivesTheSameEvents) {
  const Bytes wp5 =
      Concat({T("first "), wptest::Wp5Note(0, T("a note")), wptest::Wp5EndOfPage(), B({0x0B}),
              wptest::Wp5Box(1, "Cap", T("box text")), wptest::Wp5Section(0, 1, T("head")),
              wptest::Wp5Delimited(0xC9, T("d")), wptest::Wp5Char(1, 23), T(" last")});
  const Bytes wp6 = Concat({wptest::Wp6Text("first words"), wptest::Wp6Variable(0xD0, 0x04),
                            wptest::Wp6NoteStart(0, 3), T("1"), wptest::Wp6NoteEnd(1),
                            wptest::Wp6BoxAnchor(0, {1, 2}, wptest::kBoxText),
                            wptest::Wp6Char(1, 23), wptest::Wp6Text(" last")});
  for (const std::size_t window : {300u, 180u, 140u}) {
    SCOPED_TRACE(window);
    EXPECT_EQ(Describe(DecodeThroughWindow(Gen::k5, wp5, window)),
              Describe(DecodeAll(Gen::k5, wp5)));
    EXPECT_EQ(Describe(DecodeThroughWindow(Gen::k6, wp6, window)),
              Describe(DecodeAll(Gen::k6, wp6)));
  }
}

// A state kept at any event and taken up later gives the rest of the
// events again: a page begun again from its saved start reads the same.
// A layout that takes runs of plain text at once (each byte its character
// or soft space) and the decoder's events for the rest, through a moving
// window, reads what the decoder alone gives: a run stops at a code, at the
// window's end and where a 5.x note, box caption or header ends.
TEST(DocumentEvents, PlainTextRunsGiveTheSameEvents) {
  const Bytes wp5 = Concat(
      {T("first  words "),
       // The note's closing bytes begin with a printable byte ('*', its length).
       wptest::Wp5Note(0, Concat({T("a note "), B({0x0A}), T("more words here")})), T("between"),
       wptest::Wp5Box(1, "Cap tion", T("box text")), wptest::Wp5Section(0, 1, T("head line")),
       wptest::Wp5Note(1, {}), wptest::Wp5Char(1, 23), T(" last ~ words")});
  const Bytes wp6 =
      Concat({wptest::Wp6Text("first words"), wptest::Wp6Variable(0xD0, 0x04),
              wptest::Wp6NoteStart(0, 3), T("1"), wptest::Wp6NoteEnd(1), B({0x20, 0x80, 0x81}),
              wptest::Wp6Char(1, 23), wptest::Wp6Text(" last ~ words")});
  // Long runs with a byte on either side of the bounds of plain text at
  // each place of an eight-byte stretch.
  Bytes edges5 = T("0123456789abcdefghij");
  Bytes edges6 = edges5;
  for (const std::uint8_t edge : {0x1F, 0x20, 0x21, 0x7E, 0x7F, 0x80, 0x81}) {
    for (std::size_t at = 0; at < 9; ++at) {
      Bytes run = T("ABCDEFGHIJKLMNOPQRS");
      run[at] = edge;
      const Bytes spaced = wptest::Wp6Text("ab cd ef gh ij kl");
      edges5 = Concat({edges5, run});
      edges6 = Concat({edges6, spaced, run});
    }
  }
  for (const Gen gen : {Gen::k5, Gen::k6}) {
    const Bytes& bytes = gen == Gen::k5 ? Concat({wp5, edges5}) : Concat({wp6, edges6});
    for (const std::size_t window : {bytes.size(), std::size_t{200}, std::size_t{170}}) {
      SCOPED_TRACE(window);
      std::vector<DocumentEvent> events;
      wp::DecoderState state;
      std::uint64_t base = 0;
      std::size_t runs = 0;
      for (std::size_t guard = 0; guard <= 4 * bytes.size() + 8; ++guard) {
        const std::size_t end = std::min<std::size_t>(bytes.size(), base + window);
        const wp::EventSource source{wp::ByteSpan(bytes.data() + base, end - base), base,
                                     end == bytes.size()};
        const std::size_t run = wp::PlainTextRun(source, state, gen == Gen::k6);
        if (run > 0) {
          ++runs;
          std::string chars(run, '\0');
          wp::PlainTextChars(wp::ByteSpan(bytes).subspan(state.position, run), chars.data());
          for (std::size_t k = 0; k < run; ++k) {
            DocumentEvent e;
            e.ch = static_cast<unsigned char>(chars[k]);
            e.kind = e.ch == U' ' ? EventKind::kSpace : EventKind::kText;
            events.push_back(e);
          }
          state.position += run;
          continue;
        }
        DocumentEvent event;
        if (Next(gen, source, state, event) == DecodeStatus::kNeedMore) {
          base = std::min<std::uint64_t>(state.position, bytes.size());
          continue;
        }
        events.push_back(event);
        if (event.kind == EventKind::kDocumentEnd) break;
        if (state.position > base + window / 2) {
          base = std::min<std::uint64_t>(state.position, bytes.size());
        }
      }
      EXPECT_GT(runs, 3u);
      EXPECT_EQ(Describe(events), Describe(DecodeAll(gen, bytes)));
    }
  }
}

TEST(DocumentEvents, ASavedStateResumes) {
  const Bytes wp5 = Concat({T("ab"), wptest::Wp5Note(0, T("note")), wptest::Wp5Box(2, "C", T("t")),
                            wptest::Wp5BoxOfLength(0, 40), T("end")});
  const std::vector<DocumentEvent> all = DecodeAll(Gen::k5, wp5);
  const wp::EventSource source{wp5, 0, true};
  wp::DecoderState state;
  for (std::size_t k = 0; k + 1 < all.size(); ++k) {
    const wp::DecoderState saved = state;
    std::vector<DocumentEvent> rest = DecodeAll(Gen::k5, wp5, saved);
    EXPECT_EQ(Describe(rest), Describe(std::vector<DocumentEvent>(all.begin() + k, all.end())))
        << "from event " << k;
    DocumentEvent event;
    ASSERT_EQ(wp::NextWp5Event(source, state, event), DecodeStatus::kEvent);
  }
}

// A position before the bytes given cannot be read, and a source that can
// still grow never ends the document.
TEST(DocumentEvents, AsksForBytesItIsNotGiven) {
  const Bytes bytes = T("abc");
  wp::DecoderState state;
  state.position = 1;
  DocumentEvent event;
  EXPECT_EQ(wp::NextWp6Event({wp::ByteSpan(bytes).subspan(2), 2, true}, state, event),
            DecodeStatus::kNeedMore);
  state.position = 3;
  EXPECT_EQ(wp::NextWp5Event({bytes, 0, false}, state, event), DecodeStatus::kNeedMore);
  EXPECT_EQ(wp::NextWp5Event({bytes, 0, true}, state, event), DecodeStatus::kEvent);
  EXPECT_EQ(event.kind, EventKind::kDocumentEnd);
  EXPECT_EQ(event.flags, 0);
}

TEST(DocumentEvents, Wp6PacketTextStart) {
  EXPECT_EQ(wp::Wp6PacketTextStart(wptest::Wp6TextPacketData(T("x"), 10)), 10u);
  EXPECT_EQ(wp::Wp6PacketTextStart(B({0, 0, 9, 0, 0, 0})), std::nullopt);
  EXPECT_EQ(wp::Wp6PacketTextStart(B({0, 0, 1})), std::nullopt);
}

// The byte classes a layout uses to take a run of 6.0 text without
// decoding each item agree with the decoder for every first byte: a plain
// byte is a character of one byte or a soft space, and no character begins
// with a byte that is not a text start.
TEST(DocumentEvents, Wp6ByteClassesAgreeWithTheDecoder) {
  for (unsigned b = 0; b <= 0xFF; ++b) {
    const Bytes bytes = B({static_cast<std::uint8_t>(b), 0x41, 0x01, 0x08, 0, 0, 0, 0});
    wp::DecoderState state;
    DocumentEvent event;
    ASSERT_EQ(wp::NextWp6Event({bytes, 0, true}, state, event), DecodeStatus::kEvent);
    const auto byte = static_cast<std::uint8_t>(b);
    if (event.kind == EventKind::kText) {
      EXPECT_TRUE(wp::Wp6TextStart(byte)) << Hex(b);
    }
    if (!wp::Wp6PlainByte(byte)) continue;
    EXPECT_EQ(event.length, 1u) << Hex(b);
    EXPECT_EQ(event.at, 0u) << Hex(b);
    EXPECT_EQ(event.code, byte) << Hex(b);
    EXPECT_EQ(state.position, 1u) << Hex(b);
    if (event.kind == EventKind::kSpace) {
      EXPECT_EQ(event.flags & flag::kHard, 0) << Hex(b);
      EXPECT_EQ(wp::Wp6PlainChar(byte), U' ') << Hex(b);
    } else {
      EXPECT_EQ(event.kind, EventKind::kText) << Hex(b);
      EXPECT_EQ(event.ch, wp::Wp6PlainChar(byte)) << Hex(b);
    }
  }
}

// ---- The corpus ----

struct Tally {
  std::map<std::string, std::size_t> unknown;  // "5.x E5" -> count
  std::map<std::string, std::size_t> kinds;    // "5.x text" -> count
};

// Decodes `text` to its end, counting the events; every event stands
// within the bytes and after the one before.
void Count(Gen gen, wp::ByteSpan text, const std::string& name, Tally& tally) {
  const std::string label = gen == Gen::k5 ? "5.x " : "6.x ";
  wp::DecoderState state;
  const wp::EventSource source{text, 0, true};
  std::uint64_t last = 0;
  for (std::size_t guard = 0; guard <= 3 * text.size() + 8; ++guard) {
    DocumentEvent e;
    ASSERT_EQ(Next(gen, source, state, e), DecodeStatus::kEvent) << name;
    ASSERT_GE(e.at, last) << name;
    last = e.at;
    ++tally.kinds[label + std::string(wp::EventKindName(e.kind))];
    if (e.kind == EventKind::kUnknown) {
      std::string key = label + Hex(e.code);
      if (e.code >= 0xD0 && (gen == Gen::k6 ? e.code <= 0xEF : true) && e.length > 1) {
        key += "/" + Hex(e.subcode);
      }
      ++tally.unknown[key];
    }
    if (e.kind == EventKind::kDocumentEnd) return;
  }
  ADD_FAILURE() << name << ": the events never reached the document's end";
}

// The words (runs of the letters a to z, case folded) of the text a
// document area shows: text events outside hidden regions and regions to
// skip (which a table cell, row or end closes when left open); an event
// that shows something else ends a word.
std::set<std::string> VisibleWords(Gen gen, wp::ByteSpan text) {
  std::set<std::string> words;
  std::string word;
  const auto end_word = [&] {
    if (!word.empty()) words.insert(word);
    word.clear();
  };
  wp::DecoderState state;
  const wp::EventSource source{text, 0, true};
  int hidden = 0;
  int skipped = 0;
  for (std::size_t guard = 0; guard <= 3 * text.size() + 8; ++guard) {
    DocumentEvent e;
    if (Next(gen, source, state, e) != DecodeStatus::kEvent) break;
    if (e.kind == EventKind::kDocumentEnd) break;
    const bool cell_code =
        gen == Gen::k6 && e.code == 0xD0 && e.subcode >= 0x0A && e.subcode <= 0x13;
    if (cell_code) skipped = 0;
    if (e.kind == EventKind::kHiddenStart) ++hidden;
    if (e.kind == EventKind::kHiddenEnd && hidden > 0) --hidden;
    if (e.kind == EventKind::kSkipStart) ++skipped;
    if (e.kind == EventKind::kSkipEnd && skipped > 0) --skipped;
    if (hidden > 0 || skipped > 0) continue;
    // Events that put nothing on a line leave the word whole.
    const bool joins = e.kind == EventKind::kAttributeOn || e.kind == EventKind::kAttributeOff ||
                       e.kind == EventKind::kFormat || e.kind == EventKind::kUnknown ||
                       e.kind == EventKind::kPageNumber || e.kind == EventKind::kColumns ||
                       e.kind == EventKind::kHiddenEnd || e.kind == EventKind::kSkipEnd ||
                       e.kind == EventKind::kTableColumn ||
                       (e.kind == EventKind::kAlign && e.align == wp::Align::kCentre) ||
                       (gen == Gen::k5 && e.kind == EventKind::kHyphen && e.code == 0xAC);
    if (e.kind == EventKind::kText && e.ch < 0x80 && std::isalpha(static_cast<int>(e.ch)) != 0) {
      word.push_back(static_cast<char>(std::tolower(static_cast<int>(e.ch))));
    } else if (!joins) {
      end_word();
    }
  }
  end_word();
  return words;
}

std::set<std::string> WordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// Every word a document area shows by its events is on quorvel's printed
// pages (lines kept as stored, headers, footers, watermarks and comments
// shown): the decoder reads characters and code lengths as the renderer
// does.
TEST(DocumentEventsCorpus, ThePrintedPagesHoldTheDecodedWords) {
  WPTEST_NEEDS_CORPUS();
  std::size_t documents = 0;
  for (const auto& row : wptest::ReadCorpusManifest()) {
    if (row.empty()) continue;
    const std::string path = wptest::CorpusPath(row[0]);
    const Bytes bytes = wptest::ReadFile(path);
    wp::FileHeader header;
    if (wp::ReadFileHeader(bytes, header) != wp::kFileHeaderSize || !wp::IsWpDocument(header) ||
        wp::IsPasswordProtected(header) || header.document_area_offset > bytes.size()) {
      continue;
    }
    ++documents;
    const Gen gen = wp::IsWp6Document(header) ? Gen::k6 : Gen::k5;
    const std::set<std::string> decoded =
        VisibleWords(gen, wp::ByteSpan(bytes).subspan(header.document_area_offset));
    const wptest::RunResult printed = wptest::RunProgram("quorvel", {"-RN", "-XY", path});
    ASSERT_EQ(printed.exit_status, 0) << row[0];
    const std::set<std::string> shown = WordsOf(printed.out);
    std::string missing;
    for (const std::string& w : decoded) {
      if (shown.count(w) == 0) missing += " " + w;
    }
    EXPECT_EQ(missing, "") << row[0] << ": decoded words not on the printed pages";
  }
  EXPECT_GT(documents, 0u);
}

TEST(DocumentEventsCorpus, EveryDocumentDecodesToItsEnd) {
  WPTEST_NEEDS_CORPUS();
  Tally tally;
  std::size_t documents = 0;
  for (const auto& row : wptest::ReadCorpusManifest()) {
    if (row.empty()) continue;
    const Bytes bytes = wptest::ReadFile(wptest::CorpusPath(row[0]));
    wp::FileHeader header;
    if (wp::ReadFileHeader(bytes, header) != wp::kFileHeaderSize || !wp::IsWpDocument(header) ||
        wp::IsPasswordProtected(header) || header.document_area_offset > bytes.size()) {
      continue;
    }
    ++documents;
    const wp::ByteSpan text = wp::ByteSpan(bytes).subspan(header.document_area_offset);
    if (!wp::IsWp6Document(header)) {
      Count(Gen::k5, text, row[0], tally);
      continue;
    }
    Count(Gen::k6, text, row[0], tally);
    // The text packets: notes, boxes, headers and footers.
    wp::MemoryReader reader(bytes);
    ASSERT_TRUE(reader.Seek(wp::kFileHeaderSize));
    const wp::IndexReadResult index =
        wp::ReadPacketIndex(reader, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
    if (index.status != wp::IndexStatus::kOk) continue;
    for (const wp::IndexEntry& entry : index.index.entries) {
      if (entry.type != wp::kPacketEmbeddedText || entry.size <= 0 ||
          entry.offset + static_cast<std::uint64_t>(entry.size) > bytes.size()) {
        continue;
      }
      const wp::ByteSpan packet =
          wp::ByteSpan(bytes).subspan(entry.offset, static_cast<std::size_t>(entry.size));
      const auto start = wp::Wp6PacketTextStart(packet);
      if (start) Count(Gen::k6, packet.subspan(*start), row[0] + " (packet)", tally);
    }
  }
  EXPECT_GT(documents, 0u);
  std::printf("Events per kind over %zu documents:\n", documents);
  for (const auto& [key, count] : tally.kinds) std::printf("  %-28s %zu\n", key.c_str(), count);
  std::printf("Unknown codes:\n");
  for (const auto& [key, count] : tally.unknown) std::printf("  %-12s %zu\n", key.c_str(), count);
}

}  // namespace
