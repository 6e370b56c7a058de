// 6.0 notes and boxes: the text of a note or box loaded from its packet and
// shown between its markers, box anchors with caption, text, both or
// neither, text references, anchors inside notes and notes inside boxes,
// markers that meet a full page, the memory budget, and damaged anchors and
// packets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/byte_stream.h"
#include "formats/file_header.h"
#include "formats/index_area.h"
#include "tests/support/note_box_builder.h"
#include "tests/support/render_checks.h"
#include "tests/support/render_harness.h"
#include "tests/support/text_codes.h"
#include "tests/support/wp_builder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using wp::Bytes;
using wptest::CentredRow;
using wptest::Concat;
using wptest::kBoxCaption;
using wptest::kBoxText;
using wptest::RenderOptions;
using wptest::Wp6BoxAnchor;
using wptest::Wp6NoteEnd;
using wptest::Wp6NoteStart;
using wptest::Wp6Text;
using wptest::Wp6TextPacketData;

constexpr std::uint8_t kText = wp::kPacketEmbeddedText;
constexpr std::uint8_t kReference = wp::kPacketTextReference;

int TextPacket(wptest::Wp6Builder& b, std::string_view text) {
  return b.Add(kText, Wp6TextPacketData(Wp6Text(text)));
}

Bytes Footnote(int packet, std::string_view number = "1") {
  return Concat(
      {Wp6NoteStart(0, static_cast<std::uint16_t>(packet)), Wp6Text(number), Wp6NoteEnd(1)});
}

RenderOptions Rows(int text_rows) {
  RenderOptions options;
  options.text_rows = text_rows;
  return options;
}

wptest::RenderedDocument Render(const wptest::Wp6Builder& b, const RenderOptions& options = {}) {
  return wptest::RenderFile(b.Build(), options);
}

// A document built by `make`, and the rows it must show.
struct DocCase {
  const char* name;
  std::function<void(wptest::Wp6Builder&)> make;
  std::vector<std::string> rows;
};

void ExpectRows(const DocCase* begin, const DocCase* end, const RenderOptions& options = {}) {
  for (const DocCase* c = begin; c != end; ++c) {
    wptest::Wp6Builder b;
    c->make(b);
    const auto doc = Render(b, options);
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << c->name;
    EXPECT_THAT(doc.AllRows(), ElementsAreArray(c->rows)) << c->name;
    EXPECT_TRUE(doc.messages.empty()) << c->name;
  }
}

// ---- Notes ----

TEST(Wp6NotesTest, NotesAreShownFromTheirPackets) {
  const DocCase cases[] = {
      {"footnote numbered 3",
       [](wptest::Wp6Builder& b) {
         const int note = TextPacket(b, "the note");
         b.Document(Concat({Wp6Text("see"), Footnote(note, "3"), Wp6Text("after")}));
       },
       {"see", "**Footnote 3", "the note", "**NoteEnd", "after"}},
      {"endnote",
       [](wptest::Wp6Builder& b) {
         const int note = TextPacket(b, "end\nnote");
         b.Document(Concat({Wp6NoteStart(2, static_cast<std::uint16_t>(note)), Wp6Text("ii"),
                            Wp6NoteEnd(3), Wp6Text("after")}));
       },
       {"**Endnote ii", "end", "note", "**NoteEnd", "after"}},
      {"text after a longer packet head",
       [](wptest::Wp6Builder& b) {
         const int note = b.Add(kText, Wp6TextPacketData(Wp6Text("body"), 40));
         b.Document(Footnote(note));
       },
       {"**Footnote 1", "body", "**NoteEnd"}},
      {"two notes",
       [](wptest::Wp6Builder& b) {
         const int one = TextPacket(b, "one");
         const int two = TextPacket(b, "two");
         b.Document(Concat({Footnote(one, "1"), Footnote(two, "2")}));
       },
       {"**Footnote 1", "one", "**NoteEnd", "**Footnote 2", "two", "**NoteEnd"}},
      {"text to skip that the note does not close ends with it",
       [](wptest::Wp6Builder& b) {
         const int note = b.Add(
             kText, Wp6TextPacketData(Concat({Wp6Text("x"), Bytes{0x8D}, Wp6Text("skipped")})));
         b.Document(Concat({Footnote(note), Wp6Text("after")}));
       },
       {"**Footnote 1", "x", "**NoteEnd", "after"}},
      {"a box anchor inside a note is not opened",
       [](wptest::Wp6Builder& b) {
         const int caption = TextPacket(b, "Cap");
         const int note = b.Add(
             kText, Wp6TextPacketData(Concat(
                        {Wp6Text("x"),
                         Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(caption)}, kBoxCaption),
                         Wp6Text("y")})));
         b.Document(Footnote(note));
       },
       {"**Footnote 1", "x", CentredRow("** BOX HERE -- Not Shown"), "y", "**NoteEnd"}},
  };
  ExpectRows(std::begin(cases), std::end(cases));
}

