// Footnotes, endnotes and boxes. 5.x documents carry their text inside the
// code in the document area; 6.0 documents in packets of the prefix, which
// are loaded one at a time and read as a second text source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/bytes.h"

namespace wp {

class Renderer;

// The one 6.0 packet being rendered: its data (for a note followed by the
// note-end mark) and the position of the next item, from 1.
struct LoadedPacket {
  bool loaded = false;
  std::vector<std::uint8_t> data;  // capacity kept from packet to packet
  std::size_t size = 0;            // bytes of `data` in use
  std::size_t pos = 1;

  // Items remain to be read from the packet.
  bool Pending() const { return loaded && pos <= size; }
};

struct NotesBoxesState {
  LoadedPacket packet;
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

// Loads packet `number` of the document's index as the second text source
// (a note when the renderer is in a note, else a box). Nothing happens when
// a packet is loaded already; a packet that does not exist, cannot be read
// whole or exceeds the memory budget is not loaded (the last with its
// "Insufficient memory for ..." message).
void LoadPacket(Renderer& renderer, std::uint16_t number);

// Drops the loaded packet, if any (a new document, or the start again).
void ReleasePacket(Renderer& renderer);

// The 6.0 box anchor (0xDF subgroups 0-2, 10 and 11) at `*position` of
// `bytes`; `code` is the anchor's bytes as far as the source holds them.
void BoxAnchor6(Renderer& renderer, std::span<std::uint8_t> code, std::size_t& position);

}  // namespace wp
