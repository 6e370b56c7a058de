// 6.0 notes and boxes: the packet of a note's or box's text, loaded as a
// second text source, and the box anchor that leads through a box's caption
// and text.

#include "viewer/render/notes_boxes.h"

#include <algorithm>
#include <array>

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

// Subgroups a box anchor is given once its caption or text has been shown.
constexpr std::uint8_t kAfterCaption = 10;
constexpr std::uint8_t kAfterText = 11;

// A text packet says, in the 32-bit word at offset 2, where its text
// begins.
constexpr std::size_t kTextStartAt = 2;
constexpr std::size_t kTextPacketHead = 6;
// A text reference (type 27) names its text packet in the word at offset 2
// of its 4 bytes.
constexpr std::size_t kReferenceSize = 4;
constexpr std::size_t kReferenceTargetAt = 2;

// Box anchor layout: the count of packet numbers at offset 5, the numbers
// from offset 6, and the flag word 20 bytes after the list.
constexpr std::size_t kPacketCountAt = 5;
constexpr std::size_t kFlagsAfterList = 20;
constexpr std::uint16_t kCaptionBit = 0x1000;
constexpr std::uint16_t kTextBit = 0x2000;
constexpr std::uint16_t kExtraBit4000 = 0x4000;
constexpr std::uint16_t kExtraBit8000 = 0x8000;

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

// The flag word of a box anchor and the length of its packet list, when
// the anchor holds both and lists at least two packets.
struct AnchorFlags {
  std::uint16_t flags = 0;
  std::size_t count = 0;
};
std::optional<AnchorFlags> ReadAnchorFlags(std::span<const std::uint8_t> code) {
  if (code.size() <= kPacketCountAt) return std::nullopt;
  const std::size_t n = code[kPacketCountAt];
  if (n < 2) return std::nullopt;
  const std::size_t flags_at = kPacketCountAt + 1 + 2 * n + kFlagsAfterList;
  if (flags_at + 2 > code.size()) return std::nullopt;
  return AnchorFlags{GetLe16(code, flags_at), n};
}

// The j-th packet number of the anchor's list (from 1), followed to its
// text packet; nothing when the list is shorter.
std::optional<std::uint16_t> ListedTextPacket(Renderer& r, std::span<const std::uint8_t> code,
                                              const AnchorFlags& anchor, std::size_t j) {
  if (j > anchor.count) return std::nullopt;
  return TextPacket(r, GetLe16(code, kPacketCountAt - 1 + 2 * j));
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

bool Section6(Renderer& r, std::span<const std::uint8_t> code, std::size_t size,
              const SectionMarkers& markers, std::uint64_t code_offset) {
  // The code's packet numbers: a count at offset 5 and the first number at
  // offset 6, present when bit 7 of the flags byte at offset 4 is set.
  const std::size_t held = std::min(size, code.size());
  if (held < 8 || (code[4] & 0x80) == 0 || code[5] == 0) return true;
  const std::uint16_t number = GetLe16(code, 6);
  if (number == 0 || r.notes.packet.loaded) return true;
  r.EndLineIfAny();
  if (!r.HasRoom()) return false;
  WriteMarker(r, markers.start);
  LoadSection(r, number, markers.end, code_offset);
  return true;
}

void ReleasePacket(Renderer& r) {
  LoadedPacket& packet = r.notes.packet;
  packet.loaded = false;
  packet.data.clear();
  packet.size = 0;
  packet.pos = 1;
  packet.text_size = 0;
  packet.last_pos = 1;
  packet.end_marker = {};
}

std::optional<std::uint16_t> HasCaption(Renderer& r, std::span<const std::uint8_t> code) {
  const auto anchor = ReadAnchorFlags(code);
  if (!anchor || (anchor->flags & kCaptionBit) == 0) return std::nullopt;
  std::size_t j = 2;
  for (const std::uint16_t bit : {kTextBit, kExtraBit4000, kExtraBit8000}) {
    if ((anchor->flags & bit) != 0) ++j;
  }
  return ListedTextPacket(r, code, *anchor, j);
}

std::optional<std::uint16_t> HasText(Renderer& r, std::span<const std::uint8_t> code) {
  const auto anchor = ReadAnchorFlags(code);
  if (!anchor || (anchor->flags & kTextBit) == 0) return std::nullopt;
  const std::size_t j = (anchor->flags & kExtraBit8000) != 0 ? 3 : 2;
  return ListedTextPacket(r, code, *anchor, j);
}

void BoxAnchor6(Renderer& r, std::span<std::uint8_t> code, std::size_t& position) {
  const std::uint64_t code_offset = r.window().StreamOffset(position);
  if (code.size() < 4) {
    position += 1;
    return;
  }
  const std::size_t size = GetLe16(code, 2);
  const std::size_t advance = size == 0 ? 1 : size;
  const std::uint8_t subgroup = code[1];
  // Each marker stands on a line of its own; without room the anchor is
  // met again on the next page.
  r.EndLineIfAny();
  if (!r.HasRoom()) return;
  if (subgroup == kAfterText) {
    WriteMarker(r, kBoxEnd);
    r.in_box = false;
    position += advance;
    return;
  }
  if (subgroup == kAfterCaption) {
    if (const auto text = HasText(r, code)) {
      r.SetLine(kBoxTextAfterCaption);
      code[1] = kAfterText;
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
  if (const auto caption = HasCaption(r, code)) {
    code[1] = kAfterCaption;
    LoadPacket(r, *caption, code_offset);
    r.SetLine(kBoxCaptionFollows);
    return;
  }
  if (const auto text = HasText(r, code)) {
    code[1] = kAfterText;
    LoadPacket(r, *text, code_offset);
    r.SetLine(kBoxTextFollows);
    return;
  }
  WriteMarker(r, kBoxNothingViewable);
  position += advance;
}

}  // namespace wp