TEST(Wp6NotesTest, PageEndsInsideANoteAreNotCountedAndLaterOnesAre) {
  wptest::Wp6Builder b;
  const Bytes page_end = wptest::Wp6Variable(0xD0, 0x06, Bytes(2, 0));  // hard page
  const int note = b.Add(kText, Wp6TextPacketData(Concat({Wp6Text("a"), page_end, Wp6Text("b")})));
  b.Document(Concat({Footnote(note), Wp6Text("c"), page_end, Wp6Text("d")}));
  const auto doc = Render(b);
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**Footnote 1", "a", "b", "**NoteEnd", "c", "d"));
  EXPECT_EQ(doc.pages[0].label, "P. 1-2");
}

// ---- Boxes ----

TEST(Wp6BoxesTest, BoxesShowTheirCaptionAndText) {
  const DocCase cases[] = {
      {"caption and text",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "Body");
         const int caption = TextPacket(b, "Cap");
         b.Document(Concat(
             {Wp6Text("before"),
              Wp6BoxAnchor(
                  0, {0, static_cast<std::uint16_t>(text), static_cast<std::uint16_t>(caption)},
                  kBoxCaption | kBoxText),
              Wp6Text("after")}));
       },
       {"before", "**BOX HERE.  CAPTION: Cap", " TEXT: Body", "**END BOX", "after"}},
      {"text only",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "Body\nmore");
         b.Document(Concat(
             {Wp6BoxAnchor(1, {0, static_cast<std::uint16_t>(text)}, kBoxText), Wp6Text("after")}));
       },
       {"**BOX HERE.  TEXT: Body", "more", "**END BOX", "after"}},
      {"caption only",
       [](wptest::Wp6Builder& b) {
         const int caption = TextPacket(b, "Cap");
         b.Document(Concat({Wp6BoxAnchor(2, {0, static_cast<std::uint16_t>(caption)}, kBoxCaption),
                            Wp6Text("after")}));
       },
       {"**BOX HERE.  CAPTION: Cap", "**No Viewable Box Text", "after"}},
      {"neither",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "unused");
         b.Document(
             Concat({Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text)}, 0), Wp6Text("after")}));
       },
       {"**BOX HERE -- Nothing viewable", "after"}},
      {"packets before the caption and text in the list",
       [](wptest::Wp6Builder& b) {
         const int other = TextPacket(b, "wrong");
         const int text = TextPacket(b, "Body");
         const int caption = TextPacket(b, "Cap");
         const auto o = static_cast<std::uint16_t>(other);
         b.Document(Wp6BoxAnchor(
             0, {0, o, static_cast<std::uint16_t>(text), o, static_cast<std::uint16_t>(caption)},
             kBoxCaption | kBoxText | wptest::kBoxExtra4000 | wptest::kBoxExtra8000));
       },
       {"**BOX HERE.  CAPTION: Cap", " TEXT: Body", "**END BOX"}},
      {"text reached through a text reference",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "Body");
         const int reference =
             b.Add(kReference, wptest::Wp6TextReferenceData(static_cast<std::uint16_t>(text)));
         b.Document(Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(reference)}, kBoxText));
       },
       {"**BOX HERE.  TEXT: Body", "**END BOX"}},
      {"a note inside a box's text is not opened",
       [](wptest::Wp6Builder& b) {
         const int note = TextPacket(b, "never");
         const int text = b.Add(
             kText, Wp6TextPacketData(Concat({Wp6Text("a"), Footnote(note, "1"), Wp6Text("b")})));
         b.Document(Concat(
             {Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text)}, kBoxText), Wp6Text("after")}));
       },
       {"**BOX HERE.  TEXT: a", "**Footnote 1 Not Shown", "b", "**END BOX", "after"}},
      {"boxes are opened again after a note",
       [](wptest::Wp6Builder& b) {
         const int note = TextPacket(b, "n");
         const int text = TextPacket(b, "Body");
         b.Document(Concat(
             {Footnote(note), Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text)}, kBoxText)}));
       },
       {"**Footnote 1", "n", "**NoteEnd", "**BOX HERE.  TEXT: Body", "**END BOX"}},
  };
  ExpectRows(std::begin(cases), std::end(cases));
}

