// 6.0 notes and boxes: the packet of a note's or box's text, loaded as a
// second text source, and the box anchor that leads through a box's caption
// and text.

#include "viewer/render/notes_boxes.h"

#include <algorithm>
#include <array>

#include "formats/document_events.h"
#include "formats/index_area.h"
#include "viewer/render/renderer.h"

namespace wp {
namespace {

constexpr std::string_view kBoxNotShown = "** BOX HERE -- Not Shown";
constexpr std::string_view kBoxCaptionFollows = "**BOX HERE.  CAPTION: ";
constexpr std::string_view kBoxTextFollows = "**BOX HERE.  TEXT: ";
constexpr std::string_view kBoxTextAfterCaption = " TEXT: ";
constexpr std::string_view kBoxNothingViewable = "**BOX HERE -- Nothing viewable";
constexpr std::string_view kBoxNoText = "**No Viewable Box Text";
constexpr std::string_view kBoxEnd = "**END BOX";

// Anchors that a document stores as met already after the caption or the
// text of their box (the anchor's own number).
constexpr std::int32_t kAfterCaption = 10;
constexpr std::int32_t kAfterText = 11;

// A text packet says, in the 32-bit word at offset 2, where its text
// begins.
constexpr std::size_t kTextStartAt = 2;
constexpr std::size_t kTextPacketHead = 6;
// A text reference (type 27) names its text packet in the word at offset 2
// of its 4 bytes.
constexpr std::size_t kReferenceSize = 4;
constexpr std::size_t kReferenceTargetAt = 2;

const IndexEntry* Entry(Renderer& r, std::size_t number) {
  const PacketIndex* index = r.source().index;
  return index == nullptr ? nullptr : PacketEntry(*index, number);
}

// Reads `buffer.size()` bytes of the document at `offset` (counted from
// the document's start); false when they do not all arrive.
bool ReadAt(Renderer& r, std::uint32_t offset, std::span<std::uint8_t> buffer) {
  ByteReader* reader = r.source().reader;
  if (reader == nullptr || !reader->Seek(r.source().document_start + offset)) return false;
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::ptrdiff_t n = reader->Read(buffer.subspan(got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The text packet that packet `number` leads to: itself when it is one,
// or the one a text reference names.
std::optional<std::uint16_t> TextPacket(Renderer& r, std::uint16_t number) {
  const IndexEntry* entry = Entry(r, number);
  if (entry == nullptr) return std::nullopt;
  if (entry->type == kPacketEmbeddedText) return number;
  if (entry->type != kPacketTextReference ||
      entry->size < static_cast<std::int32_t>(kReferenceSize)) {
    return std::nullopt;
  }
  std::array<std::uint8_t, kReferenceSize> reference{};
  if (!ReadAt(r, entry->offset, reference)) return std::nullopt;
  const std::uint16_t target = GetLe16(reference, kReferenceTargetAt);
  const IndexEntry* text = Entry(r, target);
  if (text == nullptr || text->type != kPacketEmbeddedText) return std::nullopt;
  return target;
}

void WriteMarker(Renderer& r, std::string_view marker) {
  r.SetLine(marker);
  r.WriteLine();
}

enum class PacketRead : std::uint8_t { kLoaded, kNotLoaded, kOverBudget };

// Reads the text packet `number` into the loaded packet's data and sets the
// position of its text; `extra` bytes are to follow it in the same block.
// The packet is not marked loaded.
PacketRead ReadTextPacket(Renderer& r, std::uint16_t number, std::size_t extra,
                          std::uint64_t code_offset) {
  LoadedPacket& packet = r.notes.packet;
  const IndexEntry* entry = Entry(r, number);
  if (entry == nullptr) return PacketRead::kNotLoaded;
  std::vector<std::uint64_t>& shown_by = r.notes.shown_by;
  if (shown_by.empty()) shown_by.assign(std::size_t{1} << 16, kNotShown);
  std::uint64_t& shown = shown_by[number];
  if (shown != kNotShown && shown != code_offset) {
    // Shown before: a short line stands for the text this time.
    packet.data.assign(kTextShownBefore.begin(), kTextShownBefore.end());
    packet.pos = 1;
    packet.text_size = packet.data.size();
    return PacketRead::kLoaded;
  }
  // A packet of 64 KiB or more, or of a negative size, cannot be read
  // whole into a 16-bit block; one shorter than its head has no text.
  // Neither is worth a message.
  if (entry->size < static_cast<std::int32_t>(kTextPacketHead) || entry->size > 0xFFFF) {
    return PacketRead::kNotLoaded;
  }
  const auto stored = static_cast<std::size_t>(entry->size);
  if (stored + extra > r.notes.packet_budget) return PacketRead::kOverBudget;
  ByteReader* reader = r.source().reader;
  if (reader == nullptr) return PacketRead::kNotLoaded;
  packet.data.reserve(stored + extra);
  if (::wp::LoadPacket(*reader, r.source().document_start + entry->offset, stored, packet.data) !=
      CopyStatus::kOk) {
    packet.data.clear();
    return PacketRead::kNotLoaded;
  }
  packet.pos = (GetLe32(packet.data, kTextStartAt) & 0xFFFF) + 1;
  packet.text_size = stored;
  shown = code_offset;
  return PacketRead::kLoaded;
}

// Starts showing a section's text from packet `number` (0: none to read)
// followed by `end_marker`.
void LoadSection(Renderer& r, std::uint16_t number, std::string_view end_marker,
                 std::uint64_t code_offset) {
  LoadedPacket& packet = r.notes.packet;
  ReleasePacket(r);
  const auto text = number == 0 ? std::nullopt : TextPacket(r, number);
  if (!text || ReadTextPacket(r, *text, 0, code_offset) != PacketRead::kLoaded) {
    // Only the markers: the text cannot be read.
    packet.data.clear();
    packet.pos = 1;
    packet.text_size = 0;
  }
  packet.size = packet.data.size();
  packet.last_pos = packet.pos;
  packet.end_marker = end_marker;
  packet.loaded = true;
  packet.skip_depth_before = r.skip_depth;
  r.in_section = true;
}

// Regions of text to skip that a packet's text opened and did not close
// end with it.
void EndPacketSkipRegions(Renderer& r) {
  r.skip_depth = std::min(r.skip_depth, r.notes.packet.skip_depth_before);
}

}  // namespace

ItemSource NextItemSource(Renderer& r) {
  LoadedPacket& packet = r.notes.packet;
  if (packet.loaded) {
    if (packet.last_pos <= packet.text_size && packet.pos > packet.text_size + 1) {
      // A damaged code at the end of a note's data reached into the
      // note-end mark: the mark is still read whole.
      packet.pos = packet.text_size + 1;
    }
    packet.last_pos = packet.pos;
    if (packet.pos > packet.text_size) EndPacketSkipRegions(r);
    if (packet.pos <= packet.size) {
      return ItemSource{std::span<std::uint8_t>(packet.data.data(), packet.size), &packet.pos};
    }
    if (!packet.end_marker.empty()) {
      // A section's text is done: its end marker on a line of its own, on
      // the next page when this one is full.
      r.EndLineIfAny();
      if (!r.HasRoom()) return ItemSource{};
      WriteMarker(r, packet.end_marker);
      EndPacketSkipRegions(r);
      ReleasePacket(r);
      r.in_section = false;
      r.in_note = false;  // a note met in the section's text could not be shown
      return ItemSource{};
    }
    EndPacketSkipRegions(r);
    ReleasePacket(r);
    r.in_note = false;
  }
  StreamWindow& w = r.window();
  return ItemSource{std::span<std::uint8_t>(w.bytes.data(), w.length), &w.pos};
}

void ForgetShownPackets(NotesBoxesState& notes) {
  std::fill(notes.shown_by.begin(), notes.shown_by.end(), kNotShown);
}

void LoadPacket(Renderer& r, std::uint16_t number, std::uint64_t code_offset) {
  LoadedPacket& packet = r.notes.packet;
  if (packet.loaded) return;
  const bool note = r.in_note;
  switch (ReadTextPacket(r, number, note ? kNoteEndMark.size() : 0, code_offset)) {
    case PacketRead::kLoaded:
      break;
    case PacketRead::kOverBudget:
      r.messages().Message(note ? kNoNoteMemory : kNoBoxMemory, true);
      [[fallthrough]];
    case PacketRead::kNotLoaded:
      // A note whose text cannot be loaded ends at once.
      if (note) r.in_note = false;
      return;
  }
  if (note) {
    packet.data.insert(packet.data.end(), kNoteEndMark.begin(), kNoteEndMark.end());
  } else {
    r.in_box = true;
  }
  packet.size = packet.data.size();
  packet.last_pos = packet.pos;
  packet.loaded = true;
  packet.skip_depth_before = r.skip_depth;
}

bool Section6(Renderer& r, std::uint16_t number, const SectionMarkers& markers,
              std::uint64_t code_offset) {
  if (number == 0 || r.notes.packet.loaded) return true;
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  WriteMarker(r, markers.start);
  LoadSection(r, number, markers.end, code_offset);
  return true;
}

void ReleasePacket(Renderer& r) {
  LoadedPacket& packet = r.notes.packet;
  r.notes.packet_box = BoxProgress{};
  packet.loaded = false;
  packet.data.clear();
  packet.size = 0;
  packet.pos = 1;
  packet.text_size = 0;
  packet.last_pos = 1;
  packet.end_marker = {};
}

void BoxAnchor6(Renderer& r, const DocumentEvent& anchor, bool in_window, std::size_t& position) {
  const std::uint64_t code_offset = r.window().StreamOffset(position);
  if (anchor.length < 4) {
    position += 1;
    return;
  }
  const auto advance = static_cast<std::size_t>(anchor.length);
  // Each marker stands on a line of its own; without room the anchor is
  // met again on the next page.
  r.EndLineIfAny();
  if (!r.HasRoom()) return;
  // The window's anchors are known by their stream offset (the window
  // moves on), a packet's by their position in it.
  BoxProgress& progress = in_window ? r.notes.window_box : r.notes.packet_box;
  const std::uint64_t key = in_window ? code_offset : position;
  const bool met_before = progress.step != BoxStep::kFirst && progress.at == key;
  const BoxStep step = met_before                      ? progress.step
                       : anchor.value == kAfterCaption ? BoxStep::kAfterCaption
                       : anchor.value == kAfterText    ? BoxStep::kAfterText
                                                       : BoxStep::kFirst;
  progress = BoxProgress{};
  // The anchor is met again once the packet loaded here is done.
  const auto again = [&](BoxStep next) {
    progress.step = next;
    progress.at = key;
  };
  if (step == BoxStep::kAfterText) {
    WriteMarker(r, kBoxEnd);
    r.in_box = false;
    position += advance;
    return;
  }
  if (step == BoxStep::kAfterCaption) {
    if (const auto text = TextPacket(r, anchor.packet2)) {
      r.SetLine(kBoxTextAfterCaption);
      again(BoxStep::kAfterText);
      LoadPacket(r, *text, code_offset);
      return;
    }
    r.SetLine(kBoxNoText);
    r.in_box = false;
    r.WriteLine();
    position += advance;
    return;
  }
  if (r.in_note || r.in_section) {
    r.SetLine("");
    r.AppendCentred(kBoxNotShown, r.CentreWidth());
    r.WriteLine();
    position += advance;
    return;
  }
  if (const auto caption = TextPacket(r, anchor.packet)) {
    again(BoxStep::kAfterCaption);
    LoadPacket(r, *caption, code_offset);
    r.SetLine(kBoxCaptionFollows);
    return;
  }
  if (const auto text = TextPacket(r, anchor.packet2)) {
    again(BoxStep::kAfterText);
    LoadPacket(r, *text, code_offset);
    r.SetLine(kBoxTextFollows);
    return;
  }
  WriteMarker(r, kBoxNothingViewable);
  position += advance;
}

}  // namespace wp
