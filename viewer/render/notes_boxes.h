// Footnotes, endnotes and boxes. 5.x documents carry their text inside the
// code in the document area (wp5_codes.h enters it in place); 6.0 documents
// in packets of the prefix, which are loaded one at a time and read as a
// second text source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/bytes.h"

namespace wp {

class Renderer;
struct DocumentEvent;

// The most a loaded packet may take: a note or box packet is held in one
// block of at most 16-bit size, note-end mark included.
inline constexpr std::size_t kPacketMemoryBudget = 65535;

// Ends the text of a 6.0 note: a hard return, "**NoteEnd", a hard return.
inline constexpr std::string_view kNoteEndMark = "\xCC**NoteEnd\xCC";

inline constexpr std::string_view kNoNoteMemory = "Insufficient memory for Note";
inline constexpr std::string_view kNoBoxMemory = "Insufficient memory for Box";

// The one 6.0 packet being rendered: its data (for a note followed by the
// note-end mark) and the position of the next item, from 1.
struct LoadedPacket {
  bool loaded = false;
  std::vector<std::uint8_t> data;  // capacity kept from packet to packet
  std::size_t size = 0;            // bytes of `data` in use
  std::size_t pos = 1;
  std::size_t text_size = 0;  // the packet's own bytes, before a note-end mark
  std::size_t last_pos = 1;   // position of the item read last
  // A section's end marker, written on a line of its own once the packet's
  // text is done; empty for notes and boxes.
  std::string_view end_marker;
  // Open regions of text to skip when the packet was loaded.
  std::int16_t skip_depth_before = 0;

  // Items, or the end marker, remain to be shown from the packet.
  bool Pending() const { return loaded && (pos <= size || !end_marker.empty()); }
};

// The marker lines around a header, footer, watermark or comment.
struct SectionMarkers {
  std::string_view start;
  std::string_view end;
};
// Headers A and B, footers A and B, watermarks A and B, in the order of
// their subgroups (6.0) or subcodes (5.x).
inline constexpr std::array<SectionMarkers, 6> kPageSectionMarkers = {{
    {"**Header A", "**HeaderEnd"},
    {"**Header B", "**HeaderEnd"},
    {"**Footer A", "**FooterEnd"},
    {"**Footer B", "**FooterEnd"},
    {"**Watermark A", "**WatermarkEnd"},
    {"**Watermark B", "**WatermarkEnd"},
}};
inline constexpr SectionMarkers kCommentMarkers{"**Comment", "**CommentEnd"};

// What a note, box or section shows in place of a packet's text that
// another code of this document shows: one packet named by thousands of
// codes must not make a small file print its text thousands of times. The
// code that shows the text is the first in the document to name the packet
// (the same code every time its page is rendered, whichever page was
// rendered before); every other code naming it shows this line.
inline constexpr std::string_view kTextShownBefore =
    "(text\x80"
    "shown\x80"
    "before)";

// A packet that no code of the document has shown yet.
inline constexpr std::uint64_t kNotShown = UINT64_MAX;

// How far a 6.0 box anchor has led: after its caption or its text, the
// anchor `at` is met again.
enum class BoxStep : std::uint8_t { kFirst, kAfterCaption, kAfterText };
struct BoxProgress {
  BoxStep step = BoxStep::kFirst;
  std::uint64_t at = 0;
};

struct NotesBoxesState {
  LoadedPacket packet;
  // The anchor of the stream window being shown, and one of the loaded
  // packet's text.
  BoxProgress window_box;
  BoxProgress packet_box;
  // By packet number: the stream offset of the code that shows the
  // packet's text, kNotShown while none has. Sized on the first document.
  std::vector<std::uint64_t> shown_by;
  // A packet larger than this is not loaded: "Insufficient memory for ...".
  std::size_t packet_budget = kPacketMemoryBudget;
};

// Where the next item is read from: `bytes` with the 1-based position
// `*position` of the item, advanced by the handler.
struct ItemSource {
  std::span<std::uint8_t> bytes;
  std::size_t* position = nullptr;
};

// The source of the next 6.0 item: the loaded packet while it has items;
// a used-up packet is released (and the note it held has ended), and the
// item comes from the stream window.
ItemSource NextItemSource(Renderer& renderer);

// Forgets which codes showed which packets: a new document.
void ForgetShownPackets(NotesBoxesState& notes);

// Loads packet `number` of the document's index as the second text source
// (a note when the renderer is in a note, else a box), for the code at
// stream offset `code_offset`. Nothing happens when
// a packet is loaded already; a packet that does not exist, cannot be read
// whole, is too short to say where its text begins or exceeds the memory
// budget is not loaded (the last with its "Insufficient memory for ..."
// message), and a note whose packet did not load has ended.
void LoadPacket(Renderer& renderer, std::uint16_t number, std::uint64_t code_offset);

// A 6.0 header, footer, watermark or comment whose text is packet
// `number` (0: none): the start marker is written on a line of its own and
// the packet's text follows as the second text source, then the end
// marker. A packet that cannot be read shows the two markers alone. One
// that names no packet (one that ends a header, for instance) shows
// nothing, and so does one met inside another packet's text. False when
// the page had no room for the start marker and the item must be met again.
bool Section6(Renderer& renderer, std::uint16_t number, const SectionMarkers& markers,
              std::uint64_t code_offset);

// Drops the loaded packet, if any (a new document, or the start again).
void ReleasePacket(Renderer& renderer);

// The 6.0 box anchor `anchor` at `position` of its source (the stream
// window, or else the loaded packet): it leads through the box's caption
// and text, each loaded as the second text source, and is met again after
// each of them.
void BoxAnchor6(Renderer& renderer, const DocumentEvent& anchor, bool in_window,
                std::size_t& position);

}  // namespace wp