// A packet is read at its offset from the document's own start, also when
// the document follows others in a piped stream.
TEST(Wp6BoxesTest, PacketsOfAPipedDocumentAreReadFromItsStart) {
  wptest::Wp6Builder b;
  const int note = TextPacket(b, "noted");
  const int text = TextPacket(b, "Body");
  const int reference =
      b.Add(kReference, wptest::Wp6TextReferenceData(static_cast<std::uint16_t>(text)));
  b.Document(Concat(
      {Footnote(note), Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(reference)}, kBoxText)}));
  const Bytes file = b.Build();
  wp::FileHeader header;
  ASSERT_EQ(wp::ReadFileHeader(file, header), wp::kFileHeaderSize);
  wp::MemoryReader file_reader(file);
  ASSERT_TRUE(file_reader.Seek(wp::kFileHeaderSize));
  const wp::IndexReadResult index =
      wp::ReadPacketIndex(file_reader, header, wp::ExtensionMode::kSkip, wp::ReadStyle::kCounted);
  ASSERT_EQ(index.status, wp::IndexStatus::kOk);

  const Bytes stream = Concat({Bytes(300, 'j'), file});
  wp::MemoryReader reader(stream);
  wp::DocumentSource source;
  source.document_start = 300;
  source.text_start = 300 + header.document_area_offset;
  source.piped = true;
  source.index = &index.index;
  const auto doc = wptest::RenderSource(reader, source);
  EXPECT_THAT(doc.AllRows(), ElementsAre("**Footnote 1", "noted", "**NoteEnd",
                                         "**BOX HERE.  TEXT: Body", "**END BOX"));
}

// ---- Markers on a full page ----

TEST(Wp6MarkersTest, AMarkerThatMeetsAFullPageLandsOnceAtTheTopOfTheNext) {
  struct Case {
    const char* name;
    std::function<Bytes(wptest::Wp6Builder&)> make;  // the code that meets the full page
    std::string marker;
  };
  const Case cases[] = {
      {"note start", [](wptest::Wp6Builder& b) { return Footnote(TextPacket(b, "n"), "7"); },
       "**Footnote 7"},
      {"box with caption",
       [](wptest::Wp6Builder& b) {
         return Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(TextPacket(b, "Cap"))}, kBoxCaption);
       },
       "**BOX HERE.  CAPTION: Cap"},
      {"box with text",
       [](wptest::Wp6Builder& b) {
         return Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(TextPacket(b, "Body"))}, kBoxText);
       },
       "**BOX HERE.  TEXT: Body"},
      {"box with nothing",
       [](wptest::Wp6Builder&) {
         return Wp6BoxAnchor(0, {0, 0}, 0);
       },
       "**BOX HERE -- Nothing viewable"},
  };
  for (const Case& c : cases) {
    wptest::Wp6Builder b;
    const Bytes code = c.make(b);
    b.Document(Concat({Wp6Text("one\ntwo"), code, Wp6Text("\nafter")}));
    wptest::ExpectOnceAtTopOfNextPage(Render(b, Rows(2)), c.marker, 2, c.name);
  }
}

// The markers after a box's caption and after its text wait for the next
// page in the same way, and the packet's text is not shown twice.
TEST(Wp6MarkersTest, BoxMarkersAfterCaptionAndTextMeetAFullPage) {
  wptest::Wp6Builder b;
  const int text = TextPacket(b, "Body");
  const int caption = TextPacket(b, "Cap");
  b.Document(Concat(
      {Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text), static_cast<std::uint16_t>(caption)},
                    kBoxCaption | kBoxText),
       Wp6Text("after")}));
  const auto doc = Render(b, Rows(1));
  ASSERT_EQ(doc.pages.size(), 4u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**BOX HERE.  CAPTION: Cap"));
  EXPECT_THAT(doc.pages[1].rows, ElementsAre(" TEXT: Body"));
  EXPECT_THAT(doc.pages[2].rows, ElementsAre("**END BOX"));
  EXPECT_THAT(doc.pages[3].rows, ElementsAre("after"));
}

// A note's text that runs over several pages goes on from its packet.
TEST(Wp6MarkersTest, ANoteGoesOnOverThePageEnd) {
  wptest::Wp6Builder b;
  const int note = TextPacket(b, "n1\nn2\nn3");
  b.Document(Concat({Footnote(note), Wp6Text("after")}));
  const auto doc = Render(b, Rows(2));
  ASSERT_EQ(doc.pages.size(), 3u);
  EXPECT_THAT(doc.pages[0].rows, ElementsAre("**Footnote 1", "n1"));
  EXPECT_THAT(doc.pages[1].rows, ElementsAre("n2", "n3"));
  EXPECT_THAT(doc.pages[2].rows, ElementsAre("**NoteEnd", "after"));
}

// ---- Memory ----

TEST(Wp6MemoryTest, ANotePacketTooLargeForItsBlockIsNotLoaded) {
  wptest::Wp6Builder b;
  // With the note-end mark the block would need more than 65535 bytes.
  const int note = b.Add(kText, Wp6TextPacketData(Bytes(65530 - 6, 'z')));
  b.Document(
      Concat({Footnote(note), Wp6Text("after"), wptest::Wp6Variable(0xD0, 0x06, Bytes(2, 0))}));
  const auto doc = Render(b);
  EXPECT_THAT(doc.AllRows(), ElementsAre("**Footnote 1", "after"));
  EXPECT_THAT(doc.messages, ElementsAre("Insufficient memory for Note"));
  EXPECT_EQ(doc.pages.back().label, "P. 1-2");  // the note has ended
}

TEST(Wp6MemoryTest, BoxPacketsBeyondTheBudgetLeaveTheBoxWithItsMarkers) {
  wptest::Wp6Builder b;
  const int text = TextPacket(b, "Body that is long");
  const int caption = TextPacket(b, "Caption that is long");
  const int small = TextPacket(b, "ok");
  b.Document(Concat(
      {Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text), static_cast<std::uint16_t>(caption)},
                    kBoxCaption | kBoxText),
       Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(small)}, kBoxText)}));
  RenderOptions options;
  options.packet_budget = 20;
  const auto doc = Render(b, options);
  EXPECT_THAT(doc.AllRows(), ElementsAre("**BOX HERE.  CAPTION:", " TEXT:", "**END BOX",
                                         "**BOX HERE.  TEXT: ok", "**END BOX"));
  EXPECT_THAT(doc.messages,
              ElementsAre("Insufficient memory for Box", "Insufficient memory for Box"));
}

TEST(Wp6MemoryTest, APacketNamedAgainShowsItsTextOnce) {
  wptest::Wp6Builder b;
  const int note = TextPacket(b, "the note");
  const int box = TextPacket(b, "the box");
  const Bytes anchor = Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(box)}, kBoxText);
  b.Document(Concat({Footnote(note, "1"), anchor, Footnote(note, "2"), anchor}));
  EXPECT_THAT(Render(b).AllRows(),
              ElementsAre("**Footnote 1", "the note", "**NoteEnd", "**BOX HERE.  TEXT: the box",
                          "**END BOX", "**Footnote 2", "(text shown before)", "**NoteEnd",
                          "**BOX HERE.  TEXT: (text shown before)", "**END BOX"));
  // The document starts again: its text is shown again.
  const auto runs = wptest::RenderInOneRun({b.Build(), b.Build()});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].AllRows(), runs[0].AllRows());
}

TEST(Wp6MemoryTest, ThousandsOfNotesNamingOneLargePacketStayBounded) {
  // A small file whose 5,000 note codes all name one note of 60 KB.
  wptest::Wp6Builder b;
  std::string words;
  while (words.size() < 60000) words += "word ";
  const int note = TextPacket(b, words);
  const Bytes one = Footnote(note);
  Bytes text;
  for (int i = 0; i < 5000; ++i) text.insert(text.end(), one.begin(), one.end());
  b.Document(text);
  RenderOptions options = Rows(66);
  options.max_pages = 2000;
  const auto doc = Render(b, options);
  EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded);
  // The note's text once (800 lines of 75 columns), then three rows a note.
  EXPECT_LT(doc.AllRows().size(), 5000u * 3 + 1000);
}

// ---- Damaged anchors and packets ----

TEST(Wp6DamageTest, NotesWhosePacketCannotBeReadShowTheirReferenceOnly) {
  const auto note_doc = [](wptest::Wp6Packet packet) {
    return [packet](wptest::Wp6Builder& b) {
      const int note = b.Add(packet);
      b.Document(Concat({Footnote(note), Wp6Text("after")}));
    };
  };
  const Bytes text = Wp6TextPacketData(Wp6Text("text"));
  const std::vector<std::string> reference_only = {"**Footnote 1", "after"};
  const DocCase cases[] = {
      {"packet number beyond the index",
       [](wptest::Wp6Builder& b) {
         TextPacket(b, "other");
         b.Document(Concat({Footnote(9), Wp6Text("after")}));
       },
       reference_only},
      {"packet number 0",
       [](wptest::Wp6Builder& b) {
         TextPacket(b, "other");
         b.Document(Concat({Footnote(0), Wp6Text("after")}));
       },
       reference_only},
      {"data past the end of the file",
       note_doc(wptest::MakePacket(kText, text, std::nullopt, 900000)), reference_only},
      {"size beyond the file", note_doc(wptest::MakePacket(kText, text, 5000)), reference_only},
      {"size of 64 KiB or more", note_doc(wptest::MakePacket(kText, text, 65536 + 10)),
       reference_only},
      {"negative size", note_doc(wptest::MakePacket(kText, text, -3)), reference_only},
      {"shorter than its head", note_doc(wptest::MakePacket(kText, Bytes{0, 0, 6, 0})),
       reference_only},
      {"text start past the packet",
       note_doc(
           wptest::MakePacket(kText, Concat({Bytes{0, 0, 0xFF, 0xFF, 0, 0}, Wp6Text("text")}))),
       reference_only},
      {"code running past the packet",
       note_doc(wptest::MakePacket(
           kText, Wp6TextPacketData(Concat({Wp6Text("x"), Bytes{0xD0, 0x04, 0x00, 0x10}})))),
       {"**Footnote 1", "x", "", "**NoteEnd", "after"}},  // the code's line end, the mark's
      {"size word cut at the packet's end",
       note_doc(wptest::MakePacket(kText, Wp6TextPacketData(Concat({Wp6Text("x"), Bytes{0xD0}})))),
       {"**Footnote 1", "x", "**NoteEnd", "after"}},
  };
  ExpectRows(std::begin(cases), std::end(cases));
}

TEST(Wp6DamageTest, ANoteEndWithoutItsStartShowsNoNoteOfAnEarlierRendering) {
  // A note-end code met before any note-start code of its document: it has
  // no note to load, whatever was rendered before it in the run.
  wptest::Wp6Builder stray;
  TextPacket(stray, "packet one");
  stray.Document(Concat({Wp6Text("before"), Wp6NoteEnd(1), Wp6Text("after")}));
  wptest::Wp6Builder stray_then_note;
  const int note = TextPacket(stray_then_note, "the note");
  stray_then_note.Document(Concat({Wp6Text("before"), Wp6NoteEnd(1), Footnote(note)}));
  wptest::Wp6Builder noted;
  noted.Document(Footnote(TextPacket(noted, "earlier note")));

  struct RunCase {
    const char* name;
    Bytes earlier;
    Bytes damaged;
  };
  const RunCase cases[] = {
      {"after another document's note", noted.Build(), stray.Build()},
      {"the same document started again", stray_then_note.Build(), stray_then_note.Build()},
  };
  for (const RunCase& c : cases) {
    const auto run = wptest::RenderInOneRun({c.earlier, c.damaged});
    ASSERT_EQ(run.size(), 2u) << c.name;
    const auto alone = wptest::RenderFile(c.damaged);
    EXPECT_EQ(run[1].status, wp::RenderStatus::kDocumentEnded) << c.name;
    EXPECT_EQ(run[1].AllRows(), alone.AllRows()) << c.name;
  }
}

TEST(Wp6DamageTest, BoxesWhoseTextCannotBeFoundHaveNothingViewable) {
  const std::vector<std::string> nothing = {"**BOX HERE -- Nothing viewable", "after"};
  const auto with_reference = [](Bytes reference_data,
                                 std::optional<std::uint32_t> offset = std::nullopt) {
    return [reference_data, offset](wptest::Wp6Builder& b) {
      const int text = TextPacket(b, "unused");
      (void)text;
      const int reference =
          b.Add(wptest::MakePacket(kReference, reference_data, std::nullopt, offset));
      b.Document(Concat({Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(reference)}, kBoxText),
                         Wp6Text("after")}));
    };
  };
  const DocCase cases[] = {
      {"packet number beyond the index",
       [](wptest::Wp6Builder& b) {
         b.Document(Concat({Wp6BoxAnchor(0, {0, 7}, kBoxCaption | kBoxText), Wp6Text("after")}));
       },
       nothing},
      {"packet list of one",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "Body");
         b.Document(Concat(
             {Wp6BoxAnchor(0, {static_cast<std::uint16_t>(text)}, kBoxText), Wp6Text("after")}));
       },
       nothing},
      {"list shorter than the flags ask",
       [](wptest::Wp6Builder& b) {
         const auto text = static_cast<std::uint16_t>(TextPacket(b, "Body"));
         Bytes anchor = Wp6BoxAnchor(0, {0, text}, kBoxCaption | kBoxText | wptest::kBoxExtra8000);
         // The words after the list, where a third and fourth number would
         // stand, name a text packet: they are not packet numbers.
         wp::PutLe16(anchor, 10, text);
         wp::PutLe16(anchor, 12, text);
         b.Document(Concat({anchor, Wp6Text("after")}));
       },
       nothing},
      {"packet of another type",
       [](wptest::Wp6Builder& b) {
         const int other = b.Add(0x05, Wp6TextPacketData(Wp6Text("dictionary")));
         b.Document(Concat({Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(other)}, kBoxText),
                            Wp6Text("after")}));
       },
       nothing},
      {"text reference to a missing packet", with_reference(wptest::Wp6TextReferenceData(44)),
       nothing},
      {"text reference to a packet of another type",
       with_reference(wptest::Wp6TextReferenceData(2)), nothing},
      {"text reference whose data is past the file",
       with_reference(wptest::Wp6TextReferenceData(1), 800000), nothing},
      {"text reference shorter than 4 bytes", with_reference(Bytes{0, 0, 1}), nothing},
      {"anchor cut by the end of the document",
       [](wptest::Wp6Builder& b) {
         const int text = TextPacket(b, "Body");
         const Bytes anchor = Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text)}, kBoxText);
         b.Document(Bytes(anchor.begin(), anchor.end() - 5));
       },
       {"**BOX HERE -- Nothing viewable"}},
  };
  ExpectRows(std::begin(cases), std::end(cases));
}

// Packet soup cut at every length of the document: rendering always ends.
TEST(Wp6DamageTest, CutAnywhereRenderingEnds) {
  wptest::Wp6Builder b;
  const int text = TextPacket(b, "Body");
  const int caption = TextPacket(b, "Cap");
  const int note = TextPacket(b, "note");
  const Bytes document = Concat(
      {Wp6Text("start "), Footnote(note, "1"),
       Wp6BoxAnchor(0, {0, static_cast<std::uint16_t>(text), static_cast<std::uint16_t>(caption)},
                    kBoxCaption | kBoxText),
       Wp6Text(" end")});
  for (std::size_t n = 0; n <= document.size(); ++n) {
    wptest::Wp6Builder cut = b;
    cut.Document(Bytes(document.begin(), document.begin() + n));
    const auto doc = Render(cut, Rows(3));
    EXPECT_EQ(doc.status, wp::RenderStatus::kDocumentEnded) << n;
  }
}

}  // namespace
